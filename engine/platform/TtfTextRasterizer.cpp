// Text through SDL2_ttf: font files from the assets or the system-font table, our own line layout
// for '\n' and alignment, white glyphs on transparent.
#include <SDL_ttf.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "PlatformFactories.h"
#include "eng/Files.h"
#include "eng/Label.h"
#include "eng/Log.h"

namespace eng::platform {
namespace {

// Installed fonts by the family they stand in for, best first.
const std::vector<std::string> kLatinSans = {
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};
// Ends with a file from the Latin list, so a machine without the three Japanese fonts can still
// open something.
const std::vector<std::string> kJapanese = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

// Cuts at each '\n' and drops it. The result has at least one entry, even for empty text, and
// textHeight relies on that. "a\n" gives "a" and "", so a trailing newline adds a line of height.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (true) {
        const auto nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Both public methods get their font from fontFor and share splitLines, lineWidth and textHeight.
// With a font at hand, the size measure reports is therefore the size of the image rasterize
// makes.
class TtfTextRasterizer : public TextRasterizer {
  public:
    // A failed init is only logged; the object is still built.
    TtfTextRasterizer() {
        if (TTF_WasInit() == 0 && TTF_Init() != 0)
            log(LogLevel::Error, "text: TTF_Init failed: %s", TTF_GetError());
    }
    ~TtfTextRasterizer() override {
        for (auto& [key, font] : fonts_) {
            // Fonts that failed to open are cached as null, so those entries are skipped.
            if (font != nullptr) TTF_CloseFont(font);
        }
    }

    Size measure(const TextStyle& style, const std::string& utf8) override {
        TTF_Font* font = fontFor(style);
        const auto lines = splitLines(utf8);
        if (font == nullptr) {
            // No font at all: a rough size keeps layouts sane.
            std::size_t widest = 0;
            // Counts bytes, not characters. "abc\nde" at size 20 gives 3 * 20 * 0.6 = 36 wide and
            // 2 * 20 = 40 high.
            for (const auto& l : lines) widest = std::max(widest, l.size());
            return {static_cast<float>(widest) * style.size * 0.6f,
                    static_cast<float>(lines.size()) * style.size};
        }
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, lineWidth(font, l));
        return {static_cast<float>(widest), static_cast<float>(textHeight(font, lines.size()))};
    }

    Image rasterize(const TextStyle& style, const std::string& utf8) override {
        Image img;
        TTF_Font* font = fontFor(style);
        // Without a font the image stays empty, although measure still reports an estimated size
        // for the same text.
        if (font == nullptr) return img;
        const auto lines = splitLines(utf8);
        std::vector<int> widths;
        int widest = 0;
        for (const auto& l : lines) {
            // One width per line, at the same index as in lines; the alignment below needs each of
            // them next to the widest.
            widths.push_back(lineWidth(font, l));
            widest = std::max(widest, widths.back());
        }
        img.width = widest;
        img.height = textHeight(font, lines.size());
        // Text made only of empty lines has no width, so it returns before any pixel buffer is
        // made.
        if (img.width <= 0 || img.height <= 0) return img;
        img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
        // The colour is white even where alpha stays 0. blitAlpha writes alpha only, and filtered
        // sampling at glyph edges finds no dark pixels to mix in.
        for (std::size_t i = 0; i < img.rgba.size(); i += 4)
            img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 255;
        const int skip = TTF_FontLineSkip(font);
        for (std::size_t li = 0; li < lines.size(); ++li) {
            if (lines[li].empty()) continue;
            int x0 = 0;
            // With a widest line of 100 and this one 40, Center starts at 30 and Right at 60.
            // Other alignments keep 0.
            if (style.align == TextAlign::Center) x0 = (widest - widths[li]) / 2;
            if (style.align == TextAlign::Right) x0 = widest - widths[li];
            blitAlpha(font, lines[li], img, x0, static_cast<int>(li) * skip);
        }
        return img;
    }

  private:
    // An empty line, or one SDL_ttf cannot measure, counts as 0 wide.
    static int lineWidth(TTF_Font* font, const std::string& line) {
        int w = 0, h = 0;
        if (line.empty() || TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
        return w;
    }
    // Line skips between the lines plus one full glyph height for the last. With skip 24 and
    // height 22, three lines take 2 * 24 + 22 = 70. lineCount must be at least 1.
    static int textHeight(TTF_Font* font, std::size_t lineCount) {
        return TTF_FontLineSkip(font) * static_cast<int>(lineCount - 1) + TTF_FontHeight(font);
    }

    static void blitAlpha(TTF_Font* font, const std::string& line, Image& img, int x0, int y0) {
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (glyphs == nullptr) return;
        // RGBA32 means the byte order R, G, B, A on either endianness, so alpha is at offset 3
        // below.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(glyphs);
        if (rgba == nullptr) return;
        SDL_LockSurface(rgba);
        const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
        for (int y = 0; y < rgba->h; ++y) {
            const int ty = y0 + y;
            // Glyph surfaces may reach past the measured box; whatever falls outside the image is
            // clipped.
            if (ty < 0 || ty >= img.height) continue;
            for (int x = 0; x < rgba->w; ++x) {
                const int tx = x0 + x;
                if (tx < 0 || tx >= img.width) continue;
                // Rows are stepped by pitch, as SDL may pad them beyond w * 4 bytes.
                const std::uint8_t a = pixels[static_cast<std::size_t>(y) * rgba->pitch + x * 4 + 3];
                std::uint8_t& dst = img.rgba[(static_cast<std::size_t>(ty) * img.width + tx) * 4 + 3];
                // Keeps the stronger alpha, so a line's transparent rows do not erase the glyphs
                // of a line they overlap.
                dst = std::max(dst, a);
            }
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }

    static const std::vector<std::string>& systemFamily(const std::string& name) {
        return name == "Meiryo" ? kJapanese : kLatinSans;
    }

    // The first candidate that exists on this machine.
    std::string resolve(const TextStyle& style) {
        if (!style.systemFont) {
            const std::string path = files().fullPathFor(style.font);
            if (!path.empty()) return path;
            // insert succeeds only the first time, so each missing font is reported once and not
            // on every call.
            if (warned_.insert(style.font).second) {
                log(LogLevel::Warning, "font \"%s\" not found in the asset folders; using a system font",
                    style.font.c_str());
            }
        }
        for (const auto& candidate : systemFamily(style.systemFont ? style.font : "")) {
            // The error_code overload does not throw; a path that cannot be checked counts as
            // absent.
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec)) return candidate;
        }
        return "";
    }

    TTF_Font* fontFor(const TextStyle& style) {
        // Rounds to whole points, at least 1: 13.5 becomes 14 and 0.2 becomes 1.
        const int points = std::max(1, static_cast<int>(std::lround(style.size)));
        // The path is resolved before the cache lookup, so different names that end at the same
        // file share one open font per size.
        const std::string path = resolve(style);
        if (path.empty()) return nullptr;
        const auto key = std::make_pair(path, points);
        if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        TTF_Font* font = TTF_OpenFont(path.c_str(), points);
        if (font == nullptr)
            log(LogLevel::Warning, "font \"%s\" could not be opened: %s", path.c_str(), TTF_GetError());
        // A failure is stored as null too, so the same file and size are neither opened nor logged
        // again.
        fonts_[key] = font;
        return font;
    }

    // Owned here and closed in the destructor. Pointers from fontFor stay valid as long as the
    // rasterizer does.
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> warned_;
};

}  // namespace

std::unique_ptr<TextRasterizer> makeTtfTextRasterizer() {
    return std::make_unique<TtfTextRasterizer>();
}

}  // namespace eng::platform
