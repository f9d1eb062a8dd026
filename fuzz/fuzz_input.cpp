// Fuzz target: an input file of timed events, and the same bytes cut at NUL bytes as the desktop
// program's arguments (with the game's options). Both must be read or refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GameOptions.h"
#include "eng/Host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    eng::InputScript script;
    std::string error;
    if (eng::InputScript::parse(text, script, error)) {
        for (std::size_t i = 1; i < script.events.size(); ++i) {
            if (script.events[i - 1].frame > script.events[i].frame) std::abort();  // kept in order
        }
        for (const auto& e : script.events) {
            if (e.frame > eng::kMaxFrameNumber) std::abort();
        }
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }

    std::vector<std::string> args;
    std::size_t at = 0;
    while (at <= text.size() && args.size() < 32) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        args.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    eng::CommandLine cl;
    error.clear();
    if (eng::parseCommandLine(args, gameCommandLineOptions(), cl, error)) {
        if (cl.frames && (*cl.frames == 0 || *cl.frames > eng::kMaxFrameNumber)) std::abort();
        for (const auto& [frame, file] : cl.screenshots) {
            if (frame > eng::kMaxFrameNumber || file.empty()) std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
