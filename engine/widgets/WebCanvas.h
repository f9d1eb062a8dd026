// The web view's software compositor and its fonts: rectangles, text (the platform's faces, with a
// Japanese font standing in for glyphs the Latin font lacks) and pictures (the platform's decoder)
// painted into an eng::Image. Coordinates here are pixels of the image (origin top left).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Platform.h"
#include "eng/Renderer.h"
#include "eng/Types.h"

namespace eng::web {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    PixelRect intersect(const PixelRect& o) const;
};

// One face at one pixel size: the Latin font chosen by family, weight and style, and the
// Japanese font that draws what the Latin one cannot.
class Font {
  public:
    struct Metrics {
        int ascent = 0, descent = 0, height = 0, xHeight = 0;  // pixels; descent positive
    };
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const Metrics& metrics() const { return metrics_; }
    int textWidth(const std::string& utf8) const;
    // Paints the text with its baseline at `baseline` (pixels) starting at `x`.
    void draw(Image& image, const PixelRect& clip, int x, int baseline, const std::string& utf8,
              Color4B color) const;
    bool underline = false, lineThrough = false, overline = false;

  private:
    friend class FontSet;
    Font() = default;
    struct Run {
        const FontFace* face;
        std::string text;
    };
    std::vector<Run> runs(const std::string& utf8) const;
    const FontFace* latin_ = nullptr;
    const FontFace* japanese_ = nullptr;  // may be null
    Metrics metrics_;
};

// Opens fonts on demand and keeps them until destroyed.
class FontSet {
  public:
    FontSet() = default;
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;
    // `families` is a CSS font-family list ("Lato, sans-serif"); null when no font file exists.
    Font* get(const std::string& families, int pixelSize, bool bold, bool italic);

  private:
    const FontFace* open(const std::string& path, int pixelSize);
    std::map<std::string, std::unique_ptr<FontFace>> faces_;  // "path@size"
    std::vector<std::unique_ptr<Font>> fonts_;
    std::map<std::string, Font*> byKey_;
};

// Decoded pictures by asset name (RGBA, straight alpha); a picture that cannot be read is
// remembered as missing.
class ImageStore {
  public:
    const Image* get(const std::string& assetName);

  private:
    std::map<std::string, std::unique_ptr<Image>> images_;
};

// Painting into an image with a stack of clip rectangles; colours blend over what is there.
class Canvas {
  public:
    Canvas(int width, int height, Color4B background);
    Image& image() { return image_; }
    Image take() { return std::move(image_); }
    PixelRect clip() const {
        return clips_.empty() ? PixelRect{0, 0, image_.width, image_.height} : clips_.back();
    }
    void pushClip(const PixelRect& r) { clips_.push_back(clip().intersect(r)); }
    void popClip() {
        if (!clips_.empty()) clips_.pop_back();
    }
    void fillRect(const PixelRect& r, Color4B color);
    void fillEllipse(const PixelRect& r, Color4B color, bool outlineOnly);
    // Scales `src` into `dst` (bilinear-free: nearest pixel), blending with its alpha.
    void drawImage(const Image& src, const PixelRect& dst);

  private:
    Image image_;
    std::vector<PixelRect> clips_;
};

// Blends one straight-alpha colour over a pixel of an RGBA image.
void blendPixel(Image& image, int x, int y, Color4B color, int coverage255);

}  // namespace eng::web
