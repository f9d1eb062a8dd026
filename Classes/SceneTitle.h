// The title scene: the game's title over the ring, the main menu, the southpaw switch, the
// tutorial panel and the nickname entry.
#pragma once

#include <memory>

#include "eng/Node.h"

class SceneTitle : public eng::Node {
public:
    static std::shared_ptr<eng::Scene> createScene();
};
