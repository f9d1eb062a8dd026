// Placeholder until the select scene lands: an empty scene.
#include "SceneSelect.h"

#include "eng/Log.h"

std::shared_ptr<eng::Scene> SceneSelect::createScene() {
    eng::logInfo("select scene not built yet");
    return eng::Scene::create();
}
