// The board and button builders of the shared game state.
#include <gtest/gtest.h>

#include "GameManager.h"
#include "BoardBuilder.h"
#include "SceneTestSupport.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Label.h"

namespace {

// Builds boards and buttons through BoardBuilder under a plain parent node, then finds each part
// again by its tag and checks place, text, opacity and visibility. The parent belongs to no scene,
// so nothing has to run or be drawn before the checks. The tags are the contract here: a builder
// that numbers its children differently fails these tests. The last test uses the fight scene's
// fixture instead, because it measures real text and so needs the fonts.
constexpr eng::Rect kSource{0, 0, 180, 60};
constexpr eng::Rect kCentre{10, 10, 170, 50};
constexpr eng::Color3B kAmber{255, 185, 0};

class Boards : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Director::getInstance().reset();
        GameManager::resetForTests();
        parent = eng::Node::create();
    }
    GameManager& g() { return *GameManager::getInstance(); }
    std::shared_ptr<eng::Node> parent;
};

}  // namespace

TEST_F(Boards, MessageBoardIsPlacedByItsLowerLeftCornerWithItsLabelAtItsCentre) {
    struct Case {
        int x, y, w, h;
        eng::Vec2 centre;
        eng::Vec2 label;
    };
    // The board's position is its centre: 310 + 180 / 2 = 400 and 360 + 60 / 2 = 390. The label's
    // is in the board's own coordinates, so half the size alone. The odd size 181 x 61 pins the
    // halves to whole numbers: 90 and 30, not 90.5 and 30.5.
    const Case cases[] = {{310, 360, 180, 60, {400, 390}, {90, 30}},
                          {310, 360, 181, 61, {400, 390}, {90, 30}}};
    // Both boards stay under the one parent, so each needs its own tag to be found.
    int tag = 1;
    for (const Case& c : cases) {
        BoardBuilder::createMessageBoard(parent.get(), "frame_black.png", kSource, kCentre, kAmber,
                                         "fonts/Coda-Heavy.ttf", 28, "Text", 7, tag, 128, c.x, c.y, c.w, c.h);
        const eng::Node* board = parent->getChildByTag(tag);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->getPosition(), c.centre);
        EXPECT_EQ(board->getLocalZOrder(), 7);
        EXPECT_EQ(board->getOpacity(), 128);
        const auto* label = board->getChildByTag<eng::Label>(1);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getPosition(), c.label);
        EXPECT_EQ(label->getString(), "Text");
        // The colour's own alpha stays 255; the board's 128 reaches the text only through the
        // displayed opacity.
        EXPECT_EQ(label->getTextColor(), (eng::Color4B{255, 185, 0, 255}));
        // Fading the board fades its text.
        EXPECT_EQ(label->getDisplayedOpacity(), 128);
        ++tag;
    }
    BoardBuilder::updateMessageBoard(parent.get(), "New", 1);
    EXPECT_EQ(parent->getChildByTag(1)->getChildByTag<eng::Label>(1)->getString(), "New");
    BoardBuilder::updateMessageBoard(parent.get(), "nothing there", 99);  // no such board: nothing happens
}

TEST_F(Boards, ControlButtonTurnsItsLabelAndStaysOpaque) {
    BoardBuilder::createCtrlButton(parent.get(), "frame_black.png", kSource, kCentre, kAmber,
                                   "fonts/Coda-Heavy.ttf", 20, "Guard", 5013, 5013, 0, 0, 80, 80);
    const eng::Node* button = parent->getChildByTag(5013);
    // The label's turn must not reach the button: its box stays upright, with the lower-left
    // corner at the given point.
    EXPECT_EQ(button->getBoundingBox(), eng::Rect(0, 0, 80, 80));
    EXPECT_EQ(button->getOpacity(), 255);
    EXPECT_FLOAT_EQ(button->getChildByTag(1)->getRotation(), 45.0f);
}

TEST_F(Boards, PanelsAreHiddenWithTheirPartsUnderTheirTags) {
    BoardBuilder::createPauseMenuBoard(parent.get(), "frame_yellow.png", "frame_black.png", kSource, kCentre,
                                       kAmber, "fonts/Coda-Heavy.ttf", 10005, 10005, 0, 0, 800, 480, "Pause",
                                       200, 300, 32, "Continue", 20, 120, 20, "Back", 200, 120, 20);
    const eng::Node* menu = parent->getChildByTag(10005);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(menu->getChildByTag<eng::Label>(1)->getPosition(), eng::Vec2(200, 300));
    // The buttons take their size from kSource, 180 x 60, and are placed by their lower-left
    // corner. Continue therefore spans x 20 to 200 and ends where Back begins.
    EXPECT_EQ(menu->getChildByTag(2)->getBoundingBox(), eng::Rect(20, 120, 180, 60));
    EXPECT_EQ(menu->getChildByTag(3)->getChildByTag<eng::Label>(1)->getString(), "Back");

    BoardBuilder::createScoreBoard(parent.get(), "frame_yellow.png", "frame_black.png", kSource, kCentre,
                                   kAmber, "fonts/Coda-Heavy.ttf", 10007, 10007, 0, 0, 800, 480, "Title", 5,
                                   475, 32, "one\ntwo\nthree\nfour", 5, 475, 28, "OK", 620, 0, 28);
    const eng::Node* score = parent->getChildByTag(10007);
    EXPECT_FALSE(score->isVisible());
    // On this board child 1 is the body, 2 the OK button and 3 the title, unlike the pause menu,
    // whose title is child 1.
    const eng::Rect body = score->getChildByTag(1)->getBoundingBox();
    EXPECT_FLOAT_EQ(body.minX(), 5);
    EXPECT_FLOAT_EQ(body.maxY(), 475) << "the text grows downward from its upper-left corner";
    EXPECT_EQ(score->getChildByTag<eng::Label>(1)->getAlignment(), eng::TextAlign::Left);
    EXPECT_TRUE(score->getChildByTag<eng::Label>(3)->isSystemFont());
    EXPECT_FLOAT_EQ(score->getChildByTag(3)->getBoundingBox().maxY(), 475);
    // 620 + 180 = 800, so OK ends flush with the board's right edge.
    EXPECT_EQ(score->getChildByTag(2)->getBoundingBox(), eng::Rect(620, 0, 180, 60));

    BoardBuilder::createInputBoard(parent.get(), "frame_yellow.png", "frame_black.png", kSource, kCentre,
                                   kAmber, "fonts/Coda-Heavy.ttf", 30000, 30000, 0, 0, 800, 480, "Nickname?",
                                   400, 300, 28, "name", 400, 240, 24, "OK", 620, 0, 28);
    const eng::Node* input = parent->getChildByTag(30000);
    EXPECT_FALSE(input->isVisible());
    auto* box = input->getChildByTag<eng::EditBox>(3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize(), eng::Size(400, 48));
    EXPECT_EQ(box->getMaxLength(), 16);
    // Sixteen letters fill the box exactly; the seventeenth is dropped and the text before it
    // stays whole.
    box->insertText("abcdefghijklmnop");
    box->insertText("q");
    EXPECT_EQ(box->getText(), "abcdefghijklmnop");
}

// With the game's fonts: the score boards' titles (the longest name with the longest character
// name) stay clear of their bodies, which keep their texts and places, on each board that uses
// them.
class ScoreBoardsWithFonts : public FightSceneTest {};

TEST_F(ScoreBoardsWithFonts, TheLongestTitleStaysClearOfTheBody) {
    const struct {
        const char* name;
        float titleSize, bodySize;
        // Distance from the title's top at 475 down to the body's top: 25 puts the body at 450, 37
        // at 438.
        int bodyBelowTop;
        const char* body;
    } cases[] = {
        {"run summary", 28, 20, 25, "Clear!!\n----------------\n12 K.O./ 0 Decision"},
        {"access board", 32, 32, 37, "Now Access..."},
        {"offline score board", 32, 32, 37, "Sorry, \ncan't make your data of online. \nbacause of offline."},
    };
    const std::string title = "WWWWWWWWWWWWWWWW(KickBoxing01)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case lets tag 7 be used again.
        auto root = eng::Node::create();
        BoardBuilder::createScoreBoard(root.get(), "frame_yellow.png", "frame_black.png", kSource, kCentre,
                                       kAmber, "fonts/Coda-Heavy.ttf", 7, 7, 0, 0, 800, 480, title, 5, 475,
                                       c.titleSize, c.body, 5, 475 - c.bodyBelowTop, c.bodySize, "OK", 620, 0,
                                       28);
        eng::Node* board = root->getChildByTag(7);
        ASSERT_NE(board, nullptr);
        const eng::Rect t = board->getChildByTag(3)->getBoundingBox();
        const eng::Rect b = board->getChildByTag(1)->getBoundingBox();
        // Stops here when the title has no width, as the comparisons below would prove nothing
        // about an empty box.
        ASSERT_GT(t.size.width, 0.0f) << "the fonts are not installed";
        // y grows upward, so the title's lower edge must not lie below the body's upper edge; 0.01
        // allows for float rounding.
        EXPECT_GE(t.minY(), b.maxY() - 0.01f) << "the title runs into the body";
        EXPECT_LE(t.maxX(), 800.0f);
        // Guards against making room for the title by moving the body down.
        EXPECT_NEAR(b.maxY(), static_cast<float>(475 - c.bodyBelowTop), 0.01f) << "the body keeps its place";
    }
}
