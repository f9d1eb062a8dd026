// A renderer that records what nodes draw (triangles and quads with their textures, colours and
// blend functions) instead of painting, and makes textures that only know their size.
#pragma once

#include <vector>

#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace testsupport {

class SizedTexture : public eng::Texture {
  public:
    SizedTexture(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

  private:
    int w_, h_;
};

class RecordingRenderer : public eng::Renderer {
  public:
    struct Triangles {
        // Not owned: good for comparing identity, but to be followed only while something else
        // keeps the texture alive.
        const eng::Texture* texture;
        std::vector<eng::Vertex> vertices;
        eng::BlendFunc blend;
    };
    struct Quad {
        const eng::Texture* texture;
        eng::Rect src;
        eng::Affine toWorld;
        eng::Size size;
        eng::Color4B color;
    };
    // The journal belongs to the test and must outlive the renderer, which keeps only a pointer to
    // it.
    struct Journal {
        std::vector<Triangles> triangles;
        std::vector<Quad> quads;
        std::vector<eng::Image> uploads;
        // Forgets the draws, as between two frames; the uploads stay and keep adding up.
        void clear() {
            triangles.clear();
            quads.clear();
        }
    };

    explicit RecordingRenderer(Journal* journal, eng::Size output = {800, 480})
        : j_(journal), output_(output) {}

    std::shared_ptr<eng::Texture> loadTexture(const std::string&) override {
        // No file is read: any path gives a new 16 x 16 texture, so loading one path twice gives
        // two different textures.
        return std::make_shared<SizedTexture>(16, 16);
    }
    std::shared_ptr<eng::Texture> createTexture(const eng::Image& image) override {
        j_->uploads.push_back(image);
        return std::make_shared<SizedTexture>(image.width, image.height);
    }
    bool updateTexture(eng::Texture&, const eng::PixelRect&, const std::uint8_t*, int) override {
        // Reports success but records nothing, so `uploads` holds only images passed to
        // createTexture().
        return true;
    }
    void setViewport(eng::Size, float, float, float) override {}
    eng::Size outputSizePixels() const override { return output_; }
    void beginFrame(const eng::Color4B&) override {}
    void drawTriangles(const eng::Texture* texture, const eng::Vertex* vertices, std::size_t count,
                       const eng::BlendFunc& blend) override {
        // The vertices are copied, since the caller's array need not live beyond this call.
        j_->triangles.push_back({texture, std::vector<eng::Vertex>(vertices, vertices + count), blend});
    }
    void drawQuad(const eng::Texture* texture, const eng::Rect& src, const eng::Affine& toWorld,
                  const eng::Size& size, const eng::Color4B& color, const eng::BlendFunc&, bool) override {
        // The blend function and the last flag are dropped here; only triangles keep their blend.
        j_->quads.push_back({texture, src, toWorld, size, color});
    }
    void endFrame() override {}
    // Nothing is painted, so there are no pixels to give back; tests read the journal instead.
    bool readPixels(eng::Image&) override { return false; }

  private:
    Journal* j_;
    eng::Size output_;
};

}  // namespace testsupport
