// A whole single-player run without the mouse: from the title through the select grid and the
// twelve stages to the run's end and back at the title, once with the keyboard alone and once with
// a game controller alone, through the headless host's input API. The small fixture fighters keep
// each stage short. Pictures of the focus on the title and the select grid are
// saved beside the test (focus_title_*.png, focus_select_*.png) for a person to look at.
#include <functional>

#include "CaseNames.h"
#include "MenuFocus.h"
#include "SceneSelect.h"
#include "SceneTestSupport.h"
#include "SceneTitle.h"
#include "eng/Host.h"

namespace {

// One way of playing: how it presses, moves and strikes.
struct Device {
    const char* name;
    void (*confirm)(eng::HeadlessHost&);
    void (*right)(eng::HeadlessHost&);
    void (*down)(eng::HeadlessHost&);
    void (*blowDown)(eng::HeadlessHost&);
    void (*blowUp)(eng::HeadlessHost&);
};
void PrintTo(const Device& d, std::ostream* os) {
    *os << d.name;
}

const Device kKeyboard{"keyboard",
                       [](eng::HeadlessHost& h) { h.key(eng::KeyCode::Enter); },
                       [](eng::HeadlessHost& h) { h.key(eng::KeyCode::Right); },
                       [](eng::HeadlessHost& h) { h.key(eng::KeyCode::Down); },
                       [](eng::HeadlessHost& h) { h.keyDown(eng::KeyCode::J); },
                       [](eng::HeadlessHost& h) { h.keyUp(eng::KeyCode::J); }};
const Device kController{
    "gamepad",
    [](eng::HeadlessHost& h) { h.pad(eng::PadButton::A); },
    [](eng::HeadlessHost& h) { h.padAxis(eng::PadAxis::LeftX, 1.0f), h.padAxis(eng::PadAxis::LeftX, 0); },
    [](eng::HeadlessHost& h) { h.pad(eng::PadButton::DpadDown); },
    [](eng::HeadlessHost& h) { h.padDown(eng::PadButton::A); },
    [](eng::HeadlessHost& h) { h.padUp(eng::PadButton::A); }};

constexpr eng::Color4B kFocusColour{0, 224, 255, 255};

}  // namespace

class MouseFreeRun : public FightSceneTest, public ::testing::WithParamInterface<Device> {
  protected:
    // Steps until `done` holds; false after `limit` frames.
    bool stepUntil(eng::HeadlessHost& host, const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            host.step();
        }
        return done();
    }
    // The focus frame shows around `item`: its colour just outside the item's left edge.
    void expectFrameAround(eng::HeadlessHost& host, const eng::Node* item, const std::string& shot) {
        ASSERT_NE(item, nullptr);
        host.step();
        ASSERT_TRUE(host.saveScreenshot(shot));
        eng::Image image;
        ASSERT_TRUE(host.screenshot(image));
        const eng::Rect box = item->getBoundingBox();
        const eng::Vec2 mid =
            item->getParent()->convertToWorldSpace({box.minX(), box.minY() + box.size.height / 2});
        // Design and picture share 800 x 480; the picture's rows run top-down.
        EXPECT_EQ(image.at(static_cast<int>(mid.x) - 2, 480 - static_cast<int>(mid.y)), kFocusColour) << shot;
    }
    bool boardShown(SceneFighting* s, int tag) {
        const eng::Node* board = s->baseLayer->getChildByTag(tag);
        return board != nullptr && board->isVisible();
    }
};

TEST_P(MouseFreeRun, PlaysTitleSelectAndTwelveStagesToTheEnd) {
    const Device& dev = GetParam();
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    gm().netAvailable = false;
    // A controller cannot type a nickname: its player is one who has declined the name board.
    const bool keyboard = std::string(dev.name) == "keyboard";
    if (!keyboard) gm().nameEntryDeclined = true;
    eng::Director::getInstance().runWithScene(SceneTitle::createScene());
    host.step();
    SceneTitle* title = SceneTitle::from(eng::Director::getInstance().getRunningScene());
    ASSERT_NE(title, nullptr);
    if (keyboard) {
        ASSERT_TRUE(title->inputBoardShown);
        host.text("Ryo");
        dev.confirm(host);  // Return ends the typing
        dev.confirm(host);  // OK sends the name: offline, the not-online board
        host.step();
        ASSERT_TRUE(title->entryFailShown);
        dev.confirm(host);
        host.step();
    }
    ASSERT_FALSE(title->inputBoardShown || title->entryFailShown);
    // The focus shows on the first entry: already, after the keyboard's boards; at the first move
    // of the controller.
    if (title->listeners().focus().focused() == nullptr) dev.down(host);
    expectFrameAround(host, title->listeners().focus().focused(),
                      std::string("focus_title_") + dev.name + ".png");
    EXPECT_EQ(title->listeners().focus().focused(),
              title->getChildByTag(SceneTitle::kMainLayerTag)
                  ->getChildByTag(SceneTitle::kMenuTag + SceneTitle::SingleMode));
    dev.confirm(host);
    SceneSelect* select = nullptr;
    ASSERT_TRUE(stepUntil(host, [&] {
        return (select = SceneSelect::from(eng::Director::getInstance().getRunningScene())) != nullptr;
    }));

    // The grid, two columns: the first entry, the second character below it, then down and right
    // to OK.
    eng::Node* grid = select->getChildByTag(SceneSelect::kMainLayerTag);
    dev.down(host);
    dev.down(host);
    EXPECT_EQ(select->listeners().focus().focused(), grid->getChildByTag(SceneSelect::kEntryTag + 1));
    dev.confirm(host);
    EXPECT_EQ(gm().playerChara, 2);
    expectFrameAround(host, select->listeners().focus().focused(),
                      std::string("focus_select_") + dev.name + ".png");
    for (int i = 0;
         i < 8 && select->listeners().focus().focused() != grid->getChildByTag(SceneSelect::kOkTag); ++i) {
        dev.down(host);
        if (select->listeners().focus().focused() != grid->getChildByTag(SceneSelect::kOkTag))
            dev.right(host);
    }
    ASSERT_EQ(select->listeners().focus().focused(), grid->getChildByTag(SceneSelect::kOkTag));
    dev.confirm(host);

    for (int stage = 1; stage <= 12; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        SceneFighting* s = nullptr;
        ASSERT_TRUE(stepUntil(
            host,
            [&] {
                s = running();
                return s != nullptr && gm().stageNum == stage && s->match.fightPhase >= FightPhase::kGo;
            },
            1200));
        // Blows until the stage is over and its result board stands. The fixture's blows push the
        // opponent out of reach before a knock-out, so, as in the other run tests, it fights
        // with one hp left: one blow that lands ends the stage.
        s->match.opponent->hp = 1;
        ASSERT_TRUE(stepUntil(
            host,
            [&] {
                if (s->match.fightPhase == FightPhase::kStageOver &&
                    boardShown(s, SceneFighting::kTagResultBoard))
                    return true;
                if (host.frame() % 20 == 0) dev.blowDown(host);
                if (host.frame() % 20 == 2) dev.blowUp(host);
                return false;
            },
            3000));
        ASSERT_EQ(s->match.stageOutcome, StageOutcome::kPlayerWon);
        dev.blowUp(host);   // a blow still held would swallow the next press of its button
        dev.confirm(host);  // the result board's OK
        host.step();
    }
    SceneFighting* last = running();
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(boardShown(last, SceneFighting::kTagClearSummary));
    EXPECT_NE(RunRecord::summaryText(gm()).find("12 K.O./ 0 Decision\n"), std::string::npos);
    dev.confirm(host);  // the summary's OK: no identity, so the access board
    host.step();
    ASSERT_TRUE(boardShown(last, SceneFighting::kTagAccessBoard));
    dev.confirm(host);
    ASSERT_TRUE(stepUntil(
        host, [] { return SceneTitle::from(eng::Director::getInstance().getRunningScene()) != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Alone, MouseFreeRun, ::testing::Values(kKeyboard, kController), casenames::ByName());
