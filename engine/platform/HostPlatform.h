// The windowed host, for runDesktop (no SDL types here).
#pragma once

#include <map>
#include <string>

#include "eng/Host.h"

namespace eng::platform {

// Opens a window (at the size and place remembered in the settings unless the config names a
// size), installs everything the config names and runs the application until the window is
// closed, the application ends, or `maxFrames` frames were drawn (0: no limit). Returns an exit
// code; `error` explains a failure.
int runWindowed(Application& app, const HostConfig& config, std::uint64_t maxFrames,
                const std::map<std::uint64_t, std::string>& shots, std::string& error);

}  // namespace eng::platform
