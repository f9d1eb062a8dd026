// Text labels: the laid-out size comes from the text rasterizer; the picture of the text (and of its
// blurred shadow) is made on first draw and again only when the text or its style change.
#include "eng/Label.h"

#include <algorithm>
#include <cmath>

#include "eng/Director.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace eng {
namespace {

// One pass of a box filter of the given radius along rows (horizontal) or columns, on alpha only.
void boxBlurPass(std::vector<std::uint8_t>& alpha, int w, int h, int radius, bool horizontal) {
    std::vector<std::uint8_t> out(alpha.size());
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> std::uint8_t {
            if (i < 0 || i >= length) return 0;
            return horizontal ? alpha[static_cast<std::size_t>(line) * w + i]
                              : alpha[static_cast<std::size_t>(i) * w + line];
        };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int i = 0; i < length; ++i) {
            const auto v = static_cast<std::uint8_t>(sum / window);
            if (horizontal) {
                out[static_cast<std::size_t>(line) * w + i] = v;
            } else {
                out[static_cast<std::size_t>(i) * w + line] = v;
            }
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
    alpha.swap(out);
}

// The text's alpha, padded by `pad` pixels on each side and blurred twice each way (close to a
// gaussian); white, so the shadow colour tints it when drawn.
Image blurredShadow(const Image& text, int pad, int radius) {
    Image img;
    img.width = text.width + 2 * pad;
    img.height = text.height + 2 * pad;
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(img.width) * img.height, 0);
    for (int y = 0; y < text.height; ++y) {
        for (int x = 0; x < text.width; ++x) {
            alpha[static_cast<std::size_t>(y + pad) * img.width + (x + pad)] =
                text.rgba[(static_cast<std::size_t>(y) * text.width + x) * 4 + 3];
        }
    }
    for (int pass = 0; pass < 2 && radius > 0; ++pass) {
        boxBlurPass(alpha, img.width, img.height, radius, true);
        boxBlurPass(alpha, img.width, img.height, radius, false);
    }
    img.rgba.resize(alpha.size() * 4);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        img.rgba[i * 4] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
        img.rgba[i * 4 + 3] = alpha[i];
    }
    return img;
}

std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(unsigned(a) * b / 255);
}

}  // namespace

Label::Label(std::string text, std::string font, bool systemFont, float size)
    : text_(std::move(text)), font_(std::move(font)), systemFont_(systemFont), size_(size) {
    setAnchorDefault({0.5f, 0.5f});
    relayout();
}

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float size) {
    return make<Label>(text, fontFile, false, size);
}

std::shared_ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& fontName,
                                                   float size) {
    return make<Label>(text, fontName, true, size);
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setAlignment(TextAlign align) {
    if (align == align_) return;
    align_ = align;
    cacheDirty_ = true;
}

void Label::enableShadow(const Color4B& color, const Size& offset, int blur) {
    shadow_ = true;
    shadowColor_ = color;
    shadowOffset_ = offset;
    shadowBlur_ = std::max(0, blur);
    cacheDirty_ = true;
}

void Label::relayout() {
    TextStyle style{font_, systemFont_, size_, align_};
    setContentSize(textRasterizer().measure(style, text_));
    cacheDirty_ = true;
}

void Label::draw(Renderer& renderer, const Affine& nodeToWorld, std::uint8_t displayedOpacity) {
    const Size& size = getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    // In a window larger than the design screen the text is drawn at the output's pixel size, so it
    // stays sharp; the quad keeps the laid-out size in design units.
    const float outputScale = Director::getInstance().getOutputScale();
    const float scale = outputScale > 1.01f ? outputScale : 1.0f;
    if (cacheDirty_ || cacheOwner_ != renderer.id() || scale != cacheScale_) {
        const Image text =
            textRasterizer().rasterize(TextStyle{font_, systemFont_, size_ * scale, align_}, text_);
        cache_ = text.width > 0 && text.height > 0 ? renderer.createTexture(text) : nullptr;
        shadowCache_.reset();
        shadowPad_ = 0;
        if (shadow_ && cache_) {
            const int blurPixels = static_cast<int>(std::lround(static_cast<float>(shadowBlur_) * scale));
            const int padPixels = blurPixels * 2;
            shadowCache_ = renderer.createTexture(blurredShadow(text, padPixels, blurPixels));
            shadowPad_ = static_cast<float>(padPixels) * size.width / static_cast<float>(text.width);
        }
        cacheOwner_ = renderer.id();
        cacheScale_ = scale;
        cacheDirty_ = false;
    }
    if (!cache_) return;
    const Color3B& tint = getColor();
    if (shadow_ && shadowCache_) {
        const float pad = shadowPad_;
        const Affine at =
            nodeToWorld * Affine::translation(shadowOffset_.width - pad, shadowOffset_.height - pad);
        const Color4B c{shadowColor_.r, shadowColor_.g, shadowColor_.b,
                        mul(shadowColor_.a, displayedOpacity)};
        renderer.drawQuad(
            shadowCache_.get(),
            Rect(0, 0, static_cast<float>(shadowCache_->width()), static_cast<float>(shadowCache_->height())),
            at, {size.width + 2 * pad, size.height + 2 * pad}, c, kBlendAlpha, false);
    }
    const Color4B c{mul(textColor_.r, tint.r), mul(textColor_.g, tint.g), mul(textColor_.b, tint.b),
                    mul(textColor_.a, displayedOpacity)};
    renderer.drawQuad(cache_.get(),
                      Rect(0, 0, static_cast<float>(cache_->width()), static_cast<float>(cache_->height())),
                      nodeToWorld, size, c, kBlendAlpha, false);
}

}  // namespace eng
