// The process-wide renderer and text rasterizer, and the textures every renderer can make.
#include "eng/Renderer.h"

#include "eng/Director.h"
#include "eng/Platform.h"

namespace eng {
namespace {
std::uint64_t gNextRendererId = 1;
std::unique_ptr<Renderer>& rendererSlot() {
    static std::unique_ptr<Renderer> r;
    return r;
}
std::unique_ptr<TextRasterizer>& rasterizerSlot() {
    static std::unique_ptr<TextRasterizer> t;
    return t;
}
}  // namespace

Renderer::Renderer() : id_(gNextRendererId++) {}

Renderer& renderer() {
    auto& slot = rendererSlot();
    if (!slot) slot = makeNullRenderer();
    return *slot;
}

std::unique_ptr<Renderer> setRenderer(std::unique_ptr<Renderer> r) {
    // Cached textures belong to the renderer that made them.
    Director::getInstance().getTextureCache().removeAll();
    auto previous = std::move(rendererSlot());
    rendererSlot() = r ? std::move(r) : makeNullRenderer();
    return previous;
}

TextRasterizer& textRasterizer() {
    auto& slot = rasterizerSlot();
    if (!slot) slot = makeTextRasterizer();
    return *slot;
}

std::unique_ptr<TextRasterizer> setTextRasterizer(std::unique_ptr<TextRasterizer> t) {
    auto previous = std::move(rasterizerSlot());
    rasterizerSlot() = t ? std::move(t) : makeTextRasterizer();
    return previous;
}

}  // namespace eng
