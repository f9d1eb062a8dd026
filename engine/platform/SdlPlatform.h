// The SDL side of the platform seam, for the rest of engine/platform/: the one picture decoder and
// the platform services built on SDL2_image and SDL2_ttf.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "eng/Platform.h"

namespace eng::platform {

// Decodes a picture file with SDL2_image, in the format the file gives; nullptr with the reason.
// The caller frees the surface.
SDL_Surface* decodePicture(const std::string& fullPath, std::string& error);

// Pictures through decodePicture, faces through SDL2_ttf, the system fonts from one table.
std::unique_ptr<PlatformServices> makeSdlPlatform();

}  // namespace eng::platform
