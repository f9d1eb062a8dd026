// The game's application object: start-up (display, audio, preloads, first scene) and the
// background and foreground handlers.
#pragma once

#include "eng/Application.h"

class AppDelegate : public eng::Application {
  public:
    AppDelegate();
    ~AppDelegate() override;

    eng::SurfaceAttributes surfaceAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
