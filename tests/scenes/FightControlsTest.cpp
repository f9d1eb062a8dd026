// Touch controls: gestures becoming control codes, chains, the charge time, the buttons and the
// back key.
#include "CaseNames.h"
#include "SceneTestSupport.h"

#include "AppDelegate.h"
#include <vector>

#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/WebView.h"

namespace {

// One gesture of a sequence: a move from the open spot (none = a tap), and how long the finger
// rests before it moves or lifts.
struct Gesture {
    // Added to the open spot for both the move and the lift, in design units; positive x is right
    // and positive y is up.
    eng::Vec2 delta;
    // Passes after the finger goes down and before it moves, so a flick can be charged as well as
    // a tap.
    long restMicros = 0;
};

constexpr Gesture tap{{0, 0}};
// 50 is clear of the limit of 40 at which a move becomes a flick; the first two cases test that
// limit itself.
constexpr Gesture right{{50, 0}};
constexpr Gesture left{{-50, 0}};

// A row of the table below: gestures made one after another in the same fight, and the codes they
// must give as one list. Chains carry over from one gesture to the next, so the order matters.
struct GestureCase {
    const char* name;
    // Also picks the chain lengths. In the fixture, set 0 chains three taps and two right flicks,
    // while set 1 chains two taps and has no second right flick.
    int ctrlSet;
    std::vector<Gesture> gestures;
    std::vector<int> codes;
    int tapChainMax = 0;  // 0: the fixture's own for the set
};
// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// GestureCase; failures then show the name of the case.
void PrintTo(const GestureCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class GestureCodes : public FightSceneTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(GestureCodes, SendTheirControlCodesInOrder) {
    const GestureCase& c = GetParam();
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.player->ctrlSet = c.ctrlSet;
    if (c.tapChainMax > 0) s->match.player->tapChainMax[c.ctrlSet] = c.tapChainMax;
    std::vector<int> sent;
    for (const Gesture& g : c.gestures) {
        down(at::open);
        if (g.restMicros > 0) {
            clock->advanceMicros(g.restMicros);
            ticks(1);  // the hold check runs in the match step
        }
        if (g.delta.x != 0 || g.delta.y != 0) move(at::open + g.delta);
        up(at::open + g.delta);
        sent.insert(sent.end(), s->match.player->ctrlQueue.begin(), s->match.player->ctrlQueue.end());
        s->match.player->ctrlQueue.clear();
    }
    EXPECT_EQ(sent, c.codes) << c.name;
}

// Taps give 1, 2, 3 along the chain and 4 when charged. Right flicks give 5 and 6, charged 7; left
// 8, charged 9; up 10, charged 11; down 12, charged 13. Sideways wins over up and down once it
// reaches 40 itself: {50, 60} is a right flick although it goes further up. A chain that reaches
// its length starts over, so four taps with a chain of three give 1, 2, 3, 1.
INSTANTIATE_TEST_SUITE_P(
    Touches, GestureCodes,
    ::testing::Values(
        GestureCase{"exactly 40 to the right is a flick", 0, {{{40, 0}}}, {5}},
        GestureCase{"39.9 to the right is a tap", 0, {{{39.9f, 0}}}, {1}},
        GestureCase{"diagonal up-right counts as right", 0, {{{50, 60}}}, {5}},
        GestureCase{"diagonal up-left counts as left", 0, {{{-45, 45}}}, {8}},
        GestureCase{"up and down", 0, {{{0, 40}}, {{0, -40}}}, {10, 12}},
        GestureCase{"lifted after 80 ms is a tap", 0, {{{0, 0}, 80000 - 16667}}, {1}},
        GestureCase{"held 90 ms is not yet charged", 0, {{{0, 0}, 90000}}, {1}},
        GestureCase{"held 120 ms and lifted is a charged tap", 0, {{{0, 0}, 120000}}, {4}},
        GestureCase{"charged flicks",
                    0,
                    {{{50, 0}, 120000}, {{-50, 0}, 120000}, {{0, 50}, 120000}, {{0, -50}, 120000}},
                    {7, 9, 11, 13}},
        GestureCase{"four taps with a chain of three", 0, {tap, tap, tap, tap}, {1, 2, 3, 1}},
        GestureCase{"four taps with a chain of two", 1, {tap, tap, tap, tap}, {1, 2, 1, 2}},
        GestureCase{"taps with a chain of one", 0, {tap, tap, tap}, {1, 1, 1}, 1},
        GestureCase{"right flicks with a chain of two", 0, {right, right, right, right}, {5, 6, 5, 6}},
        GestureCase{"right flicks with a chain of one", 1, {right, right}, {5, 5}},
        GestureCase{"a tap between right flicks restarts the flick chain", 0, {right, tap, right}, {5, 1, 5}},
        GestureCase{"a left flick ends a tap chain", 0, {tap, left, tap}, {1, 8, 1}}),
    casenames::ByName());

TEST_F(FightSceneTest, TapChainRestartsAfterMoreThanOneSecondOfMatchTime) {
    SceneFighting* s = start(2);
    skipLeadIn();
    touch(at::open);
    EXPECT_EQ(s->match.player->tapCount, 1);
    ticks(59);
    touch(at::open);
    EXPECT_EQ(s->match.player->ctrlQueue.back(), 2) << "within the second the chain goes on";
    EXPECT_EQ(s->match.player->tapCount, 2);
    // The first tap was one step into the fight; 61 steps later the chain is over a second old.
    ticks(3);
    EXPECT_EQ(s->match.player->tapCount, 0) << "the window counts from the first tap of the chain";
    EXPECT_EQ(s->match.player->tapChainStart, -1.0);
    touch(at::open);
    EXPECT_EQ(s->match.player->ctrlQueue.back(), 1);
}

// A tap lifted while "Go!!" shows is taken at match time 0, so its chain closes one second into the
// fight; a tap two seconds in starts a new chain. In a later stage the clock was last started for
// the stage before, which must not count either.
class TapDuringGo : public FightSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(TapDuringGo, OpensAChainThatClosesOneSecondIntoTheFight) {
    const int stage = GetParam();
    start(0, 1, 6, 1);
    for (int fought = 1; fought < stage; ++fought) {
        skipLeadIn();
        ticks(30 * 60);  // half a minute of this stage's clock
        winByKnockOut();
        touch(at::boardOk);
        ticks(1);  // the next stage's scene takes over
        ASSERT_NE(running(), nullptr);
    }
    ASSERT_EQ(gm().stageNum, stage);
    SceneFighting* s = running();
    ASSERT_GT(tickUntilPhase(3), 0);
    touch(at::open);
    ASSERT_FALSE(s->match.player->ctrlQueue.empty());
    EXPECT_EQ(s->match.player->ctrlQueue.back(), 1);
    EXPECT_EQ(s->match.player->tapChainStart, 0.0);
    ASSERT_GT(tickUntilPhase(4), 0);
    ticks(2 * 60);
    EXPECT_EQ(s->match.player->tapCount, 0) << "the window closed a second into the fight";
    touch(at::open);
    EXPECT_EQ(s->match.player->ctrlQueue.back(), 1) << "a new chain, not the second tap of the old one";
}

INSTANTIATE_TEST_SUITE_P(Stages, TapDuringGo, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "stage" + std::to_string(info.param);
                         });

TEST_F(FightSceneTest, MovesAndLiftsBeforeGoAreIgnoredButTheGestureStartsEarly) {
    SceneFighting* s = start(2);
    ASSERT_GT(tickUntilPhase(2), 0);
    down(at::open);
    EXPECT_TRUE(s->controls().gestures().tracking());
    move(at::open + eng::Vec2{100, 0});
    EXPECT_TRUE(s->controls().gestures().tracking()) << "no flick before Go!!";
    ASSERT_GT(tickUntilPhase(3), 0);
    up(at::open);
    ASSERT_EQ(s->match.player->ctrlQueue.size(), 1u);
    EXPECT_EQ(s->match.player->ctrlQueue.front(), 4) << "held through Ready, the lift is a charged tap";
}

TEST_F(FightSceneTest, GuardHeldTakesTheGuardStanceAndSlidingOffOrLiftingReleasesIt) {
    SceneFighting* s = start(2);
    skipLeadIn();
    down(at::guard);
    EXPECT_TRUE(s->controls().gestures().guardHeld());
    EXPECT_FALSE(s->controls().gestures().tracking());
    ticks(1);
    EXPECT_EQ(s->match.player->curAct, 103);
    move(at::guard + eng::Vec2{10, 10});
    EXPECT_TRUE(s->controls().gestures().guardHeld()) << "moving on the button keeps the guard";
    move({300, 200});
    EXPECT_FALSE(s->controls().gestures().guardHeld());
    EXPECT_EQ(s->match.player->curAct, 100);
    up({300, 200});
    EXPECT_TRUE(s->match.player->ctrlQueue.empty()) << "the finger that held the guard sends nothing";

    down(at::guard);
    ticks(3);
    EXPECT_EQ(s->match.player->curAct, 103);
    up(at::guard);
    EXPECT_FALSE(s->controls().gestures().guardHeld());
    EXPECT_EQ(s->match.player->curAct, 100);
}

// The held Guard button is drawn a little smaller, but its box stays the 80 x 80 rectangle: a
// thumb sliding near its edge keeps the guard, and a touch there just after a release presses it
// again instead of starting a gesture.
TEST_F(FightSceneTest, TheGuardButtonsBoxIsItsWholeRectangleWhileHeldOrDrawnSmaller) {
    const eng::Vec2 nearEdges[] = {{2, 40}, {78, 40}, {40, 2}, {40, 78}, {1, 1}, {79, 79}};
    SceneFighting* s = start(2);
    skipLeadIn();
    for (const eng::Vec2& edge : nearEdges) {
        SCOPED_TRACE(::testing::Message() << "at (" << edge.x << ", " << edge.y << ")");
        down(at::guard);
        ticks(2);
        move(edge);
        ticks(2);
        EXPECT_TRUE(s->controls().gestures().guardHeld()) << "sliding near the edge keeps the guard";
        EXPECT_EQ(s->match.player->curAct, 103);
        up(edge);
        ticks(1);
        down(edge);
        EXPECT_TRUE(s->controls().gestures().guardHeld()) << "a touch near the edge presses Guard";
        EXPECT_FALSE(s->controls().gestures().tracking()) << "and starts no gesture";
        up(edge);
        ticks(2);
    }
}

TEST_F(FightSceneTest, SwitchFlipsTheControlSetEmptiesTheQueuesAndStartsNoGesture) {
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.player->insertControlSeaquence(1);
    s->match.opponent->insertControlSeaquence(300);
    touch(at::switchButton);
    EXPECT_EQ(s->match.player->ctrlSet, 1);
    EXPECT_EQ(s->match.player->curAct, 200);
    EXPECT_TRUE(s->match.player->ctrlQueue.empty());
    EXPECT_TRUE(s->match.opponent->ctrlQueue.empty());
    EXPECT_FALSE(s->controls().gestures().tracking());
    touch(at::switchButton);
    EXPECT_EQ(s->match.player->ctrlSet, 0);
    EXPECT_EQ(s->match.player->curAct, 100);
}

TEST_F(FightSceneTest, PauseMenuStopsTheFightAndTheClockUntilContinue) {
    SceneFighting* s = start(2);
    skipLeadIn();
    ticks(60);
    touch(at::pause);
    ASSERT_TRUE(s->pauseMenuShown);
    EXPECT_TRUE(shown(10005));
    EXPECT_NE(s->getChildByTag(60000), nullptr) << "the tutorial page opens beside the menu";
    const std::string clockText = boardText(4000);
    const int frames = s->match.player->itemFrames;
    ticks(600);
    EXPECT_EQ(boardText(4000), clockText);
    EXPECT_EQ(s->match.player->itemFrames, frames) << "motions do not advance while paused";
    auto* page = s->getChildByTag<eng::WebView>(60000);
    ASSERT_NE(page, nullptr);
    bool pageTouched = false;
    page->onTouched = [&](eng::WebView&) { pageTouched = true; };
    touch({600, 240});
    EXPECT_TRUE(pageTouched) << "touches on the tutorial page are the page's own";
    touch({300, 400});
    EXPECT_TRUE(s->pauseMenuShown) << "a touch beside the buttons leaves the menu open";
    touch(at::pauseContinue);
    EXPECT_FALSE(s->pauseMenuShown);
    EXPECT_FALSE(shown(10005));
    EXPECT_EQ(s->getChildByTag(60000), nullptr);
    ticks(2);
    // 61 counted steps of the clock have run: the ten paused seconds are not counted.
    EXPECT_NEAR(gm().timeLeft, 120.0 - 61.0 / 60.0, 0.001);
}

// The page is painted once per fight and shown again when the menu reopens: it must come back as
// the character's page, from its top, with the same pixels, whatever the player did in it before.
TEST_F(FightSceneTest, ReopeningThePauseMenuShowsTheCharactersPageFromItsTopAgain) {
    SceneFighting* s = start(2);
    skipLeadIn();
    touch(at::pause);
    // The page loads in a tick, not in the touch that opens the menu, so its file and pixels can
    // be read only after this.
    ticks(1);
    auto* page = s->getChildByTag<eng::WebView>(60000);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isLoaded());
    const std::string file = page->currentFile();
    eng::Image first;
    ASSERT_TRUE(page->pixelsOfPage(first));
    // Leaves the page in a changed state, so that a reopened page which kept its scroll would be
    // noticed.
    page->scrollBy(200);
    ASSERT_GT(page->scrollY(), 0.0f) << "the page is taller than the view";
    touch(at::pauseContinue);
    EXPECT_EQ(s->getChildByTag(60000), nullptr);
    ticks(30);
    touch(at::pause);
    // Looked up again because closing the menu took the page out of the scene.
    page = s->getChildByTag<eng::WebView>(60000);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isLoaded()) << "as before, the page shows from the next tick";
    ticks(1);
    ASSERT_TRUE(page->isLoaded());
    EXPECT_EQ(page->currentFile(), file);
    EXPECT_EQ(page->scrollY(), 0.0f);
    eng::Image again;
    ASSERT_TRUE(page->pixelsOfPage(again));
    EXPECT_EQ(again.rgba, first.rgba);
    bool touched = false;
    page->onTouched = [&](eng::WebView&) { touched = true; };
    touch({600, 240});
    EXPECT_TRUE(touched) << "the page takes its touches again";
    touch(at::pauseContinue);
    touch({600, 240});
    EXPECT_FALSE(s->pauseMenuShown);
    // Cleared so that the next touch alone decides the check.
    touched = false;
    touch({600, 240});
    EXPECT_FALSE(touched) << "a closed page takes no touches";
}

TEST_F(FightSceneTest, GoingToTheBackgroundDuringAFightOpensThePauseMenuAndStopsTheClock) {
    SceneFighting* s = start(2);
    skipLeadIn();
    ticks(60);
    // Used just for its two background callbacks; the running fight comes from the fixture.
    AppDelegate app;
    app.applicationDidEnterBackground();
    EXPECT_TRUE(s->pauseMenuShown);
    EXPECT_TRUE(shown(10005));
    // The clock jumps with no step run, as when the app is suspended, so the first step back sees
    // a gap of ten seconds.
    clock->advanceMicros(10 * 1000000);  // ten seconds away
    app.applicationWillEnterForeground();
    ticks(30);
    EXPECT_TRUE(s->pauseMenuShown) << "the player resumes from the menu";
    touch(at::pauseContinue);
    ticks(2);
    // 61 counted steps of the clock have run: the time away and in the menu is not counted.
    EXPECT_NEAR(gm().timeLeft, 120.0 - 61.0 / 60.0, 0.001);
}

TEST_F(FightSceneTest, GoingToTheBackgroundLeavesAnOpenDialogOrTheResultAsItIs) {
    SceneFighting* s = start(2);
    skipLeadIn();
    backKey();
    ASSERT_TRUE(s->quitDialogShown);
    AppDelegate app;
    app.applicationDidEnterBackground();
    EXPECT_FALSE(s->pauseMenuShown) << "the quit dialog stays the one open";
    app.applicationWillEnterForeground();
    // Closes the quit dialog, so that the fight runs on and can be won for the second half of the
    // test.
    backKey();
    winByKnockOut();
    ASSERT_TRUE(shown(SceneFighting::kTagResultBoard));
    app.applicationDidEnterBackground();
    EXPECT_FALSE(s->pauseMenuShown) << "no menu over the result";
    app.applicationWillEnterForeground();
}

TEST_F(FightSceneTest, BackKeyOpensAndClosesTheQuitDialogWithTheClockPaused) {
    SceneFighting* s = start(2);
    ASSERT_GT(tickUntilPhase(2), 0);
    backKey();
    EXPECT_FALSE(s->quitDialogShown) << "the back key does nothing before Go!!";
    skipLeadIn();
    ticks(30);
    backKey();
    ASSERT_TRUE(s->quitDialogShown);
    EXPECT_TRUE(shown(10009));
    const double left = gm().timeLeft;
    // Five seconds of steps with the dialog open must leave the time unchanged to the last digit.
    ticks(300);
    EXPECT_DOUBLE_EQ(gm().timeLeft, left);
    backKey();
    EXPECT_FALSE(s->quitDialogShown);
    // One of these two steps is counted, hence the difference of a single sixtieth of a second.
    ticks(2);
    EXPECT_NEAR(gm().timeLeft, left - 1.0 / 60.0, 0.001);

    // From here the pause menu is open when the back key comes. One press swaps it for the quit
    // dialog and takes the tutorial page away with it, so the two are not open together.
    touch(at::pause);
    backKey();
    EXPECT_FALSE(s->pauseMenuShown) << "back closes the pause menu and opens the quit dialog";
    EXPECT_TRUE(s->quitDialogShown);
    EXPECT_EQ(s->getChildByTag(60000), nullptr);
    touch(at::quitNo);
    EXPECT_FALSE(s->quitDialogShown);
    EXPECT_NE(running(), nullptr);
}

TEST_F(FightSceneTest, QuitYesLeavesWithoutSavingTheRun) {
    start(0);
    skipLeadIn();
    backKey();
    touch(at::quitYes);
    // The scene changes in the next tick; after that running() gives null, as the scene on show is
    // no fight.
    ticks(1);
    EXPECT_EQ(running(), nullptr);
    EXPECT_FALSE(eng::settings().has("stage_num_saved"));
}

TEST_F(FightSceneTest, QueuedCodeThatWaitsThreeSecondsIsDropped) {
    SceneFighting* s = start(2);
    skipLeadIn();
    s->match.player->changeMotion(0, true);  // a down motion that never accepts commands
    touch(at::open);
    ticks(179);
    EXPECT_EQ(s->match.player->ctrlQueue.size(), 1u);
    ticks(1);
    EXPECT_TRUE(s->match.player->ctrlQueue.empty());
    EXPECT_EQ(s->match.player->tapCount, 0);
}

TEST_F(FightSceneTest, TheControlsShowTheMoveSetAChargedTouchAndAHeldGuard) {
    SceneFighting* s = start(2);
    skipLeadIn();
    eng::Node* switchButton = s->baseLayer->getChildByTag(SceneFighting::kTagSwitchButton);
    auto* set = switchButton->getChildByTag<eng::Label>(SceneFighting::kTagMoveSet);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->getString(), "A");
    touch(at::switchButton);
    // The letter is brought up to date in the match step, not in the touch, so a tick has to come
    // before the check.
    ticks(1);
    EXPECT_EQ(set->getString(), "B");
    touch(at::switchButton);
    ticks(1);
    EXPECT_EQ(set->getString(), "A");

    // A touch held past the charge time glows where it went down, until it is lifted.
    eng::Node* glow = s->baseLayer->getChildByTag(SceneFighting::kTagChargeGlow);
    ASSERT_NE(glow, nullptr);
    down(at::open);
    ticks(1);
    EXPECT_FALSE(glow->isVisible()) << "not yet charged";
    // With the step before and the step after, the finger has been down for about 133 ms, past the
    // charge time.
    clock->advanceMicros(100000);
    ticks(1);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(glow->getPosition(), at::open);
    up(at::open);
    ticks(1);
    EXPECT_FALSE(glow->isVisible());

    // Guard held: the button is pressed in; let go, it comes back out.
    eng::Node* guard = s->baseLayer->getChildByTag(SceneFighting::kTagGuardButton);
    down(at::guard);
    ticks(1);
    // Any scale below 1 passes, so the exact depth of the press can change without touching this
    // test.
    EXPECT_LT(guard->getScale(), 1.0f);
    up(at::guard);
    ticks(1);
    EXPECT_EQ(guard->getScale(), 1.0f);
}
