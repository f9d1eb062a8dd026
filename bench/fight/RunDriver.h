// What the fight-build and memory benchmarks share: the running fight layer, a stage won the short
// way (the opponent left with 1 hp, within reach of a punch); ProcessMemory.h reads the memory.
#pragma once

#include "GameStates.h"
#include "ProcessMemory.h"
#include "SceneFighting.h"
#include "eng/Director.h"

namespace benchrun {

// The scoreboard's OK, the retry question's Yes and an open place of the ring (design units).
inline constexpr eng::Vec2 kBoardOk{710, 30};
inline constexpr eng::Vec2 kRetryYes{220, 120};
inline constexpr eng::Vec2 kOpenRing{400, 240};

inline SceneFighting* runningFight() {
    eng::Scene* scene = eng::Director::getInstance().getRunningScene();
    return scene == nullptr ? nullptr : scene->getChildByTag<SceneFighting>(0);
}

inline void touch(const eng::Vec2& at, bool down) {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    if (down) {
        dispatcher.touchDown(0, at);
    } else {
        dispatcher.touchUp(0, at);
    }
}

// Sets up a knock-out with the next punch: the opponent at 1 hp, a step in front of the player.
inline void leaveOpponentOneBlow(SceneFighting& fight) {
    fight.match.opponent->hp = 1;
    fight.match.opponent->posX = fight.match.player->posX + 100;
}

}  // namespace benchrun
