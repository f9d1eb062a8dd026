// What only the platform can do for the rest of the engine: decode picture files, open TrueType
// faces and know where the system's fonts are. The SDL implementation lives in engine/platform/
// and is installed by eng::ServiceScope (eng/Services.h); until one is installed a platform that
// decodes nothing and has no fonts stands in, so the core and the widgets build and run without SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "eng/Renderer.h"

namespace eng {

// One TrueType face opened at one pixel size. Metrics in pixels.
class FontFace {
  public:
    virtual ~FontFace() = default;
    virtual int ascent() const = 0;   // above the baseline
    virtual int descent() const = 0;  // below the baseline, as the font says (usually negative)
    virtual int height() const = 0;
    virtual int lineSkip() const = 0;  // from one baseline to the next
    virtual bool hasGlyph(char32_t codepoint) const = 0;
    // The top of a glyph above the baseline; false when the face has no such glyph.
    virtual bool glyphTop(char32_t codepoint, int& top) const = 0;
    // How far the glyph's ink starts right of the pen (negative: left of it) and how far the pen
    // moves on; false when the face has no such glyph.
    virtual bool glyphAdvance(char32_t codepoint, int& minX, int& advance) const = 0;
    // The advance of the whole UTF-8 text; false when it cannot be laid out.
    virtual bool textSize(const std::string& utf8, int& width, int& height) const = 0;
    // The text as white glyphs whose alpha is their coverage; an empty image when nothing is drawn.
    virtual Image render(const std::string& utf8) const = 0;
};

// The families the engine asks the system for.
enum class FontKind { Sans, Serif, Mono, Japanese };
enum class FontVariant { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

class PlatformServices {
  public:
    virtual ~PlatformServices() = default;
    // The picture as RGBA with straight alpha; false with the reason when the file cannot be read
    // or decoded (the caller decides what to log). Called from the texture cache's worker thread
    // too (TextureCache::decodeAhead), so it must be safe beside the main thread for distinct files.
    virtual bool decodeImage(const std::string& fullPath, Image& out, std::string& error) = 0;
    // The same picture handed to `use` as RGBA rows `pitch` bytes apart, before they are freed: for
    // a caller that keeps only part of it (a packed sheet), one whole copy of the picture fewer.
    // Safe beside the main thread as decodeImage is.
    using RowsUser = std::function<void(const std::uint8_t* rgba, int width, int height, int pitch)>;
    virtual bool decodeImageRows(const std::string& fullPath, const RowsUser& use, std::string& error) {
        Image image;
        if (!decodeImage(fullPath, image, error)) return false;
        use(image.rgba.data(), image.width, image.height, image.width * 4);
        return true;
    }
    // Releases what the platform keeps for the calling thread (an error text, say); a worker
    // thread that decoded pictures calls it before it ends.
    virtual void endOfWorkerThread() {}
    // nullptr with the reason when the file cannot be opened as a font.
    virtual std::unique_ptr<FontFace> openFont(const std::string& path, int pixelSize,
                                               std::string& error) = 0;
    // The best installed file of a family, or "" when none is installed. The Japanese family has
    // only the regular variant.
    virtual std::string systemFontPath(FontKind kind, FontVariant variant) = 0;
};

// The process-wide platform; never null.
PlatformServices& platformServices();
// Installs a platform; returns the previous one. nullptr puts back the one that can do nothing.
std::unique_ptr<PlatformServices> setPlatformServices(std::unique_ptr<PlatformServices> p);

// The renderer that draws nothing and learns picture sizes through the platform's decoder, and the
// rasterizer that lays text out with the platform's faces: the defaults of the two slots.
std::unique_ptr<Renderer> makeNullRenderer();
std::unique_ptr<TextRasterizer> makeTextRasterizer();

}  // namespace eng
