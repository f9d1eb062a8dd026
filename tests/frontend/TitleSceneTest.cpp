// Scenario tests of the title scene: first launch, menu choices and the two-second leave,
// "Continue" of a saved run, the southpaw switch, the keys, the nickname board and the tutorial.
#include "CaseNames.h"
#include "FrontendTestSupport.h"
#include "KeyBindings.h"
#include "OptionsBoard.h"
#include "SceneFighting.h"
#include "SceneSelect.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"
#include "eng/Credentials.h"
#include "eng/Device.h"
#include "eng/EditBox.h"
#include "eng/Label.h"
#include "eng/Sprite.h"
#include "eng/WebView.h"

#include <fstream>

using frontendtest::FrontendTest;

namespace eng {
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stand in the namespace of
// Language. Without it a failing parameterised case would show the raw value. A language other
// than Japanese or French, Other included, prints as "English".
void PrintTo(Language language, std::ostream* os) {
    *os << (language == Language::Japanese ? "Japanese"
            : language == Language::French ? "French"
                                           : "English");
}
}  // namespace eng

namespace {

// These cases run offline: an accepted nickname sends nothing and shows the not-online board
// (registration with a service is covered by the online tests).
class TitleTest : public FrontendTest {
  protected:
    // The flag is set on the manager after the base fixture is up. openTitleWithoutBoard sets it
    // again, so it also holds for titles opened after restart().
    void SetUp() override {
        FrontendTest::SetUp();
        gm().netAvailable = false;
    }
    // Looked up from the running scene at each call, so the result turns null once another scene
    // runs; tests use that to tell whether the title was left. The helpers below dereference it
    // and need the title to be running.
    SceneTitle* title() { return SceneTitle::from(running()); }
    eng::Node* layerChild(int tag) { return title()->mainLayer->getChildByTag(tag); }
    // Menu tags run on from kMenuTag in the order of the SceneTitle entry numbers, and the
    // highlights run on from kHighlightTag the same way, so one number addresses both.
    eng::Node* entry(int i) { return layerChild(SceneTitle::kMenuTag + i); }
    eng::Node* highlight(int i) { return layerChild(SceneTitle::kHighlightTag + i); }
    eng::Node* inputBoard() { return layerChild(SceneTitle::kInputBoardTag); }
    // The board's children go by tag: 1 is the prompt label, 2 the OK button, 3 the edit box.
    eng::EditBox* nameBox() { return inputBoard()->getChildByTag<eng::EditBox>(3); }
    eng::Node* tutorialPanel() { return layerChild(SceneTitle::kTutorialPanelTag); }
    // The view hangs on the scene itself, not on mainLayer as the panel does, and it exists only
    // while the tutorial is open. A null result therefore means closed.
    eng::WebView* tutorialView() {
        return title()->getChildByTag<eng::WebView>(SceneTitle::kTutorialViewTag);
    }

    void openTitle() { run(SceneTitle::createScene()); }
    // Types a nickname and presses the board's OK button.
    void enterName(const std::string& name) {
        // Clearing first makes the submitted name exactly the given one, whatever the box held
        // before.
        nameBox()->setText("");
        nameBox()->insertText(name);
        tapNode(inputBoard()->getChildByTag(2));
    }
    // Gets past both boards that would block the menu: an accepted name closes the name board, and
    // being offline then raises the fail board, whose button must be pressed too. A failed ASSERT
    // here returns from this helper only; the calling test runs on.
    void openTitleWithoutBoard() {
        gm().netAvailable = false;
        // Cleared so that an earlier opening in the same test cannot keep the name board away,
        // which the next steps type into.
        gm().nameEntryDeclined = false;
        openTitle();
        enterName("Tester");
        ASSERT_FALSE(title()->inputBoardShown);
        ASSERT_TRUE(title()->entryFailShown);
        tapNode(title()->getChildByTag(SceneTitle::kFailBoardTag)->getChildByTag(2));
        ASSERT_FALSE(title()->entryFailShown);
    }
    // Writes the three values that decide whether Continue is offered. The knock-out count is not
    // among them; a test that needs it stores it itself.
    void saveRun(int character, int stage, int sum) {
        eng::settings().setInt("score_character_saved", character);
        eng::settings().setInt("stage_num_saved", stage);
        eng::settings().setInt("score_sum_saved", sum);
    }
};

TEST_F(TitleTest, FirstLaunchOpensTheNameBoardAndLeavesContinueHalfTransparentAndInert) {
    openTitle();
    ASSERT_NE(title(), nullptr);
    EXPECT_TRUE(title()->inputBoardShown);
    EXPECT_TRUE(inputBoard()->isVisible());
    // The board covers the left half of the 800 x 480 screen, so entries outside it can still be
    // touched and must be refused by the scene.
    EXPECT_EQ(inputBoard()->getBoundingBox(), eng::Rect(0, 0, 400, 480));
    EXPECT_EQ(inputBoard()->getChildByTag<eng::Label>(1)->getString(), "Input your name");
    EXPECT_FALSE(title()->continueAvailable);
    EXPECT_EQ(entry(SceneTitle::Continue)->getOpacity(), 127);
    // Entry 1, Continue, is left out of the list because it is the half-transparent one checked
    // above.
    for (int i : {0, 2, 3, 4, 5, 6}) EXPECT_EQ(entry(i)->getOpacity(), 255) << "entry " << i;
    EXPECT_FALSE(tutorialPanel()->isVisible());

    // While the board is open the menu is inert.
    tapNode(entry(SceneTitle::FreeFight));
    EXPECT_FALSE(title()->choiceMade);

    enterName("Tester");
    EXPECT_FALSE(inputBoard()->isVisible());
    tapNode(entry(SceneTitle::Continue));
    EXPECT_FALSE(title()->choiceMade);
    EXPECT_EQ(highlight(SceneTitle::Continue)->getOpacity(), 0);
    // A real choice leaves within 122 ticks, so 200 are enough to show that no leave was started.
    ticks(200);
    EXPECT_NE(title(), nullptr) << "an inert Continue must not leave the title";
}

TEST_F(TitleTest, TheTitleSitsAtTheUpperLeftOverTheRingAndTheStartPictureFollowsTheTimeSeed) {
    openTitle();
    const eng::Rect titleBox = layerChild(SceneTitle::kTitleTag)->getBoundingBox();
    // The y axis points up, so the upper left corner is minX with maxY, and 480 is the top edge of
    // the screen.
    EXPECT_EQ(eng::Vec2(titleBox.minX(), titleBox.maxY()), eng::Vec2(20, 480));
    const eng::Rect ring = layerChild(SceneTitle::kRingTag)->getBoundingBox();
    EXPECT_FLOAT_EQ(ring.minY(), 0.0f);
    EXPECT_FLOAT_EQ(ring.minX() + ring.size.width / 2, 400.0f);
    auto* start = dynamic_cast<eng::Sprite*>(layerChild(SceneTitle::kStartPictureTag));
    ASSERT_NE(start, nullptr);
    // A second generator with the same seed repeats the scene's draw: the fixture's start time is
    // fixed, so the first number modulo 6 names the picture to expect.
    eng::Lcg48 expected;
    expected.seed(static_cast<long>(frontendtest::kStartTime.sec));
    EXPECT_EQ(start->getTexture()->name(), title()->startPictures[expected.next() % 6]);
    EXPECT_EQ(start->getPosition(), eng::Vec2(400, 240));
}

TEST_F(TitleTest, NicknamesOfTwoBytesOrLessAreRefusedWithThePromptAndLongerOnesCloseTheBoard) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // The limit counts bytes, not characters: "ab" has two and is refused, while the single
    // character \xE3\x81\x82 takes three bytes in UTF-8 and passes. A space counts like any other
    // byte.
    const Case cases[] = {{"", false}, {"ab", false}, {"abc", true}, {"\xE3\x81\x82", true}, {"a b", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a newly opened board, since an accepted name hides it and a refused one
        // changes its prompt.
        director().reset();
        gm().nameEntryDeclined = false;
        openTitle();
        enterName(c.name);
        EXPECT_EQ(title()->inputBoardShown, !c.accepted);
        EXPECT_EQ(inputBoard()->isVisible(), !c.accepted);
        // The label can still be read after the board is hidden, because hiding keeps its nodes.
        const std::string prompt = inputBoard()->getChildByTag<eng::Label>(1)->getString();
        EXPECT_EQ(prompt, c.accepted ? "Input your name" : "Nickname must be longer than 2.");
    }
}

TEST_F(TitleTest, TheNameBoxIsReadyForTypingAndEscapeOnlyEndsTheTyping) {
    openTitle();
    EXPECT_TRUE(nameBox()->isFocused()) << "the box opens focused";
    tap(600, 100);  // a click elsewhere ends the typing, a click on the box resumes it
    EXPECT_FALSE(nameBox()->isFocused());
    tapNode(nameBox());
    ASSERT_TRUE(nameBox()->isFocused());
    // The dispatcher's text sink follows the focus: it is the box while focused and null once
    // typing ends. Typing through the sink below takes the dispatcher's route instead of calling
    // the box directly.
    EXPECT_EQ(director().getEventDispatcher().textInputSink(), nameBox());
    director().getEventDispatcher().textInputSink()->insertText("Zed");
    EXPECT_EQ(nameBox()->getText(), "Zed");

    keyRelease(eng::KeyCode::Menu);
    // The default of true matters: a missing setting would read as true, so false proves that the
    // key stored a value.
    EXPECT_FALSE(eng::settings().getBool("SoundMode", true)) << "the menu key works while typing";
    EXPECT_TRUE(nameBox()->isFocused());
    // With the box focused, Back is used up by ending the typing. Without focus the same key ends
    // the application, as a later test checks.
    keyRelease(eng::KeyCode::Back);
    EXPECT_FALSE(director().isEnding());
    EXPECT_FALSE(nameBox()->isFocused());
    EXPECT_EQ(director().getEventDispatcher().textInputSink(), nullptr);

    // The box still holds "Zed", three bytes, so losing the focus has not lost the text and OK
    // accepts it.
    tapNode(inputBoard()->getChildByTag(2));
    EXPECT_FALSE(title()->inputBoardShown);
}

// The entry number is also the game mode expected after the choice, so one field serves both
// checks.
struct LeaveCase {
    int entry;
    const char* next;  // "select" or "ranking"
};

class TitleLeaveTest : public TitleTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(TitleLeaveTest, AChoiceLightsItsHighlightFlashesAndLeavesAfterExactly120Frames) {
    const LeaveCase c = GetParam();
    openTitleWithoutBoard();
    tapNode(entry(c.entry));
    EXPECT_TRUE(title()->choiceMade);
    EXPECT_EQ(gm().gameMode, c.entry);
    EXPECT_EQ(highlight(c.entry)->getOpacity(), 255);
    EXPECT_EQ(layerChild(SceneTitle::kFlashTag)->getOpacity(), 255);
    ASSERT_FALSE(audio_->playedEffects.empty());
    EXPECT_EQ(audio_->playedEffects.back(), "sound/ahhh2.mp3");

    // Further touches in the two seconds change nothing.
    const int other = c.entry == SceneTitle::Practice ? SceneTitle::FreeFight : SceneTitle::Practice;
    // The second touch goes to an entry other than the chosen one, so a changed mode or a lit
    // highlight would show that it got through.
    tapNode(entry(other));
    EXPECT_EQ(gm().gameMode, c.entry);
    EXPECT_EQ(highlight(other)->getOpacity(), 0);

    // At 60 frames a second 0.2 s is 12 frames; the thirteenth makes sure that the fade has
    // finished.
    ticks(13);
    EXPECT_EQ(layerChild(SceneTitle::kFlashTag)->getOpacity(), 0) << "the flash fades out over 0.2 s";

    // Frames 0..119 after the choice wait; the frame that counts 120 leaves.
    ticks(120 - 13);
    // After 13 + 107 = 120 ticks nothing is pending yet. Tick 121 requests the change and tick 122
    // runs the new scene, which is why other tests wait 122 ticks for a leave.
    EXPECT_FALSE(director().isSceneChangePending());
    ticks(1);
    EXPECT_TRUE(director().isSceneChangePending());
    ticks(1);
    ASSERT_EQ(title(), nullptr);
    if (std::string(c.next) == "select") {
        EXPECT_NE(SceneSelect::from(running()), nullptr);
    } else {
        EXPECT_NE(WebRankingScene::from(running()), nullptr);
    }
}

// The menu entries by number, as test names.
const char* const kEntryNames[SceneTitle::kMenuCount] = {"SingleMode", "Continue",   "FreeFight", "Practice",
                                                         "Tutorial",   "WebRanking", "Quit"};
// Must stand in the namespace of LeaveCase for GoogleTest to find it; otherwise the case would
// print as bytes, including a pointer that differs between runs.
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << kEntryNames[c.entry];
}

// Continue, Tutorial and Quit are left out because they do not follow this pattern: Continue needs
// a saved run and opens a fight, Tutorial stays on the title, and Quit ends the application.
INSTANTIATE_TEST_SUITE_P(Entries, TitleLeaveTest,
                         ::testing::Values(LeaveCase{SceneTitle::SingleMode, "select"},
                                           LeaveCase{SceneTitle::FreeFight, "select"},
                                           LeaveCase{SceneTitle::Practice, "select"},
                                           LeaveCase{SceneTitle::WebRanking, "ranking"}),
                         [](const auto& info) { return std::string(kEntryNames[info.param.entry]); });

TEST_F(TitleTest, SingleModeDiscardsTheSavedRunWhenTheTitleLeaves) {
    saveRun(3, 5, 40);
    // saveRun does not write this key, so it gets a value other than zero here; otherwise the zero
    // expected below would prove less.
    eng::settings().setInt("count_ko_saved", 4);
    openTitleWithoutBoard();
    ASSERT_TRUE(title()->continueAvailable);
    tapNode(entry(SceneTitle::SingleMode));
    EXPECT_EQ(eng::settings().getInt("stage_num_saved", -1), 5) << "nothing is discarded before the leave";
    ticks(122);
    for (const char* key :
         {"score_character_saved", "stage_num_saved", "score_sum_saved", "count_ko_saved"}) {
        // The default of -1 tells a stored zero from a missing key: discarding a run writes zeros
        // and does not erase the entries.
        EXPECT_EQ(eng::settings().getInt(key, -1), 0) << key;
    }
    EXPECT_EQ(gm().scoreSum, 0);
    EXPECT_EQ(gm().countKo, 0);
}

TEST_F(TitleTest, ContinueOpensTheSavedStageAgainstThatStagesOpponentWithTheSavedCharacter) {
    saveRun(3, 5, 40);
    openTitleWithoutBoard();
    EXPECT_TRUE(title()->continueAvailable);
    EXPECT_EQ(entry(SceneTitle::Continue)->getOpacity(), 255);
    tapNode(entry(SceneTitle::Continue));
    EXPECT_EQ(gm().gameMode, 1);
    ticks(122);
    EXPECT_EQ(gm().stageNum, 5);
    EXPECT_EQ(gm().playerChara, 3);
    // The opponent is not among the saved values, so it has to be worked out from stage 5.
    EXPECT_EQ(gm().enemyChara, 10);
    EXPECT_EQ(gm().scoreSum, 40);
    ASSERT_NE(running(), nullptr);
    // The fight is looked up as the child with tag 0 of the running scene.
    EXPECT_NE(running()->getChildByTag<SceneFighting>(0), nullptr);
}

TEST_F(TitleTest, ContinueIsOfferedOnlyForARunThatCanBeFoughtAgain) {
    struct Case {
        int character, stage, sum;
        bool offered;
    };
    // Character and stage must both lie in 1 to 12 and the sum must be above zero. 1/1/1 and
    // 12/12/900 are accepted at the edges, while 0 and 13 fall just outside. Each refused row
    // breaks one condition only, so a failure names the rule.
    const Case cases[] = {
        {3, 5, 40, true}, {1, 1, 1, true},   {12, 12, 900, true}, {0, 5, 40, false},  {3, 0, 40, false},
        {3, 5, 0, false}, {3, 5, -7, false}, {3, 13, 40, false},  {13, 5, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.character << "/" << c.stage << "/" << c.sum);
        director().reset();
        saveRun(c.character, c.stage, c.sum);
        openTitle();
        EXPECT_EQ(title()->continueAvailable, c.offered);
        EXPECT_EQ(entry(SceneTitle::Continue)->getOpacity(), c.offered ? 255 : 127);
    }
}

TEST_F(TitleTest, TheSouthpawSwitchFlipsOnEachTouchAndPersistsAcrossRestarts) {
    openTitleWithoutBoard();
    eng::Node* off = layerChild(SceneTitle::kSouthpawOffTag);
    eng::Node* on = layerChild(SceneTitle::kSouthpawOnTag);
    // Both pictures stay in the layer and only their opacity is exchanged: 192 for the state that
    // applies, 0 for the other.
    EXPECT_EQ(off->getOpacity(), 192);
    EXPECT_EQ(on->getOpacity(), 0);
    tap(90, 30);
    EXPECT_EQ(gm().southpaw, 1);
    EXPECT_EQ(off->getOpacity(), 0);
    EXPECT_EQ(on->getOpacity(), 192);
    EXPECT_FALSE(title()->choiceMade);

    // The nodes are looked up again after the restart, because off and on belong to the earlier
    // scene.
    restart();
    openTitleWithoutBoard();
    EXPECT_EQ(gm().southpaw, 1);
    EXPECT_EQ(eng::settings().getInt("southpawFlag", -1), 1);
    EXPECT_EQ(layerChild(SceneTitle::kSouthpawOnTag)->getOpacity(), 192);
    // Flipping back before the second restart shows that 0 is stored as well, not just the first
    // change to 1.
    tap(90, 30);
    EXPECT_EQ(gm().southpaw, 0);

    restart();
    openTitleWithoutBoard();
    EXPECT_EQ(gm().southpaw, 0);
    EXPECT_EQ(layerChild(SceneTitle::kSouthpawOffTag)->getOpacity(), 192);
}

TEST_F(TitleTest, QuitAndTheBackKeyEndTheApplicationAtOnce) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "Quit");
        director().reset();
        openTitleWithoutBoard();
        // Counted after the boards are dealt with and just before the action, so the difference
        // below comes from ending alone.
        const std::size_t listeners = director().getEventDispatcher().listenerCount();
        if (byKey) {
            keyRelease(eng::KeyCode::Back);
        } else {
            tapNode(entry(SceneTitle::Quit));
        }
        EXPECT_TRUE(director().isEnding());
        // The touch and key listeners, and the menu focus's key and controller listeners.
        EXPECT_EQ(director().getEventDispatcher().listenerCount(), listeners - 4);
    }
}

TEST_F(TitleTest, TutorialPagePathsFollowTheLanguage) {
    struct Case {
        int language;
        const char* path;
    };
    // The function takes a plain number. Here 9 gets the page name unchanged, while French,
    // English and Other share the page with the "e_" prefix.
    const Case cases[] = {{9, "tutorial/index.html"},
                          {static_cast<int>(eng::Language::French), "tutorial/e_index.html"},
                          {static_cast<int>(eng::Language::English), "tutorial/e_index.html"},
                          {static_cast<int>(eng::Language::Other), "tutorial/e_index.html"}};
    for (const Case& c : cases) EXPECT_EQ(SceneTitle::tutorialPagePath(c.language, "index.html"), c.path);
}

class TitleTutorialTest : public TitleTest, public ::testing::WithParamInterface<eng::Language> {
  protected:
    // The fixture asks for the language through this override, so each parameter must be in place
    // before the title is opened.
    eng::Language language() const override { return GetParam(); }
};

TEST_P(TitleTutorialTest, TheTutorialOpensTheLanguagesPageOverTheLeftTwoThirds) {
    openTitleWithoutBoard();
    tapNode(entry(SceneTitle::Tutorial));
    EXPECT_FALSE(title()->choiceMade);
    EXPECT_TRUE(tutorialPanel()->isVisible());
    eng::WebView* view = tutorialView();
    ASSERT_NE(view, nullptr);
    const bool japanese = GetParam() == eng::Language::Japanese;
    EXPECT_EQ(view->currentFile(), japanese ? "tutorial/index.html" : "tutorial/e_index.html");
    EXPECT_EQ(view->getLocalZOrder(), 70000);
    // 800.0f comes first so that the product and the division are done in floating point, giving
    // 533.33; whole numbers would cut it to 533.
    EXPECT_EQ(view->getBoundingBox(), eng::Rect(0, 0, 800.0f * 2 / 3, 480));
    EXPECT_FALSE(view->isFocused());
    EXPECT_FALSE(view->isFocusEnabled());
}

INSTANTIATE_TEST_SUITE_P(Languages, TitleTutorialTest,
                         ::testing::Values(eng::Language::Japanese, eng::Language::French),
                         [](const auto& info) {
                             return std::string(info.param == eng::Language::Japanese ? "Japanese"
                                                                                      : "French");
                         });

TEST_F(TitleTest, TheTutorialsBackButtonIgnoresTouchesUntilThePageHasLoaded) {
    openTitleWithoutBoard();
    tapNode(entry(SceneTitle::Tutorial));
    // The panel and its button are kept and merely hidden on closing, so this pointer serves the
    // whole test. The web view is created and removed, so it is fetched anew each time.
    eng::Node* back = tutorialPanel()->getChildByTag(3);
    ASSERT_NE(tutorialView(), nullptr);

    // Back lies exactly over "Quit", hiding it: while the page loads, neither answers, nor does the
    // rest of the menu.
    EXPECT_EQ(back->getBoundingBox(), entry(SceneTitle::Quit)->getBoundingBox());
    tapNode(back);
    EXPECT_TRUE(tutorialPanel()->isVisible());
    EXPECT_NE(tutorialView(), nullptr);
    EXPECT_FALSE(director().isEnding());
    tapNode(entry(SceneTitle::FreeFight));
    EXPECT_FALSE(title()->choiceMade);

    // The view reports the page as loaded: from then on Back closes it; the menu stays inert.
    tutorialView()->onDidFinishLoading(*tutorialView(), tutorialView()->currentFile());
    EXPECT_TRUE(title()->tutorialLoaded);
    tapNode(entry(SceneTitle::FreeFight));
    EXPECT_FALSE(title()->choiceMade);
    // Back shares its rectangle with Quit, so this one tap must close the panel without also
    // reaching the entry below it.
    tapNode(back);
    EXPECT_FALSE(director().isEnding());
    EXPECT_FALSE(tutorialPanel()->isVisible());
    EXPECT_EQ(tutorialView(), nullptr);
    // Closing resets the flag; left set, the next opening would count as loaded before its page
    // was.
    EXPECT_FALSE(title()->tutorialLoaded);

    // With the panel closed the menu works again.
    tapNode(entry(SceneTitle::FreeFight));
    EXPECT_TRUE(title()->choiceMade);
}

TEST_F(TitleTest, TheLoadedTutorialPageScrollsWithADragAndTheWheel) {
    openTitleWithoutBoard();
    tapNode(entry(SceneTitle::Tutorial));
    // Here the view loads the page itself instead of being told so by the test. The wait stops as
    // soon as the flag is set and gives up after 30 ticks.
    for (int i = 0; i < 30 && !title()->tutorialLoaded; ++i) ticks(1);
    ASSERT_TRUE(title()->tutorialLoaded) << "the general page must load";
    eng::WebView* view = tutorialView();
    auto& dispatcher = director().getEventDispatcher();
    // With y pointing up, the finger travels from 100 to 260, that is 160 upwards, which must
    // raise scrollY. A wheel step of -1 moves the page the same way.
    dispatcher.touchDown(1, {260, 100});
    dispatcher.touchMove(1, {260, 160});
    dispatcher.touchMove(1, {260, 260});
    dispatcher.touchUp(1, {260, 260});
    const float dragged = view->scrollY();
    EXPECT_GT(dragged, 0.0f) << "dragging up moves the page up";
    dispatcher.scroll({260, 240}, -1.0f);
    EXPECT_GT(view->scrollY(), dragged);
    EXPECT_TRUE(tutorialPanel()->isVisible());
    EXPECT_FALSE(view->isFocused());
}

TEST_F(TitleTest, APageThatFailsToLoadCanStillBeClosed) {
    openTitleWithoutBoard();
    tapNode(entry(SceneTitle::Tutorial));
    tutorialView()->onDidFailLoading(*tutorialView(), tutorialView()->currentFile());
    // The flag is false both while loading and after a failure, so it cannot alone decide whether
    // Back answers; a failed page must still let the panel close.
    EXPECT_FALSE(title()->tutorialLoaded);
    tapNode(tutorialPanel()->getChildByTag(3));
    EXPECT_FALSE(tutorialPanel()->isVisible());
    EXPECT_EQ(tutorialView(), nullptr);
}

// The options board: its buttons change the stored settings at once, Back (button or key) closes
// it without leaving the title, and its list shows the controls as controls.conf binds them.
TEST_F(TitleTest, OptionsBoardChangesTheStoredSettingsAndBackOnlyClosesIt) {
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // the title opens and the board lists the bindings.
    std::ofstream(dir_ / KeyBindings::kFileName) << "tap = space\npadGuard = lefttrigger\n";
    openTitleWithoutBoard();
    const int music = gm().musicVolume(), effects = gm().effectsVolume();
    tapNode(layerChild(SceneTitle::kOptionsTag));
    ASSERT_TRUE(title()->options().isOpen());
    eng::Node* board = title()->getChildByTag(frontend::OptionsBoard::kBoardTag);
    ASSERT_NE(board, nullptr);
    // The board is built anew at each opening.
    const auto press = [&](int button) {
        tapNode(title()->getChildByTag(frontend::OptionsBoard::kBoardTag)->getChildByTag(button));
    };
    press(frontend::OptionsBoard::kMusicUp);
    press(frontend::OptionsBoard::kEffectsDown);
    press(frontend::OptionsBoard::kEffectsDown);
    press(frontend::OptionsBoard::kFlashes);
    press(frontend::OptionsBoard::kFullscreen);
    // One press moves a volume by 10, and the limits are applied to the expected values too, so
    // the test holds for whatever volumes it starts with.
    EXPECT_EQ(gm().musicVolume(), std::min(100, music + 10));
    EXPECT_EQ(gm().effectsVolume(), std::max(0, effects - 20));
    EXPECT_TRUE(gm().reduceFlashes());
    EXPECT_TRUE(eng::isFullscreen());
    // Twelve presses add up to 120, enough to reach the limit from any starting volume.
    for (int i = 0; i < 12; ++i) press(frontend::OptionsBoard::kMusicUp);
    EXPECT_EQ(gm().musicVolume(), 100) << "volumes stop at 100";
    EXPECT_EQ(title()->choiceMade, false) << "the board took the touches, not the menu under it";

    // The pointer taken before the presses still serves, since the board has stayed open since
    // then.
    const auto* keys = board->getChildByTag<eng::Label>(frontend::OptionsBoard::kControlsTag + 1);
    const auto* buttons = board->getChildByTag<eng::Label>(frontend::OptionsBoard::kControlsTag + 2);
    ASSERT_TRUE(keys && buttons);
    // "Keys", a line break and "space" make 4 + 1 + 5 = 10 characters, so the comparison covers
    // the heading and the first binding.
    EXPECT_EQ(keys->getString().substr(0, 10), "Keys\nspace") << "the tap line follows controls.conf";
    // The line breaks on both sides make the name match a whole line, not a part of a longer one.
    EXPECT_NE(buttons->getString().find("\nlefttrigger\n"), std::string::npos) << buttons->getString();

    keyRelease(eng::KeyCode::Back);
    EXPECT_FALSE(title()->options().isOpen());
    EXPECT_FALSE(director().isEnding()) << "Back closed the board and did not quit";
    tapNode(layerChild(SceneTitle::kOptionsTag));
    press(frontend::OptionsBoard::kBack);
    EXPECT_FALSE(title()->options().isOpen());
    EXPECT_EQ(title()->getChildByTag(frontend::OptionsBoard::kBoardTag), nullptr);
}

TEST_F(TitleTest, DeletingTheTutorialWhenNoneIsOpenChangesNothing) {
    openTitleWithoutBoard();
    // The number of children is compared before and after, so a node removed by mistake would show
    // even though no tutorial is there to look for.
    const std::size_t children = title()->getChildren().size();
    title()->deleteTutorial();
    EXPECT_EQ(title()->getChildren().size(), children);
    EXPECT_FALSE(title()->tutorialLoaded);
}

}  // namespace

namespace {

class TitleIdentityTest : public TitleTest {};

TEST_F(TitleIdentityTest, ACompleteIdentityLoadsWithTheSecretFromProtectedStorageAndOpensNoNameBoard) {
    eng::settings().setString("userName", "Tester");
    eng::settings().setString("userId", "U123");
    // The secret goes to the credential store while the name and id stay in the settings; the
    // title has to join the two to find the identity complete.
    ASSERT_TRUE(eng::credentials().write("secretId", "S-456"));
    // openTitleWithoutBoard cannot be used here: it types into the name board, which must stay
    // closed for a known identity.
    run(SceneTitle::createScene());
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(gm().secretId, "S-456");
    EXPECT_FALSE(title()->inputBoardShown);
    EXPECT_FALSE(inputBoard()->isVisible());
}

TEST_F(TitleIdentityTest, ASecretLeftInTheSettingsByAnOlderVersionMovesIntoProtectedStorage) {
    eng::settings().setString("userName", "Tester");
    eng::settings().setString("userId", "U123");
    eng::settings().setString("secretId", "OLD-789");
    run(SceneTitle::createScene());
    EXPECT_EQ(gm().secretId, "OLD-789");
    // An absent secret becomes an empty string, so a missing move fails as a plain comparison
    // instead of reading an empty optional.
    EXPECT_EQ(eng::credentials().read("secretId").value_or(""), "OLD-789");
    EXPECT_FALSE(eng::settings().has("secretId"));
    EXPECT_FALSE(title()->inputBoardShown);
}

}  // namespace

TEST_F(TitleTest, VersusBesideReplaysOpensTheSelectForTwoAndAnotherEntryEndsVersus) {
    openTitleWithoutBoard();
    eng::Node* versus = layerChild(SceneTitle::kVersusTag);
    ASSERT_NE(versus, nullptr);
    EXPECT_GT(versus->getBoundingBox().minX(), layerChild(SceneTitle::kReplaysTag)->getBoundingBox().maxX())
        << "beside Replays, clear of the menu";
    tapNode(versus);
    EXPECT_TRUE(gm().versus);
    // Versus shares its mode with the free fight; the versus flag alone tells them apart.
    EXPECT_EQ(gm().gameMode, GameMode::kFreeFight);
    // Versus leaves at once: two ticks suffice, where a menu entry takes 122.
    ticks(2);
    ASSERT_NE(SceneSelect::from(running()), nullptr);

    run(SceneTitle::createScene());
    tapNode(entry(SceneTitle::FreeFight));
    // The flag lives in the manager and outlasts the first title, so choosing an entry has to
    // clear it. The mode is the same in both cases and would not reveal a flag left set.
    EXPECT_FALSE(gm().versus) << "a free fight against the computer again";
}
