// The character select scene: the grid of characters, portraits, the free-fight two-step and the
// VS screen before the fight.
#pragma once

#include <memory>

#include "eng/Node.h"

class SceneSelect : public eng::Node {
public:
    static std::shared_ptr<eng::Scene> createScene();
};
