// Attack resolution, movement and regeneration.
#include <algorithm>
#include <climits>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// The motion number that armAttack overwrites with the attack under test.
constexpr int kAttack = 1100;

// Fixture for doAttack. The attacker is side 1 at 300 and the defender side 2 at 400, at the same
// height. The defender's body begins at 400 - 32 = 368, so the usual reach of 120 (up to 420)
// connects, and a miss in these tests comes from the rule being tested.
class Combat : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        attacker = makeFighter(1);
        defender = makeFighter(2);
        attacker->posX = 300;
        defender->posX = 400;
        attacker->posY = defender->posY = 160;
    }
    // Puts the attacker on the first step of the attack entry of `attack`.
    void armAttack(const Motion& attack) {
        attacker->setMotion(kAttack, attack);
        attacker->changeMotion(kAttack, true);
        // Set after the motion change, to skip the wind-up. doAttack tests for a hit only while
        // curItem is the attack index and itemFrames is 0.
        attacker->curItem = attack.attackIndex;
        attacker->itemFrames = 0;
    }
    // The defender stands in a motion with these values (its own attack index -1: no counter).
    void defenderStandsIn(int hitState, int guardpoint = 0, int attackIndex = -1, float counterBy = 1.0f) {
        Motion m = idleMotion(1200);
        m.hitState = hitState;
        m.guardpoint = guardpoint;
        m.attackIndex = attackIndex;
        m.counterBy = counterBy;
        defender->setMotion(1200, m);
        // 1200 is not a reaction, so a defender still in 1200 after an attack was not hit.
        defender->changeMotion(1200, true);
    }
    std::unique_ptr<Fighter> attacker, defender;
};

TEST_F(Combat, TheAttackIsTestedOnlyOnTheFirstStepOfItsEntryAndConnectsOnce) {
    Motion jab = makeAttack(1, 50, 120);
    armAttack(jab);
    // The wind-up entry, before the attack index.
    attacker->curItem = 0;
    EXPECT_EQ(attacker->doAttack(defender.get()), -1);
    attacker->curItem = 1;
    // The right entry, but already its second step.
    attacker->itemFrames = 1;
    EXPECT_EQ(attacker->doAttack(defender.get()), -1);
    attacker->itemFrames = 0;
    EXPECT_EQ(attacker->doAttack(defender.get()), 1);
    EXPECT_EQ(attacker->attackDone, 1);
    EXPECT_EQ(attacker->doAttack(defender.get()), -1);  // already connected

    Motion noReach = makeAttack(1, 50, 0);
    armAttack(noReach);
    EXPECT_EQ(attacker->doAttack(defender.get()), -1);
    // Arming cleared the mark left by the first jab, and an attack that misses does not set it
    // again.
    EXPECT_EQ(attacker->attackDone, 0);
}

TEST_F(Combat, ReachBoxMeetsBodyBoxWithTouchingEdgesCounting) {
    struct Case {
        // Side 1 reaches to the right and side 2 to the left. The reach box starts at the
        // attacker's own centre, so a body slightly behind that centre can still be hit.
        int side;
        float attackerX, attackerY, defenderX, defenderY;
        bool hits;
    };
    // Reach 100; the body is 64 wide and both boxes 256 high.
    const Case cases[] = {
        {1, 300, 160, 432, 160, true},  // 300 + 100 touches 432 - 32
        {1, 300, 160, 432.5f, 160, false},
        {1, 300, 160, 268, 160, true},   // body's right edge touches the
                                         // attacker's centre
        {1, 300, 160, 267, 160, false},  // behind the attacker
        {2, 400, 160, 268, 160, true},   // 400 - 100 touches 268 + 32
        {2, 400, 160, 267.5f, 160, false},
        {2, 400, 160, 432, 160, true},
        {2, 400, 160, 433, 160, false},
        {1, 300, 160, 400, 416, true},  // boxes touch vertically
        {1, 300, 160, 400, 416.5f, false},
        {1, 300, 160, 400, -96, true},
        {1, 300, 160, 400, -97, false},
    };
    for (const Case& c : cases) {
        attacker->initialize(c.side);
        defender->initialize(c.side == 1 ? 2 : 1);
        // An earlier case may have taken 50, and the check below counts from 1000.
        defender->hp = 1000;
        attacker->posX = c.attackerX;
        attacker->posY = c.attackerY;
        defender->posX = c.defenderX;
        defender->posY = c.defenderY;
        armAttack(makeAttack(1, 50, 100));
        const int result = attacker->doAttack(defender.get());
        EXPECT_EQ(result >= 0, c.hits)
            << "side " << c.side << " defender at " << c.defenderX << "," << c.defenderY;
        EXPECT_EQ(defender->hp, c.hits ? 950 : 1000);
    }
}

// With a power of 100 the damage reads as a percentage. State 0 takes kinds 4 and 5 at 70, state 1
// lets kinds 1 to 3 miss and takes 4 to 7 in full, and state 4 takes kinds 4 to 6 at 80. Kinds 0
// and 8, tried on state 0, do not connect.
TEST_F(Combat, TheHitStateDecidesWhichKindsConnectAndTheirShare) {
    struct Case {
        int hitState;
        int kind;
        int damage;  // -1: does not connect
    };
    const Case cases[] = {
        {0, 1, 100}, {0, 2, 100}, {0, 3, 100}, {0, 6, 100}, {0, 7, 100}, {0, 4, 70},  {0, 5, 70},
        {1, 1, -1},  {1, 2, -1},  {1, 3, -1},  {1, 4, 100}, {1, 5, 100}, {1, 6, 100}, {1, 7, 100},
        {2, 1, 100}, {2, 3, 100}, {2, 7, 100}, {2, 4, -1},  {2, 5, -1},  {3, 1, -1},  {3, 4, -1},
        {3, 6, -1},  {4, 4, 80},  {4, 5, 80},  {4, 6, 80},  {4, 1, -1},  {4, 7, -1},  {5, 1, -1},
        {-1, 6, -1}, {0, 0, -1},  {0, 8, -1},
    };
    for (const Case& c : cases) {
        defender->initialize(2);
        defender->posX = 400;
        defender->posY = 160;
        // A hit lowers both values, so both are put back before the next case.
        defender->hp = defender->hpLimit = 1000;
        defenderStandsIn(c.hitState);
        armAttack(makeAttack(c.kind, 100, 120));
        const int result = attacker->doAttack(defender.get());
        if (c.damage < 0) {
            EXPECT_EQ(result, -1) << "hitState " << c.hitState << " kind " << c.kind;
            EXPECT_EQ(defender->hp, 1000);
            // A miss leaves the attack unspent, the defender's hit points whole and its motion
            // running.
            EXPECT_EQ(attacker->attackDone, 0);
            EXPECT_EQ(defender->curAct, 1200);
        } else {
            EXPECT_GE(result, 0) << "hitState " << c.hitState << " kind " << c.kind;
            EXPECT_EQ(1000 - defender->hp, c.damage) << "hitState " << c.hitState << " kind " << c.kind;
        }
    }
}

TEST_F(Combat, AmountsAreRoundedFromSinglePrecisionHalvesAwayFromZero) {
    // 15 x 0.7f is 10.4999998 in exact arithmetic but 10.5f in single precision: 11, not 10.
    defenderStandsIn(0);
    // Kind 4 on hit state 0 has a share of 0.7, which applies to damage, stun and knock-back
    // alike.
    Motion kick = makeAttack(4, 15, 120);
    kick.attackStopPower = 5;  // 3.5f -> 4
    kick.attackStopBack = 25;  // 17.5f -> 18
    armAttack(kick);
    EXPECT_EQ(attacker->doAttack(defender.get()), 4);
    EXPECT_EQ(defender->hp, 1000 - 11);
    // The ceiling is worked out in integers and cut, unlike the damage: 11 x 6 x 10 = 660, and 660
    // / 100 is 6, so it ends at 994.
    EXPECT_EQ(defender->hpLimit, 1000 - 11 * 6 * 10 / 100);
    EXPECT_EQ(defender->damageHold, 4);
    EXPECT_EQ(defender->knockBack, 18.0f);
}

TEST_F(Combat, ACounterDamageIsMultipliedStepByStepInSinglePrecision) {
    // 125 x 1.4f = 175.000003 -> 175.0f, x 0.7f = 122.5f -> 123. Multiplying 1.4f x 0.7f first,
    // or working in double precision, gives 122.49999... -> 122.
    defenderStandsIn(0, 0, 1, static_cast<float>(1.4));
    armAttack(makeAttack(4, 125, 120));
    // 100 for the counter plus 4 for the damage type.
    EXPECT_EQ(attacker->doAttack(defender.get()), 104);
    EXPECT_EQ(defender->hp, 1000 - 123);
}

TEST_F(Combat, AGuardedJabOfPower10Costs3HpNoCeilingAndReports201WithTheGuardSound) {
    // A guardpoint of 2 makes this hit a guarded one: a quarter of the power gets through, and 200
    // is added to the result.
    defenderStandsIn(0, 2);
    Motion jab = makeAttack(1, 10, 120);
    jab.attackStopPower = 8;
    jab.attackStopBack = 6;
    jab.hitsound = "sound/Hit01.mp3";
    armAttack(jab);
    EXPECT_EQ(attacker->doAttack(defender.get()), 201);
    EXPECT_EQ(defender->hp, 997);        // 2.5 -> 3
    EXPECT_EQ(defender->hpLimit, 1000);  // 3 x 2 x 10 / 100 = 0
    EXPECT_EQ(defender->damageHold, 8);  // stun and knock-back in full
    EXPECT_EQ(defender->knockBack, 6.0f);
    // The guard has its own reaction, 10, where the same kind of blow unguarded leads to 4.
    EXPECT_EQ(defender->curAct, 10);
    EXPECT_EQ(audio_->effects.back(), "sound/Guard.mp3");
    // The guard sound replaces the jab's hit sound; it is not played on top of it.
    EXPECT_EQ(std::count(audio_->effects.begin(), audio_->effects.end(), "sound/Hit01.mp3"), 0);
}

TEST_F(Combat, EveryEffectOfTheModelPlaysOnceWithoutLoopAtPlainPitchPanAndGain) {
    // The motion's own sound, its hit sound, the guard sound and the computer's switch sound.
    Motion jab = makeAttack(1, 10, 120);
    jab.sound = "sound/Swing.mp3";
    jab.hitsound = "sound/Hit01.mp3";
    attacker->setMotion(kAttack, jab);
    // Entering the motion plays its own sound, so this change gives the first Swing and armAttack
    // below gives the second.
    ASSERT_TRUE(attacker->changeMotion(kAttack, false));
    attacker->curItem = 1;
    EXPECT_EQ(attacker->doAttack(defender.get()), 1);
    armAttack(jab);
    // Now guarding, so the second jab gives the guard sound instead of the hit sound.
    defenderStandsIn(0, 2);
    EXPECT_EQ(attacker->doAttack(defender.get()), 201);
    defender->initialize(2);
    defender->posX = 400;
    defender->setAIToken(0, {{100}});
    scriptDraws({0, 99});  // the one draw in 500 that switches the set; then an idling decision
    EXPECT_TRUE(defender->runCpuTurn(attacker.get()).switchedSet);

    const std::vector<std::string> expected = {"sound/Swing.mp3", "sound/Hit01.mp3", "sound/Swing.mp3",
                                               "sound/Guard.mp3", "sound/switch.mp3"};
    // An ASSERT, so that a wrong list stops the test before the settings of each sound are
    // checked.
    ASSERT_EQ(audio_->effects, expected);
    for (const RecordingAudio::Played& p : audio_->played) {
        EXPECT_FALSE(p.loop) << p.path;
        EXPECT_EQ(p.pitch, 1.0f) << p.path;
        EXPECT_EQ(p.pan, 0.0f) << p.path;
        EXPECT_EQ(p.gain, 1.0f) << p.path;
    }
}

// The hit is a counter while the defender's curItem has not passed its attack index, the attack
// entry itself included: 1 against 1 counts, 2 against 1 does not. An index of -1 means there is
// no attack to counter.
TEST_F(Combat, AHitDuringTheDefendersWindUpIsACounterWithItsMultiplier) {
    struct Case {
        int defenderItem;
        int defenderAttackIndex;
        bool counter;
    };
    const Case cases[] = {{0, 1, true}, {1, 1, true}, {2, 1, false}, {0, -1, false}, {0, 0, true}};
    for (const Case& c : cases) {
        defender->initialize(2);
        defender->posX = 400;
        defender->posY = 160;
        defender->hp = defender->hpLimit = 1000;
        // Three entries, so that entry 2 exists as a place after the attack at index 1.
        Motion windUp = makeMotion({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 100);
        windUp.attackIndex = c.defenderAttackIndex;
        windUp.counterBy = 1.5f;
        defender->setMotion(1200, windUp);
        defender->changeMotion(1200, true);
        defender->curItem = c.defenderItem;
        Motion jab = makeAttack(2, 40, 120);
        jab.impact = 2;
        jab.hitsound = "sound/Hit02.mp3";
        armAttack(jab);
        audio_->effects.clear();
        const int result = attacker->doAttack(defender.get());
        // The result is built from digits: 100 for a counter, ten times the impact, then the
        // damage type. A countering blow of type 2 with impact 2 gives 122. A guarded blow adds
        // 200 in the same way.
        EXPECT_EQ(result, (c.counter ? 100 : 0) + 20 + 2) << c.defenderItem << "/" << c.defenderAttackIndex;
        // 40 x 1.5 = 60.
        EXPECT_EQ(1000 - defender->hp, c.counter ? 60 : 40);
        EXPECT_EQ(defender->curAct, 6);
        EXPECT_EQ(audio_->effects, std::vector<std::string>{"sound/Hit02.mp3"});
    }
}

TEST_F(Combat, AnExhaustedDefenderTakes12TenthsOfDamageStunAndKnockBack) {
    struct Case {
        int stamina;
        int staminaLimit;
        // Stamina must be below the threshold, not equal to it. For a limit of 95 the threshold is
        // 9, so 8 is exhausted and 9 is not. For a limit of 5 it is 0, so even a stamina of 0 does
        // not count as exhausted.
        bool exhausted;
    };
    // The threshold is the integer part of staminaLimit x 0.1f.
    const Case cases[] = {{49, 500, true}, {50, 500, false}, {8, 95, true}, {9, 95, false}, {0, 5, false}};
    for (const Case& c : cases) {
        defender->initialize(2);
        defender->posX = 400;
        defender->posY = 160;
        defender->hp = defender->hpLimit = 1000;
        defender->stamina = c.stamina;
        defender->staminaLimit = c.staminaLimit;
        Motion jab = makeAttack(1, 50, 120);
        jab.attackStopPower = 10;
        jab.attackStopBack = 12;
        armAttack(jab);
        ASSERT_EQ(attacker->doAttack(defender.get()), 1);
        // The factor in tenths. It is applied in integers after the power: 50 x 12 / 10 = 60
        // damage, and 50 x 2 x 12 / 100 = 12 off the ceiling.
        const int x = c.exhausted ? 12 : 10;
        EXPECT_EQ(defender->hp, 1000 - 50 * x / 10) << c.stamina << "/" << c.staminaLimit;
        EXPECT_EQ(defender->hpLimit, 1000 - 50 * 2 * x / 100);
        EXPECT_EQ(defender->damageHold, 10 * x / 10);
        EXPECT_EQ(defender->knockBack, static_cast<float>(12 * x / 10));  // 14.4 -> 14
    }
}

// The defender's stance changes more than the share. On hit state 0 the kick costs 70 and 42 of
// the ceiling; on hit state 1 it costs 100 but only 20 of the ceiling, and is reported as type 1.
TEST_F(Combat, KindFourIsALowBlowOnAStandingDefenderAndAHeadBlowOnACrouchingOne) {
    struct Case {
        int hitState;
        int result;
        int damage;
        int ceilingLoss;
        int reaction;
    };
    const Case cases[] = {
        {0, 4, 70, 70 * 6 * 10 / 100, 7},    // 0.7 of the power, crush share 6, type 4
        {1, 1, 100, 100 * 2 * 10 / 100, 9},  // full power, share 2, shown as type 1
    };
    for (const Case& c : cases) {
        defender->initialize(2);
        defender->posX = 400;
        defender->posY = 160;
        defender->hp = defender->hpLimit = 1000;
        defenderStandsIn(c.hitState);
        armAttack(makeAttack(4, 100, 120));
        EXPECT_EQ(attacker->doAttack(defender.get()), c.result);
        EXPECT_EQ(1000 - defender->hp, c.damage);
        EXPECT_EQ(1000 - defender->hpLimit, c.ceilingLoss);
        // The crouching defender reacts with 9, although a type 1 blow on a standing one leads to
        // 4.
        EXPECT_EQ(defender->curAct, c.reaction);
    }
}

// Kind 4 is absent here because its type depends on the defender's stance. For the kinds listed,
// the type equals the kind.
TEST_F(Combat, CrushSharesAndDamageTypesFollowTheKind) {
    struct Case {
        int kind;
        int type;
        int share;
        int reaction;
    };
    const Case cases[] = {{1, 1, 2, 4}, {2, 2, 2, 6}, {3, 3, 2, 5}, {5, 5, 8, 8}, {6, 6, 2, 7}, {7, 7, 2, 6}};
    for (const Case& c : cases) {
        defender->initialize(2);
        defender->posX = 400;
        defender->posY = 160;
        defender->hp = defender->hpLimit = 1000;
        const int power = c.kind == 5 ? 143 : 100;  // kind 5 against hitState 0: x 0.7 = 100.1 -> 100
        armAttack(makeAttack(c.kind, power, 120));
        EXPECT_EQ(attacker->doAttack(defender.get()), c.type);
        EXPECT_EQ(1000 - defender->hp, 100);
        // Each case costs 100 hit points, so the ceiling loss is ten times the share: 80 for kind
        // 5 and 20 for the others.
        EXPECT_EQ(1000 - defender->hpLimit, 100 * c.share * 10 / 100) << "kind " << c.kind;
        EXPECT_EQ(defender->curAct, c.reaction);
    }
}

// Nothing stops at zero: 5 - 50 = -45, and the ceiling loses 50 x 2 x 10 / 100 = 10, so 3 becomes
// -7.
TEST_F(Combat, HitPointsAndTheirCeilingMayFallBelowZero) {
    defender->hp = 5;
    defender->hpLimit = 3;
    armAttack(makeAttack(1, 50, 120));
    EXPECT_EQ(attacker->doAttack(defender.get()), 1);
    EXPECT_EQ(defender->hp, -45);
    EXPECT_EQ(defender->hpLimit, -7);
}

TEST_F(Combat, ExtremeDataSaturatesInsteadOfOverflowing) {
    defender->stamina = 0;  // exhausted: x 12
    Motion huge = makeAttack(1, INT_MAX, 120);
    huge.attackStopPower = INT_MAX;
    huge.attackStopBack = INT_MAX;
    armAttack(huge);
    EXPECT_EQ(attacker->doAttack(defender.get()), 1);
    // The loss is INT_MAX x 12 / 10, about 2.58 billion, and only the final hit points are
    // limited. Capping the loss at INT_MAX first would end 1001 above INT_MIN.
    EXPECT_EQ(defender->hp, INT_MIN);
    // Widened because the product does not fit an int. The loss itself, 515396075, does fit, so
    // the ceiling is exact and not saturated.
    EXPECT_EQ(defender->hpLimit, 1000 - static_cast<long long>(INT_MAX) * 2 * 12 / 100);
    EXPECT_EQ(defender->damageHold, INT_MAX);

    attacker->setMotion(1300, makeMotion({{INT_MAX, 0, 1}, {0, 0, 1}}, 100));
    attacker->changeMotion(1300, true);
    // One below the maximum: the first update reaches INT_MAX, and the second must hold there and
    // not wrap to a negative count.
    attacker->itemFrames = INT_MAX - 1;
    EXPECT_EQ(attacker->updateMotion(), 0);
    EXPECT_EQ(attacker->updateMotion(), 0);  // held: the count is beyond any wait
    EXPECT_EQ(attacker->itemFrames, INT_MAX);
    EXPECT_EQ(attacker->curItem, 0);

    attacker->hp = INT_MAX - 1;
    attacker->hpLimit = INT_MAX;
    attacker->hpRec = INT_MAX;
    // recover() works only in the idle family, and the fighter is still in motion 1300, so it has
    // to be set up again first.
    attacker->initialize(1);
    attacker->recover();
    // Hit points plus regeneration go beyond an int, so the sum must be limited before it can wrap
    // below the ceiling.
    EXPECT_EQ(attacker->hp, INT_MAX);
}

TEST_F(Combat, ExtremeWeightsAndImpactsNeitherOverflowNorPushForEver) {
    // A weight far below 8 keeps its knock-back like any light fighter instead of wrapping round
    // into a huge decay; a huge impact gives the largest result instead of a wrapped one.
    attacker->weight = INT_MIN;
    attacker->knockBack = 12;
    attacker->posX = 300;
    attacker->movePosition(defender.get());
    EXPECT_EQ(attacker->knockBack, 12.0f);
    attacker->weight = INT_MAX;
    attacker->movePosition(defender.get());
    // The opposite extreme: a huge decay takes the knock-back to 0, not below it.
    EXPECT_EQ(attacker->knockBack, 0.0f);

    Motion heavy = makeAttack(1, 50, 120);
    heavy.impact = INT_MAX;
    armAttack(heavy);
    // The knock-back in the two moves above pushed the attacker back from 300.
    attacker->posX = 300;
    // Ten times the impact plus the type is beyond an int, so the result stays at the maximum. The
    // damage does not depend on the impact.
    EXPECT_EQ(attacker->doAttack(defender.get()), INT_MAX);
    EXPECT_EQ(defender->hp, 950);
}

TEST_F(Combat, InTheSameStepThePlayersAttackLandsFirstAndCancelsTheOpponents) {
    Motion jab = makeAttack(1, 50, 120);
    armAttack(jab);
    defender->setMotion(kAttack, jab);
    // The defender is put on the first step of its own attack entry, so its jab would land if it
    // were resolved first.
    defender->changeMotion(kAttack, true);
    defender->curItem = 1;
    defender->itemFrames = 0;
    const int p = attacker->doAttack(defender.get());
    // The order of these two calls decides the exchange. The first hit has already thrown the
    // defender into reaction 4, so its jab is no longer running when its turn comes.
    const int q = defender->doAttack(attacker.get());
    EXPECT_EQ(p, 101);  // the opponent was still at its attack entry (index 1 <= 1): a counter
    EXPECT_EQ(q, -1);
    EXPECT_EQ(defender->curAct, 4);
    EXPECT_EQ(attacker->hp, 1000);
}

// --- Movement

class Movement : public ModelTest {
  protected:
    // The fighters stand 200 apart, so neither blocks the other unless a test moves them together.
    void SetUp() override {
        ModelTest::SetUp();
        player = makeFighter(1);
        opponent = makeFighter(2);
        player->posX = 300;
        opponent->posX = 500;
    }
    std::unique_ptr<Fighter> player, opponent;
};

TEST_F(Movement, AStepIsTakenWholeOrNotAtAll) {
    struct Case {
        int side;
        // The step is moveSpeed minus knockBack, taken toward the opponent: side 1 goes from 300
        // to 300 + 5 - 2 = 303, and side 2 from 500 to 500 + 6 = 506 when only pushed back. The
        // front edge is 48 ahead of the centre and is checked at the new position.
        float posX, moveSpeed, knockBack, opponentX;
        float expectedX;
    };
    // Ring 0 to 800: a front edge must stay beyond 80 and before 720, and short of the opponent's
    // body (48 from its centre).
    const Case cases[] = {
        {1, 300, 5, 0, 500, 305},  {1, 300, 5, 2, 500, 303},
        {1, 300, 0, 4, 500, 296},  {1, 399, 5, 0, 500, 399},  // front 452 would reach 452 = 500 - 48: no move
        {1, 398, 5, 0, 500, 403},                             // front 451 stays short of 452
        {1, 32, -3, 0, 500, 32},                              // at stageLeft + 32 a backward step is refused
        {1, 36, -4, 0, 500, 36},                              // front 36 + 48 - 4 = 80 is not beyond 80
        {1, 37, -4, 0, 500, 33},   {2, 500, 5, 0, 300, 495},
        {2, 500, 0, 6, 300, 506},  {2, 401, 5, 0, 300, 401},  // front 348 is not beyond 348
        {2, 768, -3, 0, 300, 768},                            // at stageRight - 32
        {2, 760, -2, 0, 300, 762},                            // front 714 < 720
    };
    for (const Case& c : cases) {
        Fighter& self = c.side == 1 ? *player : *opponent;
        Fighter& other = c.side == 1 ? *opponent : *player;
        // movePosition changes speed and knock-back as well as the position, so each case sets
        // them all again.
        self.posX = c.posX;
        self.moveSpeed = c.moveSpeed;
        self.knockBack = c.knockBack;
        other.posX = c.opponentX;
        self.movePosition(&other);
        EXPECT_EQ(self.posX, c.expectedX) << "side " << c.side << " from " << c.posX;
    }
}

// The speed moves one unit toward zero and stops there: 0.5 and -0.25 both become 0 and do not
// change sign.
TEST_F(Movement, SpeedLosesOneUnitPerStepKeepingItsSign) {
    struct Case {
        float before, after;
    };
    const Case cases[] = {{5, 4}, {0.5f, 0}, {1, 0}, {-3, -2}, {-0.25f, 0}, {0, 0}};
    for (const Case& c : cases) {
        player->moveSpeed = c.before;
        player->movePosition(opponent.get());
        EXPECT_EQ(player->moveSpeed, c.after) << c.before;
    }
}

// Each step takes (weight - 8) / 2 off, in whole numbers and not below zero. Weight 40 sheds 16,
// so 30 becomes 14 and 10 becomes 0. Weight 9 sheds 0. Weight 6 would give -1, which must not make
// the knock-back grow.
TEST_F(Movement, KnockBackDecaysFasterForHeavierFighters) {
    struct Case {
        int weight;
        float before, after;
    };
    const Case cases[] = {
        {40, 30, 14}, {40, 10, 0}, {20, 12, 6}, {21, 12, 6}, {10, 3, 2},  // 13 / 2 is 6
        {9, 12, 12},  {8, 12, 12}, {6, 12, 12},  // lighter than 8: held, never pushed further
        {6, 0, 0},
    };
    for (const Case& c : cases) {
        player->weight = c.weight;
        player->knockBack = c.before;
        // Each case pushes the fighter back, so without this the later cases would start nearer
        // the ropes.
        player->posX = 300;
        player->movePosition(opponent.get());
        EXPECT_EQ(player->knockBack, c.after) << "weight " << c.weight;
    }
}

TEST_F(Movement, KnockBackPushesAFighterToTheRopesAndStopsThere) {
    player->posX = 140;
    player->knockBack = 30;
    player->weight = 8;  // keeps its knock-back
    std::vector<float> positions;
    // Three steps are taken and the fourth is refused whole. The fighter therefore stays at 50 and
    // is not slid on to the edge.
    for (int step = 0; step < 4; ++step) {
        player->movePosition(opponent.get());
        positions.push_back(player->posX);
    }
    // Front edges 158, 128 and 98 stay beyond 80; the next, 68, would cross it.
    EXPECT_EQ(positions, (std::vector<float>{110, 80, 50, 50}));
}

// --- Regeneration

TEST_F(Movement, RegenerationHappensOnlyInTheActiveSetsIdleFamily) {
    struct Case {
        // The motion must belong to the set in use. Motion 200 regenerates in set 1 but not in set
        // 0, and 103 in set 0 but not in set 1. The reactions 4 and 10 do not regenerate in set 0.
        int ctrlSet;
        int act;
        bool regenerates;
    };
    const Case cases[] = {
        {0, 100, true}, {0, 103, true},  {0, 101, true}, {0, 200, false}, {1, 200, true},
        {1, 203, true}, {1, 103, false}, {0, 4, false},  {0, 10, false},
    };
    for (const Case& c : cases) {
        player->ctrlSet = c.ctrlSet;
        player->changeMotion(c.act, true);
        player->hp = 500;
        // Far above 503, so the ceiling cannot hide whether regeneration took place.
        player->hpLimit = 800;
        player->hpRec = 3;
        player->stamina = 100;
        player->stmnRec = 7;
        EXPECT_EQ(player->recover(), player.get());
        EXPECT_EQ(player->hp, c.regenerates ? 503 : 500) << c.act << " in set " << c.ctrlSet;
        EXPECT_EQ(player->stamina, c.regenerates ? 107 : 100);
    }
}

TEST_F(Movement, RegenerationStopsAtTheCeilingAndAtFullStamina) {
    player->hp = 799;
    // The cap is hpLimit, which hits lower during a fight: 799 + 3 stops at 800. Stamina works the
    // same way, 498 + 7 stopping at 500.
    player->hpLimit = 800;
    player->hpRec = 3;
    player->stamina = 498;
    player->stmnRec = 7;
    player->recover();
    EXPECT_EQ(player->hp, 800);
    EXPECT_EQ(player->stamina, 500);
}

}  // namespace
