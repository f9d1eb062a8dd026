// The command-line options that open a fight directly.
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "FightOptions.h"
#include "GameManager.h"

namespace {

// Options as the command line gives them, whether apply reports a fight, and the state the game
// manager must then hold.
struct OptionsCase {
    const char* name;
    std::map<std::string, std::string> options;
    bool fight;
    int mode, stage, player, enemy;
};
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class FightOptionsApply : public ::testing::TestWithParam<OptionsCase> {
  protected:
    // The game manager is a singleton, so without this reset one case's choices would leak into
    // the next.
    void SetUp() override { GameManager::resetForTests(); }
};

}  // namespace

TEST_P(FightOptionsApply, SetsTheFightOfTheCommandLine) {
    const OptionsCase& c = GetParam();
    EXPECT_EQ(FightOptions::apply(c.options), c.fight) << c.name;
    const GameManager& g = *GameManager::getInstance();
    EXPECT_EQ(g.gameMode, c.mode) << c.name;
    EXPECT_EQ(g.stageNum, c.stage) << c.name;
    EXPECT_EQ(g.playerChara, c.player) << c.name;
    EXPECT_EQ(g.enemyChara, c.enemy) << c.name;
}

// The first case leaves the reset state untouched, so 2, 0, 1, 1 are the defaults there. In the
// last, mode 7 falls back to 2, player 13 to 1, the unreadable enemy to 1 and stage 0 to 1. The
// third gives no enemy: in mode 0 the opponent comes from the stage, here 12 for stage 2.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FightOptionsApply,
    ::testing::Values(
        OptionsCase{"no --fight changes nothing", {{"mode", "3"}}, false, 2, 0, 1, 1},
        OptionsCase{"all given",
                    {{"fight", "1"}, {"mode", "2"}, {"player", "1"}, {"enemy", "6"}, {"stage", "1"}},
                    true,
                    2,
                    1,
                    1,
                    6},
        OptionsCase{"a run's default opponent is the stage's",
                    {{"fight", "1"}, {"mode", "0"}, {"stage", "2"}},
                    true,
                    0,
                    2,
                    1,
                    12},
        OptionsCase{"values out of range fall back",
                    {{"fight", "1"}, {"mode", "7"}, {"player", "13"}, {"enemy", "x"}, {"stage", "0"}},
                    true,
                    2,
                    1,
                    1,
                    1}),
    casenames::ByName());
