// Stage scoring, the run summary text and the run record, on the shared game state alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "FightScoring.h"
#include "GameManager.h"
#include "eng/Settings.h"

namespace {

struct StageCase {
    const char* name;
    int winScore, impact, counter, scratcher, sweet, first, firstC, damaged, headShots, retries;
    int score;
};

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
    EXPECT_EQ(s.text.find("First shot success!!") != std::string::npos, c.first == 1) << c.name;
    EXPECT_EQ(s.text.find("Untouchable") != std::string::npos, c.damaged == 0 && c.winScore != 80) << c.name;
    EXPECT_NE(s.text.find("Retry penalty: -5x" + std::to_string(c.retries) + "\n"), std::string::npos)
        << c.name;
    EXPECT_NE(s.text.find("\nThis stage score: " + std::to_string(c.score) + "\n"), std::string::npos)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageScoring, ::testing::ValuesIn(kStages));

TEST(StageScoringText, ListsEveryLineInOrderWithTheirExactSpacing) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.winScore = 30;
    g.stageImpactKo = g.stageCounterKo = g.stageScratcher = g.stageSweet = 1;
    g.stageFirstC = 1;
    g.stageHeadShot = 0;
    EXPECT_EQ(scoreStage(g).text,
              "You win by K.O.!!\n----------------\nWin score: 30\nImpact K.O.: x1.2 \nCounter K.O.: x1.2 \n"
              "Scratcher!!: +30 \nSweet K.O.!!: +30 \nFirst shot success(Counter)!!: +12 \n"
              "Not damaged!! Untouchable!!: +20\nHeadshot score: +0\nRetry penalty: -5x0\n----------------\n"
              "This stage score: 135\n");
}

TEST(RunSummaryText, WritesEveryCounterInItsPlace) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.countKo = 5;
    g.countDecision = 7;
    g.scoreSum = -12;
    EXPECT_EQ(
        runSummaryText(g),
        "Clear!!\n----------------\n5 K.O./ 7 Decision\n0 Very short time K.O.\n0 K.O. in last 10seconds\n"
        "0 Counter K.O./ 0 Impact K.O.\n0 Scratch K.O./ 0 Sweet K.O.\n0 FirstShot/ 0 FirstShot(counter)\n"
        "0 Untouchable\n0 Head shot\n0 Retry\n----------------\nSum of score: -12\n");
}

TEST(RunRecord, SavesSixteenKeysFromTheFieldsAndClearsThemToZero) {
    // Unique per process: several builds may run this test at the same time.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_scene_record_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    eng::setSettings(std::make_unique<eng::Settings>((dir / "settings.xml").string()));
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    int* const fields[16] = {&g.scoreCharacter,   &g.stageNum,       &g.scoreSum,        &g.countDecision,
                             &g.countKo,          &g.countCounterKo, &g.countImpactKo,   &g.countFulltimeKo,
                             &g.countShorttimeKo, &g.countRetry,     &g.countScratcher,  &g.countSweet,
                             &g.countFirst,       &g.countFirstC,    &g.countUntouchble, &g.countHeadShot};
    for (int i = 0; i < 16; ++i) *fields[i] = 100 + i;
    g.scoreStage = 55;  // the stage key is written from stageNum, not from the stored stage
    saveRunRecord(g);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(eng::settings().getInt(kRunRecordKeys[i], -1), 100 + i) << kRunRecordKeys[i];
    clearRunRecord();
    for (const char* key : kRunRecordKeys) EXPECT_EQ(eng::settings().getInt(key, -1), 0) << key;
    EXPECT_EQ(g.scoreSum, 102) << "clearing the store leaves the fields";
    std::filesystem::remove_all(dir);
}

TEST(StageFields, ResetClearsEveryPerStageFieldAndNoRunCounter) {
    GameManager::resetForTests();
    GameManager& g = *GameManager::getInstance();
    g.thisStageScore = g.winScore = g.stageCounterKo = g.stageImpactKo = g.stageRetry = 3;
    g.stageScratcher = g.stageSweet = g.stageFirst = g.stageFirstC = g.stageDamaged = g.stageHeadShot = 3;
    g.countKo = 4;
    resetStageFields(g);
    for (int v :
         {g.thisStageScore, g.winScore, g.stageCounterKo, g.stageImpactKo, g.stageRetry, g.stageScratcher,
          g.stageSweet, g.stageFirst, g.stageFirstC, g.stageDamaged, g.stageHeadShot}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(g.countKo, 4);
}
