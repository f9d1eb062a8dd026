// Placeholder start-up until the title scene exists: shows the engine's demo scene.
#include "AppDelegate.h"

#include "FightOptions.h"
#include "SceneFighting.h"
#include "eng/Director.h"

namespace eng {
std::shared_ptr<Scene> makeDemoScene();
}

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

eng::SurfaceAttributes AppDelegate::surfaceAttributes() { return {}; }

bool AppDelegate::applicationDidFinishLaunching() {
    auto& director = eng::Director::getInstance();
    director.setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
    director.setAnimationInterval(1.0 / 60);
    // Development and tests: --fight opens a fight directly.
    if (FightOptions::apply(options())) {
        director.runWithScene(SceneFighting::createScene());
        return true;
    }
    director.runWithScene(eng::makeDemoScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() { eng::Director::getInstance().stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { eng::Director::getInstance().startAnimation(); }
