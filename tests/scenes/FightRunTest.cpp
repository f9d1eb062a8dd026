// Whole paths through the fight scene: the twelve-stage run with its record in the settings store,
// retries, free fight, the ways out with their advertisement requests, and the trace.
#include "SceneTestSupport.h"

#include <fstream>
#include <sstream>

#include "FightScoring.h"
#include "FightTrace.h"
#include "NativeBridge.h"
#include "eng/Settings.h"

namespace {

// The fallback of -1 tells a key that was not written from a stored 0, so a check for 0 also
// proves that the key exists.
int stored(const char* key) {
    return eng::settings().getInt(key, -1);
}

// Returns the whole file as one string. A file that can't be opened gives an empty string and no
// error, so comparing two results proves something only together with a check on their content.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST_F(FightSceneTest, TwelveStageRunMeetsTheOpponentsInOrderSavesEachStageAndClearsAtTheEnd) {
    // Character numbers by stage, with stage 1 at index 0. Just order[0] is handed to start; the
    // later opponents have to be picked by the game itself as the run goes on.
    const int order[12] = {6, 12, 3, 1, 10, 2, 4, 8, 11, 5, 7, 9};
    start(0, 2, order[0], 1);
    int expectedSum = 0;
    for (int stage = 1; stage <= 12; ++stage) {
        // Fetched anew in each round because each stage is fought in a scene of its own. After the
        // tick at the end of the round, s is only compared and never dereferenced.
        SceneFighting* s = running();
        ASSERT_NE(s, nullptr) << "stage " << stage;
        ASSERT_EQ(gm().stageNum, stage);
        ASSERT_EQ(gm().enemyChara, order[stage - 1]);
        EXPECT_EQ(s->match.opponent->name, "Tester" + std::to_string(order[stage - 1]));
        skipLeadIn();
        winByKnockOut();
        expectedSum += gm().thisStageScore;
        // The stage score is part of the sum as soon as the win is settled, before the board's OK
        // is touched.
        EXPECT_EQ(gm().scoreSum, expectedSum);
        touch(at::boardOk);
        // After the twelfth win there is no next stage to store or to enter; the summary board
        // opens instead, which is checked after the loop.
        if (stage < 12) {
            // The store names the stage to be fought next, so OK after stage 1 writes 2. The
            // knock-out count equals the stage just won, since this run wins each one by
            // knock-out.
            EXPECT_EQ(stored("stage_num_saved"), stage + 1);
            EXPECT_EQ(stored("score_sum_saved"), expectedSum);
            EXPECT_EQ(stored("count_ko_saved"), stage);
            EXPECT_EQ(stored("score_character_saved"), 2);
            ticks(1);  // the next stage's scene takes over
            ASSERT_NE(running(), s);
        }
    }
    ASSERT_TRUE(shown(SceneFighting::kTagClearSummary));
    EXPECT_EQ(gm().stageNum, 13);
    EXPECT_EQ(boardText(SceneFighting::kTagClearSummary), RunRecord::summaryText(gm()));
    // Comparing the board with summaryText alone would miss a wrong count that both share, so this
    // line pins the twelve knock-outs as literal text.
    EXPECT_NE(boardText(SceneFighting::kTagClearSummary).find("12 K.O./ 0 Decision\n"), std::string::npos);
    // Taken before the OK of the summary, so that the single request expected below covers leaving
    // both boards and not just the last one.
    const int adsBefore = platform::NativeBridge::requestCount();
    // Without a registered identity nothing is sent: the access board offers its OK at once.
    touch(at::boardOk);
    ASSERT_TRUE(shown(SceneFighting::kTagAccessBoard));
    EXPECT_FALSE(shown(SceneFighting::kTagClearSummary));
    touch(at::boardOk);
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore + 1);
    // The finished run is overwritten with zeros and not removed: a missing key would read as -1
    // here.
    for (const char* key : RunRecord::keys()) EXPECT_EQ(stored(key), 0) << key;
    ticks(1);
    EXPECT_EQ(running(), nullptr) << "the run ends on the title scene";
}

TEST_F(FightSceneTest, SaveAndBackStoresTheStageBeingFoughtAndAsksForOneAdvertisement) {
    start(0, 1, 6, 1);
    skipLeadIn();
    winByKnockOut();
    touch(at::boardOk);
    ticks(1);
    ASSERT_NE(running(), nullptr);
    // Character 12 is the second of the run's order, so the scene now running is stage 2.
    EXPECT_EQ(gm().enemyChara, 12);
    // The sum after stage 1. Stage 2 is left undecided, so exactly this value has to be in the
    // store at the end.
    const int sum = gm().scoreSum;
    skipLeadIn();
    // Counted after stage 1 is over, so the difference belongs to leaving through the pause menu
    // alone.
    const int adsBefore = platform::NativeBridge::requestCount();
    touch(at::pause);
    touch(at::pauseBack);
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore + 1);
    EXPECT_EQ(stored("stage_num_saved"), 2);
    EXPECT_EQ(stored("score_sum_saved"), sum);
    ticks(1);
    EXPECT_EQ(running(), nullptr);
}

// A win still being announced (the three seconds before the result board) is not part of the run
// yet: leaving then stores the stage to be fought again, so its counters must not be stored either,
// or winning it again would count it twice.
struct LeaveDuringWinCase {
    const char* name;
    bool byKnockOut;  // else on decision at time-out
    // The fightPhase in which this kind of win is announced: 5 after a knock-out, 6 after a
    // decision.
    int phase;
};
void PrintTo(const LeaveDuringWinCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the same departure once for each kind of win, because the two raise different counters and
// wait in different phases.
class LeaveDuringWin : public FightSceneTest, public ::testing::WithParamInterface<LeaveDuringWinCase> {};

TEST_P(LeaveDuringWin, SaveAndBackStoresTheStageAsNotYetWon) {
    const LeaveDuringWinCase& c = GetParam();
    // Begins directly at stage 3. The two earlier wins and their 90 points are set by hand below,
    // which spares the test from playing them.
    SceneFighting* s = start(0, 1, 6, 3);
    gm().countKo = 2;  // two stages of this run already won by knock-out
    gm().scoreSum = 90;
    skipLeadIn();
    if (c.byKnockOut) {
        // With one hit point left, the punch from the tap is enough to knock the opponent out.
        s->match.opponent->hp = 1;
        touch(at::open);
        ASSERT_GT(tickUntilPhase(5, 60), 0);
        // The counter in memory has already gone from 2 to 3. This is what makes the case worth
        // testing: the store must still receive 2.
        ASSERT_EQ(gm().countKo, 3);
    } else {
        // 120 seconds is the full two-minute clock, so the next step ends the fight on time and
        // the decision is counted.
        gm().timeSpent = 120.0;
        ticks(1);
        ASSERT_EQ(gm().countDecision, 1);
    }
    ASSERT_EQ(s->match.fightPhase, c.phase);
    // The win is already settled at this point, so the stage is stored as unfought although its
    // outcome is known.
    ASSERT_EQ(s->match.stageOutcome, 1);
    touch(at::pause);
    ASSERT_TRUE(s->pauseMenuShown);
    touch(at::pauseBack);
    // Stage 3 itself and not 4, with the score and knock-outs from before it, so that fighting it
    // again starts from the same totals.
    EXPECT_EQ(stored("stage_num_saved"), 3);
    EXPECT_EQ(stored("score_sum_saved"), 90);
    EXPECT_EQ(stored("count_ko_saved"), 2);
    // Counters that a win can raise along with the knock-out or the decision. They started at 0 in
    // this run and must be written as 0; a key left out would read as -1.
    for (const char* key : {"count_decision_saved", "count_shorttime_ko_saved", "count_sweet_saved",
                            "count_first_saved", "count_untouchble_saved", "count_head_shot_saved"}) {
        EXPECT_EQ(stored(key), 0) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Announced, LeaveDuringWin,
                         ::testing::Values(LeaveDuringWinCase{"KnockOut", true, 5},
                                           LeaveDuringWinCase{"Decision", false, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the player declines the retry: "No", or the Back key at the dialog.
class DeclineRetry : public FightSceneTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks the way out: true presses the Back key, false touches "No". Both must store
// the same values and request one advertisement.
TEST_P(DeclineRetry, LosingAndLeavingAStageStoresItWithItsScore) {
    start(0, 1, 6, 1);
    skipLeadIn();
    loseByKnockOut();
    const int adsBefore = platform::NativeBridge::requestCount();
    if (GetParam()) {
        backKey();
    } else {
        touch(at::retryNo);
    }
    // A loss doesn't move the run on: stage 1 stays the stage to be fought, with the sum it began
    // with.
    EXPECT_EQ(stored("stage_num_saved"), 1);
    EXPECT_EQ(stored("score_sum_saved"), 0);
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore + 1);
    ticks(1);
    EXPECT_EQ(running(), nullptr) << "the fight is left for the title";
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclineRetry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("BackKey") : std::string("No");
                         });

TEST_F(FightSceneTest, RetryingTwiceThenWinningChargesBothRetriesAndKeepsTheHitsTaken) {
    // Unlike the step to a next stage, a retry keeps the scene, so s stays valid through both
    // attempts and the final win.
    SceneFighting* s = start(0, 1, 6, 1);
    skipLeadIn();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        loseByKnockOut();
        touch(at::retryYes);
        EXPECT_EQ(gm().stageRetry, attempt);
        EXPECT_FALSE(shown(10006));
        EXPECT_EQ(running(), s) << "a retry stays in the same scene";
        EXPECT_EQ(s->match.fightPhase, 0);
        EXPECT_EQ(s->match.player->hp, 100);
        EXPECT_EQ(boardText(4000), "02:00.000");
        // One step instead of the 180 of a first start. From there the lead-in has its usual
        // length: 120 + 60 + 30 = 210 steps to phase 4.
        EXPECT_EQ(tickUntilPhase(1), 1) << "a retry skips the opening wait";
        EXPECT_EQ(tickUntilPhase(4), 210);
    }
    winByKnockOut();
    // The hits of the two lost attempts still count after the retries. That is why the board below
    // has no "Untouchable" line, and stageFirst being 2 keeps the first-shot bonus out as well.
    EXPECT_EQ(gm().stageDamaged, 2);
    EXPECT_EQ(gm().stageFirst, 2) << "the opponent landed the stage's first hit";
    EXPECT_EQ(gm().countRetry, 2);
    // The sum on the board: 80 for the win, + 30 for the sweet knock-out, + 1 for the head shot, -
    // 5 x 2 for the retries = 101.
    EXPECT_EQ(
        boardText(10007),
        "Very short time K.O.!!\n----------------\nWin score: 80\nSweet K.O.!!: +30 \nHeadshot score: +1\n"
        "Retry penalty: -5x2\n----------------\nThis stage score: 101\n");
}

TEST_F(FightSceneTest, RetryRightAfterAnImpactKnockOutStartsTheNewAttemptWithoutTheDarkCurtain) {
    SceneFighting* s = start(2);
    skipLeadIn();
    // One hit point makes the opponent's next landed punch the knock-out.
    s->match.player->hp = 1;
    s->match.opponent->insertControlSeaquence(302);  // the fixture's punch with impact 2
    ASSERT_GT(tickUntilPhase(5, 60), 0);
    ASSERT_EQ(tickUntilPhase(7), 180);
    ASSERT_TRUE(shown(10006));
    // Makes sure the retry really interrupts a fade. With a curtain that was already clear, the
    // loop below would pass without testing anything.
    ASSERT_GT(s->curtainSprite->getOpacity(), 0) << "the knock-out curtain is still fading out";
    touch(at::retryYes);
    ASSERT_EQ(tickUntilPhase(1), 1);
    // Checked after each of 30 steps and not just once, because a fade still running from the
    // knock-out could darken the screen again some steps later.
    for (int step = 0; step < 30; ++step) {
        EXPECT_EQ(s->curtainSprite->getOpacity(), 0) << "step " << step << " of \"Get set\"";
        EXPECT_EQ(s->bannerSprite->getOpacity(), 0) << "step " << step << " of \"Get set\"";
        ticks(1);
    }
}

TEST_F(FightSceneTest, FreeFightReturnsToTheSelectSceneWithoutSavingOrAdvertising) {
    start(2, 1, 6, 1);
    skipLeadIn();
    winByKnockOut();
    const int adsBefore = platform::NativeBridge::requestCount();
    touch(at::boardOk);
    ticks(1);
    EXPECT_EQ(running(), nullptr);
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore);
    // Asks for the key itself and not for a 0, since a free fight must not even write an empty
    // record.
    for (const char* key : RunRecord::keys()) EXPECT_FALSE(eng::settings().has(key)) << key;
}

TEST_F(FightSceneTest, BackFromThePauseMenuOfAFreeFightWritesNothing) {
    start(2);
    skipLeadIn();
    touch(at::pause);
    touch(at::pauseBack);
    ticks(1);
    EXPECT_EQ(running(), nullptr);
    for (const char* key : RunRecord::keys()) EXPECT_FALSE(eng::settings().has(key)) << key;
}

TEST_F(FightSceneTest, SceneBeingLeftHearsNoMoreTouches) {
    SceneFighting* s = start(0);
    skipLeadIn();
    const int adsBefore = platform::NativeBridge::requestCount();
    touch(at::pause);
    touch(at::pauseBack);
    // Until the replacement at the next tick the old scene is still there, but deaf.
    touch(at::pauseBack);
    EXPECT_FALSE(s->touchListener);
    // Both touches hit the same button, so a second request would show that the scene still
    // listened while waiting to be replaced.
    EXPECT_EQ(platform::NativeBridge::requestCount(), adsBefore + 1);
    ticks(1);
}

TEST_F(FightSceneTest, TraceOfTheSameInputIsTheSameByteForByte) {
    // Plays one fixed input from a fresh state: the game state, the clock and the director are
    // reset in each call, so nothing of the first play reaches the second. The ASSERT inside
    // returns from this lambda only, not from the test.
    const auto play = [&](const std::filesystem::path& file) {
        GameManager::resetForTests();
        services->clock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
        eng::Director::getInstance().reset();
        eng::Director::getInstance().setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
        gm().gameMode = 2;
        gm().playerChara = 1;
        gm().enemyChara = 6;
        // The trace has to be open before the scene is created, because creating the fighters
        // draws the seed, which is expected as the second line of the file.
        ASSERT_TRUE(FightTrace::open(file.string(), gm()));
        eng::Director::getInstance().runWithScene(SceneFighting::createScene());
        // The lead-in takes 390 steps, so the input comes five steps after the clock has started.
        ticks(395);
        touch(at::open);
        flick({50, 0});
        ticks(60);
        FightTrace::close();
    };
    play(tempDir / "a.jsonl");
    play(tempDir / "b.jsonl");
    const std::string a = readFile(tempDir / "a.jsonl");
    EXPECT_EQ(a, readFile(tempDir / "b.jsonl"));
    std::istringstream lines(a);
    std::string first, seed;
    std::getline(lines, first);
    EXPECT_EQ(first,
              "{\"trace\":\"zarvok-fight\",\"mode\":2,\"stage\":0,\"player\":1,\"playerFile\":\"xml/"
              "chara_karate01.xml\","
              "\"enemy\":6,\"enemyFile\":\"xml/chara_kick01.xml\"}");
    std::getline(lines, seed);
    EXPECT_EQ(seed, "{\"seed\":1700000000}") << "the first fighter seeds the generator from the test clock";
    // 395 + 60 steps: the trace reaches the end of the input, so the comparison above was not
    // between two files cut short.
    EXPECT_NE(a.find("\"tick\":455,"), std::string::npos);
    EXPECT_NE(a.find("\"attack\":[1,-1]"), std::string::npos)
        << "the tap's punch lands a plain hit of type 1";
}

TEST_F(FightSceneTest, TraceShowsTheWinScoreTheStageScoreOnceDueAndTheRunCounters) {
    start(0);
    ASSERT_TRUE(FightTrace::open((tempDir / "run.jsonl").string(), gm()));
    skipLeadIn();
    winByKnockOut();  // the knock-out, 180 steps of announcement, then the result
    FightTrace::close();
    std::istringstream lines(readFile(tempDir / "run.jsonl"));
    std::string line, knockOut, lastBeforeResult, result;
    // The tests are not exclusive: the knock-out line also matches the second one. Later matches
    // overwrite earlier ones, so lastBeforeResult ends as the final line of phase 5 and result as
    // the final line of phase 7.
    while (std::getline(lines, line)) {
        if (line.find("\"fightPhase\":5,\"phaseFrames\":0,") != std::string::npos) knockOut = line;
        if (line.find("\"fightPhase\":5,") != std::string::npos) lastBeforeResult = line;
        if (line.find("\"fightPhase\":7,") != std::string::npos) result = line;
    }
    ASSERT_FALSE(knockOut.empty());
    ASSERT_FALSE(result.empty());
    const std::string counters = "\"count_ko_saved\":1,\"count_counter_ko_saved\":0";
    // At the knock-out the win score is known, but the stage score is still null and the run's sum
    // still 0; both follow with the result.
    EXPECT_NE(knockOut.find(",\"winScore\":80,\"stageScore\":null,\"run\":{\"score_sum_saved\":0,"),
              std::string::npos)
        << knockOut;
    EXPECT_NE(knockOut.find(counters), std::string::npos)
        << "the won stage's counters count at the knock-out";
    EXPECT_NE(lastBeforeResult.find("\"stageScore\":null"), std::string::npos) << lastBeforeResult;
    // This is the first stage scored in the run, so its score and the run's sum are the same
    // number and it's expected twice in the line.
    const std::string score = std::to_string(gm().thisStageScore);
    EXPECT_GT(gm().thisStageScore, 0);
    EXPECT_NE(result.find(",\"winScore\":80,\"stageScore\":" + score +
                          ",\"run\":{\"score_sum_saved\":" + score + ","),
              std::string::npos)
        << result;
    // The run object is the last member of the line: one brace closes it, the other the line's own
    // object.
    EXPECT_EQ(result.substr(result.size() - 2), "}}");
}

TEST_F(FightSceneTest, FreeFightPastTheTwelfthStageKeepsTheStoredRun) {
    // A run in progress that the free fight must leave alone, with values that differ from
    // anything the fight would write.
    eng::settings().setInt("stage_num_saved", 4);
    eng::settings().setInt("score_sum_saved", 90);
    // Mode 2 with stage number 12: a win here passes the last stage, which in a run opens the
    // clear summary and empties the record. The mode has to prevent both.
    start(2, 1, 6, 12);
    skipLeadIn();
    winByKnockOut();
    touch(at::boardOk);
    EXPECT_FALSE(shown(SceneFighting::kTagClearSummary));
    ticks(1);
    EXPECT_EQ(running(), nullptr) << "back to the select scene";
    EXPECT_EQ(stored("stage_num_saved"), 4);
    EXPECT_EQ(stored("score_sum_saved"), 90);
}
