// A game controller in a fight: its buttons and stick give the control codes of the touch gestures
// they stand for through the fight's recogniser (B and a held shoulder charge at once), hold the
// guard, press Switch and Pause, and can be remapped in controls.conf. The input is written as the
// input-file lines a headless run would read.
#include <fstream>
#include <vector>

#include "CaseNames.h"
#include "KeyBindings.h"
#include "SceneTestSupport.h"
#include "eng/Director.h"
#include "eng/Host.h"

namespace {

struct PadCase {
    const char* name;
    const char* script;  // input lines; each frame's lines come before that frame's tick
    std::vector<int> codes;
};
void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance().getEventDispatcher();
}

}  // namespace

class FightPad : public FightSceneTest {
  protected:
    // Plays the lines frame by frame and returns every code the player's queue got.
    std::vector<int> play(const char* lines) {
        eng::InputScript script;
        std::string error;
        EXPECT_TRUE(eng::InputScript::parse(lines, script, error)) << error;
        std::vector<int> codes;
        std::size_t next = 0;
        for (std::uint64_t frame = 0; next < script.events.size(); ++frame) {
            while (next < script.events.size() && script.events[next].frame == frame)
                eng::deliverScriptedEvent(script.events[next++]);
            takeQueue(codes);
            ticks(1);
        }
        takeQueue(codes);
        return codes;
    }
    void takeQueue(std::vector<int>& into) {
        SceneFighting* s = running();
        into.insert(into.end(), s->match.player->ctrlQueue.begin(), s->match.player->ctrlQueue.end());
        s->match.player->ctrlQueue.clear();
    }
};

class PadGestures : public FightPad, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadGestures, SendTheCodesOfTheTouchesTheyStandFor) {
    start(2);
    skipLeadIn();
    EXPECT_EQ(play(GetParam().script), GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Controller, PadGestures,
    ::testing::Values(
        PadCase{"A is a tap", "0 pad a\n", {1}},
        PadCase{"A held past the charge time is a charged tap", "0 padown a\n7 padup a\n", {4}},
        PadCase{"B is a charged tap even let go at once", "0 pad b\n", {4}},
        PadCase{"the d-pad gives the four flicks",
                "0 pad dpright\n2 pad dpleft\n4 pad dpup\n6 pad dpdown\n",
                {5, 8, 10, 12}},
        PadCase{"the stick past half way gives the four flicks",
                "0 axis leftx 0.9\n1 axis leftx 0.1\n2 axis leftx -0.6\n3 axis leftx 0\n"
                "4 axis lefty -0.8\n5 axis lefty 0\n6 axis lefty 1\n7 axis lefty 0\n",
                {5, 8, 10, 12}},
        PadCase{"the stick between the thresholds keeps its flick held",
                "0 axis leftx 0.9\n1 axis leftx 0.4\n2 axis leftx 0.45\n",
                {}},
        PadCase{"a shoulder held charges the flicks",
                "0 padown leftshoulder\n1 pad dpright\n2 pad dpleft\n3 padup leftshoulder\n"
                "4 padown rightshoulder\n5 pad dpup\n6 pad dpdown\n7 padup rightshoulder\n"
                "8 pad dpright\n",
                {7, 9, 11, 13, 5}},
        PadCase{"A four times chains like four taps", "0 pad a\n1 pad a\n2 pad a\n3 pad a\n", {1, 2, 3, 1}}),
    casenames::ByName());

TEST_F(FightPad, RightTriggerHoldsTheGuardAndAnUnpluggedControllerLetsGo) {
    SceneFighting* s = start(2);
    skipLeadIn();
    dispatcher().padAxis(eng::PadAxis::TriggerRight, 1.0f);
    EXPECT_TRUE(s->controls().gestures().guardHeld());
    ticks(1);
    EXPECT_EQ(s->match.player->curAct, 103);
    dispatcher().padAxis(eng::PadAxis::TriggerRight, 0.0f);
    EXPECT_FALSE(s->controls().gestures().guardHeld());

    dispatcher().padAxis(eng::PadAxis::TriggerRight, 1.0f);
    ASSERT_TRUE(s->controls().gestures().guardHeld());
    dispatcher().releaseAllPadButtons();
    EXPECT_FALSE(s->controls().gestures().guardHeld()) << "the guard ends when the controller goes";
    EXPECT_EQ(s->match.player->curAct, 100);
}

TEST_F(FightPad, YSwitchesAndStartPausesAndResumes) {
    SceneFighting* s = start(2);
    skipLeadIn();
    play("0 pad y\n");
    EXPECT_EQ(s->match.player->ctrlSet, 1);
    play("0 pad start\n");
    ASSERT_TRUE(s->pauseMenuShown);
    EXPECT_TRUE(play("0 pad dpright\n0 pad x\n").empty()) << "buttons play no gesture while the menu is open";
    play("0 pad start\n");
    EXPECT_FALSE(s->pauseMenuShown);
}

TEST_F(FightPad, ControlsFileRemapsTheButtonsAndLeavesTheKeys) {
    std::ofstream(tempDir / KeyBindings::kFileName) << "padTap = x\npadFlickRight = rightshoulder\n";
    start(2);
    skipLeadIn();
    EXPECT_EQ(play("0 pad a\n1 pad x\n2 pad rightshoulder\n3 pad dpright\n"), (std::vector<int>{1, 5}))
        << "A and the d-pad's right left their actions; the other shoulder is no longer Charge";
    dispatcher().keyDown(eng::KeyCode::J);
    dispatcher().keyUp(eng::KeyCode::J);
    std::vector<int> codes;
    takeQueue(codes);
    EXPECT_EQ(codes.size(), 1u) << "the keys keep their bindings";
}

TEST(PadBindingsFile, ButtonLinesReplaceOnlyTheirActionsButtons) {
    KeyBindings b = KeyBindings::defaults();
    KeyBindings::applyText("padGuard = lefttrigger, x\npadSwitch = nope\nguard = q\n", "controls.conf", b);
    EXPECT_EQ(b.buttonsOf(FightKeyAction::Guard), "x, lefttrigger");
    EXPECT_EQ(b.buttonsOf(FightKeyAction::Switch), "y") << "a bad button leaves the line out";
    EXPECT_EQ(b.keysOf(FightKeyAction::Guard), "q");
}

// The menus of a fight without a mouse: the d-pad moves the focus over the open menu's buttons, A
// presses the focused one, and B is the back key while a menu is open but a blow while playing.
TEST_F(FightPad, MenusOpenInAFightTakeTheFocusAndBIsBackOnlyThere) {
    SceneFighting* s = start(2);
    skipLeadIn();
    play("0 pad start\n");
    ASSERT_TRUE(s->pauseMenuShown);
    EXPECT_EQ(s->controls().focusItems().size(), 3u) << "Continue, Back and Options";
    play("0 pad b\n");
    EXPECT_TRUE(s->quitDialogShown) << "B at the pause menu is the back key: the quit dialog";
    play("0 pad a\n");  // the dialog's first button, "No"
    EXPECT_FALSE(s->quitDialogShown);
    EXPECT_FALSE(s->pauseMenuShown);
    EXPECT_TRUE(s->controls().focusItems().empty()) << "nothing to focus while the fight is played";
    EXPECT_EQ(play("0 pad b\n"), std::vector<int>{4}) << "in play B is the charged tap";
    EXPECT_FALSE(s->quitDialogShown);
    play("0 pad back\n");
    EXPECT_TRUE(s->quitDialogShown) << "the controller's Back is the back key everywhere";
}
