// The SDL_Renderer implementation of the drawing seam: a window's renderer (accelerated where
// available, software otherwise) or a software renderer drawing into an off-screen RGBA surface.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/Renderer.h"

namespace eng::platform {

class SdlRenderer;

// Owns the SDL objects together, so that textures (which keep it alive) are destroyed before the
// renderer and the window they belong to.
struct SdlCore {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // headless only
    // The renderer while it holds draws of this frame back: a texture about to go has them issued.
    SdlRenderer* holding = nullptr;
    ~SdlCore();
};

class SdlRenderer : public Renderer {
  public:
    // Off-screen software rendering of `width` x `height` pixels; nullptr (and `error`) on failure.
    static std::unique_ptr<SdlRenderer> createHeadless(int width, int height, std::string& error);
    // Takes the window over; tries an accelerated renderer with vsync first.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, std::string& error);
    ~SdlRenderer() override;

    SDL_Window* window() const { return core_->window; }
    bool isHeadless() const { return core_->surface != nullptr; }
    // In a window the pixels are gone after presenting: while this is on, each frame is copied
    // before it is presented so that readPixels() can return it.
    void setKeepFrames(bool keep) { keepFrames_ = keep; }

    std::shared_ptr<Texture> loadTexture(const std::string& fullPath) override;
    std::shared_ptr<Texture> createTexture(const Image& image) override;
    bool updateTexture(Texture& texture, const PixelRect& area, const std::uint8_t* rgba, int pitch) override;
    void setViewport(Size designSize, float scale, float offsetX, float offsetY) override;
    Size outputSizePixels() const override;
    void beginFrame(const Color4B& clearColor) override;
    void drawTriangles(const Texture* texture, const Vertex* vertices, std::size_t count,
                       const BlendFunc& blend) override;
    void drawQuad(const Texture* texture, const Rect& srcPixels, const Affine& toWorld, const Size& size,
                  const Color4B& color, const BlendFunc& blend, bool flipX) override;
    void endFrame() override;
    bool readPixels(Image& out) override;

    // Draws that change no pixel of the frame are left out (on by default): those wholly outside
    // the drawn area, additive ones with no alpha, and, when a later opaque draw covers the whole
    // area, everything before it. Off draws everything; the frames are the same byte for byte.
    void setSkipHiddenDraws(bool skip);
    // Issues the draws held back so far (a texture they use is about to be destroyed).
    void issueHeldDraws(const SDL_Texture* goingAway);

  private:
    // One draw of the frame, held until the frame ends: only then is it known what later draws cover.
    struct HeldDraw {
        enum class Kind : std::uint8_t { Fill, Copy, Geometry };
        Kind kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        SDL_Color color{};
        SDL_Rect src{};
        SDL_FRect dst{};                   // for triangles: the box around them
        const Texture* picture = nullptr;  // the texture of a copy, for its opaque rows
        std::size_t firstVertex = 0, vertexCount = 0;
    };

    explicit SdlRenderer(std::shared_ptr<SdlCore> core);
    // A texture of rows in textureFormat_ (`pitch` bytes apart; alpha is the top byte of each
    // 32-bit pixel in either format); `mayHaveAlpha` false when the picture has no alpha at all
    // (every pixel opaque).
    std::shared_ptr<Texture> upload(const void* pixels, int pitch, int width, int height, bool mayHaveAlpha);
    SDL_Texture* nativeTexture(const Texture* texture);
    SDL_BlendMode blendModeFor(const BlendFunc& blend, SDL_Texture* texture);
    SDL_FPoint toPixels(const Vec2& world) const;
    // The fast path for quads that are not rotated; false when the triangles are needed.
    bool drawAxisAligned(const Texture* texture, const Rect& srcPixels, const Affine& toWorld,
                         const Size& size, const Color4B& color, const BlendFunc& blend, bool flipX);
    bool readNow(Image& out);
    void hold(const HeldDraw& draw);
    void issue(const HeldDraw& draw, bool unblended);
    void issueClear(bool covered);
    bool outsideArea(const SDL_FRect& r) const;
    // Every pixel it sets inside the area ends fully opaque, whatever was under it.
    bool opaqueInArea(const HeldDraw& d) const;
    bool coversArea(const HeldDraw& d) const;

    std::shared_ptr<SdlCore> core_;
    Size design_{800, 480};
    float scale_ = 1.0f, offsetX_ = 0.0f, offsetY_ = 0.0f;
    bool keepFrames_ = false;
    Image lastFrame_;
    bool hasLastFrame_ = false;
    bool warnedForeign_ = false;
    // updateTexture's pixels in the textures' format (one cell's worth at most, in practice).
    std::vector<std::uint8_t> staging_;
    // The software renderer blends every pixel of a fill in blend mode: opaque fills go without.
    // A GPU renderer blends for free, and one more blend state only costs its driver a pipeline.
    bool plainOpaqueFills_ = false;
    bool skipHidden_ = true;
    // The frame begun: its clear and base fill are issued with the first draws that are issued.
    bool clearOwed_ = false;
    SDL_Rect area_{};
    std::vector<HeldDraw> held_;
    std::vector<SDL_Vertex> heldVertices_;
    // The pixel format of every texture made here. ARGB8888 is the software renderer's own, which
    // its blits take fast; a GPU renderer takes RGBA bytes (the decoders' and the text's order)
    // as they are, so pictures go up without a conversion of every pixel on our side.
    std::uint32_t textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
};

}  // namespace eng::platform
