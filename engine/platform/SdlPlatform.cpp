// The platform services on SDL: picture decoding (SDL2_image), TrueType faces (SDL2_ttf) and the
// one table of system font files.
#include "SdlPlatform.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <utility>
#include <vector>

namespace eng::platform {
namespace {

// Installed font files by family and variant, best first (Debian's fonts-lato, fonts-dejavu-core,
// fonts-liberation, fonts-ipafont-gothic, fonts-vlgothic).
const std::vector<std::string>& fontCandidates(FontKind kind, FontVariant variant) {
    static const std::string lato = "/usr/share/fonts/truetype/lato/";
    static const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    static const std::string liberation = "/usr/share/fonts/truetype/liberation/";
    static const std::vector<std::string> table[4][4] = {
        {{lato + "Lato-Regular.ttf", dejavu + "DejaVuSans.ttf", liberation + "LiberationSans-Regular.ttf"},
         {lato + "Lato-Bold.ttf", dejavu + "DejaVuSans-Bold.ttf", liberation + "LiberationSans-Bold.ttf"},
         {lato + "Lato-Italic.ttf", dejavu + "DejaVuSans-Oblique.ttf",
          liberation + "LiberationSans-Italic.ttf"},
         {lato + "Lato-BoldItalic.ttf", dejavu + "DejaVuSans-BoldOblique.ttf",
          liberation + "LiberationSans-BoldItalic.ttf"}},
        {{dejavu + "DejaVuSerif.ttf"},
         {dejavu + "DejaVuSerif-Bold.ttf"},
         {dejavu + "DejaVuSerif-Italic.ttf"},
         {dejavu + "DejaVuSerif-BoldItalic.ttf"}},
        {{dejavu + "DejaVuSansMono.ttf"},
         {dejavu + "DejaVuSansMono-Bold.ttf"},
         {dejavu + "DejaVuSansMono-Oblique.ttf"},
         {dejavu + "DejaVuSansMono-BoldOblique.ttf"}},
        {{"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
          "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
          "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"},
         {},
         {},
         {}},
    };
    const int v = kind == FontKind::Japanese ? 0 : static_cast<int>(variant);
    return table[static_cast<int>(kind)][v];
}

class SdlFontFace : public FontFace {
  public:
    explicit SdlFontFace(TTF_Font* font) : font_(font) {}
    ~SdlFontFace() override { TTF_CloseFont(font_); }
    SdlFontFace(const SdlFontFace&) = delete;
    SdlFontFace& operator=(const SdlFontFace&) = delete;

    int ascent() const override { return TTF_FontAscent(font_); }
    int descent() const override { return TTF_FontDescent(font_); }
    int height() const override { return TTF_FontHeight(font_); }
    int lineSkip() const override { return TTF_FontLineSkip(font_); }
    bool hasGlyph(char32_t codepoint) const override {
        return TTF_GlyphIsProvided32(font_, static_cast<Uint32>(codepoint)) != 0;
    }
    bool glyphTop(char32_t codepoint, int& top) const override {
        int minx = 0, maxx = 0, miny = 0, advance = 0;
        return TTF_GlyphMetrics32(font_, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &top,
                                  &advance) == 0;
    }
    bool glyphAdvance(char32_t codepoint, int& minX, int& advance) const override {
        int maxx = 0, miny = 0, maxy = 0;
        return TTF_GlyphMetrics32(font_, static_cast<Uint32>(codepoint), &minX, &maxx, &miny, &maxy,
                                  &advance) == 0;
    }
    bool textSize(const std::string& utf8, int& width, int& height) const override {
        return TTF_SizeUTF8(font_, utf8.c_str(), &width, &height) == 0;
    }
    Image render(const std::string& utf8) const override {
        Image out;
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font_, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (glyphs == nullptr) return out;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (rgba == nullptr) return out;
        out.width = rgba->w;
        out.height = rgba->h;
        out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
        SDL_LockSurface(rgba);
        SDL_ConvertPixels(out.width, out.height, SDL_PIXELFORMAT_RGBA32, rgba->pixels, rgba->pitch,
                          SDL_PIXELFORMAT_RGBA32, out.rgba.data(), out.width * 4);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return out;
    }

  private:
    TTF_Font* font_;
};

class SdlPlatform : public PlatformServices {
  public:
    // The decoders are readied here, on the main thread: the texture cache's worker may decode the
    // first picture of a kind, and SDL_image's lazy start of a decoder is not thread-safe.
    SdlPlatform() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }

    // Safe on several threads at once for distinct files (the texture cache decodes ahead).
    bool decodeImage(const std::string& fullPath, Image& out, std::string& error) override {
        // The decoded rows are copied once into the image, tightly packed.
        return decodeImageRows(
            fullPath,
            [&out](const std::uint8_t* rows, int width, int height, int pitch) {
                out.width = width;
                out.height = height;
                out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
                SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rows, pitch, SDL_PIXELFORMAT_RGBA32,
                                  out.rgba.data(), width * 4);
            },
            error);
    }

    bool decodeImageRows(const std::string& fullPath, const RowsUser& use, std::string& error) override {
        SDL_Surface* loaded = decodePicture(fullPath, error);
        if (loaded == nullptr) return false;
        // A picture decoded as RGBA already (the generated PNGs) is used as it is, not converted
        // into a second surface first: one whole sheet less held while it is decoded.
        const bool alreadyRgba = loaded->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_HasColorKey(loaded);
        SDL_Surface* rgba =
            alreadyRgba ? loaded : SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        if (rgba != loaded) SDL_FreeSurface(loaded);
        if (rgba == nullptr) {
            error = SDL_GetError();
            return false;
        }
        SDL_LockSurface(rgba);
        use(static_cast<const std::uint8_t*>(rgba->pixels), rgba->w, rgba->h, rgba->pitch);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }

    // SDL keeps a failed decode's error text per thread and frees it by itself only on its own threads.
    void endOfWorkerThread() override { SDL_TLSCleanup(); }

    std::unique_ptr<FontFace> openFont(const std::string& path, int pixelSize, std::string& error) override {
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            error = std::string("cannot start SDL_ttf: ") + TTF_GetError();
            return nullptr;
        }
        TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
        if (font == nullptr) {
            error = TTF_GetError();
            return nullptr;
        }
        return std::make_unique<SdlFontFace>(font);
    }

    // Looked up once per family and variant: the installed fonts do not change while we run.
    std::string systemFontPath(FontKind kind, FontVariant variant) override {
        const auto key = std::make_pair(kind, variant);
        if (const auto it = systemFonts_.find(key); it != systemFonts_.end()) return it->second;
        std::string found;
        for (const auto& candidate : fontCandidates(kind, variant)) {
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                found = candidate;
                break;
            }
        }
        systemFonts_[key] = found;
        return found;
    }

  private:
    std::map<std::pair<FontKind, FontVariant>, std::string> systemFonts_;
};

}  // namespace

SDL_Surface* decodePicture(const std::string& fullPath, std::string& error) {
    SDL_Surface* loaded = IMG_Load(fullPath.c_str());
    if (loaded == nullptr) error = IMG_GetError();
    return loaded;
}

std::unique_ptr<PlatformServices> makeSdlPlatform() {
    return std::make_unique<SdlPlatform>();
}

}  // namespace eng::platform
