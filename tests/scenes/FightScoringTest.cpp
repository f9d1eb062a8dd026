// Stage scoring, the run summary text and the run record, on the shared game state alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "CaseNames.h"
#include "FightScoring.h"
#include "GameManager.h"
#include "eng/Settings.h"
#include "eng/PlatformScope.h"

namespace {

// One row of scoring input with the score expected from it. In first, 1 means the player landed
// the first hit and 2 the opponent. A damaged of 0 earns the untouched bonus of 20, except with a
// winScore of 80.
struct StageCase {
    const char* name;
    int winScore, impact, counter, scratcher, sweet, first, firstC, damaged, headShots, retries;
    int score;
};
void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}

const StageCase kStages[] = {
    {"short-time impact counter: 80 x 1.2 x 1.2 truncated", 80, 1, 1, 0, 0, 0, 0, 0, 0, 0, 115},
    {"counter, untouched, two head shots", 30, 0, 1, 0, 0, 0, 0, 0, 2, 0, 58},
    {"decision after three retries", 10, 0, 0, 0, 0, 0, 0, 1, 0, 3, -5},
    {"43.2 with ten retries truncates toward zero", 30, 1, 1, 0, 0, 0, 0, 1, 0, 10, -6},
    {"every bonus", 50, 0, 0, 1, 1, 1, 1, 0, 3, 1, 50 - 5 + 30 + 30 + 6 + 12 + 20 + 3},
    {"opponent's first hit gives no first-shot bonus", 30, 0, 0, 0, 0, 2, 0, 4, 0, 0, 30},
};

class StageScoring : public ::testing::TestWithParam<StageCase> {
  protected:
    // The game state is one shared instance, so values left by an earlier case would otherwise
    // leak into this one.
    void SetUp() override { GameManager::resetForTests(); }
};

}  // namespace

TEST_P(StageScoring, ComputesTheStageScoreInSinglePrecision) {
    const StageCase& c = GetParam();
    GameManager& g = *GameManager::getInstance();
    g.winScore = c.winScore;
    g.stageImpactKo = c.impact;
    g.stageCounterKo = c.counter;
    g.stageScratcher = c.scratcher;
    g.stageSweet = c.sweet;
    g.stageFirst = c.first;
    g.stageFirstC = c.firstC;
    g.stageDamaged = c.damaged;
    g.stageHeadShot = c.headShots;
    g.stageRetry = c.retries;
    const StageScore s = scoreStage(g);
    EXPECT_EQ(s.score, c.score) << c.name;
    // Comparing two truth values checks both directions: the line must appear when the bonus is
    // due and be absent when it isn't.
    EXPECT_EQ(s.text.find("First shot success!!") != std::string::npos, c.first == 1) << c.name;
    // A win score of 80, the very short knock-out, gets no untouched bonus even without a hit
    // taken, as the first row of the table shows.
    EXPECT_EQ(s.text.find("Untouchable") != std::string::npos, c.damaged == 0 && c.winScore != 80) << c.name;
    // The penalty line is part of the text even with no retries, where it reads -5x0.
    EXPECT_NE(s.text.find("Retry penalty: -5x" + std::to_string(c.retries) + "\n"), std::string::npos)
        << c.name;
    EXPECT_NE(s.text.find("\nThis stage score: " + std::to_string(c.score) + "\n"), std::string::npos)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageScoring, ::testing::ValuesIn(kStages), casenames::ByName());

TEST(StageScoringText, ListsEveryLineInOrderWithTheirExactSpacing) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.winScore = 30;
    // Together with the reset's zero for hits taken, this gives 30 x 1.2 x 1.2 = 43.2, + 30 + 30 +
    // 12 + 20 = 135.2, shown as 135.
    g.stageImpactKo = g.stageCounterKo = g.stageScratcher = g.stageSweet = 1;
    g.stageFirstC = 1;
    g.stageHeadShot = 0;
    // Compared as a whole, so the order of the lines and the blanks at the end of some of them
    // count too.
    EXPECT_EQ(scoreStage(g).text,
              "You win by K.O.!!\n----------------\nWin score: 30\nImpact K.O.: x1.2 \nCounter K.O.: x1.2 \n"
              "Scratcher!!: +30 \nSweet K.O.!!: +30 \nFirst shot success(Counter)!!: +12 \n"
              "Not damaged!! Untouchable!!: +20\nHeadshot score: +0\nRetry penalty: -5x0\n----------------\n"
              "This stage score: 135\n");
}

TEST(RunSummaryText, WritesEveryCounterInItsPlace) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    // Thirteen different values, so a counter shown in another's place shows.
    g.countKo = 5;
    g.countDecision = 7;
    g.countShorttimeKo = 11;
    g.countFulltimeKo = 12;
    g.countCounterKo = 13;
    g.countImpactKo = 14;
    g.countScratcher = 15;
    g.countSweet = 16;
    g.countFirst = 17;
    g.countFirstC = 18;
    g.countUntouchble = 19;
    g.countHeadShot = 20;
    g.countRetry = 21;
    // A run's sum can be negative, since retry penalties may outweigh the win score, so the sign
    // has to survive in the text.
    g.scoreSum = -12;
    EXPECT_EQ(
        RunRecord::summaryText(g),
        "Clear!!\n----------------\n5 K.O./ 7 Decision\n11 Very short time K.O.\n12 K.O. in last 10seconds\n"
        "13 Counter K.O./ 14 Impact K.O.\n15 Scratch K.O./ 16 Sweet K.O.\n17 FirstShot/ 18 "
        "FirstShot(counter)\n"
        "19 Untouchable\n20 Head shot\n21 Retry\n----------------\nSum of score: -12\n");
}

TEST(RunRecord, SavesSixteenKeysFromTheFieldsAndClearsThemToZero) {
    // Unique per process: several builds may run this test at the same time.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_scene_record_test_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, so that the values read below
    // come from this test.
    std::filesystem::remove_all(dir);
    eng::PlatformScope services;
    // A settings file of the test's own, so saving and clearing the record happens in the
    // temporary folder.
    services.settings(std::make_unique<eng::Settings>((dir / "settings.xml").string()));
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    // Paired by index with the keys further down: fields[i] must be stored under keys[i]. A change
    // in one list needs the same change in the other.
    int* const fields[16] = {&g.scoreCharacter,   &g.stageNum,       &g.scoreSum,        &g.countDecision,
                             &g.countKo,          &g.countCounterKo, &g.countImpactKo,   &g.countFulltimeKo,
                             &g.countShorttimeKo, &g.countRetry,     &g.countScratcher,  &g.countSweet,
                             &g.countFirst,       &g.countFirstC,    &g.countUntouchble, &g.countHeadShot};
    // Each field gets a different value, so two fields stored under each other's keys would show.
    for (int i = 0; i < 16; ++i) *fields[i] = 100 + i;
    g.scoreStage = 55;  // the stage key is written from stageNum, not from the stored stage
    RunRecord::save(g);
    const char* const keys[16] = {
        "score_character_saved", "stage_num_saved",         "score_sum_saved",
        "count_decision_saved",  "count_ko_saved",          "count_counter_ko_saved",
        "count_impact_ko_saved", "count_fulltime_ko_saved", "count_shorttime_ko_saved",
        "count_retry_saved",     "count_scratcher_saved",   "count_sweet_saved",
        "count_first_saved",     "count_first_c_saved",     "count_untouchble_saved",
        "count_head_shot_saved",
    };
    for (int i = 0; i < 16; ++i) EXPECT_EQ(eng::settings().getInt(keys[i], -1), 100 + i) << keys[i];
    RunRecord::clear();
    for (const char* key : RunRecord::keys()) EXPECT_EQ(eng::settings().getInt(key, -1), 0) << key;
    // scoreSum is at index 2 of the fields, hence 100 + 2.
    EXPECT_EQ(g.scoreSum, 102) << "clearing the store leaves the fields";
    std::filesystem::remove_all(dir);
}

TEST(StageFields, ResetClearsEveryPerStageFieldAndNoRunCounter) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    // All per-stage fields start from a value other than 0, so one that the reset forgets is
    // noticed. A new per-stage field belongs here and in the list below.
    g.thisStageScore = g.winScore = g.stageCounterKo = g.stageImpactKo = g.stageRetry = 3;
    g.stageScratcher = g.stageSweet = g.stageFirst = g.stageFirstC = g.stageDamaged = g.stageHeadShot = 3;
    g.countKo = 4;
    RunRecord::resetStage(g);
    // The list copies the values when the loop begins, so it has to stand after the reset.
    for (int v :
         {g.thisStageScore, g.winScore, g.stageCounterKo, g.stageImpactKo, g.stageRetry, g.stageScratcher,
          g.stageSweet, g.stageFirst, g.stageFirstC, g.stageDamaged, g.stageHeadShot}) {
        EXPECT_EQ(v, 0);
    }
    // Run counters add up over the stages, so resetting a stage must leave them as they are.
    EXPECT_EQ(g.countKo, 4);
}
