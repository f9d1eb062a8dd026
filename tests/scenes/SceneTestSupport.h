// Shared set-up of the fight-scene tests: a fresh director, game state, settings store, test clock
// and asset paths for every case, and helpers that play the parts of a player.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameEnvironment.h"
#include "GameManager.h"
#include "SceneFighting.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"
#include "eng/Types.h"

// Centres of the things a player touches (800 x 480, southpaw off).
namespace at {
inline constexpr eng::Vec2 open{400, 240};  // nothing there: gestures
inline constexpr eng::Vec2 guard{40, 40};
inline constexpr eng::Vec2 switchButton{120, 40};
inline constexpr eng::Vec2 pause{760, 40};
inline constexpr eng::Vec2 pauseContinue{110, 150};  // (20, 120) + 90 x 30
inline constexpr eng::Vec2 pauseBack{290, 150};      // (200, 120)
inline constexpr eng::Vec2 quitYes{220, 150};        // (130, 120)
inline constexpr eng::Vec2 quitNo{580, 150};         // (490, 120)
inline constexpr eng::Vec2 retryYes{310, 150};       // (220, 120)
inline constexpr eng::Vec2 retryNo{490, 150};        // (400, 120)
inline constexpr eng::Vec2 boardOk{710, 30};         // (620, 0): result board, summary, error board
}  // namespace at

class FightSceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the mode and characters, builds a fight scene and runs it.
    SceneFighting* start(int mode, int playerChara = 1, int enemyChara = 6, int stage = 1);
    // The fight layer of the running scene, or nullptr when another scene runs.
    SceneFighting* running() const;
    void ticks(int n);
    // Ticks until the phase is reached (at most `limit` ticks); returns the ticks taken, -1 when
    // the phase never came.
    int tickUntilPhase(int phase, int limit = 2000);
    // Skips the lead-in: the next tick starts the fight and the clock.
    void skipLeadIn();
    // The player lands one punch on an opponent left with 1 hp (a knock-out) and the stage plays
    // on until the result board.
    void winByKnockOut();
    // The opponent lands one punch on a player left with 1 hp, and the stage plays on until the
    // retry dialog.
    void loseByKnockOut();

    void touch(const eng::Vec2& p);  // down and up at the same place
    void down(const eng::Vec2& p);
    void move(const eng::Vec2& p);
    void up(const eng::Vec2& p);
    void flick(const eng::Vec2& delta);
    void backKey();
    // The text of the tag-1 label of a board on the base layer.
    std::string boardText(int tag) const;
    bool shown(int tag) const;

    GameManager& gm() const { return *GameManager::getInstance(); }
    eng::TickClock* clock = nullptr;
    std::filesystem::path tempDir;
    std::unique_ptr<testenv::GameEnvironment> env;  // settings, test clock and asset paths of the case
    eng::ServiceScope* services = nullptr;          // env's, to replace a service within a case
};
