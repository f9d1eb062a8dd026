// Text labels' rasterizer: font files from the assets or the platform's system fonts, our own line
// layout for '\n' and alignment, white glyphs on transparent. Faces come from the platform.
#include <algorithm>
#include <cmath>
#include <map>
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
    static void blitAlpha(const FontFace& font, const std::string& line, Image& img, int x0, int y0) {
        const Image glyphs = font.render(line);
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

    // An asset font file, else the system font for the name: "Meiryo" asks for Japanese glyphs,
    // every other name for the Latin sans font.
    std::string resolve(const TextStyle& style) {
        if (!style.systemFont) {
            const std::string path = files().fullPathFor(style.font);
            if (!path.empty()) return path;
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
};

}  // namespace

std::unique_ptr<TextRasterizer> makeTextRasterizer() {
    return std::make_unique<FaceTextRasterizer>();
}

}  // namespace eng
