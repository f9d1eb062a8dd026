// The computer opponent: the idling decision tables and its turn (stance switch, script lines,
// refused actions), driven through a scripted random source.
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

enum class Place { OpenNear, OpenFar, CorneredNear, CorneredFar };
enum Band { High, Mid, Low };

class CpuOpponent : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        player = makeFighter(1);
        cpu = makeFighter(2);
        cpu->number = 3;
        cpu->stmnMax = cpu->staminaLimit = 100;
        cpu->hpLimit = 600;
        cpu->hp = 600;
        player->stmnMax = 100;
        player->stamina = 100;
    }
    // Places the two fighters on the 800-wide ring: the computer in the open (room 448 behind it)
    // or cornered (room 98, below 800 / 6); the player 100 units to its left, which is near when
    // the suitable distance is 200 and far when it is -200.
    void arrange(Place place, bool freshPlayer, int style, Band band, int set = 0) {
        const bool cornered = place == Place::CorneredNear || place == Place::CorneredFar;
        const bool near = place == Place::OpenNear || place == Place::CorneredNear;
        cpu->ctrlSet = set;
        cpu->posX = cornered ? 750.0f : 400.0f;
        player->posX = cpu->posX - 100.0f;
        cpu->suitableDistance[set] = near ? 200 : -200;
        cpu->thinkStyle[set] = style;
        cpu->stamina = band == High ? 75 : (band == Mid ? 50 : 49);
        player->stamina = freshPlayer ? 26 : 25;
    }
    std::unique_ptr<Fighter> player, cpu;
};

struct DecisionCase {
    Place place;
    bool fresh;
    int style;
    Band band;
    long r;
    int expected;
};

// Each cell of the decision tables, with r on both sides of every threshold.
const DecisionCase kDecisions[] = {
    // In the open, near, fresh player.
    {Place::OpenNear, true, 0, High, 79, 4},
    {Place::OpenNear, true, 0, High, 80, 3},
    {Place::OpenNear, true, 0, Mid, 59, 4},
    {Place::OpenNear, true, 0, Mid, 60, 3},
    {Place::OpenNear, true, 0, Mid, 89, 3},
    {Place::OpenNear, true, 0, Mid, 90, 1},
    {Place::OpenNear, true, 0, Low, 79, 3},
    {Place::OpenNear, true, 0, Low, 80, 1},
    {Place::OpenNear, true, 1, High, 99, 4},
    {Place::OpenNear, true, 1, Mid, 39, 4},
    {Place::OpenNear, true, 1, Mid, 40, 3},
    {Place::OpenNear, true, 1, Mid, 89, 3},
    {Place::OpenNear, true, 1, Mid, 90, 1},
    {Place::OpenNear, true, 1, Low, 0, 1},
    {Place::OpenNear, true, 2, High, 99, 4},
    {Place::OpenNear, true, 2, Mid, 99, 4},
    {Place::OpenNear, true, 2, Low, 97, 3},
    {Place::OpenNear, true, 2, Low, 98, 1},
    // In the open, near, tired player: the same for every style.
    {Place::OpenNear, false, 0, High, 99, 4},
    {Place::OpenNear, false, 1, Mid, 99, 4},
    {Place::OpenNear, false, 2, Low, 94, 3},
    {Place::OpenNear, false, 0, Low, 95, 1},
    {Place::OpenNear, false, 1, Low, 95, 1},
    // In the open, far: the player's stamina is not looked at.
    {Place::OpenFar, true, 0, High, 39, 4},
    {Place::OpenFar, false, 0, High, 40, 0},
    {Place::OpenFar, true, 0, Mid, 0, 0},
    {Place::OpenFar, true, 0, Low, 0, 0},
    {Place::OpenFar, true, 1, High, 39, 4},
    {Place::OpenFar, true, 1, High, 40, 0},
    {Place::OpenFar, false, 1, Mid, 19, 4},
    {Place::OpenFar, true, 1, Mid, 20, 0},
    {Place::OpenFar, true, 1, Low, 9, 3},
    {Place::OpenFar, false, 1, Low, 10, 0},
    {Place::OpenFar, true, 2, High, 49, 4},
    {Place::OpenFar, true, 2, High, 50, 0},
    {Place::OpenFar, true, 2, Mid, 0, 0},
    {Place::OpenFar, true, 2, Low, 79, 0},
    {Place::OpenFar, false, 2, Low, 80, 3},
    // Cornered, near, fresh player.
    {Place::CorneredNear, true, 0, High, 49, 4},
    {Place::CorneredNear, true, 0, High, 50, 3},
    {Place::CorneredNear, true, 0, Mid, 29, 4},
    {Place::CorneredNear, true, 0, Mid, 30, 3},
    {Place::CorneredNear, true, 0, Low, 0, 3},
    {Place::CorneredNear, true, 1, High, 19, 4},
    {Place::CorneredNear, true, 1, High, 20, 3},
    {Place::CorneredNear, true, 1, Mid, 0, 3},
    {Place::CorneredNear, true, 1, Low, 0, 3},
    {Place::CorneredNear, true, 2, High, 99, 4},
    {Place::CorneredNear, true, 2, Mid, 39, 4},
    {Place::CorneredNear, true, 2, Mid, 40, 3},
    {Place::CorneredNear, true, 2, Low, 0, 3},
    // Cornered, near, tired player.
    {Place::CorneredNear, false, 0, High, 99, 4},
    {Place::CorneredNear, false, 0, Mid, 0, 0},
    {Place::CorneredNear, false, 0, Low, 0, 0},
    {Place::CorneredNear, false, 1, High, 99, 4},
    {Place::CorneredNear, false, 1, Mid, 19, 4},
    {Place::CorneredNear, false, 1, Mid, 20, 0},
    {Place::CorneredNear, false, 1, Low, 0, 0},
    {Place::CorneredNear, false, 2, High, 99, 4},
    {Place::CorneredNear, false, 2, Mid, 99, 4},
    {Place::CorneredNear, false, 2, Low, 0, 0},
    // Cornered, far.
    {Place::CorneredFar, true, 0, High, 49, 4},
    {Place::CorneredFar, true, 1, High, 50, 0},
    {Place::CorneredFar, true, 2, High, 49, 4},
    {Place::CorneredFar, true, 2, Mid, 0, 0},
    {Place::CorneredFar, true, 0, Low, 0, 0},
    {Place::CorneredFar, false, 0, High, 0, 0},
    {Place::CorneredFar, false, 2, High, 0, 0},
    // Unknown styles choose nothing.
    {Place::OpenNear, true, 3, High, 0, 0},
    {Place::CorneredNear, true, -1, High, 0, 0},
    {Place::OpenFar, true, 7, High, 0, 0},
};

TEST_F(CpuOpponent, TheIdlingDecisionFollowsItsTables) {
    for (const DecisionCase& c : kDecisions) {
        arrange(c.place, c.fresh, c.style, c.band);
        scriptDraws({c.r + 300});  // r is the draw mod 100
        EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), c.expected)
            << "place " << static_cast<int>(c.place) << " fresh " << c.fresh << " style " << c.style
            << " band " << c.band << " r " << c.r;
        EXPECT_EQ(random_->drawn, 1);
    }
}

TEST_F(CpuOpponent, AWeakFighterInTheOpenAndNearAlwaysTakesItsIdleStep) {
    struct Case {
        Place place;
        int style;
        int hp;
        long r;
        int expected;
    };
    // hpLimit 600: weak at hp 100 and below. The weak rule holds for any style; elsewhere hp is not looked
    // at.
    const Case cases[] = {
        {Place::OpenNear, 0, 100, 0, 1},    {Place::OpenNear, 9, 100, 0, 1},
        {Place::OpenNear, 0, -50, 0, 1},    {Place::OpenNear, 0, 101, 0, 4},
        {Place::OpenFar, 0, 100, 0, 4},     {Place::CorneredNear, 0, 100, 99, 3},
        {Place::CorneredFar, 0, 100, 0, 4},
    };
    for (const Case& c : cases) {
        arrange(c.place, true, c.style, High);
        cpu->hp = c.hp;
        scriptDraws({c.r});
        EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), c.expected) << "hp " << c.hp << " style " << c.style;
        EXPECT_EQ(random_->drawn, 1);  // drawn even when the weak rule decides
    }
}

TEST_F(CpuOpponent, TheRoomBehindIsComparedWithASixthOfTheRingInSinglePrecision) {
    struct Case {
        float posX;
        bool cornered;
    };
    // room = int(800 - (posX - 48)); cornered when room < 133.33.
    const Case cases[] = {{715, true}, {714, false}, {714.5f, true}, {800, true}};
    for (const Case& c : cases) {
        arrange(Place::OpenNear, true, 0, Mid);
        cpu->posX = c.posX;
        player->posX = c.posX - 100;
        scriptDraws({35});  // open, near, mid: 4; cornered, near, mid: r < 30 fails, 3
        EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), c.cornered ? 3 : 4) << c.posX;
    }
}

TEST_F(CpuOpponent, StaminaBandsAndTheDistanceUseIntegerArithmetic) {
    struct Case {
        int stmnMax, stamina;
        float gap;  // how far left of the computer the player stands
        int suitable;
        long r;
        int expected;
    };
    // In the open with style 1. Far: high r<40: 4, mid r<20: 4, low r<10: 3; near and fresh,
    // high stamina: 4. stmnMax 11: high from 11 x 3 / 4 = 8, mid from 11 x 2 / 4 = 5.
    // The distance int(-199.5) is -199, truncated toward zero.
    const Case cases[] = {
        {11, 8, 100, -200, 30, 4},      {11, 7, 100, -200, 30, 0},      {11, 7, 100, -200, 15, 4},
        {11, 5, 100, -200, 15, 4},      {11, 4, 100, -200, 15, 0},      {11, 4, 100, -200, 5, 3},
        {100, 75, 199.5f, -199, 45, 0}, {100, 75, 199.5f, -198, 45, 4},
    };
    for (const Case& c : cases) {
        arrange(Place::OpenFar, true, 1, High);
        cpu->stmnMax = c.stmnMax;
        cpu->stamina = c.stamina;
        player->posX = cpu->posX - c.gap;
        cpu->suitableDistance[0] = c.suitable;
        scriptDraws({c.r});
        EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), c.expected)
            << "stamina " << c.stamina << " of " << c.stmnMax << ", gap " << c.gap << ", suitable "
            << c.suitable << ", r " << c.r;
    }
}

TEST_F(CpuOpponent, CharacterFiveNeverTakesTheGuardStance) {
    cpu->number = 5;
    arrange(Place::OpenNear, true, 0, High);
    scriptDraws({80});
    EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), 1);
    arrange(Place::CorneredNear, true, 1, Low);
    scriptDraws({0});
    EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), 1);
    arrange(Place::OpenNear, true, 0, High);
    scriptDraws({79});
    EXPECT_EQ(cpu->switchAiIdlingFlag(player.get()), 4);
}

// --- The computer's turn

class CpuTurn : public CpuOpponent {
  protected:
    void SetUp() override {
        CpuOpponent::SetUp();
        for (int act : {1101, 1102, 1103, 1104, 1105}) {
            Motion m = makeMotion({{1, 0, 1}}, 100);
            m.consumeStamina = 10;
            cpu->setMotion(act, m);
        }
        cpu->setAIToken(0, {{1101, 1102}, {1103, 1104, 1105}});
        cpu->setAIToken(1, {{1105}});
        // Set A: near with style 0 (r 85 guards); set B: far with style 0 (r 85 does nothing).
        arrange(Place::OpenNear, true, 0, High);
        cpu->suitableDistance[1] = -200;
        cpu->thinkStyle[1] = 0;
        cpu->stamina = 100;
    }
};

TEST_F(CpuTurn, ItDrawsTheSwitchThenTheDecisionThenTheLineAndStartsTheLinesFirstAction) {
    scriptDraws({1, 10, 5});  // no switch; r 10: a script line; line 5 mod 2 = 1
    const CpuTurnResult result = cpu->runCpuTurn(player.get());
    EXPECT_FALSE(result.switchedSet);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.idlingChoice, 4);
    EXPECT_EQ(random_->drawn, 3);
    EXPECT_EQ(cpu->aiLine, 1);
    EXPECT_EQ(cpu->curAct, 1103);
    EXPECT_EQ(cpu->ctrlQueue, (std::vector<int>{1104, 1105}));
    EXPECT_EQ(cpu->stamina, 90);
}

TEST_F(CpuTurn, TheLineIsChosenWithAnUnsignedModulo) {
    scriptDraws({1, 10, 2147483647});
    cpu->runCpuTurn(player.get());
    EXPECT_EQ(cpu->aiLine, 1);  // 2147483647 mod 2
    EXPECT_EQ(cpu->curAct, 1103);
}

TEST_F(CpuTurn, OneDrawInFiveHundredSwitchesTheSetBeforeTheDecision) {
    struct Case {
        long draw;
        bool switches;
    };
    const Case cases[] = {{0, true},  {500, true},  {9500, true}, {10000, true}, {20500, true},
                          {1, false}, {250, false}, {499, false}, {10001, false}};
    for (const Case& c : cases) {
        cpu->initialize(2);
        arrange(Place::OpenNear, true, 0, High);
        audio_->effects.clear();
        scriptDraws({c.draw, 85});
        const CpuTurnResult result = cpu->runCpuTurn(player.get());
        EXPECT_EQ(result.switchedSet, c.switches) << c.draw;
        EXPECT_EQ(cpu->ctrlSet, c.switches ? 1 : 0);
        // The decision is made with the new set: set B's far distance gives 0, set A's guards.
        EXPECT_EQ(result.idlingChoice, c.switches ? 0 : 3);
        EXPECT_EQ(cpu->curAct, c.switches ? 200 : 103);
        EXPECT_EQ(audio_->effects,
                  c.switches ? std::vector<std::string>{"sound/switch.mp3"} : std::vector<std::string>{});
    }
}

TEST_F(CpuTurn, IdleChoicesStartTheIdleMotionsOfTheActiveSet) {
    struct Case {
        int set;
        long r;
        int expectedAct;
    };
    // Set B made near with style 0 too; mid stamina: r 60 guards, r 95 steps.
    const Case cases[] = {{0, 60, 103}, {0, 95, 101}, {1, 60, 203}, {1, 95, 201}};
    for (const Case& c : cases) {
        cpu->initialize(2);
        arrange(Place::OpenNear, true, 0, Mid, c.set);
        cpu->changeMotion(c.set * 100 + 100, true);
        scriptDraws({1, c.r});
        cpu->runCpuTurn(player.get());
        EXPECT_EQ(cpu->curAct, c.expectedAct) << "set " << c.set << " r " << c.r;
    }
}

TEST_F(CpuTurn, NoDecisionIsMadeWhileBusyOrWithActionsQueued) {
    // Busy: an entry that accepts no command.
    cpu->setMotion(1200, makeMotion({{5, 0, 0}}, 100));
    cpu->changeMotion(1200, true);
    scriptDraws({});
    CpuTurnResult result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, -1);
    EXPECT_EQ(random_->drawn, 0);
    EXPECT_EQ(cpu->curAct, 1200);

    // Queued: the queue is served instead, without a draw.
    cpu->initialize(2);
    cpu->insertControlSeaquence(1102);
    result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, -1);
    EXPECT_EQ(random_->drawn, 0);
    EXPECT_EQ(cpu->curAct, 1102);

    // An entry whose ctrlable is neither 0 nor 1 is served but not decided on.
    cpu->setMotion(1300, makeMotion({{5, 0, 2}}, 100));
    cpu->changeMotion(1300, true);
    cpu->insertControlSeaquence(1101);
    result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, -1);
    EXPECT_EQ(random_->drawn, 0);
    EXPECT_TRUE(cpu->ctrlQueue.empty());
    EXPECT_EQ(cpu->curAct, 1300);  // a change needs ctrlable 1
}

TEST_F(CpuTurn, ARefusedActionEmptiesTheQueueAndTheRestOfTheLineNeverStarts) {
    Motion dear = makeMotion({{1, 0, 1}}, 100);
    dear.consumeStamina = 1000;
    cpu->setMotion(1104, dear);
    scriptDraws({1, 10, 1});  // line 1: 1103, 1104 (too dear), 1105
    CpuTurnResult result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(cpu->curAct, 1103);
    EXPECT_FALSE(result.refused);

    result = cpu->runCpuTurn(player.get());  // 1103 accepts commands: 1104 is taken and refused
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.idlingChoice, -1);
    EXPECT_EQ(cpu->curAct, 1103);
    EXPECT_TRUE(cpu->ctrlQueue.empty());
    EXPECT_EQ(cpu->stamina, 90);

    scriptDraws({1, 85});  // the next step decides afresh (r 85: guard); 1105 was dropped
    result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, 3);
    EXPECT_EQ(cpu->curAct, 103);
    EXPECT_TRUE(cpu->ctrlQueue.empty());
}

TEST_F(CpuTurn, CharacterFiveStepsInsteadOfGuarding) {
    cpu->number = 5;
    scriptDraws({1, 85});
    const CpuTurnResult result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, 1);
    EXPECT_EQ(cpu->curAct, 101);
}

TEST_F(CpuTurn, AScriptWithoutLinesQueuesNothing) {
    cpu->aiScripts[0].clear();
    scriptDraws({1, 10});
    const CpuTurnResult result = cpu->runCpuTurn(player.get());
    EXPECT_EQ(result.idlingChoice, 4);
    EXPECT_TRUE(cpu->ctrlQueue.empty());
    EXPECT_EQ(cpu->curAct, 100);
}

}  // namespace
