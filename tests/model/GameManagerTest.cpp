// The shared game state: one instance, its defaults, and the sound setting reloaded on each access.
#include "ModelTestSupport.h"
#include "eng/Device.h"
#include "eng/Settings.h"

using namespace modeltest;

namespace {

// These tests change state that outlives a single test: the one GameManager instance and the
// stored settings.
class SharedState : public ModelTest {
  protected:
    void TearDown() override {
        // The key is removed so that a value stored here does not decide the sound mode seen by a
        // later test.
        eng::settings().remove("SoundMode");
        ModelTest::TearDown();
    }
};

TEST_F(SharedState, TheFirstInstanceStartsWithTheDefaults) {
    // An earlier access may already have made and changed the instance, so it is dropped first and
    // the next getInstance starts from the defaults.
    GameManager::resetForTests();
    GameManager* g = GameManager::getInstance();
    EXPECT_EQ(g->gameMode, 2);
    EXPECT_EQ(g->stageNum, 0);
    EXPECT_EQ(g->playerChara, 1);
    EXPECT_EQ(g->enemyChara, 1);
    EXPECT_TRUE(g->netAvailable);
    EXPECT_EQ(g->userName, "");
    EXPECT_EQ(g->userId, "");
    EXPECT_EQ(g->secretId, "");
    EXPECT_EQ(g->musicTrack, 1);
    EXPECT_EQ(g->southpaw, 0);
    EXPECT_EQ(g->language, static_cast<int>(eng::currentLanguage()));
    EXPECT_TRUE(g->rankingList.empty());
    const int counters[] = {
        g->thisStageScore,  g->winScore,       g->stageCounterKo, g->stageImpactKo,   g->stageRetry,
        g->stageScratcher,  g->stageSweet,     g->stageFirst,     g->stageFirstC,     g->stageDamaged,
        g->stageHeadShot,   g->scoreCharacter, g->scoreStage,     g->scoreSum,        g->countDecision,
        g->countKo,         g->countCounterKo, g->countImpactKo,  g->countFulltimeKo, g->countShorttimeKo,
        g->countRetry,      g->countScratcher, g->countSweet,     g->countFirst,      g->countFirstC,
        g->countUntouchble, g->countHeadShot,
    };
    for (int value : counters) EXPECT_EQ(value, 0);
    // Character numbers start at 1 and the array at 0, so the page of character 12 is at index 11.
    for (const Character& c : roster::kCharacters) EXPECT_EQ(g->tutorialPages[c.number - 1], c.tutorialPage);
}

TEST_F(SharedState, EveryAccessGivesTheSameInstanceAndRereadsTheSoundSetting) {
    GameManager* first = GameManager::getInstance();
    // The value 3 differs from the default 2 and marks this instance: finding it again below shows
    // that rereading the sound setting leaves the other fields alone.
    first->gameMode = 3;
    eng::settings().remove("SoundMode");
    EXPECT_TRUE(GameManager::getInstance()->soundMode);  // missing key: on
    eng::settings().setBool("SoundMode", false);
    GameManager* second = GameManager::getInstance();
    EXPECT_EQ(second, first);
    EXPECT_FALSE(second->soundMode);
    EXPECT_EQ(second->gameMode, 3);
    eng::settings().setBool("SoundMode", true);
    // Switching the setting back on proves that the value is read again each time, not only when
    // it first turns off.
    EXPECT_TRUE(GameManager::getInstance()->soundMode);
}

TEST_F(SharedState, ResetForTestsStartsAfresh) {
    GameManager::getInstance()->countKo = 4;
    GameManager::resetForTests();
    // The instance is fetched again here, because a pointer taken before the reset must not be
    // used after it.
    EXPECT_EQ(GameManager::getInstance()->countKo, 0);
}

}  // namespace
