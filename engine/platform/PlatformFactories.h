// Factories of the platform layer for the rest of the engine (no SDL types here).
#pragma once

#include <memory>

#include "eng/Renderer.h"

namespace eng::platform {

// Draws nothing; decodes pictures only to learn their sizes.
std::unique_ptr<Renderer> makeNullRenderer();
// SDL2_ttf text with the system-font table ("Arial", "Meiryo", ...) and fallbacks.
std::unique_ptr<TextRasterizer> makeTtfTextRasterizer();

}  // namespace eng::platform
