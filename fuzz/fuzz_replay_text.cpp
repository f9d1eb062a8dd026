// Fuzz target: a replay's text behind a correct check line, packed as a replay file, so that the
// fuzzed bytes reach the text reader instead of stopping at the check sum or the zlib header.
// Beyond "no crash": an accepted replay writes back to the same replay.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FightReplay.h"
#include "FuzzSupport.h"
#include "ReplayFile.h"
#include "Sha256.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The file form of `text`: the header line with its size, then the text compressed.
std::string packed(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    check(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                    static_cast<uLong>(text.size()), Z_BEST_SPEED) == Z_OK);
    out.resize(size);
    return "zarvok-replay " + std::to_string(Replay::kFormatVersion) + " zlib " +
           std::to_string(text.size()) + "\n" + out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string text = body + "check " + sha256Hex(body) + "\n";
    std::string error;
    const std::optional<Replay> plain = Replay::parse(text, error);
    std::string fileError;
    const std::optional<Replay> file = replayFromFileBytes(packed(text), fileError);
    // The file form reads exactly what the text reader reads.
    check(plain.has_value() == file.has_value());
    if (!plain) return 0;
    check(*plain == *file);
    std::string again;
    const std::optional<Replay> reread = Replay::parse(plain->serialize(), again);
    check(reread.has_value() && *reread == *plain);
    return 0;
}
