// The web view's software compositor, fonts and pictures (both through the platform's services).
#include "WebCanvas.h"

#include <algorithm>
#include <cmath>

#include "eng/Files.h"
#include "eng/Log.h"

namespace eng::web {
namespace {

using Kind = FontKind;

// The first family of a CSS list that names a kind we know; sans-serif otherwise.
Kind kindOf(const std::string& families) {
    // Names are compared in lower case, so "Lato" and "lato" choose the same kind.
    std::string list = families;
    std::transform(list.begin(), list.end(), list.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t start = 0;
    while (start < list.size()) {
        // With no comma left, find gives npos and min turns that into the list's end. The last
        // name is then cut like the others, and start moves past the end, which stops the loop.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        std::string name = list.substr(start, comma - start);
        start = comma + 1;
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }),
                   name.end());
        const auto b = name.find_first_not_of(' ');
        // A name made of spaces or quotes alone is passed over, as is a name that no test below
        // knows: "Foo, serif" gives Serif.
        if (b == std::string::npos) continue;
        name = name.substr(b, name.find_last_not_of(' ') - b + 1);
        // The order of the tests matters. "DejaVu Sans Mono" contains both "mono" and "sans", so
        // the monospace test has to come before the sans one.
        if (name == "monospace" || name.find("mono") != std::string::npos ||
            name.find("courier") != std::string::npos) {
            return Kind::Mono;
        }
        if (name.find("gothic") != std::string::npos || name.find("meiryo") != std::string::npos ||
            name.find("ipa") != std::string::npos || name.find("hiragino") != std::string::npos) {
            return Kind::Japanese;
        }
        // The generic name is compared whole, because a search for "serif" would also match
        // "sans-serif".
        if (name == "serif" || name.find("times") != std::string::npos ||
            name.find("georgia") != std::string::npos || name == "dejavu serif") {
            return Kind::Serif;
        }
        if (name == "sans-serif" || name.find("lato") != std::string::npos ||
            name.find("arial") != std::string::npos || name.find("helvetica") != std::string::npos ||
            name.find("sans") != std::string::npos) {
            return Kind::Sans;
        }
    }
    return Kind::Sans;
}

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes read as U+FFFD.
char32_t nextCodepoint(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    // The lead byte tells how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one,
    // 1110xxxx two, 11110xxx three. Any other byte cannot start a sequence and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The second test catches a sequence cut off by the end of the string, so the reads below stay
    // inside it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E3 81 82 starts at 3, becomes 0xC1 and then 0x3042.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + static_cast<std::size_t>(k)) & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next call starts at the byte after it and a
            // character that begins there is not lost.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Paints rendered glyphs (alpha = coverage) in `color`.
void blitCoverage(Image& image, const PixelRect& clip, const Image& glyphs, int dx, int dy, Color4B color) {
    // The overlap lies inside the glyph picture, which keeps y - dy and x - dx within its rows and
    // columns. The bounds of the target image are left to blendPixel.
    const PixelRect area = clip.intersect({dx, dy, glyphs.width, glyphs.height});
    for (int y = area.y; y < area.bottom(); ++y) {
        const std::uint8_t* row = &glyphs.rgba[static_cast<std::size_t>(y - dy) * glyphs.width * 4];
        for (int x = area.x; x < area.right(); ++x) {
            const int coverage = row[static_cast<std::size_t>(x - dx) * 4 + 3];
            if (coverage != 0) blendPixel(image, x, y, color, coverage);
        }
    }
}

}  // namespace

// Rectangles that do not overlap give a width or height of 0, never a negative one, so loops over
// the result do not run: {0, 0, 10, 10} with {20, 0, 5, 5} gives {20, 0, 0, 5}.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    const int l = std::max(x, o.x), t = std::max(y, o.y);
    const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    return {l, t, std::max(0, r - l), std::max(0, b - t)};
}

// Pixels outside the image are ignored, so callers may pass coordinates beyond its edges. They
// must apply the clip rectangle themselves, since it is not known here.
void blendPixel(Image& image, int x, int y, Color4B color, int coverage255) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    // Coverage scales the colour's own alpha: alpha 128 at coverage 128 gives 64. A product that
    // rounds down to 0 leaves the pixel untouched.
    const int a = color.a * coverage255 / 255;
    if (a == 0) return;
    const int inv = 255 - a;
    if (p[3] == 255) {
        // Over an opaque pixel (the usual case: pages paint on white) the result stays opaque.
        p[0] = static_cast<std::uint8_t>((color.r * a + p[0] * inv + 127) / 255);
        // Adding 127 before dividing by 255 rounds to the nearest value instead of down.
        p[1] = static_cast<std::uint8_t>((color.g * a + p[1] * inv + 127) / 255);
        p[2] = static_cast<std::uint8_t>((color.b * a + p[2] * inv + 127) / 255);
        return;
    }
    const int outA = a + p[3] * inv / 255;
    if (outA == 0) return;
    const auto mix = [&](int src, int dst) { return (src * a + dst * p[3] * inv / 255) / outA; };
    p[0] = static_cast<std::uint8_t>(mix(color.r, p[0]));
    p[1] = static_cast<std::uint8_t>(mix(color.g, p[1]));
    p[2] = static_cast<std::uint8_t>(mix(color.b, p[2]));
    p[3] = static_cast<std::uint8_t>(outA);
}

Font::~Font() = default;

// Splits the text into stretches drawn by one face each. The runs joined together give back the
// input bytes in order, which lets textWidth and draw walk them from left to right.
std::vector<Font::Run> Font::runs(const std::string& utf8) const {
    std::vector<Run> out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t begin = i;
        const char32_t cp = nextCodepoint(utf8, i);
        const FontFace* face = latin_;
        // ASCII skips the glyph lookups and stays with the Latin face. Other characters move to
        // the Japanese face only when it has the glyph and the Latin one lacks it; a character
        // missing from both stays Latin.
        if (cp > 0x7F && japanese_ != nullptr && !latin_->hasGlyph(cp) && japanese_->hasGlyph(cp)) {
            face = japanese_;
        }
        if (out.empty() || out.back().face != face) out.push_back({face, ""});
        // The original bytes are copied, not the decoded character, so malformed input reaches the
        // face unchanged.
        out.back().text.append(utf8, begin, i - begin);
    }
    return out;
}

int Font::textWidth(const std::string& utf8) const {
    int total = 0;
    for (const auto& run : runs(utf8)) {
        int w = 0, h = 0;
        // A run that cannot be measured adds nothing, and the others still count.
        if (run.face->textSize(run.text, w, h)) total += w;
    }
    return total;
}

void Font::draw(Image& image, const PixelRect& clip, int x, int baseline, const std::string& utf8,
                Color4B color) const {
    // The pen moves by each run's measured width, and its final position is also where the
    // decoration lines end.
    int penX = x;
    for (const auto& run : runs(utf8)) {
        const Image glyphs = run.face->render(run.text);
        if (glyphs.width <= 0) continue;
        // Each face is placed by its own ascent, so Latin and Japanese runs share one baseline
        // even when their ascents differ.
        blitCoverage(image, clip, glyphs, penX, baseline - run.face->ascent(), color);
        int w = 0, h = 0;
        run.face->textSize(run.text, w, h);
        penX += w;
    }
    // The lines grow with the font: a height of 40 gives 40 / 18 = 2 pixels, and small fonts keep
    // at least 1.
    const int thickness = std::max(1, metrics_.height / 18);
    const auto line = [&](int y) {
        for (int t = 0; t < thickness; ++t) {
            for (int px = x; px < penX; ++px) {
                // The clip is tested here because blendPixel checks only the edges of the image.
                if (px >= clip.x && px < clip.right() && y + t >= clip.y && y + t < clip.bottom()) {
                    blendPixel(image, px, y + t, color, 255);
                }
            }
        }
    };
    if (underline) line(baseline + std::max(1, metrics_.descent / 3));
    if (lineThrough) line(baseline - metrics_.xHeight / 2);
    if (overline) line(baseline - metrics_.ascent);
}

FontSet::~FontSet() = default;

// The returned face belongs to faces_ and lives as long as the set. Size is part of the key
// because a face is opened for one pixel size.
const FontFace* FontSet::open(const std::string& path, int pixelSize) {
    if (path.empty()) return nullptr;
    const std::string key = path + "@" + std::to_string(pixelSize);
    const auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    std::string error;
    auto face = platformServices().openFont(path, pixelSize, error);
    if (!face) log(LogLevel::Warning, "webview: cannot open font %s: %s", path.c_str(), error.c_str());
    // A face that failed to open is stored as null, so later calls return null without trying the
    // file or logging again.
    return faces_.emplace(key, std::move(face)).first->second.get();
}

Font* FontSet::get(const std::string& families, int pixelSize, bool bold, bool italic) {
    // The clamp comes before the key is built, so sizes 0 and 1 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 400);
    const Kind kind = kindOf(families);
    // Bold and italic are joined as bits, and the result is cast back to a FontVariant below. This
    // needs enum values that combine that way, with Regular adding no bit of its own.
    const int variant = static_cast<int>(bold ? FontVariant::Bold : FontVariant::Regular) |
                        static_cast<int>(italic ? FontVariant::Italic : FontVariant::Regular);
    // The key holds the kind, not the family text, so "Arial" and "Helvetica" at the same size and
    // style return the same Font object, along with its decoration flags.
    const std::string key = std::to_string(static_cast<int>(kind)) + "/" + std::to_string(variant) + "/" +
                            std::to_string(pixelSize);
    const auto it = byKey_.find(key);
    if (it != byKey_.end()) return it->second;

    PlatformServices& platform = platformServices();
    const auto fontVariant = static_cast<FontVariant>(variant);
    const std::string japanesePath = platform.systemFontPath(Kind::Japanese, FontVariant::Regular);
    std::string latinPath = platform.systemFontPath(kind, fontVariant);
    // Fallback runs from the wanted kind to sans-serif in the same style, then to the Japanese
    // file. In that last case the paths are equal and no second face is opened.
    if (latinPath.empty()) latinPath = platform.systemFontPath(Kind::Sans, fontVariant);
    if (latinPath.empty()) latinPath = japanesePath;
    const FontFace* latin = open(latinPath, pixelSize);
    // The Japanese face has no bold or italic file; it is drawn regular.
    const FontFace* japanese = japanesePath != latinPath ? open(japanesePath, pixelSize) : nullptr;
    // Font::runs uses latin_ without a null check, so a Japanese face that opened alone takes the
    // Latin place.
    if (latin == nullptr) {
        latin = japanese;
        japanese = nullptr;
    }
    if (latin == nullptr) {
        byKey_[key] = nullptr;
        return nullptr;
    }
    auto font = std::unique_ptr<Font>(new Font());
    font->latin_ = latin;
    font->japanese_ = japanese;
    Font::Metrics& m = font->metrics_;
    m.ascent = latin->ascent();
    // The face reports its descent as a negative number, while Metrics keeps it positive.
    m.descent = -latin->descent();
    // The line has to hold both faces, so the larger ascent and descent win.
    if (japanese != nullptr) {
        m.ascent = std::max(m.ascent, japanese->ascent());
        m.descent = std::max(m.descent, -japanese->descent());
    }
    m.height = std::max(latin->lineSkip(), m.ascent + m.descent);
    int xTop = 0;
    // Without a glyph for 'x' the x-height is taken as half the font size: 8 for a size of 16.
    m.xHeight = latin->glyphTop('x', xTop) ? xTop : pixelSize / 2;
    Font* raw = font.get();
    // fonts_ owns the object and byKey_ only points to it. The pointer survives growth of the
    // vector because the Font itself is on the heap.
    fonts_.push_back(std::move(font));
    byKey_[key] = raw;
    return raw;
}

const Image* ImageStore::get(const std::string& assetName) {
    const auto it = images_.find(assetName);
    if (it != images_.end()) return it->second.get();
    std::unique_ptr<Image> image = std::make_unique<Image>();
    const std::string path = files().fullPathFor(assetName);
    std::string error;
    if (path.empty() || !platformServices().decodeImage(path, *image, error)) {
        // The null is stored like a picture, so a missing file is looked up and logged once per
        // name.
        image.reset();
        log(LogLevel::Warning, "webview: picture %s %s", assetName.c_str(),
            path.empty() ? "not found" : "cannot be decoded");
    }
    return images_.emplace(assetName, std::move(image)).first->second.get();
}

Canvas::Canvas(int width, int height, Color4B background) {
    // Negative sizes become 0, which gives an empty image instead of a huge allocation.
    image_.width = std::max(0, width);
    image_.height = std::max(0, height);
    // The width is widened before multiplying, so the product is not computed in int.
    image_.rgba.resize(static_cast<std::size_t>(image_.width) * image_.height * 4);
    for (std::size_t i = 0; i < image_.rgba.size(); i += 4) {
        image_.rgba[i] = background.r;
        image_.rgba[i + 1] = background.g;
        image_.rgba[i + 2] = background.b;
        image_.rgba[i + 3] = background.a;
    }
}

void Canvas::fillRect(const PixelRect& r, Color4B color) {
    if (color.a == 0) return;
    // clip() lies within the image, since pushClip intersects each rectangle with the one below
    // it, starting from the whole image. The opaque path writes without bounds checks and depends
    // on this.
    const PixelRect area = clip().intersect(r);
    if (color.a == 255) {
        const std::uint8_t px[4] = {color.r, color.g, color.b, 255};
        for (int y = area.y; y < area.bottom(); ++y) {
            std::uint8_t* row = &image_.rgba[(static_cast<std::size_t>(y) * image_.width + area.x) * 4];
            for (int x = 0; x < area.w; ++x) std::copy(px, px + 4, row + static_cast<std::ptrdiff_t>(x) * 4);
        }
        return;
    }
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) blendPixel(image_, x, y, color, 255);
    }
}

void Canvas::fillEllipse(const PixelRect& r, Color4B color, bool outlineOnly) {
    const PixelRect area = clip().intersect(r);
    const double cx = r.x + r.w / 2.0, cy = r.y + r.h / 2.0;
    const double rx = r.w / 2.0, ry = r.h / 2.0;
    // An empty box would make the divisions below divide by zero.
    if (rx <= 0 || ry <= 0) return;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) {
            // The pixel's centre is tested, scaled so that the ellipse's edge lies at a distance
            // of 1.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = dx * dx + dy * dy;
            // An outline is about 1.5 pixels thick along the shorter radius: for a 10 x 10 box the
            // limit is (1 - 1.5 / 5)^2 = 0.49, and pixels nearer the centre are skipped. A filled
            // ellipse uses -1, which no distance falls below.
            const double inner =
                outlineOnly ? std::pow(std::max(0.0, 1.0 - 1.5 / std::min(rx, ry)), 2) : -1.0;
            if (d <= 1.0 && d >= inner) blendPixel(image_, x, y, color, 255);
        }
    }
}

void Canvas::drawImage(const Image& src, const PixelRect& dst) {
    if (src.width <= 0 || src.height <= 0 || dst.w <= 0 || dst.h <= 0) return;
    // Only the loops use the clipped area. Source positions are worked out from dst, so clipping
    // cuts the picture without shifting or rescaling it.
    const PixelRect area = clip().intersect(dst);
    for (int y = area.y; y < area.bottom(); ++y) {
        const int sy =
            std::min(src.height - 1, static_cast<int>((y - dst.y) * static_cast<long>(src.height) / dst.h));
        for (int x = area.x; x < area.right(); ++x) {
            // Nearest pixel, rounded down: a source 10 wide drawn 20 wide takes column 7 * 10 / 20
            // = 3 for the eighth pixel.
            const int sx =
                std::min(src.width - 1, static_cast<int>((x - dst.x) * static_cast<long>(src.width) / dst.w));
            const Color4B c = src.at(sx, sy);
            if (c.a != 0) blendPixel(image_, x, y, c, 255);
        }
    }
}

}  // namespace eng::web
