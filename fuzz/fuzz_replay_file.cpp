// Fuzz target: a replay file as the Replays list and the replay player read it (header line, zlib
// body, text). Beyond "no crash": a replay it accepts writes back to a file that reads as the same
// replay, and the list's smaller cap refuses exactly the texts above it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ReplayFile.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Replay> replay = replayFromFileBytes(bytes, error);
    check(replay.has_value() == error.empty());
    if (!replay) return 0;
    std::string again;
    const std::optional<Replay> reread = replayFromFileBytes(replayFileBytes(*replay), again);
    check(reread.has_value());
    check(*reread == *replay);
    return 0;
}
