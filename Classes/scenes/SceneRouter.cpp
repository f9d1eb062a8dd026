// Scene changes: the only file that knows every scene.
#include "SceneRouter.h"

#include "NativeBridge.h"
#include "SceneFighting.h"
#include "SceneReplays.h"
#include "SceneListeners.h"
#include "SceneSelect.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"
#include "eng/Director.h"

// Turns a destination into a new scene and swaps it for the running one. go and fadeTo build the
// next scene first, then remove the leaving scene's listeners, then give the new scene to the
// director; start has no scene to leave and runs the built one directly. The return after the
// switch covers a value outside the enumerators.
std::shared_ptr<eng::Scene> SceneRouter::build(Destination to) {
    switch (to) {
        case Destination::Title:
            return SceneTitle::createScene();
        case Destination::Select:
            return SceneSelect::createScene();
        case Destination::Fight:
            return SceneFighting::createScene();
        case Destination::Ranking:
            return WebRankingScene::createScene();
        case Destination::Replays:
            return SceneReplays::createScene();
    }
    return SceneTitle::createScene();
}

void SceneRouter::start(Destination to) {
    eng::Director::getInstance().runWithScene(build(to));
}

void SceneRouter::go(Destination to, const std::function<void()>& removeListeners, Advertisement ad) {
    if (ad == Advertisement::Request) platform::NativeBridge::executeNative_showIntersAd();
    auto next = build(to);
    if (removeListeners) removeListeners();
    eng::Director::getInstance().replaceScene(std::move(next));
}

void SceneRouter::go(Destination to, frontend::SceneListeners& leaving, Advertisement ad) {
    // The function is called before go returns, so capturing leaving by reference is enough.
    go(
        to, [&leaving] { leaving.remove(); }, ad);
}

void SceneRouter::fadeTo(Destination to, float seconds, frontend::SceneListeners& leaving) {
    auto next = build(to);
    leaving.remove();
    eng::Director::getInstance().replaceSceneWithFade(seconds, std::move(next));
}
