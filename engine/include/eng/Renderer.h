// The drawing seam between the engine's nodes and the platform. Nodes draw through this interface
// only; the SDL implementation (windowed: accelerated where available, else software; headless:
// software rendering into an off-screen surface) lives in engine/platform/.
//
// Coordinates passed to the draw calls are world coordinates (design units, y up); the renderer
// maps them to pixels with the director's show-all viewport (setViewport).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/Types.h"

namespace eng {

class Texture;
enum class TextAlign;

// An RGBA picture in memory, 8 bits per channel, rows from the top, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    Color4B at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// A rectangle of whole pixels, origin top left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool operator==(const PixelRect&) const = default;
};

// One vertex of a textured or coloured triangle: world position, texture coordinate in 0..1 (u to
// the right, v downward), colour multiplied with the texture.
struct Vertex {
    Vec2 position;
    Vec2 uv;
    Color4B color;
};

class Renderer {
  public:
    Renderer();
    virtual ~Renderer() = default;
    // Unique for the process: tells renderers apart even when one is made where another was freed.
    std::uint64_t id() const { return id_; }

    // Textures. nullptr when the file cannot be read or decoded.
    virtual std::shared_ptr<Texture> loadTexture(const std::string& fullPath) = 0;
    virtual std::shared_ptr<Texture> createTexture(const Image& image) = 0;
    // Rewrites `area` of a texture this renderer made with RGBA pixels whose rows lie `pitch` bytes
    // apart. False when the texture is not this renderer's or the area is not inside it.
    virtual bool updateTexture(Texture& texture, const PixelRect& area, const std::uint8_t* rgba,
                               int pitch) = 0;

    // Show-all mapping of the design area onto the output: design (0, 0) at pixel (offsetX,
    // offsetY + designHeight * scale) from the top left of the output, uniform scale, the rest black.
    virtual void setViewport(Size designSize, float scale, float offsetX, float offsetY) = 0;
    virtual Size outputSizePixels() const = 0;

    virtual void beginFrame(const Color4B& clearColor) = 0;
    // Textured triangles (texture may be null: the vertex colours alone). Three vertices a triangle.
    virtual void drawTriangles(const Texture* texture, const Vertex* vertices, std::size_t count,
                               const BlendFunc& blend) = 0;
    // A quad of `size` in a node's space, mapped to the world by `toWorld`; `srcPixels` is the texture
    // rectangle (origin top left); `flipX` mirrors it. With texture null the quad is a plain colour.
    virtual void drawQuad(const Texture* texture, const Rect& srcPixels, const Affine& toWorld,
                          const Size& size, const Color4B& color, const BlendFunc& blend, bool flipX) = 0;
    virtual void endFrame() = 0;  // presents in a window; keeps the pixels for readPixels headless

    // The last finished frame as RGBA, at output size.
    virtual bool readPixels(Image& out) = 0;

  private:
    std::uint64_t id_;
};

// Text rasterising (SDL2_ttf), used by labels and widgets. Sizes in design units equal pixels at
// design scale; the renderer scales the resulting texture like any other picture.
struct TextStyle {
    std::string font;         // asset name of a TrueType file, or a system font name
    bool systemFont = false;  // "Arial" -> a Latin sans font, "Meiryo" -> a Japanese font, others -> sans
    float size = 12.0f;
    TextAlign align{};
};

class TextRasterizer {
  public:
    virtual ~TextRasterizer() = default;
    // The laid-out size of the text (all lines, line height of the font) in design units.
    virtual Size measure(const TextStyle& style, const std::string& utf8) = 0;
    // White text on transparent, alpha from the glyphs, size as measure() says.
    virtual Image rasterize(const TextStyle& style, const std::string& utf8) = 0;
};

// Process-wide access, installed by the host. Before a host is running (unit tests of the tree)
// there is a null renderer that draws nothing but still decodes pictures for their real sizes, and a
// rasterizer that measures with the real fonts. Tests that look at pixels install the headless
// renderer (platform/Headless.h).
Renderer& renderer();
std::unique_ptr<Renderer> setRenderer(std::unique_ptr<Renderer> r);
TextRasterizer& textRasterizer();
std::unique_ptr<TextRasterizer> setTextRasterizer(std::unique_ptr<TextRasterizer> t);

}  // namespace eng
