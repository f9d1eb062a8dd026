// What the fight scene records for a replay: who fought (the registered user id, never the secret
// id, and the player's character name as a score submission sends it).
#include "SceneTestSupport.h"

#include "FightReplay.h"

namespace {

class FightRecordingTest : public FightSceneTest {
  protected:
    void TearDown() override {
        FightRecorder::stop();
        FightSceneTest::TearDown();
    }
};

TEST_F(FightRecordingTest, TheReplayNamesTheRegisteredPlayerAndItsCharacterButNotTheSecret) {
    gm().userId = "u-31";
    gm().secretId = "secret-never-written";
    FightRecorder& recorder = FightRecorder::start();
    start(2, 3, 9);
    ticks(5);
    EXPECT_EQ(recorder.replay().userId, "u-31");
    EXPECT_EQ(recorder.replay().character, running()->player->name);
    EXPECT_EQ(recorder.replay().character, "Tester3");
    EXPECT_EQ(recorder.replay().serialize().find("secret-never-written"), std::string::npos);
}

}  // namespace
