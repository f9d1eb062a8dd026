// Text labels' rasterizer: font files from the assets or the platform's system fonts, our own line
// layout for '\n' and alignment, white glyphs on transparent. Faces come from the platform. Texts of
// digits (the fight clock changes every frame) are put together from a strip of glyphs rendered once.
#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <set>
#include <vector>

#include "eng/Files.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Platform.h"

namespace eng {
namespace {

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

// The characters of clocks, scores and counters.
constexpr char kStripCharacters[] = "0123456789:.";

// One face's glyphs of kStripCharacters, each rendered alone. A line of them is the glyphs' coverage
// OR-ed together at their pens, which is how the face renders a whole line when no pair of them is
// kerned; `usable` says that check passed for every pair, so that the strip gives the same pixels.
struct GlyphStrip {
    struct Glyph {
        Image image;
        int minX = 0;
        int advance = 0;
    };
    std::map<char, Glyph> glyphs;
    bool usable = false;

    static bool eligible(const std::string& line) {
        if (line.empty()) return false;
        for (const char c : line) {
            if (c == '\0' || std::strchr(kStripCharacters, c) == nullptr) return false;
        }
        return true;
    }

    // The line's coverage as the face lays it out: the pen starts far enough right for the first
    // glyph's ink; an empty image when the line's glyphs are not all in the strip.
    Image compose(const std::string& line, int width, int height) const {
        Image out;
        if (line.empty()) return out;
        const auto first = glyphs.find(line.front());
        if (first == glyphs.end()) return out;
        out.width = width;
        out.height = height;
        out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
        int pen = std::max(0, -first->second.minX);
        for (const char c : line) {
            const auto it = glyphs.find(c);
            if (it == glyphs.end()) return Image{};
            const Glyph& g = it->second;
            // A glyph's own picture starts at its ink when that is left of the pen.
            const int x0 = pen + std::min(0, g.minX);
            for (int y = 0; y < std::min(height, g.image.height); ++y) {
                for (int x = 0; x < g.image.width; ++x) {
                    const int tx = x0 + x;
                    if (tx < 0 || tx >= width) continue;
                    out.rgba[(static_cast<std::size_t>(y) * width + tx) * 4 + 3] |=
                        g.image.rgba[(static_cast<std::size_t>(y) * g.image.width + x) * 4 + 3];
                }
            }
            pen += g.advance;
        }
        return out;
    }

    static GlyphStrip build(const FontFace& font) {
        GlyphStrip strip;
        for (const char* c = kStripCharacters; *c != '\0'; ++c) {
            Glyph g;
            const auto codepoint = static_cast<char32_t>(static_cast<unsigned char>(*c));
            if (!font.hasGlyph(codepoint) || !font.glyphAdvance(codepoint, g.minX, g.advance)) return strip;
            g.image = font.render(std::string(1, *c));
            strip.glyphs.emplace(*c, std::move(g));
        }
        // Every pair, composed, must be the face's own rendering of it (kerning or a face that
        // blends overlapping glyphs differently would show here); then so is every longer line.
        for (const char* a = kStripCharacters; *a != '\0'; ++a) {
            for (const char* b = kStripCharacters; *b != '\0'; ++b) {
                const std::string pair{*a, *b};
                int width = 0, height = 0;
                if (!font.textSize(pair, width, height)) return strip;
                if (!sameCoverage(strip.compose(pair, width, font.height()), font.render(pair))) return strip;
            }
        }
        strip.usable = true;
        return strip;
    }

    static bool sameCoverage(const Image& a, const Image& b) {
        if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return false;
        for (std::size_t i = 3; i < a.rgba.size(); i += 4) {
            if (a.rgba[i] != b.rgba[i]) return false;
        }
        return true;
    }
};

class FaceTextRasterizer : public TextRasterizer {
  public:
    Size measure(const TextStyle& style, const std::string& utf8) override {
        const FontFace* font = fontFor(style);
        const auto lines = splitLines(utf8);
        if (font == nullptr) {
            // No font at all: a rough size keeps layouts sane.
            std::size_t widest = 0;
            for (const auto& l : lines) widest = std::max(widest, l.size());
            return {static_cast<float>(widest) * style.size * 0.6f,
                    static_cast<float>(lines.size()) * style.size};
        }
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, lineWidth(*font, l));
        return {static_cast<float>(widest), static_cast<float>(textHeight(*font, lines.size()))};
    }

    Image rasterize(const TextStyle& style, const std::string& utf8) override {
        Image img;
        const FontFace* font = fontFor(style);
        if (font == nullptr) return img;
        const auto lines = splitLines(utf8);
        std::vector<int> widths;
        int widest = 0;
        for (const auto& l : lines) {
            widths.push_back(lineWidth(*font, l));
            widest = std::max(widest, widths.back());
        }
        img.width = widest;
        img.height = textHeight(*font, lines.size());
        if (img.width <= 0 || img.height <= 0) return img;
        img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 0);
        for (std::size_t i = 0; i < img.rgba.size(); i += 4)
            img.rgba[i] = img.rgba[i + 1] = img.rgba[i + 2] = 255;
        const int skip = font->lineSkip();
        for (std::size_t li = 0; li < lines.size(); ++li) {
            if (lines[li].empty()) continue;
            int x0 = 0;
            if (style.align == TextAlign::Center) x0 = (widest - widths[li]) / 2;
            if (style.align == TextAlign::Right) x0 = widest - widths[li];
            blitAlpha(*font, lines[li], img, x0, static_cast<int>(li) * skip);
        }
        return img;
    }

  private:
    static int lineWidth(const FontFace& font, const std::string& line) {
        int w = 0, h = 0;
        if (line.empty() || !font.textSize(line, w, h)) return 0;
        return w;
    }
    static int textHeight(const FontFace& font, std::size_t lineCount) {
        return font.lineSkip() * static_cast<int>(lineCount - 1) + font.height();
    }

    // Overlapping lines keep the stronger coverage.
    void blitAlpha(const FontFace& font, const std::string& line, Image& img, int x0, int y0) {
        const Image glyphs = renderLine(font, line);
        for (int y = 0; y < glyphs.height; ++y) {
            const int ty = y0 + y;
            if (ty < 0 || ty >= img.height) continue;
            for (int x = 0; x < glyphs.width; ++x) {
                const int tx = x0 + x;
                if (tx < 0 || tx >= img.width) continue;
                const std::uint8_t a = glyphs.rgba[(static_cast<std::size_t>(y) * glyphs.width + x) * 4 + 3];
                std::uint8_t& dst = img.rgba[(static_cast<std::size_t>(ty) * img.width + tx) * 4 + 3];
                dst = std::max(dst, a);
            }
        }
    }

    Image renderLine(const FontFace& font, const std::string& line) {
        if (!GlyphStrip::eligible(line)) return font.render(line);
        auto it = strips_.find(&font);
        if (it == strips_.end()) it = strips_.emplace(&font, GlyphStrip::build(font)).first;
        if (!it->second.usable) return font.render(line);
        int width = 0, height = 0;
        if (!font.textSize(line, width, height)) return font.render(line);
        Image composed = it->second.compose(line, width, font.height());
        return composed.width > 0 ? composed : font.render(line);
    }

    // An asset font file, else the system font for the name: "Meiryo" asks for Japanese glyphs,
    // every other name for the Latin sans font.
    std::string resolve(const TextStyle& style) {
        if (!style.systemFont) {
            // Found paths are kept while the search paths stay the same: a label that changes every
            // frame would look for its file on disk every frame.
            if (files().searchPaths() != resolvedFor_) {
                resolved_.clear();
                resolvedFor_ = files().searchPaths();
            }
            if (const auto it = resolved_.find(style.font); it != resolved_.end()) return it->second;
            const std::string path = files().fullPathFor(style.font);
            if (!path.empty()) return resolved_.emplace(style.font, path).first->second;
            if (warned_.insert(style.font).second) {
                log(LogLevel::Warning, "font \"%s\" not found in the asset folders; using a system font",
                    style.font.c_str());
            }
        }
        PlatformServices& platform = platformServices();
        if (style.systemFont && style.font == "Meiryo") {
            std::string path = platform.systemFontPath(FontKind::Japanese, FontVariant::Regular);
            if (!path.empty()) return path;
        }
        return platform.systemFontPath(FontKind::Sans, FontVariant::Regular);
    }

    const FontFace* fontFor(const TextStyle& style) {
        const int points = std::max(1, static_cast<int>(std::lround(style.size)));
        const std::string path = resolve(style);
        if (path.empty()) return nullptr;
        auto key = std::make_pair(path, points);
        if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
        std::string error;
        auto face = platformServices().openFont(path, points, error);
        if (!face) log(LogLevel::Warning, "font \"%s\" could not be opened: %s", path.c_str(), error.c_str());
        return fonts_.emplace(std::move(key), std::move(face)).first->second.get();
    }

    std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> fonts_;
    std::set<std::string> warned_;
    // Asset font names and their full paths under the search paths `resolvedFor_`.
    std::map<std::string, std::string> resolved_;
    std::vector<std::string> resolvedFor_;
    // Faces live as long as the rasterizer (in `fonts_`), so their address names them.
    std::map<const FontFace*, GlyphStrip> strips_;
};

}  // namespace

std::unique_ptr<TextRasterizer> makeTextRasterizer() {
    return std::make_unique<FaceTextRasterizer>();
}

}  // namespace eng
