// The renderer used before a host installs a real one: draws nothing, but decodes pictures so that
// sprites get their real sizes in unit tests of the tree.
#include <SDL_image.h>

#include "PlatformFactories.h"
#include "eng/Sprite.h"

namespace eng::platform {
namespace {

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
    std::shared_ptr<Texture> loadTexture(const std::string& fullPath) override {
        SDL_Surface* s = IMG_Load(fullPath.c_str());
        if (s == nullptr) return nullptr;
        auto t = std::make_shared<SizeOnlyTexture>(s->w, s->h);
        SDL_FreeSurface(s);
        return t;
    }
    std::shared_ptr<Texture> createTexture(const Image& image) override {
        if (image.width <= 0 || image.height <= 0) return nullptr;
        return std::make_shared<SizeOnlyTexture>(image.width, image.height);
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

std::unique_ptr<Renderer> makeNullRenderer() {
    return std::make_unique<NullRenderer>();
}

}  // namespace eng::platform
