// Drawing through SDL_Renderer: transformed quads and triangles with SDL_RenderGeometry, custom blend
// modes composed from the blend factors (falling back to blend or add where the backend refuses),
// the show-all viewport with letter-box clipping, and frame read-back. A frame's draws are held
// until it ends and then given to SDL, less those that change no pixel.
#include "SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "SdlPlatform.h"
#include "eng/Log.h"
#include "eng/Sprite.h"

namespace eng::platform {
namespace {

// The longest run of fully opaque pixels of one picture row, [begin, end).
struct OpaqueRun {
    int begin = 0, end = 0;
};

class SdlTexture : public Texture {
  public:
    SdlTexture(std::shared_ptr<SdlCore> core, SDL_Texture* texture, int w, int h)
        : core_(std::move(core)), texture_(texture), w_(w), h_(h) {}
    ~SdlTexture() override {
        // Draws of this frame held back may still use it: they go to SDL first.
        if (core_->holding != nullptr) core_->holding->issueHeldDraws(texture_);
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    SDL_Texture* native() const { return texture_; }
    const SdlCore* core() const { return core_.get(); }

    void setAllOpaque() { allOpaque_ = true; }
    void setOpaqueRuns(std::vector<OpaqueRun> runs) { runs_ = std::move(runs); }
    // Whether every pixel of the rectangle is fully opaque (false when it is not known).
    bool opaqueOver(const SDL_Rect& r) const {
        if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > w_ || r.y + r.h > h_) return false;
        if (allOpaque_) return true;
        if (runs_.size() != static_cast<std::size_t>(h_)) return false;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const OpaqueRun& run = runs_[static_cast<std::size_t>(y)];
            if (run.begin > r.x || run.end < r.x + r.w) return false;
        }
        return true;
    }

  private:
    std::shared_ptr<SdlCore> core_;
    SDL_Texture* texture_;
    int w_, h_;
    bool allOpaque_ = false;
    std::vector<OpaqueRun> runs_;
};

// Pictures smaller than this are not looked at for opaque rows: they never cover the screen.
constexpr int kOpaqueScanMinSide = 64;

// Sheets of cells are clear between their cells: a picture whose centre is not opaque is not looked
// at further (it is taken as not opaque anywhere), which spares the fight's sheets the pass below.
bool opaqueCentre(const void* argb, int pitch, int w, int h) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb) +
                                                             static_cast<std::ptrdiff_t>(h / 2) * pitch);
    return (row[w / 2] >> 24) == 0xFFu;
}

// For each row the longest run of opaque pixels: found 16 pixels at a time (a cheap pass over a
// large sheet), then widened pixel by pixel at both ends. Runs shorter than 16 pixels are missed,
// which only means a rectangle is not known to be opaque.
std::vector<OpaqueRun> opaqueRuns(const void* argb, int pitch, int w, int h) {
    constexpr int kBlock = 16;
    std::vector<OpaqueRun> runs(static_cast<std::size_t>(h));
    const int blocks = w / kBlock;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb) +
                                                                 static_cast<std::ptrdiff_t>(y) * pitch);
        int best0 = 0, best1 = 0, start = -1;
        for (int b = 0; b < blocks; ++b) {
            std::uint32_t all = 0xFFFFFFFFu;
            for (int i = 0; i < kBlock; ++i) all &= row[b * kBlock + i];
            if ((all >> 24) != 0xFFu) {
                start = -1;
                continue;
            }
            if (start < 0) start = b;
            if (b + 1 - start > best1 - best0) {
                best0 = start;
                best1 = b + 1;
            }
        }
        int x0 = best0 * kBlock, x1 = best1 * kBlock;
        if (x1 > x0) {
            while (x0 > 0 && (row[x0 - 1] >> 24) == 0xFFu) --x0;
            while (x1 < w && (row[x1] >> 24) == 0xFFu) ++x1;
        }
        runs[static_cast<std::size_t>(y)] = {x0, x1};
    }
    return runs;
}

SDL_BlendFactor factorFor(std::uint32_t gl, bool& known) {
    known = true;
    switch (gl) {
        case 0:
            return SDL_BLENDFACTOR_ZERO;
        case 1:
            return SDL_BLENDFACTOR_ONE;
        case 0x0300:
            return SDL_BLENDFACTOR_SRC_COLOR;
        case 0x0301:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case 0x0302:
            return SDL_BLENDFACTOR_SRC_ALPHA;
        case 0x0303:
            return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case 0x0304:
            return SDL_BLENDFACTOR_DST_ALPHA;
        case 0x0305:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        case 0x0306:
            return SDL_BLENDFACTOR_DST_COLOR;
        case 0x0307:
            return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
        default:
            known = false;
            return SDL_BLENDFACTOR_ONE;
    }
}

SDL_Color sdlColor(const Color4B& c) {
    return SDL_Color{c.r, c.g, c.b, c.a};
}

}  // namespace

SdlCore::~SdlCore() {
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (surface != nullptr) SDL_FreeSurface(surface);
    if (window != nullptr) SDL_DestroyWindow(window);
}

SdlRenderer::SdlRenderer(std::shared_ptr<SdlCore> core) : core_(std::move(core)) {
    SDL_RendererInfo info{};
    plainOpaqueFills_ = SDL_GetRendererInfo(core_->renderer, &info) == 0 && info.name != nullptr &&
                        std::strcmp(info.name, "software") == 0;
    if (!plainOpaqueFills_) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) textureFormat_ = SDL_PIXELFORMAT_RGBA32;
        }
    }
}

SdlRenderer::~SdlRenderer() {
    // Textures may outlive the renderer: they must not reach back into it.
    if (core_->holding == this) core_->holding = nullptr;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createHeadless(int width, int height, std::string& error) {
    auto core = std::make_shared<SdlCore>();
    // ARGB8888 is the software renderer's own format: blits into it take the fast paths.
    core->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (core->surface == nullptr) {
        error = std::string("cannot make an off-screen surface: ") + SDL_GetError();
        return nullptr;
    }
    core->renderer = SDL_CreateSoftwareRenderer(core->surface);
    if (core->renderer == nullptr) {
        error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(core)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, std::string& error) {
    auto core = std::make_shared<SdlCore>();
    core->window = window;
    core->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (core->renderer == nullptr) core->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (core->renderer == nullptr) {
        error = std::string("cannot make a renderer for the window: ") + SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(core)));
}

std::shared_ptr<Texture> SdlRenderer::loadTexture(const std::string& fullPath) {
    std::string error;
    SDL_Surface* loaded = decodePicture(fullPath, error);
    if (loaded == nullptr) {
        log(LogLevel::Warning, "picture %s: %s", fullPath.c_str(), error.c_str());
        return nullptr;
    }
    // A picture without an alpha channel or a colour key is opaque all over.
    const bool mayHaveAlpha = SDL_ISPIXELFORMAT_ALPHA(loaded->format->format) ||
                              SDL_ISPIXELFORMAT_INDEXED(loaded->format->format) ||
                              SDL_HasColorKey(loaded) == SDL_TRUE;
    // At most one conversion, straight into the texture's format; the upload reads the surface's rows.
    SDL_Surface* native = loaded->format->format == textureFormat_
                              ? loaded
                              : SDL_ConvertSurfaceFormat(loaded, textureFormat_, 0);
    if (native != loaded) SDL_FreeSurface(loaded);
    if (native == nullptr) {
        log(LogLevel::Warning, "picture %s: %s", fullPath.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_LockSurface(native);
    auto texture = upload(native->pixels, native->pitch, native->w, native->h, mayHaveAlpha);
    SDL_UnlockSurface(native);
    SDL_FreeSurface(native);
    return texture;
}

std::shared_ptr<Texture> SdlRenderer::upload(const void* pixels, int pitch, int width, int height,
                                             bool mayHaveAlpha) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Texture* t =
        SDL_CreateTexture(core_->renderer, textureFormat_, SDL_TEXTUREACCESS_STATIC, width, height);
    if (t == nullptr) {
        log(LogLevel::Warning, "cannot make a %dx%d texture: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, pixels, pitch);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    auto texture = std::make_shared<SdlTexture>(core_, t, width, height);
    if (!mayHaveAlpha) {
        texture->setAllOpaque();
    } else if (width >= kOpaqueScanMinSide && height >= kOpaqueScanMinSide &&
               opaqueCentre(pixels, pitch, width, height)) {
        texture->setOpaqueRuns(opaqueRuns(pixels, pitch, width, height));
    }
    return texture;
}

std::shared_ptr<Texture> SdlRenderer::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return nullptr;
    }
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) {
        return upload(image.rgba.data(), image.width * 4, image.width, image.height, true);
    }
    // Every byte is written by the conversion: no need to clear the buffer first.
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    const auto native = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4,
                      textureFormat_, native.get(), image.width * 4);
    return upload(native.get(), image.width * 4, image.width, image.height, true);
}

bool SdlRenderer::updateTexture(Texture& texture, const PixelRect& area, const std::uint8_t* rgba,
                                int pitch) {
    SDL_Texture* native = nativeTexture(&texture);
    if (native == nullptr || rgba == nullptr || area.empty() || area.x < 0 || area.y < 0 ||
        area.x + area.w > texture.width() || area.y + area.h > texture.height()) {
        return false;
    }
    // Draws of this frame held back that use the texture show its pixels as they were: they go first.
    issueHeldDraws(native);
    const SDL_Rect rect{area.x, area.y, area.w, area.h};
    // The texture holds the renderer's own order (RGBA in a window that takes it, else ARGB).
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) return SDL_UpdateTexture(native, &rect, rgba, pitch) == 0;
    const std::size_t bytes = static_cast<std::size_t>(area.w) * area.h * 4;
    if (staging_.size() < bytes) staging_.resize(bytes);
    SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGBA32, rgba, pitch, textureFormat_, staging_.data(),
                      area.w * 4);
    return SDL_UpdateTexture(native, &rect, staging_.data(), area.w * 4) == 0;
}

void SdlRenderer::setViewport(Size designSize, float scale, float offsetX, float offsetY) {
    design_ = designSize;
    scale_ = scale;
    offsetX_ = offsetX;
    offsetY_ = offsetY;
}

Size SdlRenderer::outputSizePixels() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(core_->renderer, &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlRenderer::beginFrame(const Color4B& clearColor) {
    issueHeldDraws(nullptr);  // anything drawn between frames comes first
    // Only the design area is drawn into; the letter-box bars stay black.
    area_ = SDL_Rect{static_cast<int>(std::lround(offsetX_)), static_cast<int>(std::lround(offsetY_)),
                     static_cast<int>(std::lround(design_.width * scale_)),
                     static_cast<int>(std::lround(design_.height * scale_))};
    clearOwed_ = true;
    // Opaque black is what the clear writes: filling with it would change no pixel and cost a
    // window's renderer a blend of the whole area.
    if (clearColor == Color4B{0, 0, 0, 255}) return;
    // The design area in the frame's colour (blended over the cleared black when translucent).
    HeldDraw base;
    base.kind = HeldDraw::Kind::Fill;
    base.color = sdlColor(clearColor);
    base.dst = SDL_FRect{static_cast<float>(area_.x), static_cast<float>(area_.y),
                         static_cast<float>(area_.w), static_cast<float>(area_.h)};
    hold(base);
}

SDL_FPoint SdlRenderer::toPixels(const Vec2& world) const {
    return {offsetX_ + world.x * scale_, offsetY_ + (design_.height - world.y) * scale_};
}

SDL_Texture* SdlRenderer::nativeTexture(const Texture* texture) {
    if (texture == nullptr) return nullptr;
    const auto* own = dynamic_cast<const SdlTexture*>(texture);
    if (own == nullptr || own->core() != core_.get()) {
        if (!warnedForeign_) {
            log(LogLevel::Warning, "a texture of another renderer was drawn; it is skipped");
            warnedForeign_ = true;
        }
        return nullptr;
    }
    return own->native();
}

SDL_BlendMode SdlRenderer::blendModeFor(const BlendFunc& blend, SDL_Texture* texture) {
    if (blend == kBlendAlpha) return SDL_BLENDMODE_BLEND;
    if (blend == kBlendAdditive) return SDL_BLENDMODE_ADD;
    bool srcKnown = false, dstKnown = false;
    const SDL_BlendFactor src = factorFor(blend.src, srcKnown);
    const SDL_BlendFactor dst = factorFor(blend.dst, dstKnown);
    const SDL_BlendMode fallback = blend.dst == 1 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (!srcKnown || !dstKnown) return fallback;
    const SDL_BlendMode custom =
        SDL_ComposeCustomBlendMode(src, dst, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                   SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // The backend says whether it can: the software renderer only knows the standard modes.
    const int refused = texture != nullptr ? SDL_SetTextureBlendMode(texture, custom)
                                           : SDL_SetRenderDrawBlendMode(core_->renderer, custom);
    return refused != 0 ? fallback : custom;
}

void SdlRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, std::size_t count,
                                const BlendFunc& blend) {
    if (vertices == nullptr || count < 3) return;
    SDL_Texture* native = nativeTexture(texture);
    if (texture != nullptr && native == nullptr) return;
    HeldDraw d;
    d.kind = HeldDraw::Kind::Geometry;
    d.texture = native;
    d.mode = blendModeFor(blend, native);
    d.firstVertex = heldVertices_.size();
    d.vertexCount = count - count % 3;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < d.vertexCount; ++i) {
        SDL_Vertex out;
        out.position = toPixels(vertices[i].position);
        out.color = sdlColor(vertices[i].color);
        out.tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
        heldVertices_.push_back(out);
        if (i == 0) {
            minX = maxX = out.position.x;
            minY = maxY = out.position.y;
        }
        minX = std::min(minX, out.position.x);
        maxX = std::max(maxX, out.position.x);
        minY = std::min(minY, out.position.y);
        maxY = std::max(maxY, out.position.y);
    }
    d.dst = SDL_FRect{minX, minY, maxX - minX, maxY - minY};
    hold(d);
}

void SdlRenderer::drawQuad(const Texture* texture, const Rect& srcPixels, const Affine& toWorld,
                           const Size& size, const Color4B& color, const BlendFunc& blend, bool flipX) {
    if (color.a == 0 && blend == kBlendAlpha) return;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture != nullptr && texture->width() > 0 && texture->height() > 0) {
        const auto tw = static_cast<float>(texture->width());
        const auto th = static_cast<float>(texture->height());
        u0 = srcPixels.minX() / tw;
        u1 = srcPixels.maxX() / tw;
        v0 = srcPixels.minY() / th;
        v1 = srcPixels.maxY() / th;
    }
    if (drawAxisAligned(texture, srcPixels, toWorld, size, color, blend, flipX)) return;
    if (flipX) std::swap(u0, u1);
    // Node space has y up: its top edge shows the top rows of the picture (v0).
    const Vertex bl{toWorld.apply({0, 0}), {u0, v1}, color};
    const Vertex br{toWorld.apply({size.width, 0}), {u1, v1}, color};
    const Vertex tr{toWorld.apply({size.width, size.height}), {u1, v0}, color};
    const Vertex tl{toWorld.apply({0, size.height}), {u0, v0}, color};
    const Vertex quad[6] = {tl, bl, br, tl, br, tr};
    drawTriangles(texture, quad, 6, blend);
}

bool SdlRenderer::drawAxisAligned(const Texture* texture, const Rect& srcPixels, const Affine& toWorld,
                                  const Size& size, const Color4B& color, const BlendFunc& blend,
                                  bool flipX) {
    // Most quads are neither rotated nor sheared: a plain copy is much faster than two triangles,
    // above all in the software renderer.
    if (toWorld.b != 0.0f || toWorld.c != 0.0f) return false;
    const SDL_FPoint a = toPixels(toWorld.apply({0, 0}));
    const SDL_FPoint b = toPixels(toWorld.apply({size.width, size.height}));
    const SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    if (dst.w <= 0.0f || dst.h <= 0.0f) return true;
    HeldDraw d;
    d.dst = dst;
    d.color = sdlColor(color);
    if (texture == nullptr) {
        d.kind = HeldDraw::Kind::Fill;
        d.mode = blend == kBlendAlpha ? SDL_BLENDMODE_BLEND : blendModeFor(blend, nullptr);
        hold(d);
        return true;
    }
    const SDL_Rect src{static_cast<int>(srcPixels.minX()), static_cast<int>(srcPixels.minY()),
                       static_cast<int>(srcPixels.size.width), static_cast<int>(srcPixels.size.height)};
    if (static_cast<float>(src.x) != srcPixels.minX() || static_cast<float>(src.y) != srcPixels.minY() ||
        static_cast<float>(src.w) != srcPixels.size.width ||
        static_cast<float>(src.h) != srcPixels.size.height) {
        return false;  // a fractional texture rectangle needs the texture coordinates of the triangles
    }
    SDL_Texture* native = nativeTexture(texture);
    if (native == nullptr) return true;
    // A negative scale mirrors like a flip: x' = a*x with a < 0 runs right to left.
    const bool mirrorX = flipX != (toWorld.a < 0.0f);
    const bool mirrorY = toWorld.d < 0.0f;
    d.kind = HeldDraw::Kind::Copy;
    d.texture = native;
    d.src = src;
    d.flip = static_cast<SDL_RendererFlip>((mirrorX ? SDL_FLIP_HORIZONTAL : 0) |
                                           (mirrorY ? SDL_FLIP_VERTICAL : 0));
    d.mode = blendModeFor(blend, native);
    d.picture = static_cast<const SdlTexture*>(texture);
    hold(d);
    return true;
}

void SdlRenderer::hold(const HeldDraw& draw) {
    if (!skipHidden_) {
        // Drawn as it comes, after the frame's clear.
        if (clearOwed_) issueClear(false);
        issue(draw, false);
        heldVertices_.clear();
        return;
    }
    held_.push_back(draw);
    core_->holding = this;
}

bool SdlRenderer::outsideArea(const SDL_FRect& r) const {
    // SDL rounds a copy's corners to whole pixels and triangles cover the pixels whose centres
    // they hold: a pixel of margin on each side keeps every rounding on the safe side.
    return r.x >= static_cast<float>(area_.x + area_.w) + 1.0f ||
           r.y >= static_cast<float>(area_.y + area_.h) + 1.0f ||
           r.x + r.w <= static_cast<float>(area_.x) - 1.0f || r.y + r.h <= static_cast<float>(area_.y) - 1.0f;
}

bool SdlRenderer::opaqueInArea(const HeldDraw& d) const {
    if (d.color.a != 255 || d.mode != SDL_BLENDMODE_BLEND) return false;
    if (d.kind == HeldDraw::Kind::Fill) return true;
    if (d.kind != HeldDraw::Kind::Copy || d.picture == nullptr) return false;
    const auto* picture = static_cast<const SdlTexture*>(d.picture);
    // The part of the picture that lands in the area, a few texels wider for the filtering.
    SDL_Rect seen = d.src;
    if (d.flip == SDL_FLIP_NONE && d.dst.w > 0 && d.dst.h > 0) {
        const float sx = static_cast<float>(d.src.w) / d.dst.w, sy = static_cast<float>(d.src.h) / d.dst.h;
        const float x0 = std::max(d.dst.x, static_cast<float>(area_.x));
        const float y0 = std::max(d.dst.y, static_cast<float>(area_.y));
        const float x1 = std::min(d.dst.x + d.dst.w, static_cast<float>(area_.x + area_.w));
        const float y1 = std::min(d.dst.y + d.dst.h, static_cast<float>(area_.y + area_.h));
        constexpr int kSpare = 2;
        const int u0 =
            std::max(d.src.x, static_cast<int>(std::floor(d.src.x + (x0 - d.dst.x) * sx)) - kSpare);
        const int v0 =
            std::max(d.src.y, static_cast<int>(std::floor(d.src.y + (y0 - d.dst.y) * sy)) - kSpare);
        const int u1 =
            std::min(d.src.x + d.src.w, static_cast<int>(std::ceil(d.src.x + (x1 - d.dst.x) * sx)) + kSpare);
        const int v1 =
            std::min(d.src.y + d.src.h, static_cast<int>(std::ceil(d.src.y + (y1 - d.dst.y) * sy)) + kSpare);
        if (u1 > u0 && v1 > v0) seen = SDL_Rect{u0, v0, u1 - u0, v1 - v0};
    }
    return picture->opaqueOver(seen);
}

bool SdlRenderer::coversArea(const HeldDraw& d) const {
    if (d.kind == HeldDraw::Kind::Geometry || d.flip != SDL_FLIP_NONE) return false;
    // Whole-pixel edges cover exactly; fractional ones need a pixel to spare.
    const auto whole = [](float v) { return std::floor(v) == v; };
    const float spareX = whole(d.dst.x) && whole(d.dst.w) ? 0.0f : 1.0f;
    const float spareY = whole(d.dst.y) && whole(d.dst.h) ? 0.0f : 1.0f;
    return d.dst.x <= static_cast<float>(area_.x) - spareX &&
           d.dst.y <= static_cast<float>(area_.y) - spareY &&
           d.dst.x + d.dst.w >= static_cast<float>(area_.x + area_.w) + spareX &&
           d.dst.y + d.dst.h >= static_cast<float>(area_.y + area_.h) + spareY && opaqueInArea(d);
}

void SdlRenderer::issueHeldDraws(const SDL_Texture* goingAway) {
    if (goingAway != nullptr && std::none_of(held_.begin(), held_.end(), [goingAway](const HeldDraw& d) {
            return d.texture == goingAway;
        })) {
        return;
    }
    // The last draw that covers the whole area with opaque pixels hides everything before it: an
    // opaque pixel replaces colour and alpha alike, whatever was under it.
    std::size_t first = 0;
    bool covered = false;
    for (std::size_t i = held_.size(); skipHidden_ && i-- > 0;) {
        if (coversArea(held_[i])) {
            first = i;
            covered = true;
            break;
        }
    }
    if (clearOwed_) issueClear(covered);
    for (std::size_t i = first; i < held_.size(); ++i) {
        const HeldDraw& d = held_[i];
        if (outsideArea(d.dst)) continue;
        // Adding a colour of no alpha adds nothing.
        if (d.kind != HeldDraw::Kind::Geometry && d.mode == SDL_BLENDMODE_ADD && d.color.a == 0) continue;
        issue(d, covered && i == first && plainOpaqueFills_);
    }
    held_.clear();
    heldVertices_.clear();
    core_->holding = nullptr;
}

void SdlRenderer::issueClear(bool covered) {
    clearOwed_ = false;
    const Size out = outputSizePixels();
    const bool wholeOutput = area_.x <= 0 && area_.y <= 0 &&
                             static_cast<float>(area_.x + area_.w) >= out.width &&
                             static_cast<float>(area_.y + area_.h) >= out.height;
    // In software the covering draw goes without blending and sets every pixel: no clear needed.
    if (!(covered && plainOpaqueFills_ && wholeOutput)) {
        SDL_RenderSetClipRect(core_->renderer, nullptr);
        SDL_SetRenderDrawColor(core_->renderer, 0, 0, 0, 255);
        SDL_RenderClear(core_->renderer);
    }
    SDL_RenderSetClipRect(core_->renderer, &area_);
}

void SdlRenderer::setSkipHiddenDraws(bool skip) {
    issueHeldDraws(nullptr);
    skipHidden_ = skip;
}

void SdlRenderer::issue(const HeldDraw& d, bool unblended) {
    switch (d.kind) {
        case HeldDraw::Kind::Fill: {
            // An opaque colour blended over anything is that colour: fill without blending.
            const bool plain =
                unblended || (plainOpaqueFills_ && d.color.a == 255 && d.mode == SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawBlendMode(core_->renderer, plain ? SDL_BLENDMODE_NONE : d.mode);
            SDL_SetRenderDrawColor(core_->renderer, d.color.r, d.color.g, d.color.b, d.color.a);
            SDL_RenderFillRectF(core_->renderer, &d.dst);
            break;
        }
        case HeldDraw::Kind::Copy:
            SDL_SetTextureBlendMode(d.texture, unblended ? SDL_BLENDMODE_NONE : d.mode);
            SDL_SetTextureColorMod(d.texture, d.color.r, d.color.g, d.color.b);
            SDL_SetTextureAlphaMod(d.texture, d.color.a);
            SDL_RenderCopyExF(core_->renderer, d.texture, &d.src, &d.dst, 0.0, nullptr, d.flip);
            // Triangles carry their colour in the vertices: leave the texture unmodulated for them.
            SDL_SetTextureColorMod(d.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(d.texture, 255);
            break;
        case HeldDraw::Kind::Geometry:
            if (d.texture != nullptr) {
                SDL_SetTextureBlendMode(d.texture, d.mode);
            } else {
                SDL_SetRenderDrawBlendMode(core_->renderer, d.mode);
            }
            SDL_RenderGeometry(core_->renderer, d.texture, heldVertices_.data() + d.firstVertex,
                               static_cast<int>(d.vertexCount), nullptr, 0);
            break;
    }
}

bool SdlRenderer::readNow(Image& out) {
    issueHeldDraws(nullptr);
    const Size s = outputSizePixels();
    out.width = static_cast<int>(s.width);
    out.height = static_cast<int>(s.height);
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    if (out.width <= 0 || out.height <= 0) return false;
    SDL_RenderFlush(core_->renderer);
    SDL_RenderSetClipRect(core_->renderer, nullptr);
    return SDL_RenderReadPixels(core_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                                out.width * 4) == 0;
}

void SdlRenderer::endFrame() {
    issueHeldDraws(nullptr);
    SDL_RenderFlush(core_->renderer);
    if (isHeadless()) {
        hasLastFrame_ = true;  // the surface holds the frame until the next beginFrame
        return;
    }
    if (keepFrames_) hasLastFrame_ = readNow(lastFrame_);
    SDL_RenderPresent(core_->renderer);
}

bool SdlRenderer::readPixels(Image& out) {
    if (!hasLastFrame_) return false;
    if (isHeadless()) return readNow(out);
    out = lastFrame_;
    return true;
}

}  // namespace eng::platform
