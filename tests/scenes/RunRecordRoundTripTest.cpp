// A single-player run left with "Save&Back" and taken up again with "Continue" after a restart:
// every stored value, the stage and the character come back as they were, each under its own key.
#include "SceneTestSupport.h"

#include <memory>

#include "Roster.h"
#include "RunRecord.h"
#include "SceneTitle.h"
#include "eng/PlatformScope.h"
#include "eng/Credentials.h"
#include "eng/Settings.h"

namespace {

// The run by field name, so a field read into or written from another's place shows.
struct RunValues {
    // Both lists that fill this struct, in stateOf and storedRun, go by position, and every member
    // is an int, so the compiler accepts two swapped entries. A new member needs its place in both
    // lists and a line in expectSame; added at the end and forgotten in a list, it is quietly
    // zero.
    int scoreCharacter, stage, scoreSum, countDecision, countKo, countCounterKo, countImpactKo,
        countFulltimeKo, countShorttimeKo, countRetry, countScratcher, countSweet, countFirst, countFirstC,
        countUntouchble, countHeadShot;
};

// The stage is passed in because its source differs: the test gives the literal 3 before leaving
// and scoreStage after Continue.
RunValues stateOf(const GameManager& g, int stage) {
    return {g.scoreCharacter, stage,           g.scoreSum,        g.countDecision,    g.countKo,
            g.countCounterKo, g.countImpactKo, g.countFulltimeKo, g.countShorttimeKo, g.countRetry,
            g.countScratcher, g.countSweet,    g.countFirst,      g.countFirstC,      g.countUntouchble,
            g.countHeadShot};
}

// EXPECT rather than ASSERT, so one run reports each field that differs, by name.
void expectSame(const RunValues& got, const RunValues& want) {
    EXPECT_EQ(got.scoreCharacter, want.scoreCharacter);
    EXPECT_EQ(got.stage, want.stage);
    EXPECT_EQ(got.scoreSum, want.scoreSum);
    EXPECT_EQ(got.countDecision, want.countDecision);
    EXPECT_EQ(got.countKo, want.countKo);
    EXPECT_EQ(got.countCounterKo, want.countCounterKo);
    EXPECT_EQ(got.countImpactKo, want.countImpactKo);
    EXPECT_EQ(got.countFulltimeKo, want.countFulltimeKo);
    EXPECT_EQ(got.countShorttimeKo, want.countShorttimeKo);
    EXPECT_EQ(got.countRetry, want.countRetry);
    EXPECT_EQ(got.countScratcher, want.countScratcher);
    EXPECT_EQ(got.countSweet, want.countSweet);
    EXPECT_EQ(got.countFirst, want.countFirst);
    EXPECT_EQ(got.countFirstC, want.countFirstC);
    EXPECT_EQ(got.countUntouchble, want.countUntouchble);
    EXPECT_EQ(got.countHeadShot, want.countHeadShot);
}

RunValues storedRun() {
    // An absent key reads as -1, which differs from the positive values the test builds, so a
    // value stored under a wrong key or not at all shows.
    const auto v = [](const char* key) { return eng::settings().getInt(key, -1); };
    return {v("score_character_saved"), v("stage_num_saved"),         v("score_sum_saved"),
            v("count_decision_saved"),  v("count_ko_saved"),          v("count_counter_ko_saved"),
            v("count_impact_ko_saved"), v("count_fulltime_ko_saved"), v("count_shorttime_ko_saved"),
            v("count_retry_saved"),     v("count_scratcher_saved"),   v("count_sweet_saved"),
            v("count_first_saved"),     v("count_first_c_saved"),     v("count_untouchble_saved"),
            v("count_head_shot_saved")};
}

}  // namespace

TEST_F(FightSceneTest, SaveAndBackThenContinueAfterARestartBringsBackTheWholeRun) {
    // A registered player, so the title opens on its menu.
    eng::settings().setString("userName", "Tester");
    eng::settings().setString("userId", "7");
    ASSERT_TRUE(eng::credentials().write("secretId", "s"));

    const int character = 7;
    start(0, character, roster::opponentForStage(1), 1);
    // Two real wins take the run to stage 3. The tick after the OK button lets the next fight
    // scene take over, and running() is null if anything else came up.
    for (int stage = 1; stage <= 2; ++stage) {
        skipLeadIn();
        winByKnockOut();
        touch(at::boardOk);
        ticks(1);
        ASSERT_NE(running(), nullptr) << "stage " << stage + 1;
    }
    ASSERT_EQ(gm().stageNum, 3);
    skipLeadIn();
    // A longer run's counters on top of the two wins: every value differs from every other.
    int GameManager::*const counters[] = {
        &GameManager::scoreSum,         &GameManager::countDecision, &GameManager::countKo,
        &GameManager::countCounterKo,   &GameManager::countImpactKo, &GameManager::countFulltimeKo,
        &GameManager::countShorttimeKo, &GameManager::countRetry,    &GameManager::countScratcher,
        &GameManager::countSweet,       &GameManager::countFirst,    &GameManager::countFirstC,
        &GameManager::countUntouchble,  &GameManager::countHeadShot};
    // The offset grows before it is added: scoreSum gets 2000, countDecision 3000, and so on to
    // 15000 for countHeadShot. Adding instead of assigning keeps what the two wins counted.
    int offset = 1000;
    for (int GameManager::*field : counters) gm().*field += (offset += 1000);
    const RunValues run = stateOf(gm(), 3);
    ASSERT_EQ(run.scoreCharacter, character);

    touch(at::pause);
    touch(at::pauseBack);
    // Compared before any tick, so the record has to be written while the touch on Save&Back is
    // handled, not when the scene later closes.
    expectSame(storedRun(), run);
    ticks(1);
    ASSERT_EQ(running(), nullptr) << "Save&Back leaves for the title";

    // A restart: the store read again from its file, a fresh shared state, the title scene.
    eng::Director::getInstance().reset();
    // Without this the counters would still be in memory and the last comparison could pass with
    // nothing read back.
    GameManager::resetForTests();
    eng::PlatformScope restarted;
    // A new Settings object opens the file the run was saved to; what the first store held only in
    // memory is not there.
    restarted.settings(std::make_unique<eng::Settings>((tempDir / "settings.xml").string()));
    eng::Director::getInstance().runWithScene(SceneTitle::createScene());
    SceneTitle* title = SceneTitle::from(eng::Director::getInstance().getRunningScene());
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(title->inputBoardShown);
    ASSERT_TRUE(title->continueAvailable);
    const eng::Rect entry =
        title->mainLayer->getChildByTag(SceneTitle::kMenuTag + SceneTitle::Continue)->getBoundingBox();
    touch({entry.origin.x + entry.size.width / 2, entry.origin.y + entry.size.height / 2});
    ASSERT_EQ(gm().gameMode, 1);
    // Stops at the first tick that shows a fight; after 200 ticks without one the ASSERT below
    // reports it.
    for (int i = 0; i < 200 && running() == nullptr; ++i) ticks(1);
    SceneFighting* s = running();
    ASSERT_NE(s, nullptr) << "Continue opens the fight";

    expectSame(stateOf(gm(), gm().scoreStage), run);
    EXPECT_EQ(gm().stageNum, 3);
    EXPECT_EQ(gm().playerChara, character);
    // The opponent is not among the stored values, so it has to be worked out again from the
    // stage.
    EXPECT_EQ(gm().enemyChara, roster::opponentForStage(3));
    EXPECT_EQ(s->match.player->name, "Tester" + std::to_string(character));
    EXPECT_EQ(s->match.opponent->name, "Tester" + std::to_string(roster::opponentForStage(3)));
}
