// Versus on one machine: two people's devices (the keyboard's two sets, the controller, the two
// halves of the touch screen) steer the two fighters through the same recogniser, the right-hand
// one mirrored; the result board offers a rematch or the select scene.
#include "CaseNames.h"
#include "SceneTestSupport.h"

#include "FightReplay.h"
#include "SceneSelect.h"
#include "eng/Label.h"

namespace {

// Asked from the director on each call, as SetUp gives each case a fresh one.
eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance().getEventDispatcher();
}

void key(eng::KeyCode k) {
    dispatcher().keyDown(k);
    dispatcher().keyUp(k);
}

void pad(eng::PadButton b) {
    dispatcher().padButtonDown(b);
    dispatcher().padButtonUp(b);
}

// A finger with its own id: two thumbs play at once.
void fingerFlick(int id, const eng::Vec2& from, const eng::Vec2& delta) {
    // Move and lift share one point, so the gesture's whole travel is delta.
    dispatcher().touchDown(id, from);
    dispatcher().touchMove(id, from + delta);
    dispatcher().touchUp(id, from + delta);
}

// On the 800-wide screen these are the middles of the two halves, clear of the buttons in the row
// at height 40.
inline constexpr eng::Vec2 kLeftHalf{200, 240};
inline constexpr eng::Vec2 kRightHalf{600, 240};
// The left-hand buttons mirrored: 800 - 40 = 760 for the guard and 800 - 120 = 680 for the switch.
inline constexpr eng::Vec2 kRightGuard{760, 40};
inline constexpr eng::Vec2 kRightSwitch{680, 40};
inline constexpr eng::Vec2 kRematch{310, 150};  // the result board's buttons, as the retry dialog's
inline constexpr eng::Vec2 kToSelect{490, 150};

std::vector<int> queueOf(const Fighter& f) {
    return {f.ctrlQueue.begin(), f.ctrlQueue.end()};
}

struct DeviceCase {
    const char* name;
    std::function<void()> leftTaps;   // the left-hand person taps once
    std::function<void()> rightTaps;  // the right-hand person taps once
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the same namespace as
// DeviceCase.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class VersusFight : public FightSceneTest {
  protected:
    SceneFighting* startVersus(int left = 1, int right = 6) {
        // Set before start(), which builds the scene; mode 2 keeps start() from touching the run's
        // character.
        gm().versus = true;
        SceneFighting* s = start(2, left, right);
        skipLeadIn();
        ticks(1);
        return s;
    }
};

class VersusDevices : public VersusFight, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(VersusDevices, EachPersonsDeviceSteersTheirOwnFighter) {
    const DeviceCase& c = GetParam();
    SceneFighting* s = startVersus();
    ASSERT_TRUE(s->versus());
    // No tick runs in this test after the start, so the codes stay in the queues: that is why the
    // left tap is still there at the last check.
    c.leftTaps();
    EXPECT_EQ(queueOf(*s->match.player), std::vector<int>{ControlCode::kTap01});
    EXPECT_TRUE(s->match.opponent->ctrlQueue.empty()) << "the left-hand input is not the right's";
    c.rightTaps();
    EXPECT_EQ(queueOf(*s->match.opponent), std::vector<int>{ControlCode::kTap01});
    EXPECT_EQ(queueOf(*s->match.player), std::vector<int>{ControlCode::kTap01});
}

// Each case pairs one tap for the left-hand fighter with one for the right. The controller called
// without an index steers the right hand, and the one with index 1 the left.
INSTANTIATE_TEST_SUITE_P(
    Devices, VersusDevices,
    ::testing::Values(DeviceCase{"one keyboard split in two sets", [] { key(eng::KeyCode::J); },
                                 [] { key(eng::KeyCode::Enter); }},
                      DeviceCase{"the keyboard and a controller", [] { key(eng::KeyCode::J); },
                                 [] { pad(eng::PadButton::A); }},
                      DeviceCase{"two controllers, the second the left hand's",
                                 [] {
                                     dispatcher().padButtonDown(eng::PadButton::A, 1);
                                     dispatcher().padButtonUp(eng::PadButton::A, 1);
                                 },
                                 [] { pad(eng::PadButton::A); }},
                      DeviceCase{"the two halves of the touch screen",
                                 [] {
                                     // The place where the finger lands picks the fighter, not its
                                     // id: VersusFlicks uses id 1 on either half.
                                     dispatcher().touchDown(1, kLeftHalf);
                                     dispatcher().touchUp(1, kLeftHalf);
                                 },
                                 [] {
                                     dispatcher().touchDown(2, kRightHalf);
                                     dispatcher().touchUp(2, kRightHalf);
                                 }}),
    casenames::ByName());

struct FlickCase {
    const char* name;
    bool rightHand;
    eng::Vec2 delta;
    // The expected code as the fighter sees it: 5 forward, 8 back, 10 up, 1 a plain tap.
    int code;
};
void PrintTo(const FlickCase& c, std::ostream* os) {
    *os << c.name;
}

class VersusFlicks : public VersusFight, public ::testing::WithParamInterface<FlickCase> {};

TEST_P(VersusFlicks, ForwardIsAlwaysTowardTheOpponent) {
    const FlickCase& c = GetParam();
    SceneFighting* s = startVersus();
    fingerFlick(1, c.rightHand ? kRightHalf : kLeftHalf, c.delta);
    const Fighter& mover = c.rightHand ? *s->match.opponent : *s->match.player;
    const Fighter& other = c.rightHand ? *s->match.player : *s->match.opponent;
    EXPECT_EQ(queueOf(mover), std::vector<int>{c.code});
    EXPECT_TRUE(other.ctrlQueue.empty());
}

// A flick to the left gives 5 for the right hand and 8 for the left, as forward depends on the
// side. The last two cases fix the limit: 39.9 units still count as a tap (1), 40 as a flick (5).
INSTANTIATE_TEST_SUITE_P(
    Flicks, VersusFlicks,
    ::testing::Values(
        FlickCase{"the left hand's flick to the right is forward", false, {50, 0}, 5},
        FlickCase{"the left hand's flick to the left is back", false, {-50, 0}, 8},
        FlickCase{"the right hand's flick to the left is forward", true, {-50, 0}, 5},
        FlickCase{"the right hand's flick to the right is back", true, {50, 0}, 8},
        FlickCase{"the right hand's up flick stays up", true, {0, 50}, 10},
        FlickCase{"39 units to the left is no flick for the right hand either", true, {-39.9f, 0}, 1},
        FlickCase{"exactly 40 to the left is a forward flick for the right hand", true, {-40, 0}, 5}),
    casenames::ByName());

TEST_F(VersusFight, TheRightHandArrowTowardTheOpponentIsForwardAndChainsLikeTheLeftHandsFlicks) {
    SceneFighting* s = startVersus();
    // Left is forward for the right-hand fighter: the first press gives 5, the second in a row 6.
    // Right is then back, 8.
    key(eng::KeyCode::Left);
    key(eng::KeyCode::Left);
    key(eng::KeyCode::Right);
    EXPECT_EQ(queueOf(*s->match.opponent), (std::vector<int>{5, 6, 8}));
    EXPECT_TRUE(s->match.player->ctrlQueue.empty()) << "the arrows are the right-hand set's in versus";
}

TEST_F(VersusFight, TwoThumbsPlayAtOnceAndEachLiftEndsOnlyItsOwnGesture) {
    SceneFighting* s = startVersus();
    dispatcher().touchDown(1, kLeftHalf);
    dispatcher().touchDown(2, kRightHalf);
    // The right thumb's flick toward the opponent, while the left thumb rests.
    dispatcher().touchMove(2, kRightHalf + eng::Vec2{-60, 0});
    // The move alone, 60 units, already queued the flick; the lift that follows adds nothing, as
    // the last check shows.
    EXPECT_EQ(queueOf(*s->match.opponent), std::vector<int>{5});
    EXPECT_TRUE(s->match.player->ctrlQueue.empty()) << "the right thumb's move is not the left's";
    dispatcher().touchUp(2, kRightHalf + eng::Vec2{-60, 0});
    // controls() follows the left hand, so the other finger's lift must not end its gesture.
    EXPECT_TRUE(s->controls().gestures().tracking()) << "the left thumb is still down";
    dispatcher().touchUp(1, kLeftHalf);
    EXPECT_EQ(queueOf(*s->match.player), std::vector<int>{1});
    EXPECT_EQ(queueOf(*s->match.opponent), std::vector<int>{5});
}

TEST_F(VersusFight, TheRightHandsGuardAndSwitchButtonsSteerOnlyTheRightHandFighter) {
    SceneFighting* s = startVersus();
    dispatcher().touchDown(3, kRightGuard);
    ticks(2);
    // With ctrlSet 0 the act expected is 0 * 100 + 103 = 103; with set 1 it would be 203.
    EXPECT_EQ(s->match.opponent->curAct, s->match.opponent->ctrlSet * 100 + 103) << "the guard stance";
    EXPECT_FALSE(s->controls().gestures().guardHeld());
    EXPECT_EQ(s->baseLayer->getChildByTag(SceneFighting::kTagGuardButtonRight)->getScale(),
              SceneFighting::kPressedScale);
    dispatcher().touchUp(3, kRightGuard);
    ticks(1);
    EXPECT_FALSE(s->rightControls()->gestures().guardHeld());

    dispatcher().touchDown(4, kRightSwitch);
    dispatcher().touchUp(4, kRightSwitch);
    // The switch takes effect with the touch itself, while the label is read after a tick; "B"
    // goes with set 1.
    EXPECT_EQ(s->match.opponent->ctrlSet, 1);
    EXPECT_EQ(s->match.player->ctrlSet, 0);
    ticks(1);
    const auto* set = s->baseLayer->getChildByTag(SceneFighting::kTagSwitchButtonRight)
                          ->getChildByTag<eng::Label>(SceneFighting::kTagMoveSet);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getString(), "B");
}

TEST_F(VersusFight, TheComputerLeavesTheRightHandFighterAloneAndItsQueueIsServed) {
    SceneFighting* s = startVersus();
    const int stance = s->match.opponent->curAct;
    // No input comes in these ticks, so a new act would have to come from a computer's turn.
    ticks(120);
    EXPECT_EQ(s->match.opponent->curAct, stance) << "no computer turn for a person's fighter";
    key(eng::KeyCode::Enter);
    ticks(1);
    EXPECT_NE(s->match.opponent->curAct, stance) << "the tap's motion started";
}

TEST_F(VersusFight, AKnockOutShowsWhoWonAndHowAndRematchFightsTheSameTwoAgain) {
    SceneFighting* s = startVersus(3, 9);
    s->match.opponent->hp = 1;
    key(eng::KeyCode::J);
    ASSERT_GT(tickUntilPhase(FightPhase::kKnockOutCalled, 60), 0);
    EXPECT_EQ(boardText(SceneFighting::kTagMessage), "K.O.") << "the message names no one";
    ASSERT_GT(tickUntilPhase(FightPhase::kStageOver, 200), 0);
    ASSERT_TRUE(shown(SceneFighting::kTagVersusResult));
    EXPECT_EQ(boardText(SceneFighting::kTagVersusResult), "Left wins by K.O.\nTester3");
    EXPECT_FALSE(shown(SceneFighting::kTagResultBoard)) << "no run score in versus";
    EXPECT_FALSE(shown(SceneFighting::kTagRetryDialog));

    touch(kRematch);
    EXPECT_FALSE(shown(SceneFighting::kTagVersusResult));
    // The rematch restarts the fight in place, within the touch and without a tick, so s still
    // points at the running layer.
    EXPECT_EQ(s->match.fightPhase, FightPhase::kOpeningWait);
    EXPECT_EQ(s->match.opponent->hp, s->match.opponent->hpMax);
    EXPECT_EQ(running(), s) << "the same scene, the same two fighters";
    EXPECT_EQ(gm().playerChara, 3);
    EXPECT_EQ(gm().enemyChara, 9);
    EXPECT_EQ(gm().stageRetry, 0) << "a rematch is no retry of a run";
}

TEST_F(VersusFight, ARightHandWinOnTimeSaysSoAndSelectLeadsToTheSelectForTwo) {
    SceneFighting* s = startVersus();
    // The opponent keeps its hit points and nobody strikes, so 10 is enough to put the left side
    // behind.
    s->match.player->hp = 10;
    gm().timeLeft = 0.0;
    // Time runs out on the next counted step: the right-hand fighter has more hit points left.
    s->match.fightPhase = FightPhase::kFight;
    ASSERT_GT(tickUntilPhase(FightPhase::kTimeOutCalled, 7300), 0);
    EXPECT_EQ(boardText(SceneFighting::kTagMessage), "TimeOut");
    ASSERT_GT(tickUntilPhase(FightPhase::kStageOver, 200), 0);
    EXPECT_EQ(boardText(SceneFighting::kTagVersusResult), "Right wins on time\nTester6");

    touch(kToSelect);
    // The change of scene needs ticks to happen; from() then gives null unless the select scene
    // runs.
    ticks(2);
    SceneSelect* select = SceneSelect::from(eng::Director::getInstance().getRunningScene());
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(gm().versus) << "back to the choice for two";
}

TEST_F(VersusFight, AVersusFightIsNotRecordedAsAOnePlayerReplay) {
    // Today's replay holds one person's input: a versus fight's would replay wrong.
    FightRecorder& recorder = FightRecorder::start();
    // The recorder runs before the scene is built, so an empty list shows the fight was left out
    // on purpose, not missed by a late start.
    startVersus();
    key(eng::KeyCode::Enter);
    ticks(10);
    EXPECT_TRUE(recorder.replay().fights.empty());
    // Stopped after the check, so recording does not carry over into the next case.
    FightRecorder::stop();
}

TEST_F(VersusFight, ARightHandCharacterWithoutGuardHasNoGuardButtonAndItsPlaceStartsAGesture) {
    SceneFighting* s = startVersus(1, 5);
    EXPECT_FALSE(s->baseLayer->getChildByTag(SceneFighting::kTagGuardButtonRight)->isVisible());
    EXPECT_TRUE(s->baseLayer->getChildByTag(SceneFighting::kTagGuardButton)->isVisible());
    // With its button hidden, the right guard place is ordinary screen of the right half: down and
    // up there give a tap to the right-hand fighter.
    dispatcher().touchDown(5, kRightGuard);
    dispatcher().touchUp(5, kRightGuard);
    EXPECT_FALSE(s->rightControls()->gestures().guardHeld());
    EXPECT_EQ(queueOf(*s->match.opponent), std::vector<int>{ControlCode::kTap01});
}
