// Fighter records: construction, initialize, motion storage, scripts, and the rounding helper.
#include <climits>
#include <cmath>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// These tests check the records a Fighter keeps outside a running match: its stored motions and
// the current one, the state that initialize resets, its script lines, and the roundHalfAway
// helper. Most tests change a fighter through its setters or public fields, call the method in
// question and read the fields back. The shared base supplies random_ and audio_, whose seeds and
// effects lists show what a fighter seeded or played, and attach gives a fighter the context it
// needs before its sounds arrive there.
class FighterRecords : public ModelTest {};

TEST_F(FighterRecords, ANewFighterSeedsNothingAndPlaysIntoNoSound) {
    random_->seeds.clear();
    Fighter fighter;
    EXPECT_TRUE(random_->seeds.empty()) << "the match seeds its own generator, not the fighter";
    // initialize puts the fighter into action 100, so that motion is stored before the call.
    fighter.setMotion(100, idleMotion(100));
    Motion punch = makeMotion({{1, 0, 1}}, 100);
    punch.sound = "sound/Swing.mp3";
    fighter.setMotion(1100, punch);
    fighter.initialize(1);
    ASSERT_TRUE(fighter.changeMotion(1100, false));
    EXPECT_EQ(fighter.curAct, 1100);
    EXPECT_TRUE(audio_->effects.empty()) << "a fighter without a context is silent";
    attach(fighter);
    // Going back to action 100 lets 1100 start afresh. The single entry expected below also shows
    // that the earlier start, without a context, left no sound waiting.
    fighter.initialize(1);
    ASSERT_TRUE(fighter.changeMotion(1100, false));
    EXPECT_EQ(audio_->effects, std::vector<std::string>{"sound/Swing.mp3"});
}

TEST_F(FighterRecords, StoringTwoMotionsUnderOneNumberKeepsTheLastAndCurrentFollowsIt) {
    auto f = makeFighter(1);
    Motion first = makeMotion({{1, 0, 1}}, 100);
    first.actName = "first";
    Motion second = makeMotion({{2, 0, 1}, {3, 0, 1}}, 100);
    second.actName = "second";
    f->setMotion(100, first);
    f->setMotion(100, second);
    ASSERT_NE(f->findMotion(100), nullptr);
    EXPECT_EQ(f->findMotion(100)->actName, "second");
    // The addresses are compared, so the current motion must be the stored record itself; its two
    // items tell it from the first motion, which had one.
    ASSERT_EQ(f->getCurrentMotion(), f->findMotion(100));
    EXPECT_EQ(f->getCurrentMotion()->items.size(), 2u);
}

TEST_F(FighterRecords, InitializeResetsTheMatchStateButNotTheVitals) {
    auto f = makeFighter(1);
    f->setMotion(1100, makeAttack(1, 10, 100));
    f->changeMotion(1100, true);
    f->posX = 123;
    f->posY = 45;
    f->curItem = 1;
    f->itemFrames = 7;
    f->ctrlSet = 1;
    f->attackDone = 1;
    f->knockBack = 9;
    f->damageHold = 4;
    f->moveSpeed = -3;
    f->hp = 77;
    f->stamina = 66;
    f->hpLimit = 88;

    f->initialize(2);

    EXPECT_EQ(f->side, 2);
    EXPECT_EQ(f->posX, 0.0f);
    EXPECT_EQ(f->posY, 0.0f);
    EXPECT_EQ(f->curAct, 100);
    EXPECT_EQ(f->curItem, 0);
    EXPECT_EQ(f->itemFrames, 0);
    EXPECT_EQ(f->ctrlSet, 0);
    EXPECT_EQ(f->attackDone, 0);
    EXPECT_EQ(f->knockBack, 0.0f);
    EXPECT_EQ(f->damageHold, 0);
    EXPECT_EQ(f->moveSpeed, 0.0f);
    EXPECT_EQ(f->getCurrentMotion(), f->findMotion(100));
    EXPECT_EQ(f->hp, 77);
    EXPECT_EQ(f->stamina, 66);
    EXPECT_EQ(f->hpLimit, 88);
}

TEST_F(FighterRecords, ResetMotionForgetsEveryMotionAndTheCurrentOne) {
    auto f = makeFighter(1);
    f->resetMotion();
    EXPECT_TRUE(f->motions.empty());
    EXPECT_EQ(f->getCurrentMotion(), nullptr);
    // An empty fighter steps without a crash and accepts nothing.
    EXPECT_EQ(f->updateMotion(), 0);
    f->insertControlSeaquence(1);
    EXPECT_FALSE(f->checkControlOK());
}

TEST_F(FighterRecords, ScriptTokensMarkTheLastOfEachLineAndTheFirstScriptsOfAKeyStay) {
    Fighter f;
    f.setAIToken(0, {{1100, 1101, 1102}, {1110}});
    // Key 0 already holds scripts, so this call neither replaces nor extends them.
    f.setAIToken(0, {{9999}});
    f.setAIToken(1, {{1200, 1201}});
    ASSERT_EQ(f.aiScripts.size(), 2u);
    const auto& a = f.aiScripts.at(0);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(a[0].size(), 3u);
    EXPECT_EQ(a[0][0].action, 1100);
    EXPECT_EQ(a[0][0].isLast, 0);
    EXPECT_EQ(a[0][1].isLast, 0);
    EXPECT_EQ(a[0][2].action, 1102);
    EXPECT_EQ(a[0][2].isLast, 1);
    ASSERT_EQ(a[1].size(), 1u);
    EXPECT_EQ(a[1][0].isLast, 1);
    EXPECT_EQ(a[1][0].reserved1, 0);
    EXPECT_EQ(a[1][0].reserved2, 0);
    EXPECT_EQ(f.aiScripts.at(1)[0][1].action, 1201);
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        float value;
        int expected;
    };
    // The last row leaves the range of int: 1e12 and -1e12 clamp to its ends, and NAN, which has
    // no nearest integer, gives 0.
    const Case cases[] = {
        {2.5f, 3},   {-2.5f, -3}, {2.4999f, 2}, {0.5f, 1},        {-0.5f, -1},       {0.49f, 0},
        {12.5f, 13}, {70.0f, 70}, {-0.0f, 0},   {1e12f, INT_MAX}, {-1e12f, INT_MIN}, {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(roundHalfAway(c.value), c.expected) << c.value;
}

}  // namespace
