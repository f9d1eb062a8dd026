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

// Succeeds only when the whole string is one number in T's range. std::from_chars skips no leading
// space or plus sign, and takes a minus only for signed types. For "12x" it stops at the x, so
// r.ptr differs from end and the result is false, though out already holds 12; callers must not
// use out after a failure.
template <class T>
bool toNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end && !s.empty();
}

// The value of an option: "--name=value" or the next argument.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& inlineValue,
               bool hasInline, std::string& value, std::string& error, const std::string& name) {
    // An inline value wins even when it is empty, so "--name=" hands over an empty string and the
    // next argument stays untouched.
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "--" + name + " needs a value";
        return false;
    }
    // i is the caller's loop index, so advancing it here keeps the value from being parsed as an
    // option of its own. The value may start with dashes: "--seed -5" gets as far as the range
    // check for the seed.
    value = args[++i];
    return true;
}

// The least number of frames a headless run gets when --frames is not given; runDesktop raises it
// for a later screenshot or input event.
constexpr std::uint64_t kDefaultHeadlessFrames = 60;

}  // namespace

// Fills a local CommandLine and moves it to out only at the very end, so a failed parse leaves out
// as it was and sets error. A repeated option overwrites its earlier value, while screenshots
// gather by frame number. --help does not end the parse: a bad argument after it still fails.
bool parseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            cl.help = true;
            continue;
        }
        // rfind with position 0 tests only the start of the string, so this is a prefix check. A
        // bare "--" is refused too, as it names nothing.
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            error = "unexpected argument \"" + arg + "\" (options start with --)";
            return false;
        }
        std::string name = arg.substr(2);
        std::string inlineValue;
        // Splits at the first equals sign, so a value may contain more of them: "--name=a=b" gives
        // the name "name" and the value "a=b".
        const auto eq = name.find('=');
        const bool hasInline = eq != std::string::npos;
        if (hasInline) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        std::string value;
        // Captures by reference: a call may move i past the value it took, and the error text uses
        // the name without its inline part.
        auto need = [&](std::string& v) {
            return takeValue(args, i, inlineValue, hasInline, v, error, name);
        };
        if (name == "help") {
            cl.help = true;
        } else if (name == "headless") {
            cl.headless = true;
        } else if (name == "frames") {
            std::uint64_t n = 0;
            if (!need(value)) return false;
            // n is unsigned, so "-5" already fails in toNumber. Zero is refused here, which lets
            // runDesktop pass 0 to the windowed host for "not given".
            if (!toNumber(value, n) || n == 0) {
                error = "--frames needs a positive whole number, not \"" + value + "\"";
                return false;
            }
            cl.frames = n;
        } else if (name == "screenshot") {
            if (!need(value)) return false;
            // Only the first colon separates, so the file name may hold others: "59:/tmp/a:b.png"
            // saves frame 59 to "/tmp/a:b.png". An empty frame number or an empty file name is an
            // error.
            const auto colon = value.find(':');
            std::uint64_t frame = 0;
            if (colon == std::string::npos || !toNumber(value.substr(0, colon), frame) ||
                colon + 1 >= value.size()) {
                error = "--screenshot needs FRAME:FILE.png, as in 59:/tmp/shot.png, not \"" + value + "\"";
                return false;
            }
            cl.screenshots[frame] = value.substr(colon + 1);
        } else if (name == "input") {
            if (!need(cl.inputFile)) return false;
        } else if (name == "seed") {
            std::int64_t seed = 0;
            if (!need(value)) return false;
            // The upper bound is the largest signed 32-bit number, the type to which the clocks
            // narrow their seconds.
            if (!toNumber(value, seed) || seed < 0 || seed > 2147483647) {
                error = "--seed needs seconds since the epoch (0 to 2147483647), not \"" + value + "\"";
                return false;
            }
            cl.seed = seed;
        } else if (name == "resources") {
            if (!need(cl.resourcesDir)) return false;
        } else if (name == "config-dir") {
            if (!need(cl.configDir)) return false;
        } else if (name == "window") {
            if (!need(value)) return false;
            // "1200x720" splits at index 4 into 1200 and 720. The npos test must stay first,
            // because the substr calls rely on a real position. With nothing after the x, substr
            // yields an empty string, which toNumber refuses.
            const auto x = value.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !toNumber(value.substr(0, x), w) ||
                !toNumber(value.substr(x + 1), h) || w < 16 || h < 16 || w > 16384 || h > 16384) {
                error = "--window needs WIDTHxHEIGHT in pixels, as in 1200x720, not \"" + value + "\"";
                return false;
            }
            cl.windowWidth = w;
            cl.windowHeight = h;
        } else if (name.empty()) {
            // Reached by "--=value", where the text before the equals sign is empty.
            error = "an option needs a name";
            return false;
        } else {
            // The game's own options: "--mode 2", "--mode=2", or a flag.
            if (hasInline) {
                // An unknown name is never an error here. "--fast --mode 2" stores fast as "1",
                // since the next argument starts with two dashes, and mode as "2". A single dash
                // does not stop a value, so "--mode -1" stores "-1".
                cl.gameOptions[name] = inlineValue;
            } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                cl.gameOptions[name] = args[++i];
            } else {
                cl.gameOptions[name] = "1";
            }
        }
    }
    // Checked after the loop so that --input and --headless may come in either order.
    if (!cl.inputFile.empty() && !cl.headless) {
        error = "--input needs --headless (scripted input runs one tick per frame)";
        return false;
    }
    if (cl.frames) {
        for (const auto& [frame, file] : cl.screenshots) {
            // Frames count from 0, so --frames 60 ends with frame 59 and a screenshot of frame 60
            // is refused. Without --frames there is no limit to check against.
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

// The figures in this text are typed in by hand: the default of 60 must be changed together with
// kDefaultHeadlessFrames.
std::string commandLineHelp(const std::string& program) {
    return "Usage: " + program +
           " [options] [game options]\n"
           "\n"
           "  --headless              run without a display (software rendering, one tick per frame)\n"
           "  --frames N              run N frames, then end (headless default: 60, or enough for the\n"
           "                          last screenshot and input line)\n"
           "  --screenshot F:FILE     save frame F (0 is the first) as a PNG file; repeatable\n"
           "  --input FILE            feed timed input from FILE (headless only; see README)\n"
           "  --seed N                the test clock, starting at N seconds since the epoch\n"
           "  --resources DIR         the asset folder (default: ../share/zarvok/Resources of an installed\n"
           "                          program, else the build's, or Resources/ beside the program)\n"
           "  --config-dir DIR        where the settings are kept (default: $XDG_CONFIG_HOME/zarvok)\n"
           "  --window WxH            window (or headless picture) size in pixels\n"
           "  --help                  this text\n"
           "\n"
           "Other options go to the game: \"--name value\" or \"--flag\".\n"
           "Exit codes: 0 done, 2 bad arguments, 3 resources not found, 4 runtime failure.\n";
}

// Settles everything that can fail cheaply before a host exists: arguments, help, resource
// folders, then the input script. Each failure prints its reason to stderr and returns its own
// exit code.
int runDesktop(int argc, char** argv, Application& app, const std::vector<std::string>& defaultResourceDirs) {
    const std::string program = argc > 0 ? fs::path(argv[0]).filename().string() : "zarvok";
    // Skips the program name; with argc 0 both ends of the range are argv and the list is empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine cl;
    std::string error;
    if (!parseCommandLine(args, cl, error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program.c_str(), error.c_str(), program.c_str());
        return kExitBadArguments;
    }
    if (cl.help) {
        std::fputs(commandLineHelp(program).c_str(), stdout);
        return kExitOk;
    }

    HostConfig config;
    std::error_code ec;
    // A folder given by hand is the only one used: if it is missing the run ends instead of
    // falling back to the default places.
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
        // ec still holds the result of read_symlink here, so it must be tested before is_directory
        // overwrites it.
        if (!ec && fs::is_directory(installed, ec)) {
            candidates.push_back(installed.string());
        } else {
            candidates = defaultResourceDirs;
            if (!exe.empty()) candidates.push_back((exe.parent_path() / "Resources").string());
        }
        // Every candidate that exists is kept, not just the first, in the order listed: the
        // caller's defaults, then Resources beside the program.
        for (const auto& dir : candidates) {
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
    if (cl.seed) config.clockStartSeconds = *cl.seed;

    InputScript script;
    // The parser accepts --input only with --headless, so the script stays empty for a windowed
    // run.
    if (!cl.inputFile.empty() && !InputScript::load(cl.inputFile, script, error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return kExitBadArguments;
    }
    app.setOptions(cl.gameOptions);

    if (cl.headless) {
        // The parser accepts no side below 16, so a positive size means --window was given.
        config.width = cl.windowWidth > 0 ? cl.windowWidth : 800;
        config.height = cl.windowHeight > 0 ? cl.windowHeight : 480;
        if (!config.clockStartSeconds) config.clockStartSeconds = kDefaultHeadlessClockStart;
        std::uint64_t frames = kDefaultHeadlessFrames;
        if (cl.frames) {
            frames = *cl.frames;
        } else {
            // The highest screenshot frame is the last key, and frame 200 needs 201 frames to be
            // reached. The next line does the same for input and relies on the last event having
            // the highest frame.
            if (!cl.screenshots.empty()) frames = std::max(frames, cl.screenshots.rbegin()->first + 1);
            if (!script.events.empty()) frames = std::max(frames, script.events.back().frame + 1);
        }
        HeadlessHost host(config);
        // A host that could not be set up must be caught here, before the script is fed and the
        // application runs.
        if (!host.ok()) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), host.error().c_str());
            return kExitRuntimeFailure;
        }
        host.feed(script);
        const int code = host.runApplication(app, frames, cl.screenshots);
        if (code != kExitOk)
            std::fprintf(stderr, "%s: the headless run failed (see the log above)\n", program.c_str());
        return code;
    }

    config.width = cl.windowWidth;
    config.height = cl.windowHeight;
    config.deviceAudio = true;
    // Unlike the headless branch, this one fills in no default size, clock start or frame count.
    const int code = platform::runWindowed(app, config, cl.frames.value_or(0), cl.screenshots, error);
    if (code != kExitOk) std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return code;
}

}  // namespace eng
