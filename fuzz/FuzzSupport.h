// Shared set-up of the fuzz targets: a silent engine (no audio device, a test clock, a fixed random
// generator, the log kept quiet) and a private scratch folder, preferably in memory.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace fuzzsupport {

// Installed once per process and kept for its life (fuzz targets never tear down).
struct QuietEngine {
    QuietEngine() {
        eng::setLogSink([](eng::LogLevel, const std::string&) {});
        eng::setAudio(std::make_unique<eng::NullAudio>());
        eng::setClock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
        eng::setRandom(std::make_unique<eng::Lcg48>());
    }
};

// A folder of this process for files the target writes (in /dev/shm when there is one, so that the
// settings store's syncs cost nothing).
inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("zarvok-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d, ec);
        return d;
    }();
    return dir;
}

// Removes the scratch folder when the process ends normally.
struct ScratchCleanup {
    ~ScratchCleanup() {
        std::error_code ec;
        std::filesystem::remove_all(scratchDir(), ec);
    }
};

}  // namespace fuzzsupport
