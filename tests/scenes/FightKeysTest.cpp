// The keyboard in a fight: bound keys give the same control codes as the touch gestures they stand
// for (through the same recogniser), press the Guard, Switch and Pause buttons, follow the same
// gates, and can be remapped in controls.conf.
#include <fstream>
#include <vector>

#include "CaseNames.h"
#include "KeyBindings.h"
#include "SceneTestSupport.h"
#include "eng/Director.h"

namespace {

using eng::KeyCode;

// One key of a sequence and how long it is held before its release.
struct Press {
    KeyCode key;
    long holdMicros = 0;
};

struct KeyCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<int> codes;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// The touch gesture a default key stands for: the move from the open spot (none = a tap).
eng::Vec2 touchDeltaFor(KeyCode key) {
    switch (key) {
        case KeyCode::D:
        case KeyCode::Right:
            return {50, 0};
        case KeyCode::A:
        case KeyCode::Left:
            return {-50, 0};
        case KeyCode::W:
        case KeyCode::Up:
            return {0, 50};
        case KeyCode::S:
        case KeyCode::Down:
            return {0, -50};
        default:
            return {0, 0};
    }
}

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance().getEventDispatcher();
}

}  // namespace

class FightKeys : public FightSceneTest {
  protected:
    // Holds `p.key` for its time (the hold check runs in the match step) and releases it.
    void press(const Press& p) {
        dispatcher().keyDown(p.key);
        if (p.holdMicros > 0) {
            clock->advanceMicros(p.holdMicros);
            ticks(1);
        }
        dispatcher().keyUp(p.key);
    }
    // The same gesture by touch.
    void touchFor(const Press& p) {
        down(at::open);
        if (p.holdMicros > 0) {
            clock->advanceMicros(p.holdMicros);
            ticks(1);
        }
        const eng::Vec2 delta = touchDeltaFor(p.key);
        if (delta.x != 0 || delta.y != 0) move(at::open + delta);
        up(at::open + delta);
    }
    std::vector<int> takeQueue() {
        SceneFighting* s = running();
        std::vector<int> q(s->match.player->ctrlQueue.begin(), s->match.player->ctrlQueue.end());
        s->match.player->ctrlQueue.clear();
        return q;
    }
};

class KeyGestures : public FightKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyGestures, SendTheCodesOfTheTouchesTheyStandFor) {
    const KeyCase& c = GetParam();
    start(2);
    skipLeadIn();
    std::vector<int> byKeys;
    for (const Press& p : c.presses) {
        press(p);
        const std::vector<int> q = takeQueue();
        byKeys.insert(byKeys.end(), q.begin(), q.end());
    }
    EXPECT_EQ(byKeys, c.codes);

    // The same gestures by touch, in a fresh fight, give the same codes.
    eng::Director::getInstance().reset();
    GameManager::resetForTests();
    start(2);
    skipLeadIn();
    std::vector<int> byTouch;
    for (const Press& p : c.presses) {
        touchFor(p);
        const std::vector<int> q = takeQueue();
        byTouch.insert(byTouch.end(), q.begin(), q.end());
    }
    EXPECT_EQ(byKeys, byTouch);
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyGestures,
    ::testing::Values(
        KeyCase{"J is a tap", {{KeyCode::J}}, {1}},
        KeyCase{"J held 120 ms is a charged tap", {{KeyCode::J, 120000}}, {4}},
        KeyCase{"J held 90 ms is not yet charged", {{KeyCode::J, 90000}}, {1}},
        KeyCase{"D A W S are the four flicks",
                {{KeyCode::D}, {KeyCode::A}, {KeyCode::W}, {KeyCode::S}},
                {5, 8, 10, 12}},
        KeyCase{"the arrows are the four flicks",
                {{KeyCode::Right}, {KeyCode::Left}, {KeyCode::Up}, {KeyCode::Down}},
                {5, 8, 10, 12}},
        KeyCase{"held flick keys are charged flicks",
                {{KeyCode::D, 120000}, {KeyCode::A, 120000}, {KeyCode::W, 120000}, {KeyCode::S, 120000}},
                {7, 9, 11, 13}},
        KeyCase{"J four times chains like four taps",
                {{KeyCode::J}, {KeyCode::J}, {KeyCode::J}, {KeyCode::J}},
                {1, 2, 3, 1}},
        KeyCase{"D twice chains like two right flicks", {{KeyCode::D}, {KeyCode::D}}, {5, 6}},
        KeyCase{"a tap between right flicks restarts the flick chain",
                {{KeyCode::D}, {KeyCode::J}, {KeyCode::D}},
                {5, 1, 5}}),
    casenames::ByName());

TEST_F(FightKeys, GuardKeyHoldsTheGuardUntilItsReleaseAndGesturesWaitMeanwhile) {
    SceneFighting* s = start(2);
    skipLeadIn();
    dispatcher().keyDown(KeyCode::K);
    EXPECT_TRUE(s->controls().gestures().guardHeld());
    ticks(1);
    EXPECT_EQ(s->match.player->curAct, 103);
    press({KeyCode::J});
    EXPECT_TRUE(takeQueue().empty()) << "no gesture while the guard is held, as with one finger";
    dispatcher().keyUp(KeyCode::K);
    EXPECT_FALSE(s->controls().gestures().guardHeld());
    EXPECT_EQ(s->match.player->curAct, 100);
}

TEST_F(FightKeys, SwitchAndPauseKeysPressTheirButtons) {
    SceneFighting* s = start(2);
    skipLeadIn();
    press({KeyCode::L});
    EXPECT_EQ(s->match.player->ctrlSet, 1);
    EXPECT_EQ(s->match.player->curAct, 200);
    press({KeyCode::P});
    ASSERT_TRUE(s->pauseMenuShown);
    EXPECT_TRUE(shown(10005));
    press({KeyCode::J});
    EXPECT_TRUE(takeQueue().empty()) << "gesture keys do nothing while the menu is open";
    press({KeyCode::P});
    EXPECT_FALSE(s->pauseMenuShown) << "Pause again goes back to the fight";
    EXPECT_FALSE(shown(10005));
    press({KeyCode::J});
    EXPECT_EQ(takeQueue(), std::vector<int>{1});
}

TEST_F(FightKeys, KeysBeforeGoFollowTheTouchGates) {
    SceneFighting* s = start(2);
    ASSERT_GT(tickUntilPhase(2), 0);
    dispatcher().keyDown(KeyCode::D);
    EXPECT_TRUE(s->controls().gestures().tracking()) << "a press during Ready starts the gesture";
    dispatcher().keyUp(KeyCode::D);
    EXPECT_TRUE(takeQueue().empty()) << "no flick before Go!!";
}

TEST_F(FightKeys, ControlsFileBesideTheSettingsRemapsTheKeys) {
    std::ofstream(tempDir / KeyBindings::kFileName) << "# my keys\ntap = space, f\nflickRight = e\n";
    start(2);
    skipLeadIn();
    press({KeyCode::J});
    press({KeyCode::D});
    press({KeyCode::Right});
    EXPECT_TRUE(takeQueue().empty()) << "a remapped action leaves all its default keys";
    press({KeyCode::Space});
    press({KeyCode::F});
    press({KeyCode::E});
    press({KeyCode::A});
    EXPECT_EQ(takeQueue(), (std::vector<int>{1, 2, 5, 8})) << "the actions not named keep theirs";
}

TEST(KeyBindingsFile, BadLinesAreSkippedAndTheRestApplies) {
    KeyBindings b = KeyBindings::defaults();
    KeyBindings::applyText(
        "kick = j\n"      // no such action
        "tap = m\n"       // the menu key cannot be bound
        "guard\n"         // no '='
        "pause = nope\n"  // no such key
        "switch = q\n",
        "controls.conf", b);
    EXPECT_EQ(b.keysOf(FightKeyAction::Tap), "j");
    EXPECT_EQ(b.keysOf(FightKeyAction::Pause), "p");
    EXPECT_EQ(b.keysOf(FightKeyAction::Switch), "q");
    EXPECT_EQ(b.keysOf(FightKeyAction::FlickRight), "right, d");
}

// The pause menu's Options button by keys alone: Down reaches it, Return opens the board over the
// menu; Pause does nothing while it is open, and Back closes only the board.
TEST_F(FightKeys, OptionsBoardOpensOverThePauseMenuAndBackClosesOnlyIt) {
    SceneFighting* s = start(2);
    skipLeadIn();
    press({KeyCode::P});
    ASSERT_TRUE(s->pauseMenuShown);
    press({KeyCode::Down});  // shows the focus on "Continue"
    press({KeyCode::Down});
    press({KeyCode::Enter});
    ASSERT_TRUE(s->optionsOpen());
    EXPECT_NE(s->getChildByTag(frontend::OptionsBoard::kBoardTag), nullptr);
    press({KeyCode::P});
    EXPECT_TRUE(s->pauseMenuShown) << "Pause waits while the options are open";
    backKey();
    EXPECT_FALSE(s->optionsOpen());
    EXPECT_TRUE(s->pauseMenuShown);
    EXPECT_FALSE(s->quitDialogShown) << "the back key closed the options board only";
}
