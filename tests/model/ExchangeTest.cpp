// A scripted exchange between two fighters loaded from the fixture, stepped by the match in its
// fight phase: the player's jab is guarded, both jab in the same step and the player's lands first as a
// counter, then the computer's queued straight lands as an impact blow.
#include <fstream>
#include <sstream>

#include "FightMatch.h"
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

struct StepResult {
    int step, p, q;
    bool operator==(const StepResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StepResult& r) {
    return out << "{step " << r.step << ": " << r.p << ", " << r.q << "}";
}

class Exchange : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        std::ifstream in(std::string(ZARVOK_MODEL_FIXTURES) + "/chara_fixture.xml", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The match draws from the test's scripted generator.
        MatchContext context = MatchContext::forPlay(*game_);
        context.random = random_;
        match = std::make_unique<FightMatch>(context);
        match->player = std::make_unique<Fighter>();
        match->opponent = std::make_unique<Fighter>();
        player = match->player.get();
        opponent = match->opponent.get();
        ASSERT_TRUE(GameManager::loadCharacterText("fixture", text.str(), player).ok);
        ASSERT_TRUE(GameManager::loadCharacterText("fixture", text.str(), opponent).ok);
        player->initialize(1);
        opponent->initialize(2);
        match->begin(RingLimits{800, 300});
        match->startFight();
        player->posX = 300;
        opponent->posX = 400;
        audio_->effects.clear();
    }

    // One match step in the fight phase; records the attack results that resolved.
    void step() {
        ++steps;
        match->step({});
        const int p = match->lastPlayerAttack;
        const int q = match->lastOpponentAttack;
        if (p >= 0 || q >= 0) results.push_back({steps, p, q});
    }
    void stepUntil(int last) {
        while (steps < last) step();
    }

    std::unique_ptr<FightMatch> match;
    Fighter* player = nullptr;
    Fighter* opponent = nullptr;
    int steps = 0;
    std::vector<StepResult> results;
};

TEST_F(Exchange, TwoFightersTradeBlowsWithExactlyTheRulesResults) {
    // The computer's draws: 85 for both its switch draw and its decision (no switch; guard stance)
    // until step 12, where it draws 1, 10 (a script line) and 0 (line 0: jab, straight).
    random_->fallback = 85;

    player->insertControlSeaquence(1);  // Tap01: the jab
    stepUntil(3);
    EXPECT_EQ(player->curAct, 1100);
    EXPECT_EQ(player->stamina, 480);
    EXPECT_EQ(opponent->curAct, 103);

    // Step 4: the jab reaches the guard. 50 x 0.25 = 12.5 -> 13; ceiling 13 x 2 x 10 / 100 = 2.
    stepUntil(4);
    EXPECT_EQ(opponent->hp, 987);
    EXPECT_EQ(opponent->hpLimit, 998);
    EXPECT_EQ(opponent->curAct, 10);
    EXPECT_EQ(opponent->damageHold, 10);

    // Knock-back 12 pushes the opponent back 12 then 6 (weight 20 sheds 6 a step).
    stepUntil(6);
    EXPECT_EQ(opponent->posX, 418.0f);
    EXPECT_EQ(opponent->knockBack, 0.0f);

    // From step 7 the guard reaction accepts commands: it guards again and regenerates 1 hp a step.
    stepUntil(11);
    EXPECT_EQ(opponent->curAct, 103);
    EXPECT_EQ(opponent->hp, 992);
    EXPECT_EQ(player->curAct, 100);  // the jab's last entry ended in step 11

    // Step 12: both start a jab, the player first.
    player->insertControlSeaquence(1);
    random_->draws = {1, 10, 0};
    step();
    random_->fallback = -1;  // no further decision until the end of the exchange
    EXPECT_EQ(player->curAct, 1100);
    EXPECT_EQ(player->stamina, 460);
    EXPECT_EQ(opponent->curAct, 1100);
    EXPECT_EQ(opponent->stamina, 480);
    EXPECT_EQ(opponent->ctrlQueue, std::vector<int>{1101});

    // Step 15: both attack entries; the player's counters the opponent's wind-up (x 1.5 = 75)
    // and the opponent's own attack is never resolved.
    stepUntil(15);
    EXPECT_EQ(opponent->hp, 917);
    EXPECT_EQ(opponent->hpLimit, 983);
    EXPECT_EQ(opponent->curAct, 4);
    EXPECT_EQ(player->hp, 1000);

    // The hit reaction runs 5 steps on its own count, then 11 on the hit-stun of 10, and the
    // queued straight starts in step 31, stepping forward 4, 3, 2, 1.
    stepUntil(30);
    EXPECT_EQ(opponent->curAct, 100);
    EXPECT_EQ(opponent->posX, 436.0f);
    stepUntil(31);
    EXPECT_EQ(opponent->curAct, 1101);
    EXPECT_EQ(opponent->stamina, 450);
    EXPECT_TRUE(opponent->ctrlQueue.empty());

    // Step 36: the straight (power 80, impact 1) lands on the standing player: result 12.
    stepUntil(36);
    EXPECT_EQ(opponent->posX, 426.0f);
    EXPECT_EQ(player->hp, 920);
    EXPECT_EQ(player->hpLimit, 984);
    EXPECT_EQ(player->stamina, 488);
    EXPECT_EQ(player->curAct, 6);
    EXPECT_EQ(player->damageHold, 14);
    EXPECT_EQ(player->knockBack, 20.0f);

    const std::vector<StepResult> expected = {{4, 201, -1}, {15, 101, -1}, {36, -1, 12}};
    EXPECT_EQ(results, expected);
    const std::vector<std::string> sounds = {"sound/Swing.mp3", "sound/Guard.mp3", "sound/Swing.mp3",
                                             "sound/Swing.mp3", "sound/Hit01.mp3", "sound/Swing.mp3",
                                             "sound/Hit02.mp3"};
    EXPECT_EQ(audio_->effects, sounds);
    EXPECT_EQ(random_->drawn, 21);  // 2 a step in steps 1-4 and 7-11, 3 in step 12

    // The player is pushed back 20, 14, 8, 2 (the computer guards again from step 39).
    random_->fallback = 85;
    stepUntil(40);
    EXPECT_EQ(player->posX, 256.0f);
    EXPECT_EQ(player->knockBack, 0.0f);
    EXPECT_EQ(opponent->curAct, 103);
}

// Both fighters step towards each other in one step, each far enough to close the gap alone: the
// player moves first and takes the room, and the opponent's step, which would now run into the
// player, is dropped whole.
TEST_F(Exchange, WhenBothStepIntoEachOtherThePlayerMovesFirstAndTheOpponentStaysPut) {
    // 5 apart between the two move boxes (half width 48 each); a forward step moves 3.
    player->posX = 300;
    opponent->posX = 401;
    player->insertControlSeaquence(10);     // UpFlick: the forward step, action 101
    opponent->insertControlSeaquence(101);  // the computer queues actions
    step();
    ASSERT_EQ(player->curAct, 101);
    ASSERT_EQ(opponent->curAct, 101);
    EXPECT_EQ(player->posX, 303.0f);
    EXPECT_EQ(opponent->posX, 401.0f);
}

// The scratch and sweet flags of a knock-out compare the loser's hp ceiling with its maximum in
// single precision, strictly: a ceiling of exactly a tenth is no scratch, of exactly 70 % no sweet.
struct CeilingCase {
    const char* name;
    int ceilingAfterBlow;  // of hpMax 1000
    int scratcher, sweet;
};
void PrintTo(const CeilingCase& c, std::ostream* os) {
    *os << c.name;
}

class KnockOutCeiling : public Exchange, public ::testing::WithParamInterface<CeilingCase> {};

TEST_P(KnockOutCeiling, FlagsTheKnockOutByTheLosersCeiling) {
    const CeilingCase& c = GetParam();
    ASSERT_EQ(opponent->hpMax, 1000);
    // The exchange above up to the player's counter in step 15, which costs the opponent 15 of
    // its ceiling: here it is the knock-out blow.
    random_->fallback = 85;
    player->insertControlSeaquence(1);
    stepUntil(11);
    player->insertControlSeaquence(1);
    random_->draws = {1, 10, 0};
    step();
    random_->fallback = -1;
    stepUntil(14);
    opponent->hp = 1;
    opponent->hpLimit = c.ceilingAfterBlow + 15;
    stepUntil(15);
    ASSERT_EQ(results.back(), (StepResult{15, 101, -1}));
    ASSERT_EQ(opponent->hpLimit, c.ceilingAfterBlow);
    ASSERT_EQ(match->fightPhase, FightPhase::kKnockOutCalled);
    EXPECT_EQ(game_->stageScratcher, c.scratcher);
    EXPECT_EQ(game_->stageSweet, c.sweet);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, KnockOutCeiling,
                         ::testing::Values(CeilingCase{"BelowATenth", 99, 1, 0},
                                           CeilingCase{"ExactlyATenth", 100, 0, 0},
                                           CeilingCase{"ExactlySeventyPercent", 700, 0, 0},
                                           CeilingCase{"AboveSeventyPercent", 701, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
