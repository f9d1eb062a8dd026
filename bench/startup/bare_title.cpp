// A bare SDL2 program that draws the title's first frame: a window of the game's size with the
// same renderer flags, the same pictures (read from their files with SDL2_image and made textures
// the plain SDL way, the game's label pictures from raw RGBA files) and the same draw list, written
// down by zarvok_title_draws, with plain SDL2 calls; presents it once and ends. Beside the bare
// window that only clears, it shows what the first frame's pictures and draw states cost any SDL
// program on this driver, apart from the game's own work.
//
//   zarvok_bare_title DIR [PNG]  (DIR holds draws.txt from zarvok_title_draws; PNG: also save the
//                                 frame there, to compare it with the game's)
//
// Links SDL2 and SDL2_image only, as a small hand-written program would.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Op {
    enum class Kind { Fill, Copy, Triangles } kind = Kind::Fill;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    int picture = -1;
    SDL_Color color{};
    SDL_Rect src{};
    SDL_FRect dst{};
    int flip = 0;
    std::vector<SDL_Vertex> vertices;
};

struct Picture {
    bool fromFile = true;
    std::string path;  // the file, or the raw RGBA file's name in DIR
    int width = 0, height = 0;
};

bool readList(const std::string& dir, std::vector<Picture>& pictures, std::vector<Op>& ops) {
    std::ifstream in(dir + "/draws.txt");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string what, mode;
        l >> what;
        if (what == "picture") {
            int index = 0;
            std::string kind;
            Picture p;
            l >> index >> kind;
            if (index < 0) return false;
            p.fromFile = kind == "file";
            if (p.fromFile) {
                std::getline(l >> std::ws, p.path);
            } else {
                l >> p.width >> p.height >> p.path;
                p.path = dir + "/" + p.path;
            }
            if (pictures.size() <= static_cast<std::size_t>(index))
                pictures.resize(static_cast<std::size_t>(index) + 1);
            pictures[static_cast<std::size_t>(index)] = p;
            continue;
        }
        Op op;
        l >> mode;
        op.blend = mode == "add" ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        const auto colour = [&l](SDL_Color& c) {
            int r = 0, g = 0, b = 0, a = 0;
            l >> r >> g >> b >> a;
            c = SDL_Color{static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b),
                          static_cast<Uint8>(a)};
        };
        if (what == "fill") {
            op.kind = Op::Kind::Fill;
            colour(op.color);
            l >> op.dst.x >> op.dst.y >> op.dst.w >> op.dst.h;
        } else if (what == "copy") {
            op.kind = Op::Kind::Copy;
            l >> op.picture;
            colour(op.color);
            l >> op.src.x >> op.src.y >> op.src.w >> op.src.h >> op.dst.x >> op.dst.y >> op.dst.w >>
                op.dst.h >> op.flip;
        } else if (what == "triangles") {
            op.kind = Op::Kind::Triangles;
            int count = 0;
            l >> op.picture >> count;
            for (int i = 0; i < count && std::getline(in, line); ++i) {
                std::istringstream v(line);
                SDL_Vertex vertex{};
                int r = 0, g = 0, b = 0, a = 0;
                v >> vertex.position.x >> vertex.position.y >> vertex.tex_coord.x >> vertex.tex_coord.y >>
                    r >> g >> b >> a;
                vertex.color = SDL_Color{static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b),
                                         static_cast<Uint8>(a)};
                op.vertices.push_back(vertex);
            }
        } else {
            continue;
        }
        if (!l) return false;
        ops.push_back(std::move(op));
    }
    return true;
}

SDL_Texture* makeTexture(SDL_Renderer* renderer, const Picture& p) {
    if (p.fromFile) {
        SDL_Surface* surface = IMG_Load(p.path.c_str());
        if (surface == nullptr) return nullptr;
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        return t;
    }
    std::vector<char> rgba(static_cast<std::size_t>(p.width) * p.height * 4);
    std::ifstream(p.path, std::ios::binary).read(rgba.data(), static_cast<std::streamsize>(rgba.size()));
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (t == nullptr) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba.data(), p.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zarvok_bare_title DIR [PNG]\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    IMG_Init(IMG_INIT_PNG);
    std::vector<Picture> pictures;
    std::vector<Op> ops;
    if (!readList(argv[1], pictures, ops)) {
        std::fprintf(stderr, "zarvok_bare_title: cannot read %s/draws.txt\n", argv[1]);
        return 1;
    }
    // The game's first window size: 1200 x 720 where the display has room, else the largest 5:3
    // size in 90% of it.
    int ww = 1200, wh = 720;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const float fit = std::min(0.9f * usable.w / ww, 0.9f * usable.h / wh);
        if (fit < 1.0f) {
            ww = static_cast<int>(ww * fit);
            wh = static_cast<int>(wh * fit);
        }
    }
    SDL_Window* window = SDL_CreateWindow("bare title", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww,
                                          wh, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) return 1;
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) return 1;
    // Scaled pictures filtered as the game filters them.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    std::vector<SDL_Texture*> textures;
    for (const Picture& p : pictures) textures.push_back(makeTexture(renderer, p));

    // The 800 x 480 design shown whole in the window, letter-boxed.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const float scale = std::min(static_cast<float>(w) / 800.0f, static_cast<float>(h) / 480.0f);
    const float ox = (static_cast<float>(w) - 800.0f * scale) / 2,
                oy = (static_cast<float>(h) - 480.0f * scale) / 2;
    const auto place = [&](SDL_FRect r) {
        return SDL_FRect{ox + r.x * scale, oy + r.y * scale, r.w * scale, r.h * scale};
    };
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect area{static_cast<int>(ox), static_cast<int>(oy), static_cast<int>(800 * scale),
                        static_cast<int>(480 * scale)};
    SDL_RenderSetClipRect(renderer, &area);
    for (Op& op : ops) {
        SDL_Texture* t = op.picture >= 0 && static_cast<std::size_t>(op.picture) < textures.size()
                             ? textures[static_cast<std::size_t>(op.picture)]
                             : nullptr;
        if (op.picture >= 0 && t == nullptr) continue;
        switch (op.kind) {
            case Op::Kind::Fill: {
                // An opaque colour needs no blending: SDL's own default draw mode.
                const bool opaque = op.color.a == 255 && op.blend == SDL_BLENDMODE_BLEND;
                SDL_SetRenderDrawBlendMode(renderer, opaque ? SDL_BLENDMODE_NONE : op.blend);
                SDL_SetRenderDrawColor(renderer, op.color.r, op.color.g, op.color.b, op.color.a);
                const SDL_FRect r = place(op.dst);
                SDL_RenderFillRectF(renderer, &r);
                break;
            }
            case Op::Kind::Copy: {
                SDL_SetTextureBlendMode(t, op.blend);
                SDL_SetTextureColorMod(t, op.color.r, op.color.g, op.color.b);
                SDL_SetTextureAlphaMod(t, op.color.a);
                const SDL_FRect r = place(op.dst);
                SDL_RenderCopyExF(renderer, t, &op.src, &r, 0.0, nullptr,
                                  static_cast<SDL_RendererFlip>(op.flip));
                break;
            }
            case Op::Kind::Triangles:
                for (SDL_Vertex& v : op.vertices)
                    v.position = {ox + v.position.x * scale, oy + v.position.y * scale};
                if (t != nullptr) {
                    SDL_SetTextureBlendMode(t, op.blend);
                    SDL_SetTextureColorMod(t, 255, 255, 255);
                    SDL_SetTextureAlphaMod(t, 255);
                } else {
                    SDL_SetRenderDrawBlendMode(renderer, op.blend);
                }
                SDL_RenderGeometry(renderer, t, op.vertices.data(), static_cast<int>(op.vertices.size()),
                                   nullptr, 0);
                break;
        }
    }
    int code = 0;
    if (argc == 3) {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (shot == nullptr ||
            SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) != 0 ||
            IMG_SavePNG(shot, argv[2]) != 0) {
            std::fprintf(stderr, "zarvok_bare_title: cannot save %s: %s\n", argv[2], SDL_GetError());
            code = 1;
        }
        SDL_FreeSurface(shot);
    }
    SDL_RenderPresent(renderer);
    for (SDL_Texture* t : textures) {
        if (t != nullptr) SDL_DestroyTexture(t);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_Quit();
    return code;
}
