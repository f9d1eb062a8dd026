// What the fight scene records for a replay: who fought (the registered user id, never the secret
// id, and the player's character name as a score submission sends it), and what is kept among the
// saved replays: each fight, every finished run with all its stages and retries, the last twenty
// fights.
#include "SceneTestSupport.h"

#include "FightReplay.h"
#include "ReplayFile.h"
#include "RunRecord.h"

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
    EXPECT_EQ(recorder.replay().character, running()->match.player->name);
    EXPECT_EQ(recorder.replay().character, "Tester3");
    EXPECT_EQ(recorder.replay().serialize().find("secret-never-written"), std::string::npos);
}

// The place of the run counter `key` among the run's score and counters (runResultValues).
std::size_t resultIndex(const std::string& key) {
    std::size_t i = 0;
    for (const RunRecordField& f : RunRecord::kFields) {
        if (f.kind != RunRecordField::Kind::RunScore && f.kind != RunRecordField::Kind::RunCounter) continue;
        if (f.key == key) return i;
        ++i;
    }
    ADD_FAILURE() << "no run field " << key;
    return 0;
}

TEST_F(FightRecordingTest, AFinishedRunIsSavedWithEveryStageAndRetryInOrderAndEachFightApart) {
    FightRecorder::start().setSaving(true);
    const int order[12] = {6, 12, 3, 1, 10, 2, 4, 8, 11, 5, 7, 9};
    start(0, 2, order[0], 1);
    for (int stage = 1; stage <= 12; ++stage) {
        ASSERT_NE(running(), nullptr) << "stage " << stage;
        skipLeadIn();
        if (stage == 3) {
            loseByKnockOut();
            touch(at::retryYes);
            ASSERT_GT(tickUntilPhase(1), 0);
            skipLeadIn();
        }
        winByKnockOut();
        touch(at::boardOk);
        if (stage < 12) ticks(1);
    }
    ASSERT_TRUE(shown(SceneFighting::kTagClearSummary));
    const int runScore = gm().scoreSum;
    touch(at::boardOk);  // the summary's OK: the score would be sent, and the run is saved
    touch(at::boardOk);  // the access board's OK: back to the title
    ticks(1);
    EXPECT_EQ(savedreplays::folder(), (tempDir / "replays").string());

    std::vector<savedreplays::Entry> runs, fights;
    for (const savedreplays::Entry& e : savedreplays::list())
        (e.kind == savedreplays::Kind::Run ? runs : fights).push_back(e);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(fights.size(), 12u) << "each stage is a saved fight of its own as well";
    EXPECT_EQ(runs[0].refusal, "");
    EXPECT_EQ(runs[0].runScore, runScore);
    std::string error;
    const std::optional<Replay> run = readReplayFile(runs[0].path, error);
    ASSERT_TRUE(run) << error;
    ASSERT_EQ(run->fights.size(), 12u);
    const std::size_t retries = resultIndex("count_retry_saved");
    for (int stage = 1; stage <= 12; ++stage) {
        const ReplayFight& f = run->fights[static_cast<std::size_t>(stage - 1)];
        EXPECT_EQ(f.stage, stage);
        EXPECT_EQ(f.enemy, order[stage - 1]);
        EXPECT_EQ(f.player, 2);
        EXPECT_EQ(f.outcome, StageOutcome::kPlayerWon) << "stage " << stage;
        EXPECT_EQ(f.runAfter.at(retries), stage < 3 ? 0 : 1) << "the retry of stage 3, fought in its scene";
    }
    EXPECT_EQ(runResultValues(run->fights.front().runBefore),
              std::vector<int>(run->fights.front().runAfter.size(), 0))
        << "the run replay begins with the new run";
    EXPECT_EQ(run->character, "Tester2");
}

TEST_F(FightRecordingTest, TheLastTwentyFightsAreKeptAndEveryRun) {
    Replay replay;
    replay.gameVersion = "test";
    replay.fights.resize(1);
    replay.fights[0].playerFile = replay.fights[0].enemyFile = "xml/a.xml";
    replay.fights[0].playerHash = replay.fights[0].enemyHash = "0";
    for (int n = 1; n <= 23; ++n) {
        replay.fights[0].player = (n - 1) % 12 + 1;
        replay.fights[0].clock = {n};
        std::string error;
        ASSERT_NE(savedreplays::save(replay, savedreplays::Kind::Fight, error), "") << error;
        if (n == 2 || n == 3) {
            ASSERT_NE(savedreplays::save(replay, savedreplays::Kind::Run, error), "") << error;
        }
    }
    const std::vector<savedreplays::Entry> entries = savedreplays::list();
    ASSERT_EQ(entries.size(), 22u);
    EXPECT_EQ(entries.front().startedMicros, 23) << "newest first";
    int fights = 0;
    for (const savedreplays::Entry& e : entries) {
        if (e.kind == savedreplays::Kind::Fight) {
            ++fights;
            EXPECT_GT(e.startedMicros, 3) << "the three oldest fights are gone; " << e.refusal;
        }
    }
    EXPECT_EQ(fights, 20);
}

}  // namespace
