// Writes down the title's first frame for zarvok_bare_title: the game's own start-up (AppDelegate,
// a fresh settings store, so the nickname board is open as in the start-up benchmark's runs) run
// headless for one frame through a renderer that forwards every call and notes each picture and
// each draw as a plain SDL2 program issues it.
//
//   zarvok_title_draws OUTDIR
//
// OUTDIR/draws.txt, in the design's pixels (800 x 480, y down, as the headless frame is drawn):
//   picture INDEX file PATH                  a picture the game reads from a file
//   picture INDEX raw WIDTH HEIGHT FILE      one the game made (a label's text), RGBA bytes in FILE
//   fill BLEND R G B A X Y W H               a plain colour quad
//   copy BLEND INDEX R G B A SX SY SW SH X Y W H FLIP
//   triangles BLEND INDEX COUNT, then COUNT lines "X Y U V R G B A" (INDEX -1: no picture)
// BLEND is "blend" or "add". OUTDIR/frame.png is the game's frame, for a look.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "AppDelegate.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/PlatformScope.h"

namespace {

class NotingRenderer : public eng::Renderer {
  public:
    NotingRenderer(eng::Renderer& inner, std::filesystem::path dir) : inner_(inner), dir_(std::move(dir)) {}
    bool noting = false;
    std::ostringstream pictures, draws;

    std::shared_ptr<eng::Texture> loadTexture(const std::string& fullPath) override {
        auto t = inner_.loadTexture(fullPath);
        if (t) pictures << "picture " << name(t.get()) << " file " << fullPath << '\n';
        return t;
    }
    std::shared_ptr<eng::Texture> createTexture(const eng::Image& image) override {
        auto t = inner_.createTexture(image);
        if (t) {
            const int index = name(t.get());
            const std::string file = "picture" + std::to_string(index) + ".rgba";
            std::ofstream(dir_ / file, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.rgba.data()),
                       static_cast<std::streamsize>(image.rgba.size()));
            pictures << "picture " << index << " raw " << image.width << ' ' << image.height << ' ' << file
                     << '\n';
        }
        return t;
    }
    // The title rewrites no texture; a rewrite is passed on unrecorded.
    bool updateTexture(eng::Texture& texture, const eng::PixelRect& area, const std::uint8_t* rgba,
                       int pitch) override {
        return inner_.updateTexture(texture, area, rgba, pitch);
    }
    void setViewport(eng::Size design, float scale, float ox, float oy) override {
        design_ = design;
        scale_ = scale;
        ox_ = ox;
        oy_ = oy;
        inner_.setViewport(design, scale, ox, oy);
    }
    eng::Size outputSizePixels() const override { return inner_.outputSizePixels(); }
    void beginFrame(const eng::Color4B& c) override { inner_.beginFrame(c); }
    void drawTriangles(const eng::Texture* texture, const eng::Vertex* v, std::size_t count,
                       const eng::BlendFunc& blend) override {
        if (noting && count >= 3) {
            const std::size_t n = count - count % 3;
            draws << "triangles " << mode(blend) << ' ' << index(texture) << ' ' << n << '\n';
            for (std::size_t i = 0; i < n; ++i) vertex(pixel(v[i].position), v[i].uv, v[i].color);
        }
        inner_.drawTriangles(texture, v, count, blend);
    }
    void drawQuad(const eng::Texture* texture, const eng::Rect& src, const eng::Affine& toWorld,
                  const eng::Size& size, const eng::Color4B& color, const eng::BlendFunc& blend,
                  bool flipX) override {
        // The renderer draws nothing for a fully transparent quad.
        if (noting && !(color.a == 0 && blend == eng::kBlendAlpha))
            note(texture, src, toWorld, size, color, blend, flipX);
        inner_.drawQuad(texture, src, toWorld, size, color, blend, flipX);
    }
    void endFrame() override { inner_.endFrame(); }
    bool readPixels(eng::Image& out) override { return inner_.readPixels(out); }

  private:
    int name(const eng::Texture* t) {
        // A freed texture's address may come back for a new one: the newest picture owns it.
        const int i = next_++;
        index_[t] = i;
        return i;
    }
    int index(const eng::Texture* t) const {
        const auto it = t ? index_.find(t) : index_.end();
        return it == index_.end() ? -1 : it->second;
    }
    static const char* mode(const eng::BlendFunc& b) {
        return b == eng::kBlendAdditive || b.dst == 1 ? "add" : "blend";
    }
    eng::Vec2 pixel(eng::Vec2 w) const { return {ox_ + w.x * scale_, oy_ + (design_.height - w.y) * scale_}; }
    void colour(const eng::Color4B& c) {
        draws << int{c.r} << ' ' << int{c.g} << ' ' << int{c.b} << ' ' << int{c.a};
    }
    void vertex(eng::Vec2 p, eng::Vec2 uv, const eng::Color4B& c) {
        draws << p.x << ' ' << p.y << ' ' << uv.x << ' ' << uv.y << ' ';
        colour(c);
        draws << '\n';
    }

    void note(const eng::Texture* texture, const eng::Rect& src, const eng::Affine& toWorld,
              const eng::Size& size, const eng::Color4B& color, const eng::BlendFunc& blend, bool flipX) {
        const int picture = index(texture);
        if (texture != nullptr && picture < 0) return;
        const bool wholePixels =
            std::floor(src.minX()) == src.minX() && std::floor(src.minY()) == src.minY() &&
            std::floor(src.size.width) == src.size.width && std::floor(src.size.height) == src.size.height;
        if (toWorld.b != 0.0f || toWorld.c != 0.0f || (texture != nullptr && !wholePixels)) {
            // Rotated, or a fractional part of a picture: two triangles, as any SDL program draws it.
            const float tw = texture ? static_cast<float>(texture->width()) : 1.0f;
            const float th = texture ? static_cast<float>(texture->height()) : 1.0f;
            float u0 = texture ? src.minX() / tw : 0, u1 = texture ? src.maxX() / tw : 1;
            const float v0 = texture ? src.minY() / th : 0, v1 = texture ? src.maxY() / th : 1;
            if (flipX) std::swap(u0, u1);
            draws << "triangles " << mode(blend) << ' ' << picture << " 6\n";
            const auto corner = [&](float x, float y, float u, float v) {
                vertex(pixel(toWorld.apply({x, y})), {u, v}, color);
            };
            corner(0, size.height, u0, v0);
            corner(0, 0, u0, v1);
            corner(size.width, 0, u1, v1);
            corner(0, size.height, u0, v0);
            corner(size.width, 0, u1, v1);
            corner(size.width, size.height, u1, v0);
            return;
        }
        const eng::Vec2 a = pixel(toWorld.apply({0, 0}));
        const eng::Vec2 b = pixel(toWorld.apply({size.width, size.height}));
        const float x = std::min(a.x, b.x), y = std::min(a.y, b.y);
        const float w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
        if (texture == nullptr) {
            draws << "fill " << mode(blend) << ' ';
            colour(color);
            draws << ' ' << x << ' ' << y << ' ' << w << ' ' << h << '\n';
            return;
        }
        const bool mirrorX = flipX != (toWorld.a < 0.0f);
        const int flip = (mirrorX ? 1 : 0) | (toWorld.d < 0.0f ? 2 : 0);
        draws << "copy " << mode(blend) << ' ' << picture << ' ';
        colour(color);
        draws << ' ' << src.minX() << ' ' << src.minY() << ' ' << src.size.width << ' ' << src.size.height
              << ' ' << x << ' ' << y << ' ' << w << ' ' << h << ' ' << flip << '\n';
    }

    eng::Renderer& inner_;
    std::filesystem::path dir_;
    std::map<const eng::Texture*, int> index_;
    int next_ = 0;
    eng::Size design_{800, 480};
    float scale_ = 1, ox_ = 0, oy_ = 0;
};

// The game's start-up; the frame's draws are noted from the launch's end to the frame's end.
class NotedStart : public AppDelegate {
  public:
    explicit NotedStart(NotingRenderer& noting) : noting_(noting) {}
    bool applicationDidFinishLaunching() override {
        const bool ok = AppDelegate::applicationDidFinishLaunching();
        noting_.noting = true;
        return ok;
    }

  private:
    NotingRenderer& noting_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarvok_title_draws OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto settings = dir / "settings";
    std::filesystem::remove_all(settings);
    eng::setLogLevel(eng::LogLevel::Error);
    eng::HostConfig config;
    config.settingsPath = (settings / "settings.txt").string();
    config.clockStartSeconds = eng::kDefaultHeadlessClockStart;
    config.resourceDirs = {ZARVOK_RESOURCES_DIR};
    int code = 0;
    {
        eng::HeadlessHost host(config);
        if (!host.ok()) {
            std::fprintf(stderr, "zarvok_title_draws: %s\n", host.error().c_str());
            return 1;
        }
        eng::PlatformScope scope;
        // The scope keeps the host's renderer alive while the noting one forwards to it.
        auto owned = std::make_unique<NotingRenderer>(eng::renderer(), dir);
        NotingRenderer& noting = *owned;
        scope.renderer(std::move(owned));
        NotedStart app(noting);
        code = host.runApplication(app, 1, {{0, (dir / "frame.png").string()}});
        std::ofstream(dir / "draws.txt") << noting.pictures.str() << noting.draws.str();
        eng::Director::getInstance().reset();
    }
    std::filesystem::remove_all(settings);
    return code;
}
