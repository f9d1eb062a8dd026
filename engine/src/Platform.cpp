// The platform slot with its stand-in that can do nothing, and the renderer used before a host
// installs a real one: it draws nothing, but decodes pictures through the platform so that sprites
// get their real sizes in unit tests of the tree.
#include "eng/Platform.h"

#include "eng/Sprite.h"

namespace eng {
namespace {

// Fails each decode or font request with a reason, so code that runs before a host is set up gets
// an ordinary error instead of a null platform.
class NoPlatform : public PlatformServices {
  public:
    bool decodeImage(const std::string&, Image&, std::string& error) override {
        error = "no platform installed to decode pictures";
        return false;
    }
    std::unique_ptr<FontFace> openFont(const std::string&, int, std::string& error) override {
        error = "no platform installed to open fonts";
        return nullptr;
    }
    std::string systemFontPath(FontKind, FontVariant) override { return ""; }
};

// Built on first use, so it also works from other static initialisers. The slot stays filled
// because setPlatformServices never leaves null in it.
std::unique_ptr<PlatformServices>& platformSlot() {
    static std::unique_ptr<PlatformServices> p = std::make_unique<NoPlatform>();
    return p;
}

class SizeOnlyTexture : public Texture {
  public:
    SizeOnlyTexture(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

  private:
    int w_, h_;
};

class NullRenderer : public Renderer {
  public:
    // Decodes the whole picture but keeps only its dimensions. Returns null when decoding fails,
    // which is always the case with NoPlatform, and the error text is dropped.
    std::shared_ptr<Texture> loadTexture(const std::string& fullPath) override {
        Image decoded;
        std::string error;
        if (!platformServices().decodeImage(fullPath, decoded, error)) return nullptr;
        return std::make_shared<SizeOnlyTexture>(decoded.width, decoded.height);
    }
    std::shared_ptr<Texture> createTexture(const Image& image) override {
        if (image.width <= 0 || image.height <= 0) return nullptr;
        return std::make_shared<SizeOnlyTexture>(image.width, image.height);
    }
    // Copies no pixels, but still refuses an empty area or one outside the texture: x 60 with
    // width 8 ends at 68 and fails on a 64 wide texture.
    bool updateTexture(Texture& texture, const PixelRect& area, const std::uint8_t*, int) override {
        return !area.empty() && area.x >= 0 && area.y >= 0 && area.x + area.w <= texture.width() &&
               area.y + area.h <= texture.height();
    }
    void setViewport(Size, float, float, float) override {}
    Size outputSizePixels() const override { return {0, 0}; }
    void beginFrame(const Color4B&) override {}
    void drawTriangles(const Texture*, const Vertex*, std::size_t, const BlendFunc&) override {}
    void drawQuad(const Texture*, const Rect&, const Affine&, const Size&, const Color4B&, const BlendFunc&,
                  bool) override {}
    void endFrame() override {}
    bool readPixels(Image&) override { return false; }
};

}  // namespace

// The reference is to the current object, so it must not be kept after that object is replaced and
// destroyed.
PlatformServices& platformServices() {
    return *platformSlot();
}

// Passing null puts NoPlatform back. The caller receives the previous services and owns them, so
// ignoring the result destroys them, while keeping it allows them to be restored later.
std::unique_ptr<PlatformServices> setPlatformServices(std::unique_ptr<PlatformServices> p) {
    auto previous = std::move(platformSlot());
    platformSlot() = p ? std::move(p) : std::make_unique<NoPlatform>();
    return previous;
}

std::unique_ptr<Renderer> makeNullRenderer() {
    return std::make_unique<NullRenderer>();
}

}  // namespace eng
