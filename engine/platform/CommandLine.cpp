// The desktop program's command line: parsing, help, and the run that picks the windowed or the
// headless host.
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "HostPlatform.h"
#include "eng/Application.h"
#include "eng/Host.h"
#include "eng/Settings.h"

namespace eng {
namespace {
namespace fs = std::filesystem;

// Turns the program's arguments into a checked CommandLine and uses it to run the application in a
// headless or a windowed host. The parser looks each option up in the host's table first and in
// the application's list second: a host option writes its own field through its function, a game
// option is kept as text for the application. runDesktop then settles help, the resource folders,
// the settings path and the input script, in that order, before it creates a host. A step that
// fails prints its reason to stderr and returns an exit code, so bad arguments are reported before
// anything is opened.
template <class T>
bool toNumber(const std::string& s, T& out) {
    // from_chars skips no spaces and stops at the first character that does not fit. Comparing its
    // stopping point with the end refuses trailing text: "12x" reads 12, stops at the x and fails.
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && !s.empty();
}

// On false, `out` may already hold a number that was too large, so callers use it only after true.
bool toFrame(const std::string& s, std::uint64_t& out) {
    return toNumber(s, out) && out <= kMaxFrameNumber;
}

// A minimum rather than a fixed length: a later screenshot or input event raises it, and --frames
// replaces it.
constexpr std::uint64_t kDefaultHeadlessFrames = 60;
const std::string kFrameLimit = std::to_string(kMaxFrameNumber);

// The host's own options. Each reads its value (empty for a flag) into the command line, or sets
// `error` and returns false.
struct HostOption {
    // A null `value` marks a flag. The parser then refuses "--name=..." and asks for no following
    // argument.
    OptionSpec option;
    bool (*apply)(CommandLine& cl, const std::string& value, std::string& error);
};

// This table drives both the lookup and the help text, so an entry added here is parsed and listed
// in table order. The flags' functions return the value of their assignment, which is true and so
// also reports success.
const HostOption kHostOptions[] = {
    {{"headless", nullptr, "run without a display (software rendering, one tick per frame)"},
     [](CommandLine& cl, const std::string&, std::string&) { return cl.headless = true; }},
    {{"frames", "N",
      "run N frames, then end (headless default: 60, or enough for the last screenshot and input line)"},
     [](CommandLine& cl, const std::string& v, std::string& error) {
         std::uint64_t n = 0;
         // Zero is a valid frame number but not a valid count: runWindowed takes a limit of 0 as
         // no limit, which is what runDesktop passes when --frames is absent.
         if (!toFrame(v, n) || n == 0) {
             error = "--frames needs a whole number from 1 to " + kFrameLimit + ", not \"" + v + "\"";
             return false;
         }
         cl.frames = n;
         return true;
     }},
    {{"screenshot", "F:FILE", "save frame F (0 is the first) as a PNG file; repeatable"},
     [](CommandLine& cl, const std::string& v, std::string& error) {
         // The first colon splits the value, so the file name may hold more of them:
         // "59:/tmp/a:b.png" is frame 59 and "/tmp/a:b.png". A colon at the very end leaves no
         // file name and is refused.
         const auto colon = v.find(':');
         std::uint64_t frame = 0;
         if (colon == std::string::npos || !toFrame(v.substr(0, colon), frame) || colon + 1 >= v.size()) {
             error = "--screenshot needs FRAME:FILE.png with FRAME from 0 to " + kFrameLimit +
                     ", as in 59:/tmp/shot.png, not \"" + v + "\"";
             return false;
         }
         // The map is keyed by frame: a second file for the same frame replaces the first, and the
         // last key is the latest frame.
         cl.screenshots[frame] = v.substr(colon + 1);
         return true;
     }},
    {{"input", "FILE", "feed timed input from FILE (headless only; see README)"},
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.inputFile = v;
         return true;
     }},
    {{"seed", "N", "the test clock, starting at N seconds since the epoch"},
     [](CommandLine& cl, const std::string& v, std::string& error) {
         std::int64_t seed = 0;
         // The upper bound is the largest signed 32-bit number, because the headless host narrows
         // the start time to 32 bits.
         if (!toNumber(v, seed) || seed < 0 || seed > 2147483647) {
             error = "--seed needs seconds since the epoch (0 to 2147483647), not \"" + v + "\"";
             return false;
         }
         cl.seed = seed;
         return true;
     }},
    {{"resources", "DIR",
      "the asset folder (default: ../share/zarvok/Resources of an installed program, else the build's, or "
      "Resources/ beside the program)"},
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.resourcesDir = v;
         return true;
     }},
    {{"config-dir", "DIR", "where the settings are kept (default: $XDG_CONFIG_HOME/zarvok)"},
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.configDir = v;
         return true;
     }},
    {{"window", "WxH", "window (or headless picture) size in pixels"},
     [](CommandLine& cl, const std::string& v, std::string& error) {
         const auto x = v.find('x');
         int w = 0, h = 0;
         // Both parts must be numbers through to their end, so "1200x720" gives 1200 and 720,
         // while "1200x720x2" fails on "720x2". An accepted size is at least 16, which lets
         // runDesktop take a width or height above 0 as given.
         if (x == std::string::npos || !toNumber(v.substr(0, x), w) || !toNumber(v.substr(x + 1), h) ||
             w < 16 || h < 16 || w > 16384 || h > 16384) {
             error = "--window needs WIDTHxHEIGHT in pixels, as in 1200x720, not \"" + v + "\"";
             return false;
         }
         cl.windowWidth = w;
         cl.windowHeight = h;
         return true;
     }},
    {{"pad-mappings", "FILE",
      "game-controller mappings to add to SDL's built-in database (one mapping a line, as SDL writes them)"},
     [](CommandLine& cl, const std::string& v, std::string&) {
         cl.padMappingsFile = v;
         return true;
     }},
    {{"audio-device", nullptr,
      "headless: play the sound through the audio device, one frame per 1/60 s of real time, drawing only "
      "the screenshots (to record the mix, e.g. with SDL_AUDIODRIVER=disk)"},
     [](CommandLine& cl, const std::string&, std::string&) { return cl.audioDevice = true; }},
    {{"help", nullptr, "this text"},
     [](CommandLine& cl, const std::string&, std::string&) { return cl.help = true; }},
};

// Null is not yet an error here: the name may still belong to the application.
const HostOption* findHostOption(const std::string& name) {
    for (const auto& o : kHostOptions) {
        if (name == o.option.name) return &o;
    }
    return nullptr;
}

// The result points into the caller's vector and holds only while that vector is unchanged.
const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name) {
    for (const auto& o : options) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

void appendHelpLine(std::string& out, const OptionSpec& o) {
    std::string left = std::string("  --") + o.name;
    if (o.value != nullptr) left += std::string(" ") + o.value;
    // "  --seed N" has 10 characters and is padded to 26, so the descriptions line up. A left part
    // of 26 or more gets two spaces instead, which keeps it apart from its description.
    if (left.size() < 26)
        left.resize(26, ' ');
    else
        left += "  ";
    out += left + o.help + "\n";
}

}  // namespace

// `args` leaves out the program's name. `out` is written only when everything is accepted; on
// failure it stays as it was and `error` says why.
bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& appOptions,
                      CommandLine& out, std::string& error) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            cl.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument \"" + arg + "\" (options start with --)";
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        // Only the first '=' separates, so a value may contain others: "--input=a=b" gives the
        // name "input" and the value "a=b".
        const auto eq = name.find('=');
        const bool hasInline = eq != std::string::npos;
        if (hasInline) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // The host's options win, so an application option of the same name would never be
        // reached.
        const HostOption* host = findHostOption(name);
        const OptionSpec* option = host != nullptr ? &host->option : findOption(appOptions, name);
        if (option == nullptr) {
            error = name.empty() ? "an option needs a name" : "unknown option --" + name;
            return false;
        }
        if (option->value == nullptr) {
            if (hasInline) {
                error = "--" + name + " takes no value";
                return false;
            }
            // The text a game flag leaves in gameOptions; the host's own flags ignore it.
            value = "1";
        } else if (!hasInline) {
            // A value never starts with "--": "--fight --mode --stage 2" lacks the mode.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = "--" + name + " needs a value (" + option->value + ")";
                return false;
            }
            // Moving `i` on keeps the value from being read as the next option. A value that does
            // start with "--" can still be given as "--name=--value".
            value = args[++i];
        }
        if (host != nullptr) {
            if (!host->apply(cl, value, error)) return false;
        } else {
            // When a game option is repeated, the last value stays.
            cl.gameOptions[name] = value;
        }
    }
    // Rules between options wait until the loop is over, so "--audio-device --headless" works in
    // either order. They also apply when --help is given.
    if (cl.audioDevice && !cl.headless) {
        error = "--audio-device needs --headless (a window always plays through the sound device)";
        return false;
    }
    if (!cl.inputFile.empty() && !cl.headless) {
        error = "--input needs --headless (scripted input runs one tick per frame)";
        return false;
    }
    if (cl.frames) {
        for (const auto& [frame, file] : cl.screenshots) {
            // Frames count from 0, so --frames 60 ends with frame 59 and a screenshot of frame 60
            // is refused. Without --frames there is nothing to check, as a headless run is
            // lengthened to reach its screenshots.
            if (frame >= *cl.frames) {
                error = "--screenshot " + std::to_string(frame) + ":" + file + " is past the last frame (" +
                        std::to_string(*cl.frames - 1) + ")";
                return false;
            }
        }
    }
    out = std::move(cl);
    return true;
}

std::string commandLineHelp(const std::string& program, const std::vector<OptionSpec>& appOptions) {
    std::string text = "Usage: " + program + " [options]\n\nOptions of the program:\n";
    for (const auto& o : kHostOptions) appendHelpLine(text, o.option);
    if (!appOptions.empty()) {
        text += "\nOptions of the game:\n";
        for (const auto& o : appOptions) appendHelpLine(text, o);
    }
    text +=
        "\nAn option with a value takes \"--name VALUE\" or \"--name=VALUE\"; an unknown option is refused.\n"
        "Exit codes: 0 done, 2 bad arguments, 3 resources not found, 4 runtime failure.\n";
    return text;
}

int runDesktop(int argc, char** argv, Application& app, const std::vector<std::string>& defaultResourceDirs,
               const std::vector<OptionSpec>& appOptions) {
    const std::string program = argc > 0 ? fs::path(argv[0]).filename().string() : "zarvok";
    // Skips the program's name; with an argc of 0 both ends are equal and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine cl;
    std::string error;
    if (!parseCommandLine(args, appOptions, cl, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(), program.c_str());
        return kExitBadArguments;
    }
    if (cl.help) {
        std::fputs(commandLineHelp(program, appOptions).c_str(), stdout);
        return kExitOk;
    }

    HostConfig config;
    std::error_code ec;
    // A folder named by the user is the only one searched. If it is missing the run ends, rather
    // than going on with other assets.
    if (!cl.resourcesDir.empty()) {
        if (!fs::is_directory(cl.resourcesDir, ec)) {
            std::fprintf(stderr, "%s: the resources folder %s is not found\n", program.c_str(),
                         cl.resourcesDir.c_str());
            return kExitNoResources;
        }
        config.resourceDirs.push_back(cl.resourcesDir);
    } else {
        std::vector<std::string> candidates;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // An installed program (bin/zarvok beside share/zarvok) uses its own resources only, even
        // on the machine that built it, so it never mixes in a build tree's assets.
        const fs::path installed = exe.parent_path().parent_path() / "share" / "zarvok" / "Resources";
        // `ec` still holds the result of reading the link. If that failed, `exe` is empty and
        // `installed` would be a path relative to the working directory, so it must not be tried.
        // For /usr/bin/zarvok the folder is /usr/share/zarvok/Resources.
        if (!ec && fs::is_directory(installed, ec)) {
            candidates.push_back(installed.string());
        } else {
            candidates = defaultResourceDirs;
            if (!exe.empty()) candidates.push_back((exe.parent_path() / "Resources").string());
        }
        for (const auto& dir : candidates) {
            // Every existing candidate is kept, in order, not just the first.
            if (!dir.empty() && fs::is_directory(dir, ec)) config.resourceDirs.push_back(dir);
        }
        if (config.resourceDirs.empty()) {
            std::string tried;
            for (const auto& dir : candidates) tried += "\n  " + dir;
            std::fprintf(stderr,
                         "%s: the resources folder is not found; looked in:%s\nBuild the assets or pass "
                         "--resources DIR.\n",
                         program.c_str(), tried.c_str());
            return kExitNoResources;
        }
    }
    config.settingsPath = cl.configDir.empty() ? defaultSettingsPath("zarvok")
                                               : (fs::path(cl.configDir) / "settings.txt").string();
    config.writeBehind = true;
    // Without --seed the start stays unset: the headless branch fills in a fixed one, the windowed
    // branch leaves it so.
    if (cl.seed) config.clockStartSeconds = *cl.seed;

    InputScript script;
    if (!cl.inputFile.empty() && !InputScript::load(cl.inputFile, script, error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return kExitBadArguments;
    }
    // Done before either host runs the application, so that its launch can already read the
    // options.
    app.setOptions(cl.gameOptions);

    if (cl.headless) {
        config.width = cl.windowWidth > 0 ? cl.windowWidth : 800;
        config.height = cl.windowHeight > 0 ? cl.windowHeight : 480;
        if (!config.clockStartSeconds) config.clockStartSeconds = kDefaultHeadlessClockStart;
        std::uint64_t frames = kDefaultHeadlessFrames;
        if (cl.frames) {
            frames = *cl.frames;
        } else {
            // A frame number becomes a count by adding 1: a screenshot of frame 200 makes 201
            // frames, one of frame 10 leaves the 60. For the script, the last event in the list
            // decides.
            if (!cl.screenshots.empty()) frames = std::max(frames, cl.screenshots.rbegin()->first + 1);
            if (!script.events.empty()) frames = std::max(frames, script.events.back().frame + 1);
        }
        config.deviceAudio = cl.audioDevice;
        config.realTime = cl.audioDevice;
        HeadlessHost host(config);
        if (!host.ok()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), host.error().c_str());
            return kExitRuntimeFailure;
        }
        // Fed before the run, so that events of frame 0 are waiting when the first step begins.
        host.feed(script);
        const int code = host.runApplication(app, frames, cl.screenshots);
        if (code != kExitOk)
            std::fprintf(stderr, "%s: the headless run failed (see the log above)\n", program.c_str());
        return code;
    }

    // Passed on even when no size was given, which lets the windowed host use the remembered one.
    config.width = cl.windowWidth;
    config.height = cl.windowHeight;
    config.deviceAudio = true;
    config.padMappingsFile = cl.padMappingsFile;
    const int code = platform::runWindowed(app, config, cl.frames.value_or(0), cl.screenshots, error);
    if (code != kExitOk) std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return code;
}

}  // namespace eng
