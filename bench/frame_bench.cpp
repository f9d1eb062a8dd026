// Whole frames of a busy fight beside a bare SDL2 program that draws the same frames. The game's
// frame is one logic tick and one draw through our renderer; the bare program replays, with plain
// SDL2 calls, the draw list the game recorded for the same frames (clear, copies, fills, triangles,
// and the pictures made during a frame uploaded in that frame, as the game does for its clock).
//
//   zarvok_frame_bench [software|gl] [seconds] [rounds]
//   zarvok_frame_bench pause              (opening Pause: the frame that paints the tutorial page)
//   zarvok_frame_bench aids|recording|same [software|gl] [seconds] [rounds]
//                                         (the game's frame with and without one piece of work)
//
// software: the headless host's software renderer against SDL's software renderer on an 800 x 480
// surface. gl: an 800 x 480 window each, with the renderer SDL picks for a window (OpenGL under
// Xvfb), presented every frame; needs a display (xvfb-run). Rounds alternate game, bare, game...
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FightReplay.h"
#include "GameManager.h"
#include "GameStates.h"
#include "SceneFighting.h"
#include "SdlRenderer.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/PlatformScope.h"
#include "eng/Sprite.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[std::min(i, v.size() - 1)];
}

// One draw as a plain SDL program issues it, in output pixels.
struct DrawOp {
    int picture = -1;  // index into the recorded pictures, -1 for a plain colour
    bool triangles = false;
    SDL_Rect src{};
    SDL_FRect dst{};
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices;
    // A rewrite of part of the picture (a fighter's cell canvas showing its next cell) instead of a
    // draw: `src` is the rectangle, `pixels` indexes the recorded ARGB rows.
    int pixels = -1;
    // Drawn without blending: an opaque copy that covers the whole output (see cullAsTheGame).
    bool unblended = false;
};
struct Frame {
    std::vector<DrawOp> ops;
    bool clear = true;  // the frame starts with a clear (not when its first draw covers everything)
};
struct Picture {
    eng::Image image;
    int madeInFrame = -1;  // -1: before the first recorded frame
    int lastUsed = -1;
};

// Forwards to the real renderer and writes down every draw, and every picture made.
class RecordingRenderer : public eng::Renderer {
  public:
    explicit RecordingRenderer(eng::Renderer& inner) : inner_(inner) {}
    bool recording = false;
    bool finished = false;  // the recording is over: nothing more is written down
    std::vector<Frame> frames;
    std::vector<Picture> pictures;
    // The pixels of the recorded texture rewrites, in the textures' format, each distinct one once.
    std::vector<std::vector<std::uint8_t>> rewrites;

    std::shared_ptr<eng::Texture> loadTexture(const std::string& fullPath) override {
        auto t = inner_.loadTexture(fullPath);
        eng::Image img;
        std::string error;
        if (t && eng::platformServices().decodeImage(fullPath, img, error)) remember(t.get(), std::move(img));
        return t;
    }
    std::shared_ptr<eng::Texture> createTexture(const eng::Image& image) override {
        auto t = inner_.createTexture(image);
        if (t) remember(t.get(), image);
        return t;
    }
    bool updateTexture(eng::Texture& texture, const eng::PixelRect& area, const std::uint8_t* rgba,
                       int pitch) override {
        const bool ok = inner_.updateTexture(texture, area, rgba, pitch);
        if (ok && recording && !frames.empty()) {
            DrawOp op;
            op.picture = use(&texture);
            if (op.picture < 0) return ok;
            op.src = SDL_Rect{area.x, area.y, area.w, area.h};
            std::vector<std::uint8_t> argb(static_cast<std::size_t>(area.w) * area.h * 4);
            SDL_ConvertPixels(area.w, area.h, SDL_PIXELFORMAT_RGBA32, rgba, pitch, SDL_PIXELFORMAT_ARGB8888,
                              argb.data(), area.w * 4);
            std::string key(argb.begin(), argb.end());
            const auto known = rewriteIndex_.find(key);
            if (known != rewriteIndex_.end()) {
                op.pixels = known->second;
            } else {
                op.pixels = static_cast<int>(rewrites.size());
                rewriteIndex_.emplace(std::move(key), op.pixels);
                rewrites.push_back(std::move(argb));
            }
            frames.back().ops.push_back(std::move(op));
        }
        return ok;
    }
    void setViewport(eng::Size design, float scale, float ox, float oy) override {
        design_ = design;
        scale_ = scale;
        ox_ = ox;
        oy_ = oy;
        inner_.setViewport(design, scale, ox, oy);
    }
    eng::Size outputSizePixels() const override { return inner_.outputSizePixels(); }
    // The design area in output pixels, rounded as the game's renderer rounds it.
    SDL_Rect area() const {
        return SDL_Rect{static_cast<int>(std::lround(ox_)), static_cast<int>(std::lround(oy_)),
                        static_cast<int>(std::lround(design_.width * scale_)),
                        static_cast<int>(std::lround(design_.height * scale_))};
    }
    void beginFrame(const eng::Color4B& c) override {
        if (recording) frames.emplace_back();
        inner_.beginFrame(c);
    }
    void drawTriangles(const eng::Texture* texture, const eng::Vertex* v, std::size_t count,
                       const eng::BlendFunc& blend) override {
        if (recording && count >= 3) {
            DrawOp op;
            op.triangles = true;
            op.picture = use(texture);
            op.blend = modeOf(blend);
            for (std::size_t i = 0; i < count - count % 3; ++i) {
                op.vertices.push_back(SDL_Vertex{
                    pixel(v[i].position), SDL_Color{v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                    SDL_FPoint{v[i].uv.x, v[i].uv.y}});
            }
            frames.back().ops.push_back(std::move(op));
        }
        inner_.drawTriangles(texture, v, count, blend);
    }
    void drawQuad(const eng::Texture* texture, const eng::Rect& src, const eng::Affine& toWorld,
                  const eng::Size& size, const eng::Color4B& color, const eng::BlendFunc& blend,
                  bool flipX) override {
        if (recording && !(color.a == 0 && blend == eng::kBlendAlpha)) {
            record(texture, src, toWorld, size, color, blend, flipX);
        }
        inner_.drawQuad(texture, src, toWorld, size, color, blend, flipX);
    }
    void endFrame() override { inner_.endFrame(); }
    bool readPixels(eng::Image& out) override { return inner_.readPixels(out); }

  private:
    void remember(const eng::Texture* t, eng::Image img) {
        if (finished) return;
        // A freed texture's address may come back for a new one: the newest picture owns it.
        index_[t] = static_cast<int>(pictures.size());
        pictures.push_back(Picture{std::move(img), recording ? static_cast<int>(frames.size()) : -1, -1});
    }
    int use(const eng::Texture* t) {
        if (t == nullptr) return -1;
        const auto it = index_.find(t);
        if (it == index_.end()) return -1;
        pictures[static_cast<std::size_t>(it->second)].lastUsed = static_cast<int>(frames.size()) - 1;
        return it->second;
    }
    static SDL_BlendMode modeOf(const eng::BlendFunc& b) {
        return b == eng::kBlendAdditive || b.dst == 1 ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    }
    SDL_FPoint pixel(eng::Vec2 w) const {
        return {ox_ + w.x * scale_, oy_ + (design_.height - w.y) * scale_};
    }

    void record(const eng::Texture* texture, const eng::Rect& src, const eng::Affine& toWorld,
                const eng::Size& size, const eng::Color4B& color, const eng::BlendFunc& blend, bool flipX) {
        DrawOp op;
        op.picture = use(texture);
        if (texture != nullptr && op.picture < 0) return;  // a picture made before the recorder came
        op.color = SDL_Color{color.r, color.g, color.b, color.a};
        op.blend = modeOf(blend);
        const bool wholePixels =
            std::floor(src.minX()) == src.minX() && std::floor(src.minY()) == src.minY() &&
            std::floor(src.size.width) == src.size.width && std::floor(src.size.height) == src.size.height;
        if (toWorld.b != 0.0f || toWorld.c != 0.0f || !wholePixels) {
            // Rotated (or a fractional part of a picture): two triangles, as any SDL program draws it.
            op.triangles = true;
            const float tw = texture ? static_cast<float>(texture->width()) : 1.0f;
            const float th = texture ? static_cast<float>(texture->height()) : 1.0f;
            float u0 = texture ? src.minX() / tw : 0, u1 = texture ? src.maxX() / tw : 1;
            const float v0 = texture ? src.minY() / th : 0, v1 = texture ? src.maxY() / th : 1;
            if (flipX) std::swap(u0, u1);
            const auto vert = [&](float x, float y, float u, float v) {
                return SDL_Vertex{pixel(toWorld.apply({x, y})), op.color, SDL_FPoint{u, v}};
            };
            const SDL_Vertex tl = vert(0, size.height, u0, v0), bl = vert(0, 0, u0, v1);
            const SDL_Vertex br = vert(size.width, 0, u1, v1), tr = vert(size.width, size.height, u1, v0);
            op.vertices = {tl, bl, br, tl, br, tr};
        } else {
            const SDL_FPoint a = pixel(toWorld.apply({0, 0}));
            const SDL_FPoint b = pixel(toWorld.apply({size.width, size.height}));
            op.dst =
                SDL_FRect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
            op.src = SDL_Rect{static_cast<int>(src.minX()), static_cast<int>(src.minY()),
                              static_cast<int>(src.size.width), static_cast<int>(src.size.height)};
            const bool mirrorX = flipX != (toWorld.a < 0.0f);
            op.flip = static_cast<SDL_RendererFlip>((mirrorX ? SDL_FLIP_HORIZONTAL : 0) |
                                                    (toWorld.d < 0.0f ? SDL_FLIP_VERTICAL : 0));
        }
        frames.back().ops.push_back(std::move(op));
    }

    eng::Renderer& inner_;
    std::map<const eng::Texture*, int> index_;
    std::map<std::string, int> rewriteIndex_;  // keyed by the pixels' bytes
    eng::Size design_{800, 480};
    float scale_ = 1, ox_ = 0, oy_ = 0;
};

// The game's renderer leaves out what changes no pixel: draws wholly outside the design area, adds
// of a colour without alpha, and everything before the last opaque draw that covers the whole area
// (which it then copies without blending in software, with no clear when it covers the output).
// The bare program gets the same rules, applied once before it is timed, so that both draw the same
// pixels with the same work. The game holds a frame's draws until the frame ends or a picture they
// use is rewritten; the rules apply within each such run of draws, as the game applies them.
class GameCulling {
  public:
    GameCulling(const std::vector<Picture>& pictures, SDL_Rect area, int outW, int outH, bool plainOpaque)
        : pictures_(pictures), area_(area), outW_(outW), outH_(outH), plainOpaque_(plainOpaque) {}

    Frame apply(const Frame& in) const {
        Frame out;
        out.clear = true;
        bool first = true;
        std::vector<const DrawOp*> held;
        const auto flush = [&] {
            std::size_t from = 0;
            bool covered = false;
            for (std::size_t i = held.size(); i-- > 0;) {
                if (covers(*held[i])) {
                    from = i;
                    covered = true;
                    break;
                }
            }
            const bool wholeOutput =
                area_.x <= 0 && area_.y <= 0 && area_.x + area_.w >= outW_ && area_.y + area_.h >= outH_;
            if (first && covered && plainOpaque_ && wholeOutput) out.clear = false;
            if (!held.empty()) first = false;
            for (std::size_t i = from; i < held.size(); ++i) {
                const DrawOp& d = *held[i];
                if (outside(bounds(d))) continue;
                if (!d.triangles && d.blend == SDL_BLENDMODE_ADD && d.color.a == 0) continue;
                DrawOp kept = d;
                kept.unblended = covered && i == from && plainOpaque_;
                out.ops.push_back(std::move(kept));
            }
            held.clear();
        };
        for (const DrawOp& op : in.ops) {
            if (op.pixels >= 0) {
                const bool inUse = std::any_of(held.begin(), held.end(),
                                               [&](const DrawOp* d) { return d->picture == op.picture; });
                if (inUse) flush();
                out.ops.push_back(op);
            } else {
                held.push_back(&op);
            }
        }
        flush();
        return out;
    }

  private:
    static SDL_FRect bounds(const DrawOp& d) {
        if (!d.triangles) return d.dst;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (std::size_t i = 0; i < d.vertices.size(); ++i) {
            const SDL_FPoint p = d.vertices[i].position;
            x0 = i == 0 ? p.x : std::min(x0, p.x);
            y0 = i == 0 ? p.y : std::min(y0, p.y);
            x1 = i == 0 ? p.x : std::max(x1, p.x);
            y1 = i == 0 ? p.y : std::max(y1, p.y);
        }
        return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    }
    // A pixel of margin on each side, as the game keeps for SDL's rounding.
    bool outside(const SDL_FRect& r) const {
        return r.x >= static_cast<float>(area_.x + area_.w) + 1.0f ||
               r.y >= static_cast<float>(area_.y + area_.h) + 1.0f ||
               r.x + r.w <= static_cast<float>(area_.x) - 1.0f ||
               r.y + r.h <= static_cast<float>(area_.y) - 1.0f;
    }
    bool covers(const DrawOp& d) const {
        if (d.triangles || d.flip != SDL_FLIP_NONE || d.color.a != 255 || d.blend != SDL_BLENDMODE_BLEND)
            return false;
        const auto whole = [](float v) { return std::floor(v) == v; };
        const float spareX = whole(d.dst.x) && whole(d.dst.w) ? 0.0f : 1.0f;
        const float spareY = whole(d.dst.y) && whole(d.dst.h) ? 0.0f : 1.0f;
        const bool spans = d.dst.x <= static_cast<float>(area_.x) - spareX &&
                           d.dst.y <= static_cast<float>(area_.y) - spareY &&
                           d.dst.x + d.dst.w >= static_cast<float>(area_.x + area_.w) + spareX &&
                           d.dst.y + d.dst.h >= static_cast<float>(area_.y + area_.h) + spareY;
        if (!spans) return false;
        if (d.picture < 0) return true;
        // Every texel the area samples, two wider for the filtering, must be opaque.
        const eng::Image& image = pictures_[static_cast<std::size_t>(d.picture)].image;
        const float sx = static_cast<float>(d.src.w) / d.dst.w, sy = static_cast<float>(d.src.h) / d.dst.h;
        const float x0 = std::max(d.dst.x, static_cast<float>(area_.x));
        const float y0 = std::max(d.dst.y, static_cast<float>(area_.y));
        const float x1 = std::min(d.dst.x + d.dst.w, static_cast<float>(area_.x + area_.w));
        const float y1 = std::min(d.dst.y + d.dst.h, static_cast<float>(area_.y + area_.h));
        constexpr int kSpare = 2;
        const int u0 =
            std::max({d.src.x, 0, static_cast<int>(std::floor(d.src.x + (x0 - d.dst.x) * sx)) - kSpare});
        const int v0 =
            std::max({d.src.y, 0, static_cast<int>(std::floor(d.src.y + (y0 - d.dst.y) * sy)) - kSpare});
        const int u1 = std::min({d.src.x + d.src.w, image.width,
                                 static_cast<int>(std::ceil(d.src.x + (x1 - d.dst.x) * sx)) + kSpare});
        const int v1 = std::min({d.src.y + d.src.h, image.height,
                                 static_cast<int>(std::ceil(d.src.y + (y1 - d.dst.y) * sy)) + kSpare});
        if (u1 <= u0 || v1 <= v0) return false;
        for (int y = v0; y < v1; ++y) {
            for (int x = u0; x < u1; ++x) {
                if (image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] != 255) return false;
            }
        }
        return true;
    }

    const std::vector<Picture>& pictures_;
    SDL_Rect area_;
    int outW_, outH_;
    bool plainOpaque_;
};

// The bare SDL2 program: its own renderer, the pictures as textures in the renderer's native format,
// and per frame a clear and the recorded copies, fills (no blending where opaque, as SDL's default
// draw mode) and triangles.
class BareSdl {
  public:
    BareSdl(SDL_Renderer* renderer, const std::vector<Picture>& pictures,
            const std::vector<std::vector<std::uint8_t>>& rewrites)
        : renderer_(renderer), pictures_(pictures), rewrites_(rewrites), textures_(pictures.size(), nullptr) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i].madeInFrame < 0) textures_[i] = upload(pictures[i].image);
            if (pictures[i].madeInFrame >= 0) madeIn_[pictures[i].madeInFrame].push_back(i);
            if (pictures[i].madeInFrame >= 0 && pictures[i].lastUsed >= 0)
                freedAfter_[pictures[i].lastUsed].push_back(i);
        }
    }
    ~BareSdl() {
        for (SDL_Texture* t : textures_) {
            if (t != nullptr) SDL_DestroyTexture(t);
        }
    }
    void draw(int index, const Frame& f, bool present) {
        // Pictures made in this frame are uploaded in it, as the game uploads its clock's text.
        if (const auto it = madeIn_.find(index); it != madeIn_.end()) {
            for (const std::size_t i : it->second) textures_[i] = upload(pictures_[i].image);
        }
        if (f.clear) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
        }
        for (const DrawOp& op : f.ops) {
            SDL_Texture* t = op.picture >= 0 ? textures_[static_cast<std::size_t>(op.picture)] : nullptr;
            if (op.picture >= 0 && t == nullptr) continue;
            if (op.pixels >= 0) {
                SDL_UpdateTexture(t, &op.src, rewrites_[static_cast<std::size_t>(op.pixels)].data(),
                                  op.src.w * 4);
            } else if (op.triangles) {
                if (t != nullptr) {
                    SDL_SetTextureBlendMode(t, op.blend);
                    SDL_SetTextureColorMod(t, 255, 255, 255);
                    SDL_SetTextureAlphaMod(t, 255);
                } else {
                    SDL_SetRenderDrawBlendMode(renderer_, op.blend);
                }
                SDL_RenderGeometry(renderer_, t, op.vertices.data(), static_cast<int>(op.vertices.size()),
                                   nullptr, 0);
            } else if (t == nullptr) {
                const bool opaque = op.unblended || (op.color.a == 255 && op.blend == SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : op.blend);
                SDL_SetRenderDrawColor(renderer_, op.color.r, op.color.g, op.color.b, op.color.a);
                SDL_RenderFillRectF(renderer_, &op.dst);
            } else {
                SDL_SetTextureBlendMode(t, op.unblended ? SDL_BLENDMODE_NONE : op.blend);
                SDL_SetTextureColorMod(t, op.color.r, op.color.g, op.color.b);
                SDL_SetTextureAlphaMod(t, op.color.a);
                SDL_RenderCopyExF(renderer_, t, &op.src, &op.dst, 0.0, nullptr, op.flip);
            }
        }
        if (present) {
            SDL_RenderPresent(renderer_);
        } else {
            SDL_RenderFlush(renderer_);
        }
        if (const auto it = freedAfter_.find(index); it != freedAfter_.end()) {
            for (const std::size_t i : it->second) {
                if (textures_[i] != nullptr) SDL_DestroyTexture(textures_[i]);
                textures_[i] = nullptr;
            }
        }
    }

  private:
    SDL_Texture* upload(const eng::Image& p) {
        if (p.width <= 0 || p.height <= 0) return nullptr;
        std::vector<std::uint8_t> argb(p.rgba.size());
        SDL_ConvertPixels(p.width, p.height, SDL_PIXELFORMAT_RGBA32, p.rgba.data(), p.width * 4,
                          SDL_PIXELFORMAT_ARGB8888, argb.data(), p.width * 4);
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           p.width, p.height);
        if (t == nullptr) return nullptr;
        SDL_UpdateTexture(t, nullptr, argb.data(), p.width * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    }

    SDL_Renderer* renderer_;
    const std::vector<Picture>& pictures_;
    const std::vector<std::vector<std::uint8_t>>& rewrites_;
    std::vector<SDL_Texture*> textures_;
    std::map<int, std::vector<std::size_t>> madeIn_, freedAfter_;
};

// A free fight of Boxing03 against Boxing03 (the clock runs): a tap, then a flick, every 40
// frames. Both fighters keep moving and hitting, and both still stand after 60 s.
void startFight() {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.gameMode = GameMode::kFreeFight;
    g.playerChara = 5;
    g.enemyChara = 5;
    g.stageNum = 1;
    eng::Director::getInstance().runWithScene(SceneFighting::createScene());
}
void input(int frame) {
    auto& touches = eng::Director::getInstance().getEventDispatcher();
    switch (frame % 40) {
        case 0:
            touches.touchDown(0, {400, 240});
            break;
        case 1:
            touches.touchUp(0, {400, 240});
            break;
        case 15:
            touches.touchDown(0, {400, 240});
            break;
        case 18:
            touches.touchMove(0, {480, 240});
            break;
        case 19:
            touches.touchUp(0, {480, 240});
            break;
        default:
            break;
    }
}
void gameFrame(int frame) {
    input(frame);
    eng::Director& director = eng::Director::getInstance();
    director.tick();
    director.drawScene();
}

struct Figures {
    std::vector<double> all;
    std::vector<double> roundMedians;
};
void report(const char* what, const Figures& f) {
    std::printf("  %-9s median %.3f ms (rounds %.3f..%.3f)  p99 %.3f ms  max %.3f ms\n", what,
                percentile(f.roundMedians, 0.5),
                *std::min_element(f.roundMedians.begin(), f.roundMedians.end()),
                *std::max_element(f.roundMedians.begin(), f.roundMedians.end()), percentile(f.all, 0.99),
                percentile(f.all, 1.0));
}

int run(bool gl, int frames, int rounds) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_frame_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    config.resourceDirs = {ZARVOK_RESOURCES_DIR};
    eng::HeadlessHost host(config);  // clock, silent audio, settings, assets; its own renderer for software
    if (!host.ok()) {
        std::fprintf(stderr, "frame bench: %s\n", host.error().c_str());
        return 1;
    }
    SDL_Window* gameWindow = nullptr;
    SDL_Window* bareWindow = nullptr;
    std::unique_ptr<eng::platform::SdlRenderer> windowRenderer;
    if (gl) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "frame bench: no display (%s); run it under xvfb-run\n", SDL_GetError());
            return 1;
        }
        gameWindow = SDL_CreateWindow("game", 0, 0, 800, 480, 0);
        std::string error;
        windowRenderer =
            gameWindow ? eng::platform::SdlRenderer::createForWindow(gameWindow, error) : nullptr;
        if (!windowRenderer) {
            std::fprintf(stderr, "frame bench: cannot open a window: %s %s\n", SDL_GetError(), error.c_str());
            return 1;
        }
    }
    int code = 0;
    {
        eng::PlatformScope scope;
        // The scope keeps the host's renderer alive while the recorder forwards to it.
        eng::Renderer& inner = gl ? static_cast<eng::Renderer&>(*windowRenderer) : eng::renderer();
        auto owned = std::make_unique<RecordingRenderer>(inner);
        RecordingRenderer* recorder = owned.get();
        scope.renderer(std::move(owned));
        // Every fight starts on the same clock (its seeds come from it): each is the recorded fight,
        // draw for draw.
        const auto freshFight = [&scope] {
            scope.clock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
            startFight();
        };
        // A first pass loads every picture and records the frames the bare program replays.
        freshFight();
        recorder->recording = true;
        // In software the game's own frames are kept (as hashes) for the pixel check below.
        std::vector<std::size_t> gameHashes;
        for (int f = 0; f < frames; ++f) {
            gameFrame(f);
            eng::Image shown;
            if (!gl && recorder->readPixels(shown))
                gameHashes.push_back(std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char*>(shown.rgba.data()), shown.rgba.size())));
        }
        recorder->recording = false;
        recorder->finished = true;

        SDL_Surface* surface = nullptr;
        SDL_Renderer* bareRenderer = nullptr;
        if (gl) {
            bareWindow = SDL_CreateWindow("bare", 0, 0, 800, 480, 0);
            bareRenderer =
                SDL_CreateRenderer(bareWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
            bareRenderer = SDL_CreateSoftwareRenderer(surface);
        }
        if (bareRenderer == nullptr) {
            std::fprintf(stderr, "frame bench: no renderer for the bare program: %s\n", SDL_GetError());
            code = 1;
        } else {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(bareRenderer, &info);
            const eng::Size out = recorder->outputSizePixels();
            const GameCulling culling(recorder->pictures, recorder->area(), static_cast<int>(out.width),
                                      static_cast<int>(out.height), !gl);
            std::vector<Frame> culled;
            for (const Frame& fr : recorder->frames) culled.push_back(culling.apply(fr));
            Figures game, bare, fair;
            {
                BareSdl program(bareRenderer, recorder->pictures, recorder->rewrites);
                // The fair baseline must draw what the game draws: every frame's pixels compared with
                // the game's and with the bare program's own replay of every recorded draw (software
                // only: a window's back buffer is gone once presented).
                if (!gl) {
                    SDL_Surface* allSurface =
                        SDL_CreateRGBSurfaceWithFormat(0, 800, 480, 32, SDL_PIXELFORMAT_ARGB8888);
                    SDL_Renderer* allRenderer = SDL_CreateSoftwareRenderer(allSurface);
                    int fromGame = 0, fromAll = 0, firstFromGame = -1;
                    {
                        BareSdl everyDraw(allRenderer, recorder->pictures, recorder->rewrites);
                        const std::size_t bytes = static_cast<std::size_t>(out.width) * out.height * 4;
                        std::vector<std::uint8_t> drawn(bytes), drawnAll(bytes);
                        const int pitch = static_cast<int>(out.width) * 4;
                        for (int f = 0; f < static_cast<int>(culled.size()); ++f) {
                            program.draw(f, culled[static_cast<std::size_t>(f)], false);
                            everyDraw.draw(f, recorder->frames[static_cast<std::size_t>(f)], false);
                            const bool read =
                                SDL_RenderReadPixels(bareRenderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                     drawn.data(), pitch) == 0 &&
                                SDL_RenderReadPixels(allRenderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                     drawnAll.data(), pitch) == 0;
                            const std::size_t hash = std::hash<std::string_view>{}(
                                std::string_view(reinterpret_cast<const char*>(drawn.data()), drawn.size()));
                            if (!read || static_cast<std::size_t>(f) >= gameHashes.size() ||
                                gameHashes[static_cast<std::size_t>(f)] != hash) {
                                if (firstFromGame < 0) firstFromGame = f;
                                ++fromGame;
                            }
                            if (!read || drawnAll != drawn) ++fromAll;
                        }
                    }
                    SDL_DestroyRenderer(allRenderer);
                    SDL_FreeSurface(allSurface);
                    std::printf(
                        "  pixel check over %zu frames: the culled replay differs from the replay of every "
                        "recorded draw in %d, from the game's frame in %d (the first: %d)\n",
                        culled.size(), fromAll, fromGame, firstFromGame);
                }
                for (int r = 0; r < rounds; ++r) {
                    freshFight();
                    std::vector<double> times;
                    for (int f = 0; f < frames; ++f) {
                        const auto t0 = Clock::now();
                        gameFrame(f);
                        times.push_back(millisSince(t0));
                    }
                    game.roundMedians.push_back(percentile(times, 0.5));
                    game.all.insert(game.all.end(), times.begin(), times.end());
                    for (auto [list, figures] :
                         {std::pair{&recorder->frames, &bare}, std::pair{&culled, &fair}}) {
                        times.clear();
                        for (int f = 0; f < static_cast<int>(list->size()); ++f) {
                            const auto t0 = Clock::now();
                            program.draw(f, (*list)[static_cast<std::size_t>(f)], gl);
                            times.push_back(millisSince(t0));
                        }
                        figures->roundMedians.push_back(percentile(times, 0.5));
                        figures->all.insert(figures->all.end(), times.begin(), times.end());
                    }
                }
            }
            std::size_t ops = 0, culledOps = 0;
            for (const Frame& fr : recorder->frames) ops += fr.ops.size();
            for (const Frame& fr : culled) culledOps += fr.ops.size();
            const double frameCount = static_cast<double>(std::max<std::size_t>(1, recorder->frames.size()));
            std::printf(
                "frame (%s, SDL renderer \"%s\"): %d frames x %d rounds, %.1f draws a frame recorded, "
                "%.1f after the game's culling, %zu pictures\n",
                gl ? "window" : "software", info.name, frames, rounds, static_cast<double>(ops) / frameCount,
                static_cast<double>(culledOps) / frameCount, recorder->pictures.size());
            report("game", game);
            report("bare SDL, every recorded draw", bare);
            report("bare SDL, the game's culling", fair);
            std::vector<double> ratios, fairRatios;
            for (int r = 0; r < rounds; ++r) {
                ratios.push_back(game.roundMedians[r] / bare.roundMedians[r]);
                fairRatios.push_back(game.roundMedians[r] / fair.roundMedians[r]);
            }
            std::printf(
                "  game / bare SDL with the game's culling (the fair baseline), median of the rounds' "
                "ratios: %.2fx\n",
                percentile(fairRatios, 0.5));
            std::printf("  game / bare SDL with every recorded draw: %.2fx\n", percentile(ratios, 0.5));
            SDL_DestroyRenderer(bareRenderer);
        }
        if (surface != nullptr) SDL_FreeSurface(surface);
        eng::Director::getInstance().reset();
    }
    windowRenderer.reset();
    if (bareWindow != nullptr) SDL_DestroyWindow(bareWindow);
    std::filesystem::remove_all(dir);
    return code;
}

// Opening Pause in a free fight, `opens` times: the longest frame of the three from the key press
// (the tutorial page is laid out and painted in one of them), the first opening apart from the rest.
int pauseBench(int opens) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_pause_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    config.resourceDirs = {ZARVOK_RESOURCES_DIR};
    std::vector<double> first, later;
    {
        eng::HeadlessHost host(config);
        if (!host.ok()) return 1;
        startFight();
        host.step(400);  // past the VS screen and the lead-in
        for (int i = 0; i < opens; ++i) {
            host.key(eng::KeyCode::P);
            double longest = 0;
            for (int f = 0; f < 3; ++f) {
                const auto t0 = Clock::now();
                host.step();
                longest = std::max(longest, millisSince(t0));
            }
            (i == 0 ? first : later).push_back(longest);
            host.step(20);
            host.key(eng::KeyCode::P);
            host.step(20);
        }
        eng::Director::getInstance().reset();
    }
    std::filesystem::remove_all(dir);
    std::printf("pause: longest of the three frames after the key, %d openings\n", opens);
    std::printf("  first opening %.2f ms; later openings median %.2f ms, max %.2f ms\n", first.front(),
                percentile(later, 0.5), percentile(later, 1.0));
    return 0;
}

// --- What one piece of the fight's work costs a frame: the same fight played twice per round, once
// with the work and once without, the order swapped every round.
//
// aids: the training lab's fight (practice, Boxing03 against Boxing03, no clock, the opponent
// standing still) with every aid off, against the same fight in which the scene never calls the
// lab (its button stays on the screen, so both draw the same). recording: the free fight of the
// software mode with this program run's replay recorder on (as the game always runs it; in memory,
// no file written), against the same fight with no recorder. same: the practice fight against
// itself, for what the bench reads where there is nothing to find (its noise and any bias).

struct Variant {
    const char* name;
    int mode;
    bool labCalled;
    bool recorded;
};

void startVariant(const Variant& v) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.gameMode = v.mode;
    g.playerChara = 5;
    g.enemyChara = 5;
    g.stageNum = 1;
    if (v.recorded) FightRecorder::start().setSaving(false);
    auto scene = SceneFighting::createScene();
    if (auto* fight = scene->getChildByTag<SceneFighting>(0)) fight->setTrainingLabCalled(v.labCalled);
    eng::Director::getInstance().runWithScene(std::move(scene));
}

// One fight of a variant, every frame timed. Each fight starts on the same clock (its seeds come
// from it), so both variants play the same fight; `ending` tells how it ended (both fighters' hp
// and places and a hash of the last frame's pixels) for the two to be compared.
std::vector<double> playVariant(eng::PlatformScope& scope, const Variant& v, int frames,
                                std::string& ending) {
    scope.clock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
    startVariant(v);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const auto t0 = Clock::now();
        gameFrame(f);
        times.push_back(millisSince(t0));
    }
    FightRecorder::stop();
    ending.clear();
    eng::Scene* running = eng::Director::getInstance().getRunningScene();
    if (auto* fight = running ? running->getChildByTag<SceneFighting>(0) : nullptr;
        fight && fight->match.player) {
        char line[160];
        std::snprintf(line, sizeof line, "hp %d/%d at %.1f/%.1f", fight->match.player->hp,
                      fight->match.opponent->hp, fight->match.player->posX, fight->match.opponent->posX);
        ending = line;
    }
    eng::Image last;
    if (eng::renderer().readPixels(last)) {
        std::uint64_t hash = 1469598103934665603ull;
        for (const std::uint8_t byte : last.rgba) hash = (hash ^ byte) * 1099511628211ull;
        char line[40];
        std::snprintf(line, sizeof line, ", frame %016llx", static_cast<unsigned long long>(hash));
        ending += line;
    }
    return times;
}

int costBench(const std::string& what, bool gl, int frames, int rounds) {
    // same: the aids' fight against itself, what the bench reads where the two sides are equal.
    struct Pair {
        const char* what;
        Variant with, without;
    };
    static const Pair kPairs[] = {
        {"aids",
         {"aids off", GameMode::kPractice, true, false},
         {"lab not called", GameMode::kPractice, false, false}},
        {"recording",
         {"recording", GameMode::kFreeFight, true, true},
         {"no recorder", GameMode::kFreeFight, true, false}},
        {"same", {"first", GameMode::kPractice, true, false}, {"second", GameMode::kPractice, true, false}},
    };
    // main lets only these three through.
    const Pair& pair =
        *std::find_if(std::begin(kPairs), std::end(kPairs), [&](const Pair& p) { return what == p.what; });
    const Variant& with = pair.with;
    const Variant& without = pair.without;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_cost_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    config.resourceDirs = {ZARVOK_RESOURCES_DIR};
    eng::HeadlessHost host(config);
    if (!host.ok()) {
        std::fprintf(stderr, "frame bench: %s\n", host.error().c_str());
        return 1;
    }
    SDL_Window* window = nullptr;
    std::unique_ptr<eng::platform::SdlRenderer> windowRenderer;
    if (gl) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "frame bench: no display (%s); run it under xvfb-run\n", SDL_GetError());
            return 1;
        }
        window = SDL_CreateWindow("game", 0, 0, 800, 480, 0);
        std::string error;
        windowRenderer = window ? eng::platform::SdlRenderer::createForWindow(window, error) : nullptr;
        if (!windowRenderer) {
            std::fprintf(stderr, "frame bench: cannot open a window: %s %s\n", SDL_GetError(), error.c_str());
            return 1;
        }
    }
    Figures a, b;
    std::vector<double> ratios;
    std::string ending, differing;
    {
        eng::PlatformScope scope;
        if (gl) scope.renderer(std::move(windowRenderer));
        // A first, untimed pass of each loads the pictures and warms the caches.
        std::string endA, endB;
        playVariant(scope, with, std::min(frames, 600), endA);
        playVariant(scope, without, std::min(frames, 600), endB);
        for (int r = 0; r < rounds; ++r) {
            std::vector<double> ta, tb;
            if (r % 2 == 0) {
                ta = playVariant(scope, with, frames, endA);
                tb = playVariant(scope, without, frames, endB);
            } else {
                tb = playVariant(scope, without, frames, endB);
                ta = playVariant(scope, with, frames, endA);
            }
            if (endA != endB) differing = endA + " against " + endB;
            ending = endA;
            a.roundMedians.push_back(percentile(ta, 0.5));
            a.all.insert(a.all.end(), ta.begin(), ta.end());
            b.roundMedians.push_back(percentile(tb, 0.5));
            b.all.insert(b.all.end(), tb.begin(), tb.end());
            ratios.push_back(a.roundMedians.back() / b.roundMedians.back());
        }
        eng::Director::getInstance().reset();
    }
    if (window != nullptr) SDL_DestroyWindow(window);
    std::filesystem::remove_all(dir);

    std::printf("%s (%s): %d frames x %d rounds, each round both fights, the order swapped every round\n",
                what.c_str(), gl ? "window" : "software", frames, rounds);
    if (differing.empty()) {
        std::printf("  both fights end the same every round (%s)\n", ending.c_str());
    } else {
        std::printf("  the two fights DIFFER: %s\n", differing.c_str());
    }
    report(with.name, a);
    report(without.name, b);
    const double low = *std::min_element(ratios.begin(), ratios.end());
    const double high = *std::max_element(ratios.begin(), ratios.end());
    std::printf("  %s / %s, median of the rounds' ratios: %.4fx (rounds %.4fx..%.4fx)\n", with.name,
                without.name, percentile(ratios, 0.5), low, high);
    std::printf("  difference of the medians: %+.1f us a frame; 1.0 %s the rounds' ratios\n",
                1000.0 * (percentile(a.roundMedians, 0.5) - percentile(b.roundMedians, 0.5)),
                low <= 1.0 && 1.0 <= high ? "lies within" : "lies OUTSIDE");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "software";
    // aids, recording and same take the renderer as their first argument.
    const bool cost = what == "aids" || what == "recording" || what == "same";
    const int shift = cost ? 1 : 0;
    const std::string renderer = cost && argc > 2 ? argv[2] : "software";
    const int seconds = argc > 2 + shift ? std::max(1, std::atoi(argv[2 + shift])) : 60;
    const int rounds = argc > 3 + shift ? std::max(1, std::atoi(argv[3 + shift])) : (cost ? 5 : 3);
    if ((what != "software" && what != "gl" && what != "pause" && !cost) ||
        (renderer != "software" && renderer != "gl")) {
        std::fprintf(stderr,
                     "usage: zarvok_frame_bench [software|gl|pause] [seconds] [rounds]\n"
                     "       zarvok_frame_bench aids|recording|same [software|gl] [seconds] [rounds]\n");
        return 2;
    }
    // The fight's own log lines would only slow the game's side down.
    eng::setLogSink([](eng::LogLevel level, const std::string& line) {
        if (level != eng::LogLevel::Info) std::fprintf(stderr, "%s\n", line.c_str());
    });
    if (what == "pause") return pauseBench(21);
    if (cost) return costBench(what, renderer == "gl", seconds * 60, rounds);
    return run(what == "gl", seconds * 60, rounds);
}
