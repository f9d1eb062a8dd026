// Drawing through SDL_Renderer: transformed quads and triangles with SDL_RenderGeometry, custom blend
// modes composed from the blend factors (falling back to blend or add where the backend refuses),
// the show-all viewport with letter-box clipping, and frame read-back.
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

class SdlTexture : public Texture {
  public:
    SdlTexture(std::shared_ptr<SdlCore> core, SDL_Texture* texture, int w, int h)
        : core_(std::move(core)), texture_(texture), w_(w), h_(h) {}
    ~SdlTexture() override {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    SDL_Texture* native() const { return texture_; }
    const SdlCore* core() const { return core_.get(); }

  private:
    std::shared_ptr<SdlCore> core_;
    SDL_Texture* texture_;
    int w_, h_;
};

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
    // One conversion, straight into the texture's format; the upload reads the surface's rows.
    SDL_Surface* native = loaded->format->format == SDL_PIXELFORMAT_ARGB8888
                              ? loaded
                              : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (native != loaded) SDL_FreeSurface(loaded);
    if (native == nullptr) {
        log(LogLevel::Warning, "picture %s: %s", fullPath.c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_LockSurface(native);
    auto texture = upload(native->pixels, native->pitch, native->w, native->h);
    SDL_UnlockSurface(native);
    SDL_FreeSurface(native);
    return texture;
}

std::shared_ptr<Texture> SdlRenderer::upload(const void* argb, int pitch, int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Texture* t =
        SDL_CreateTexture(core_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (t == nullptr) {
        log(LogLevel::Warning, "cannot make a %dx%d texture: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, argb, pitch);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return std::make_shared<SdlTexture>(core_, t, width, height);
}

std::shared_ptr<Texture> SdlRenderer::createTexture(const Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return nullptr;
    }
    // Every byte is written by the conversion: no need to clear the buffer first.
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    const auto native = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4,
                      SDL_PIXELFORMAT_ARGB8888, native.get(), image.width * 4);
    return upload(native.get(), image.width * 4, image.width, image.height);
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
    SDL_RenderSetClipRect(core_->renderer, nullptr);
    SDL_SetRenderDrawColor(core_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(core_->renderer);
    // Only the design area is drawn into; the letter-box bars stay black.
    const SDL_Rect area{static_cast<int>(std::lround(offsetX_)), static_cast<int>(std::lround(offsetY_)),
                        static_cast<int>(std::lround(design_.width * scale_)),
                        static_cast<int>(std::lround(design_.height * scale_))};
    SDL_RenderSetClipRect(core_->renderer, &area);
    // Opaque black is what the clear has just written: filling with it would change no pixel and
    // cost a window's renderer a blend of the whole area.
    if (clearColor == Color4B{0, 0, 0, 255}) return;
    // An opaque colour is a plain fill: blending it with the black just cleared gives the same
    // pixels at the cost of a blend of the whole area. A translucent one is blended over the black.
    const bool plain = plainOpaqueFills_ && clearColor.a == 255;
    SDL_SetRenderDrawBlendMode(core_->renderer, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(core_->renderer, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderFillRect(core_->renderer, &area);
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
    std::vector<SDL_Vertex> out(count - count % 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].position = toPixels(vertices[i].position);
        out[i].color = sdlColor(vertices[i].color);
        out[i].tex_coord = SDL_FPoint{vertices[i].uv.x, vertices[i].uv.y};
    }
    const SDL_BlendMode mode = blendModeFor(blend, native);
    if (native != nullptr) {
        SDL_SetTextureBlendMode(native, mode);
    } else {
        SDL_SetRenderDrawBlendMode(core_->renderer, mode);
    }
    SDL_RenderGeometry(core_->renderer, native, out.data(), static_cast<int>(out.size()), nullptr, 0);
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
    if (texture == nullptr) {
        // An opaque colour blended over anything is that colour: fill without blending.
        const bool plain = plainOpaqueFills_ && color.a == 255 && blend == kBlendAlpha;
        SDL_SetRenderDrawBlendMode(core_->renderer,
                                   plain ? SDL_BLENDMODE_NONE : blendModeFor(blend, nullptr));
        SDL_SetRenderDrawColor(core_->renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(core_->renderer, &dst);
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
    const auto flip = static_cast<SDL_RendererFlip>((mirrorX ? SDL_FLIP_HORIZONTAL : 0) |
                                                    (mirrorY ? SDL_FLIP_VERTICAL : 0));
    SDL_SetTextureBlendMode(native, blendModeFor(blend, native));
    SDL_SetTextureColorMod(native, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(native, color.a);
    SDL_RenderCopyExF(core_->renderer, native, &src, &dst, 0.0, nullptr, flip);
    // Triangles carry their colour in the vertices: leave the texture unmodulated for them.
    SDL_SetTextureColorMod(native, 255, 255, 255);
    SDL_SetTextureAlphaMod(native, 255);
    return true;
}

bool SdlRenderer::readNow(Image& out) {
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
