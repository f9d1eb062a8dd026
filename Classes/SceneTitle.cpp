// Placeholder until the title scene lands: an empty scene.
#include "SceneTitle.h"

#include "eng/Log.h"

std::shared_ptr<eng::Scene> SceneTitle::createScene() {
    eng::logInfo("title scene not built yet");
    return eng::Scene::create();
}
