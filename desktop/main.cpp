// The desktop program: the game (or, with --demo, the engine's demo scene) under the window or
// headless host. See README, "Headless mode and input files".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "FightTrace.h"
#include "GameOptions.h"
#include "NativeBridge.h"
#include "eng/Application.h"
#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/Log.h"

namespace eng {
std::shared_ptr<Scene> makeDemoScene();
}

namespace {

// Shows the engine at work without the game: a picture, a framed label and moving parts.
class DemoApplication : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        auto& director = eng::Director::getInstance();
        director.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
        director.runWithScene(eng::makeDemoScene());
        return true;
    }
    void applicationDidEnterBackground() override { eng::Director::getInstance().stopAnimation(); }
    void applicationWillEnterForeground() override { eng::Director::getInstance().startAnimation(); }
};

bool wantsDemo(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0) return true;
    }
    return false;
}

bool hasOption(int argc, char** argv, const char* name) {
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0 || (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '='))
            return true;
    }
    return false;
}

bool replayWithoutFrameCount(int argc, char** argv) {
    return (hasOption(argc, argv, "--replay") || hasOption(argc, argv, "--verify")) &&
           hasOption(argc, argv, "--headless") && !hasOption(argc, argv, "--frames");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> resources = {ZARVOK_RESOURCES_DIR};
    if (wantsDemo(argc, argv)) {
        DemoApplication demo;
        return eng::runDesktop(argc, argv, demo, resources, gameCommandLineOptions());
    }
    // The desktop has no advertising host: a request is answered with one log line, so a run shows
    // where a phone would have shown an interstitial.
    platform::NativeBridge::setDesktopHook(
        [] { eng::logInfo("interstitial advertisement requested; the desktop build shows none"); });
    AppDelegate app;
    // A replay played headless runs until its last fight ends, not for the default 60 frames.
    std::vector<char*> args(argv, argv + argc);
    std::string maxFrames = std::to_string(eng::kMaxFrameNumber);
    if (replayWithoutFrameCount(argc, argv)) {
        args.push_back(const_cast<char*>("--frames"));
        args.push_back(maxFrames.data());
    }
    int code =
        eng::runDesktop(static_cast<int>(args.size()), args.data(), app, resources, gameCommandLineOptions());
    code = app.finishRun(code);
    // A trace cut short by a write error must not pass for a finished run.
    if (code == eng::kExitOk && FightTrace::failed()) {
        std::fputs("zarvok: the fight trace could not be written (see the log above)\n", stderr);
        return eng::kExitRuntimeFailure;
    }
    return code;
}
