// The motion state machine: frame stepping of normal and damage motions, motion changes with their
// stamina, sound and force rules, and the hit-reaction table.
#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// Holds one fighter that the motion tests step by hand. After makeFighter or initialize it stands
// in action 100 with 500 stamina and control set 0. The expected values below count from that
// state, such as 490 after a cost of 10.
class FighterMotion : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        f = makeFighter(1);
    }
    // Steps until updateMotion reports a new entry; returns the number of steps taken.
    int stepsUntilNextEntry(int limit = 1000) {
        // The step that reports the new entry is counted too, so an immediate change gives 1.
        // Moving on within a motion and passing to the first entry of a following motion both
        // count. A result of -1 means nothing changed within the limit.
        for (int steps = 1; steps <= limit; ++steps) {
            if (f->updateMotion() == 1) return steps;
        }
        return -1;
    }
    std::unique_ptr<Fighter> f;
};

TEST_F(FighterMotion, AnEntryWithCountCIsShownFor2CPlus1Steps) {
    for (int count : {0, 1, 3, 7}) {
        f->setMotion(1000, makeMotion({{count, 0, 1}, {5, 0, 1}}, 100));
        // Puts the fighter back in its starting state for each count. Registered motions survive
        // this, so action 1000 can be set before it.
        f->initialize(1);
        ASSERT_TRUE(f->changeMotion(1000, false));
        // The step that entered the entry was the change; the entry then holds for 2c counted steps.
        EXPECT_EQ(stepsUntilNextEntry(), 2 * count + 1) << "count " << count;
        EXPECT_EQ(f->curItem, 1);
        EXPECT_EQ(f->itemFrames, 0);
    }
}

// The frame counter keeps rising while the entry is held: 600 steps leave itemFrames at 600 and
// the second entry is never reached.
TEST_F(FighterMotion, ANegativeCountHoldsTheEntryUntilTheMotionIsChanged) {
    f->setMotion(1000, makeMotion({{-1, 0, 1}, {0, 0, 1}}, 100));
    f->changeMotion(1000, false);
    EXPECT_EQ(stepsUntilNextEntry(600), -1);
    EXPECT_EQ(f->curItem, 0);
    EXPECT_EQ(f->itemFrames, 600);
}

TEST_F(FighterMotion, AnEndedMotionFollowsNextQuietlyWithItsForwardSpeed) {
    Motion first = makeMotion({{0, 0, 1}}, 1001);
    first.consumeStamina = 10;
    Motion follow = makeMotion({{2, 0, 1}, {2, 0, 1}}, 100);
    follow.consumeStamina = 200;
    follow.footInX = -4;
    follow.sound = "sound/follow.mp3";
    f->setMotion(1000, first);
    f->setMotion(1001, follow);
    f->changeMotion(1000, false);
    // Drops whatever the first change recorded, so the empty list at the end speaks for the
    // follow-up motion alone.
    audio_->effects.clear();
    f->attackDone = 1;
    // Zeroed so that the -4 checked below can only come from the follow-up's footInX.
    f->moveSpeed = 0;

    EXPECT_EQ(f->updateMotion(), 1);
    EXPECT_EQ(f->curAct, 1001);
    EXPECT_EQ(f->curItem, 0);
    EXPECT_EQ(f->itemFrames, 0);
    EXPECT_EQ(f->attackDone, 0);
    EXPECT_EQ(f->getCurrentMotion(), f->findMotion(1001));
    EXPECT_EQ(f->moveSpeed, -4.0f);
    // 500 - 10 = 490. Charging the follow-up as well would leave 290.
    EXPECT_EQ(f->stamina, 490);  // only the first motion's cost
    EXPECT_TRUE(audio_->effects.empty());
}

// Only the first entry uses the doubled count, 2 x 3 + 1 = 7 steps. Later entries last damageHold
// + 1 steps, not doubled, so their own counts of 40 and 0 make no difference.
TEST_F(FighterMotion, ADamageMotionRunsItsFirstEntryOnItsCountAndTheRestOnTheHitStun) {
    f->setMotion(5, makeMotion({{3, 0, 0}, {40, 0, 0}, {0, 0, 0}}, 100));
    f->changeMotion(5, true);
    f->damageHold = 4;
    EXPECT_EQ(stepsUntilNextEntry(), 7);  // count 3: 6 counted steps
    EXPECT_EQ(stepsUntilNextEntry(), 5);  // damageHold 4, whatever the entry's own count
    EXPECT_EQ(stepsUntilNextEntry(), 5);
    EXPECT_EQ(f->curAct, 100);
}

TEST_F(FighterMotion, AnEndedDamageMotionLeadsToTheStanceOrTheDownMotion) {
    struct Case {
        int reaction;
        int hp;
        int ctrlSet;
        int expected;
    };
    // With hp above 0 the fighter returns to its set's stance, 100 or 200. At 0 or below, reaction
    // 7 ends in action 1, reaction 8 in action 2 and the others listed in action 0, whatever the
    // set.
    const Case cases[] = {
        {7, 0, 0, 1}, {7, 1, 0, 100}, {8, 0, 0, 2},  {8, -30, 1, 2},  {4, 0, 0, 0},   {5, -1, 0, 0},
        {6, 0, 0, 0}, {9, 0, 0, 0},   {10, 0, 0, 0}, {10, 5, 1, 200}, {4, 1, 1, 200},
    };
    for (const Case& c : cases) {
        f->initialize(1);
        f->ctrlSet = c.ctrlSet;
        f->changeMotion(c.reaction, true);
        f->damageHold = 0;
        // Set after the reaction has begun, yet it still decides where the reaction leads.
        f->hp = c.hp;
        f->moveSpeed = 2.5f;
        // Two entries of count 1: the first takes 3 steps, the second 1 step with no hit-stun.
        EXPECT_EQ(stepsUntilNextEntry(), 3);
        EXPECT_EQ(stepsUntilNextEntry(), 1);
        EXPECT_EQ(f->curAct, c.expected) << "reaction " << c.reaction << " hp " << c.hp;
        EXPECT_EQ(f->curItem, 0);
        EXPECT_EQ(f->getCurrentMotion(), f->findMotion(c.expected));
        // Unlike the end of a normal motion, the end of a reaction leaves the speed as it was.
        EXPECT_EQ(f->moveSpeed, 2.5f);
    }
}

// Adds three motions to change to: 1100 has a cost, a forward speed and a sound, 1200 refuses
// commands, and 1300 is cheap and silent. Stamina is cut to 100 so that costs are easy to read,
// such as 100 - 30 = 70.
class MotionChange : public FighterMotion {
  protected:
    void SetUp() override {
        FighterMotion::SetUp();
        Motion attack = makeAttack(1, 10, 100);
        attack.consumeStamina = 30;
        attack.footInX = 5;
        attack.sound = "sound/Swing.mp3";
        f->setMotion(1100, attack);
        Motion busy = makeMotion({{5, 0, 0}}, 100);  // accepts no command
        f->setMotion(1200, busy);
        Motion silent = makeAttack(1, 10, 100);
        silent.consumeStamina = 1;
        f->setMotion(1300, silent);  // empty sound name
        f->stamina = 100;
    }
};

TEST_F(MotionChange, AnAcceptedChangeStartsTheMotionTakesItsCostPlaysItsSoundAndSetsItsSpeed) {
    f->attackDone = 1;
    EXPECT_TRUE(f->changeMotion(1100, false));
    EXPECT_EQ(f->curAct, 1100);
    EXPECT_EQ(f->curItem, 0);
    EXPECT_EQ(f->itemFrames, 0);
    EXPECT_EQ(f->attackDone, 0);
    EXPECT_EQ(f->stamina, 70);
    EXPECT_EQ(f->moveSpeed, 5.0f);
    EXPECT_EQ(audio_->effects, std::vector<std::string>{"sound/Swing.mp3"});
}

TEST_F(MotionChange, AMotionWithoutSoundStartsSilently) {
    EXPECT_TRUE(f->changeMotion(1300, false));
    EXPECT_EQ(f->curAct, 1300);
    EXPECT_TRUE(audio_->effects.empty());
}

// Forcing a change gets past an entry that accepts no command, but not past the price. A refusal
// returns false and takes no stamina.
TEST_F(MotionChange, TooLittleStaminaRefusesTheChangeEvenWhenForced) {
    for (bool force : {false, true}) {
        f->stamina = 29;
        EXPECT_FALSE(f->changeMotion(1100, force));
        EXPECT_EQ(f->curAct, 100);
        EXPECT_EQ(f->stamina, 29);
        EXPECT_TRUE(audio_->effects.empty());
    }
    f->stamina = 30;  // exactly enough
    EXPECT_TRUE(f->changeMotion(1100, false));
    EXPECT_EQ(f->stamina, 0);
}

// A true result therefore does not prove that the motion started; curAct has to be checked. Both
// calls pay 30, so stamina goes 100, 70, 40, but only the forced one plays the sound.
TEST_F(MotionChange, AnEntryThatAcceptsNoCommandTakesTheCostButKeepsTheMotionUnlessForced) {
    f->changeMotion(1200, true);
    f->stamina = 100;
    // A nonzero frame count would show up a restart of the current entry.
    f->itemFrames = 3;
    EXPECT_TRUE(f->changeMotion(1100, false));
    EXPECT_EQ(f->curAct, 1200);
    EXPECT_EQ(f->itemFrames, 3);
    EXPECT_EQ(f->stamina, 70);
    EXPECT_TRUE(audio_->effects.empty());

    EXPECT_TRUE(f->changeMotion(1100, true));
    EXPECT_EQ(f->curAct, 1100);
    EXPECT_EQ(f->stamina, 40);
    EXPECT_EQ(audio_->effects.size(), 1u);
}

// Leaving a reaction skips the stamina check, the cost, the sound and the speed: the fighter keeps
// -2 instead of taking 1100's footInX of 5.
TEST_F(MotionChange, FromADamageMotionAnyChangeStartsAtOnceForFreeAndSilently) {
    for (int reaction = 4; reaction <= 10; ++reaction) {
        f->initialize(1);
        f->changeMotion(reaction, true);
        f->stamina = 0;  // below every cost
        f->moveSpeed = -2;
        f->updateMotion();
        EXPECT_TRUE(f->changeMotion(1100, false)) << reaction;
        EXPECT_EQ(f->curAct, 1100);
        EXPECT_EQ(f->curItem, 0);
        EXPECT_EQ(f->itemFrames, 0);
        EXPECT_EQ(f->stamina, 0);
        EXPECT_EQ(f->moveSpeed, -2.0f);
    }
    // Checked after the loop, so it covers the seven reactions as well as the changes out of them.
    EXPECT_TRUE(audio_->effects.empty());
}

TEST_F(MotionChange, ControlCodesUseTheActiveSetsTable) {
    f->ctrlMotion[0][1] = 1100;
    f->ctrlMotion[1][1] = 1300;
    f->ctrlSet = 1;
    EXPECT_TRUE(f->changeMotion_Ctrl(1));
    EXPECT_EQ(f->curAct, 1300);
    // Selects set 0 again but leaves the control table filled, so the same code 1 now finds 1100.
    f->initialize(1);
    EXPECT_TRUE(f->changeMotion_Ctrl(1));
    EXPECT_EQ(f->curAct, 1100);
}

// An action with no motion still returns true, even when forced, and costs nothing, so the result
// does not tell it from a real change.
TEST_F(MotionChange, AnUndefinedActionChangesNothing) {
    EXPECT_TRUE(f->changeMotion(4242, true));
    EXPECT_EQ(f->curAct, 100);
    EXPECT_EQ(f->stamina, 100);
    EXPECT_TRUE(f->changeMotion_Ctrl(14));
    EXPECT_EQ(f->curAct, 100);
}

TEST_F(FighterMotion, HitReactionsFollowTheKindTheHitStateAndTheGuard) {
    struct Case {
        int kind;
        int hitState;
        int guard;
        int expectedAct;
        int expectedResult;  // -1 guarded, 1 changed
    };
    // Guard values 2 and 3 block kinds 1 to 4 and 7, giving action 10; guard 1 does not block.
    // Kinds 5 and 6 ignore the guard. For kinds 4, 5 and 7, hit state 1 comes first and gives
    // action 9: kind 4 with guard 2 gives 9 in hit state 1 but 10 in hit state 0.
    const Case cases[] = {
        {1, 0, 0, 4, 1},   {1, 0, 1, 4, 1}, {1, 0, 2, 10, -1}, {1, 1, 3, 10, -1}, {2, 0, 0, 6, 1},
        {2, 2, 2, 10, -1}, {3, 0, 0, 5, 1}, {3, 0, 2, 10, -1}, {4, 1, 2, 9, 1},   {4, 0, 2, 10, -1},
        {4, 0, 0, 7, 1},   {4, 2, 1, 7, 1}, {5, 1, 0, 9, 1},   {5, 0, 2, 8, 1},   {5, 4, 9, 8, 1},
        {6, 0, 2, 7, 1},   {6, 1, 0, 7, 1}, {7, 1, 2, 9, 1},   {7, 0, 2, 10, -1}, {7, 0, 0, 6, 1},
    };
    for (const Case& c : cases) {
        f->initialize(1);
        // The hit state is read from the motion being played, so the stance itself is redefined
        // for each case.
        Motion stance = idleMotion(100);
        stance.hitState = c.hitState;
        f->setMotion(100, stance);
        EXPECT_EQ(f->changeMotion_Damage(c.kind, c.guard), c.expectedResult)
            << "kind " << c.kind << " hitState " << c.hitState << " guard " << c.guard;
        EXPECT_EQ(f->curAct, c.expectedAct) << "kind " << c.kind << " hitState " << c.hitState;
    }
}

TEST_F(FighterMotion, AReactionDearerThanTheStaminaLeftIsRefusedAndTheDefenderKeepsItsMotion) {
    Motion dearGuard = makeMotion({{1, 0, 0}}, 100);
    // More than the 500 the fighter has, so neither reaction can be paid for.
    dearGuard.consumeStamina = 600;
    f->setMotion(10, dearGuard);
    Motion dearHit = dearGuard;
    f->setMotion(4, dearHit);
    EXPECT_EQ(f->changeMotion_Damage(1, 2), -1);  // guarded, even though the guard reaction was refused
    EXPECT_EQ(f->curAct, 100);
    // Without a guard the refusal shows in the result: 0, where a started reaction gives 1.
    EXPECT_EQ(f->changeMotion_Damage(1, 0), 0);
    EXPECT_EQ(f->curAct, 100);
    EXPECT_EQ(f->stamina, 500);
}

}  // namespace
