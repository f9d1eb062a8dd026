// Shared set-up of the fuzz targets: a silent engine (no audio device, a test clock, a fixed random
// generator, the log kept quiet) and a private scratch folder, preferably in memory.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

// Removes the folders "zarvok-fuzz-<pid>" in `base` whose process no longer runs: a target that
// crashed, timed out or was killed had no chance to remove its own.
inline void removeStaleScratchDirs(const std::filesystem::path& base) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string prefix = "zarvok-fuzz-";
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

// A folder of this process for files the target writes (in /dev/shm when there is one, so that the
// settings store's syncs cost nothing). It is removed when the process exits normally (libFuzzer
// ends its runs with exit()); stale ones of dead processes are swept when it is made.
inline const std::filesystem::path& scratchDir() {
    // Kept in static storage that is never destroyed, so the exit handler can still read it.
    static char path[4096];
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        removeStaleScratchDirs(base);
        std::filesystem::path d = base / ("zarvok-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d, ec);
        std::snprintf(path, sizeof path, "%s", d.c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return d;
    }();
    return dir;
}

}  // namespace fuzzsupport
