// The game's application object: start-up (display, audio, preloads, first scene) and the
// background and foreground handlers.
#pragma once

#include <optional>
#include <string>

#include "eng/Application.h"

class AppDelegate : public eng::Application {
  public:
    AppDelegate();
    ~AppDelegate() override;

    eng::SurfaceAttributes surfaceAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // After the host has ended: writes the --record file, prints the --verify result, and gives
    // the exit code (`hostCode` unless a replay or recording decides otherwise).
    int finishRun(int hostCode);

  private:
    // --replay / --verify: reads the file and opens its first fight. False when it is refused.
    bool startReplay(const std::string& path, bool verifying);
    std::optional<int> exitCode_;
    bool verifying_ = false;
    std::string refusal_;
};
