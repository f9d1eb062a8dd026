// The match clock: display texts, pause and resume, and behaviour at and below zero, on the test
// clock.
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// Every test starts with a 120 s limit and a clock already running from the current test time;
// time then passes only when a test moves the clock.
class MatchClock : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        game_->initTimeAttack();
        game_->startTimeAttack();
    }
    // Asking for the text is itself a count: countTimeAttack also refreshes secondsLeft, timeLeft
    // and timeNow, so checks on those fields come after this call.
    std::string shown() {
        const GameManager::ClockTexts t = game_->countTimeAttack();
        return t.minutes + ":" + t.seconds + "." + t.millis;
    }
};

TEST_F(MatchClock, TheDisplayIsTheTimeLeftCutToTheMillisecond) {
    struct Case {
        std::int64_t elapsedMicros;
        const char* display;
        int secondsLeft;
        double timeLimit = 120.0;
    };
    // The text stops at zero while secondsLeft goes on below it, cut toward zero: 120.999 s
    // elapsed leaves -0.999 s and gives 0, 121 s gives -1. Rows without a fourth value use the 120
    // s limit.
    const Case cases[] = {
        // 119.9955 s left shows 995: the milliseconds are cut, not rounded.
        {0, "02:00.000", 120},        {250000, "01:59.750", 119},         {4500, "01:59.995", 119},
        {50000000, "01:10.000", 70},  {60000000, "01:00.000", 60},        {60500000, "00:59.500", 59},
        {100000000, "00:20.000", 20}, {110875000, "00:09.125", 9},        {110937500, "00:09.062", 9},
        {111000000, "00:09.000", 9},  {119500000, "00:00.500", 0},        {119949500, "00:00.050", 0},
        {119998500, "00:00.001", 0},  {120000000, "00:00.000", 0},        {120999000, "00:00.000", 0},
        {121000000, "00:00.000", -1}, {125500000, "00:00.000", -5},       {3720000000, "00:00.000", -3600},
        {0, "11:40.000", 700, 700.0}, {5000000, "09:55.000", 595, 600.0},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh clock, and the start follows it so that elapsed time is measured
        // from that clock and not added to the previous row's.
        clock_ = &env_->tickClock(kClockStart);
        game_->startTimeAttack();
        game_->timeLimit = c.timeLimit;
        clock_->advanceMicros(c.elapsedMicros);
        EXPECT_EQ(shown(), c.display) << c.elapsedMicros;
        EXPECT_EQ(game_->secondsLeft, c.secondsLeft) << c.elapsedMicros;
        // timeLeft is not held at zero as the text is: 125.5 s elapsed gives -5.5.
        EXPECT_NEAR(game_->timeLeft, c.timeLimit - c.elapsedMicros / 1e6, 1e-6);
    }
}

TEST_F(MatchClock, APauseIsNotCounted) {
    clock_->advanceMicros(39750000);
    EXPECT_EQ(shown(), "01:20.250");
    // The pause spends what the count in shown() just measured: 120 - 80.25 = 39.75 s.
    game_->stopTimeAttack();
    EXPECT_DOUBLE_EQ(game_->timeSpent, 39.75);
    clock_->advanceMicros(30000000);  // the menu is open: no count
    game_->restartTimeAttack();
    clock_->advanceMicros(1000000);
    EXPECT_EQ(shown(), "01:19.250");
    EXPECT_NEAR(game_->matchTimeNow(), 40.75, 1e-6);
}

TEST_F(MatchClock, MatchTimeStampsKeepGrowingAcrossAPause) {
    clock_->advanceMicros(10500000);
    const double beforePause = game_->matchTimeNow();
    game_->countTimeAttack();
    game_->stopTimeAttack();
    clock_->advanceMicros(20000000);
    game_->restartTimeAttack();
    clock_->advanceMicros(200000);
    const double afterPause = game_->matchTimeNow();
    EXPECT_NEAR(beforePause, 10.5, 1e-6);
    EXPECT_NEAR(afterPause - beforePause, 0.2, 1e-6);  // a tap 0.2 s of fight later, pause left out
}

// The start leaves timeLeft at 0 until the first count. Read as time remaining, that 0 would mean
// all 120 s were spent, so a pause this early must spend nothing.
TEST_F(MatchClock, APauseBeforeTheFirstCountKeepsTheWholeTime) {
    // The menu opens between the step that starts the fight and the first count.
    game_->stopTimeAttack();
    EXPECT_EQ(game_->timeSpent, 0.0);
    clock_->advanceMicros(30000000);
    game_->restartTimeAttack();
    clock_->advanceMicros(1000000);
    EXPECT_EQ(shown(), "01:59.000");
    EXPECT_NEAR(game_->matchTimeNow(), 1.0, 1e-6);

    // After a count, pausing again spends what was counted, as usual.
    game_->stopTimeAttack();
    EXPECT_DOUBLE_EQ(game_->timeSpent, 1.0);
}

// The four pauses add up to 240 s, twice the limit, so counting even two of them would run the
// clock out. Only 4 * 5 + 0.5 = 20.5 s are spent, leaving 99.5.
TEST_F(MatchClock, SeveralPausesInARowAreNeverCounted) {
    for (int pause = 0; pause < 4; ++pause) {
        clock_->advanceMicros(5000000);
        game_->countTimeAttack();
        game_->stopTimeAttack();
        clock_->advanceMicros(60000000);
        game_->restartTimeAttack();
    }
    clock_->advanceMicros(500000);
    EXPECT_EQ(shown(), "01:39.500");
    EXPECT_EQ(game_->secondsLeft, 99);
}

TEST_F(MatchClock, OnlyTheStartClearsTheCount) {
    clock_->advanceMicros(30000000);
    game_->countTimeAttack();
    game_->stopTimeAttack();
    game_->timeOutShown = true;
    // A limit other than the default makes its reset visible: the 90 s left below come from 120 -
    // 30, where 50 would give 20.
    game_->timeLimit = 50.0;

    game_->initTimeAttack();
    EXPECT_EQ(game_->timeLimit, 120.0);
    EXPECT_FALSE(game_->timeOutShown);
    EXPECT_DOUBLE_EQ(game_->timeLeft, 90.0);
    EXPECT_DOUBLE_EQ(game_->timeSpent, 30.0);
    EXPECT_EQ(game_->secondsLeft, 90);

    // Unlike the init, the start drops the 30 s already spent, so one second later the text shows
    // 119 s.
    game_->startTimeAttack();
    EXPECT_EQ(game_->timeStart, clock_->now());
    EXPECT_EQ(game_->timeLeft, 0.0);
    EXPECT_EQ(game_->timeSpent, 0.0);
    EXPECT_EQ(game_->secondsLeft, 0);
    clock_->advanceMicros(1000000);
    EXPECT_EQ(shown(), "01:59.000");
    EXPECT_EQ(game_->timeNow, clock_->now());
}

TEST_F(MatchClock, TheClockFollowsTheWallClockNotTheTicks) {
    // Ninety ticks move the test clock by 1.5 s, a sixtieth of a second each.
    for (int tick = 0; tick < 90; ++tick) clock_->onTick();
    EXPECT_EQ(shown(), "01:58.500");
    EXPECT_NEAR(game_->matchTimeNow(), 1.5, 1e-6);
}

}  // namespace
