// Pictures: the texture cache with its placeholder for missing pictures, sprites and nine-slice frames.
#include "eng/Sprite.h"

#include <algorithm>

#include "DecodeAhead.h"

#include "eng/CellSheet.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/Renderer.h"

namespace eng {
namespace {

// A magenta and black checkerboard: impossible to miss, and the same on every run.
Image placeholderImage() {
    constexpr int kSize = 64;
    Image img;
    img.width = img.height = kSize;
    img.rgba.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Squares are 8 pixels wide, 8 to a side, and magenta where column and row sum to an
            // even number: pixel (9, 3) is in square (1, 0), sum 1, so black.
            const bool on = ((x / 8) + (y / 8)) % 2 == 0;
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    }
    return img;
}

Color4B tinted(const Color3B& c, std::uint8_t alpha) {
    return {c.r, c.g, c.b, alpha};
}

}  // namespace

// Tries the cache, then a picture decoded ahead, then the file, then the placeholder. The result
// is null only when even the placeholder cannot be made into a texture, so callers have to allow
// for it.
std::shared_ptr<Texture> TextureCache::addImage(const std::string& assetName) {
    if (auto it = textures_.find(assetName); it != textures_.end()) return it->second;
    // A picture that failed to decode ahead, or whose upload fails, is not given up: it falls
    // through to the file, where a failure is logged.
    if (const auto decoded = ahead_->take(assetName); decoded && decoded->ok) {
        if (auto texture = cacheUploaded(assetName, decoded->image)) return texture;
    }
    Renderer& r = renderer();
    const std::string path = files().fullPathFor(assetName);
    std::shared_ptr<Texture> texture = path.empty() ? nullptr : r.loadTexture(path);
    if (!texture) {
        log(LogLevel::Warning, "picture \"%s\" %s; showing a placeholder", assetName.c_str(),
            path.empty() ? "not found in the asset folders" : "could not be decoded");
        // Swept before the new placeholder is made. The limit only decides when to sweep:
        // placeholders still held elsewhere stay, so the count can pass it.
        if (placeholders_ >= kMaxKeptPlaceholders) dropUnusedPlaceholders();
        texture = r.createTexture(placeholderImage());
        // Nothing has been cached or counted yet, so a later call for this name starts over.
        if (!texture) return nullptr;
        texture->setPlaceholder(true);
        ++placeholders_;
    }
    texture->setName(assetName);
    // A missing picture is cached as its placeholder too: one log line per name.
    textures_[assetName] = texture;
    return texture;
}

// Only looks the name up and never loads. The texture found can be a placeholder.
std::shared_ptr<Texture> TextureCache::get(const std::string& assetName) const {
    const auto it = textures_.find(assetName);
    return it == textures_.end() ? nullptr : it->second;
}

// Sheets are keyed by name alone, so the cell size counts only when the sheet is first made.
// Unlike addImage, a failure gives null, with no placeholder and nothing cached, and the next call
// tries again.
std::shared_ptr<const CellSheet> TextureCache::addCellSheet(const std::string& assetName, int cellWidth,
                                                            int cellHeight) {
    if (auto it = cellSheets_.find(assetName); it != cellSheets_.end()) return it->second;
    std::shared_ptr<CellSheet> packed;
    if (const auto decoded = ahead_->take(assetName); decoded && decoded->ok) {
        // A sheet packed ahead is used only if its cells have the size asked for. A cell width of
        // 0 leaves the decoded image to be packed here. One packed for another size fits neither
        // case and is read again from the file.
        if (decoded->packed && decoded->cellWidth == cellWidth && decoded->cellHeight == cellHeight) {
            packed = std::move(decoded->packed);
        } else if (decoded->cellWidth == 0) {
            packed = CellSheet::pack(decoded->image, cellWidth, cellHeight);
        }
    }
    if (!packed) {
        const std::string path = files().fullPathFor(assetName);
        std::string error;
        // Writes its result into `packed` by reference, so it has to run before decodeImageRows
        // returns: the condition below reads `packed` straight after the call.
        const auto pack = [&](const std::uint8_t* rgba, int w, int h, int pitch) {
            packed = CellSheet::pack(rgba, w, h, pitch, cellWidth, cellHeight);
        };
        // The order matters: no decoding without a path, and `packed` is tested last because
        // decoding can succeed while packing yields nothing.
        if (path.empty() || !platformServices().decodeImageRows(path, pack, error) || !packed) return nullptr;
    }
    packed->setName(assetName);
    cellSheets_[assetName] = packed;
    return packed;
}

std::shared_ptr<const CellSheet> TextureCache::getCellSheet(const std::string& assetName) const {
    const auto it = cellSheets_.find(assetName);
    return it == cellSheets_.end() ? nullptr : it->second;
}

// Counts textures at 4 bytes a pixel, placeholders included: one of 64 x 64 adds 16384 bytes.
std::size_t TextureCache::heldBytes() const {
    std::size_t bytes = 0;
    for (const auto& [name, texture] : textures_)
        bytes += static_cast<std::size_t>(texture->width()) * texture->height() * 4;
    for (const auto& [name, sheet] : cellSheets_) bytes += sheet->pixelBytes();
    return bytes;
}

// On failure the cache is left untouched, which lets addImage go on to the file.
std::shared_ptr<Texture> TextureCache::cacheUploaded(const std::string& assetName, const Image& image) {
    std::shared_ptr<Texture> texture = renderer().createTexture(image);
    if (!texture) return nullptr;
    texture->setName(assetName);
    textures_[assetName] = texture;
    return texture;
}

void TextureCache::dropUnusedPlaceholders() {
    // A use count of 1 means the map is the only owner. A dropped name is searched for again, and
    // logged again if still missing, at its next addImage.
    std::erase_if(textures_, [](const auto& entry) {
        return entry.second->isPlaceholder() && entry.second.use_count() == 1;
    });
    placeholders_ = static_cast<std::size_t>(std::count_if(
        textures_.begin(), textures_.end(), [](const auto& entry) { return entry.second->isPlaceholder(); }));
}

// Releases only the cache's own references. A texture still held by a sprite lives on, but
// addImage no longer finds it and makes another.
void TextureCache::removeAll() {
    ahead_->shutDown();
    placeholders_ = 0;
    textures_.clear();
    cellSheets_.clear();
}

void TextureCache::removeUnused() {
    ahead_->dropAll();
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
    // Placeholders may have gone with the other unused textures, so the count is taken afresh from
    // what is left.
    placeholders_ = static_cast<std::size_t>(std::count_if(
        textures_.begin(), textures_.end(), [](const auto& entry) { return entry.second->isPlaceholder(); }));
    std::erase_if(cellSheets_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

Sprite::Sprite() {
    setAnchorDefault({0.5f, 0.5f});
}

// Without a texture the size comes from setTextureRect, and draw passes the renderer a null
// texture. EditBox makes its caret this way.
std::shared_ptr<Sprite> Sprite::create() {
    return make<Sprite>();
}

std::shared_ptr<Sprite> Sprite::create(const std::string& assetName) {
    return createWithTexture(Director::getInstance().getTextureCache().addImage(assetName));
}

std::shared_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture) {
    auto sprite = make<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture, const Rect& rectPixels) {
    auto sprite = make<Sprite>();
    sprite->setTexture(std::move(texture));
    sprite->setTextureRect(rectPixels);
    return sprite;
}

// The rectangle and size follow the texture until setTextureRect is called; after that a new
// texture is shown through the same rectangle at the same size. A null texture leaves both as they
// were.
void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    if (!rectSet_ && texture_) {
        textureRect_ =
            Rect(0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
        setContentSize(textureRect_.size);
    }
}

// Also resets the content size, so a different drawn size has to be set after this call.
void Sprite::setTextureRect(const Rect& rectPixels) {
    textureRect_ = rectPixels;
    rectSet_ = true;
    setContentSize(rectPixels.size);
}

void Sprite::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    Rect src = textureRect_;
    // A placeholder stands for the whole missing picture, whatever part of it was asked for.
    if (texture_ && texture_->isPlaceholder()) {
        // The rectangle was meant for the missing picture and may lie outside the 64 x 64
        // placeholder. The content size is kept, so the layout does not change.
        src = Rect(0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height()));
    }
    renderer.drawQuad(texture_.get(), src, nodeToWorld, size, tinted(getColor(), displayedOpacity), blend_,
                      flippedX_);
}

// Both rectangles are in the picture's pixels; the centre is not relative to the source. Source
// (100, 0, 60, 60) with centre (120, 20, 20, 20) has borders of 20 on each side.
NineSlice::NineSlice(std::shared_ptr<Texture> texture, const Rect& sourceRect, const Rect& centreRect)
    : texture_(std::move(texture)), source_(sourceRect), centre_(centreRect) {
    setAnchorDefault({0.5f, 0.5f});
    setContentSize(sourceRect.size);
}

std::shared_ptr<NineSlice> NineSlice::create(const std::string& assetName, const Rect& sourceRect,
                                             const Rect& centreRect) {
    return make<NineSlice>(Director::getInstance().getTextureCache().addImage(assetName), sourceRect,
                           centreRect);
}

std::shared_ptr<NineSlice> NineSlice::createWhole(const std::string& assetName, float border) {
    auto texture = Director::getInstance().getTextureCache().addImage(assetName);
    const float w = texture ? static_cast<float>(texture->width()) : 0.0f;
    const float h = texture ? static_cast<float>(texture->height()) : 0.0f;
    // At most half the picture, so opposite borders cannot overlap: a border of 10 on a picture 12
    // wide becomes 6, leaving a centre of width 0.
    const float bx = std::clamp(border, 0.0f, w / 2.0f);
    const float by = std::clamp(border, 0.0f, h / 2.0f);
    return make<NineSlice>(std::move(texture), Rect(0, 0, w, h), Rect(bx, by, w - 2 * bx, h - 2 * by));
}

void NineSlice::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const Color4B color = tinted(getColor(), displayedOpacity);
    // The border rectangles mean nothing on a placeholder, so it is stretched over the frame as
    // one quad.
    if (!texture_ || texture_->isPlaceholder()) {
        const Rect whole = texture_ ? Rect(0, 0, static_cast<float>(texture_->width()),
                                           static_cast<float>(texture_->height()))
                                    : Rect();
        renderer.drawQuad(texture_.get(), whole, nodeToWorld, size, color, kBlendAlpha, false);
        return;
    }
    // Column widths and row heights of the source (pixels; rows from the top of the picture).
    const float left = std::max(0.0f, centre_.minX() - source_.minX());
    const float top = std::max(0.0f, centre_.minY() - source_.minY());
    // The boards' centre is given as (10, 10, 170, 50) on a 180 x 60 frame: it reaches the far
    // edges, which would stretch the right and bottom borders with the centre (cut off in a
    // narrower or wider frame). A frame is drawn symmetric, so a far side left without a border
    // takes the near side's.
    const float farRight = source_.maxX() - centre_.maxX();
    const float farBottom = source_.maxY() - centre_.maxY();
    // For the boards farRight is 180 - 180 = 0, so the right border becomes min(10, 170) = 10. The
    // cap matters in narrow sources: 15 wide with a left border of 10 leaves 5.
    const float right =
        farRight > 0.0f ? farRight : std::min(left, std::max(0.0f, source_.size.width - left));
    const float bottom =
        farBottom > 0.0f ? farBottom : std::min(top, std::max(0.0f, source_.size.height - top));
    // Four edges bound three columns: 0, 10, 170, 180 for the boards.
    const float srcX[4] = {source_.minX(), source_.minX() + left, source_.maxX() - right, source_.maxX()};
    const float srcY[4] = {source_.minY(), source_.minY() + top, source_.maxY() - bottom, source_.maxY()};
    // A frame drawn smaller than its corners shrinks the corners evenly instead of overlapping them.
    const float fx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1.0f;
    const float fy = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1.0f;
    // With borders of 10, a frame 300 wide gets 0, 10, 290, 300, and only the middle stretches. At
    // width 15 fx is 0.75, giving 0, 7.5, 7.5, 15. Each axis shrinks by its own factor.
    const float dstX[4] = {0, left * fx, size.width - right * fx, size.width};
    // Node space has y up: the picture's top row is drawn at the top of the frame.
    const float dstY[4] = {size.height, size.height - top * fy, bottom * fy, 0};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float w = dstX[col + 1] - dstX[col];
            // dstY falls as the row grows, so the subtraction runs the other way from the width's.
            const float h = dstY[row] - dstY[row + 1];
            const float sw = srcX[col + 1] - srcX[col];
            const float sh = srcY[row + 1] - srcY[row];
            // Skips cells with no area, such as a missing border or a middle squeezed to nothing.
            if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) continue;
            // The cell's lower left corner, hence row + 1. The shift is applied before
            // nodeToWorld, so it scales and turns with the node.
            const Affine at = nodeToWorld * Affine::translation(dstX[col], dstY[row + 1]);
            renderer.drawQuad(texture_.get(), Rect(srcX[col], srcY[row], sw, sh), at, {w, h}, color,
                              kBlendAlpha, false);
        }
    }
}

}  // namespace eng
