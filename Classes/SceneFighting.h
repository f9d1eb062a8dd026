// The scene in which one stage is fought.
#pragma once

#include <memory>

#include "eng/Node.h"

class SceneFighting : public eng::Node {
public:
    // A new engine scene holding a freshly set-up SceneFighting (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
};
