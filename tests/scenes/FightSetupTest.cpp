// The fight scene as it stands right after its set-up, and the lead-in before the clock starts.
#include "SceneTestSupport.h"

#include "eng/Label.h"
#include "eng/Sprite.h"

TEST_F(FightSceneTest, SetUpBuildsTheTreeWithTagsEqualToZOrders) {
    SceneFighting* s = start(2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getChildByTag(1), s->baseLayer);
    // Direct children of the base layer. Each carries one number as both tag and z-order, so
    // giving a node another tag here also means moving it in the drawing order.
    for (int tag : {2,    3000, 3001, 4000,  5000,  5001,  5002,  5003,  5004,  5005,  5006,  5007, 5008,
                    5013, 5014, 5015, 10000, 10001, 10002, 10003, 10004, 10005, 10006, 10009, 50000}) {
        const eng::Node* n = s->baseLayer->getChildByTag(tag);
        ASSERT_NE(n, nullptr) << "tag " << tag;
        EXPECT_EQ(n->getLocalZOrder(), tag) << "tag " << tag;
    }
    // The next nodes hang under the ring, and 5011 and 5012 under the nodes 3000 and 3001, so the
    // loop over the base layer doesn't cover them.
    const eng::Node* ring = s->baseLayer->getChildByTag(2);
    EXPECT_NE(ring->getChildByTag(4), nullptr);
    EXPECT_NE(ring->getChildByTag(3), nullptr);
    EXPECT_NE(ring->getChildByTag(5009), nullptr);
    EXPECT_NE(ring->getChildByTag(5010), nullptr);
    EXPECT_NE(s->baseLayer->getChildByTag(3000)->getChildByTag(5011), nullptr);
    EXPECT_NE(s->baseLayer->getChildByTag(3001)->getChildByTag(5012), nullptr);
    EXPECT_TRUE(ring->getChildByTag<eng::Sprite>(3)->isFlippedX());
    EXPECT_FALSE(ring->getChildByTag<eng::Sprite>(4)->isFlippedX());
    // The menus are built with the scene and merely hidden; they have to exist before anything
    // opens them.
    for (int menu : {10005, 10006, 10009}) EXPECT_FALSE(shown(menu)) << menu;
    // The opening begins with a clear message board and a fully opaque curtain; the curtain is
    // gone again once phase 1 is reached.
    EXPECT_EQ(s->baseLayer->getChildByTag(5000)->getOpacity(), 0);
    EXPECT_EQ(s->curtainSprite->getOpacity(), 255);
    EXPECT_EQ(s->match.fightPhase, 0);
}

TEST_F(FightSceneTest, FightersStandFourHundredApartOnTheRingAndTheRingLimitsAreItsWidth) {
    SceneFighting* s = start(2, 3, 3);
    const float ringWidth = s->ringSprite->getContentSize().width;
    EXPECT_EQ(gm().stageLeft, 0.0f);
    EXPECT_EQ(gm().stageRight, ringWidth);
    EXPECT_FLOAT_EQ(s->ringCenterX, ringWidth / 2);
    // The difference is signed: the player (side 1) stands to the left of the opponent (side 2).
    EXPECT_FLOAT_EQ(s->match.opponent->posX - s->match.player->posX, 400.0f);
    EXPECT_FLOAT_EQ(s->match.player->posY, s->ringSprite->getContentSize().height / 3);
    // The same character twice gives two independent fighters.
    EXPECT_NE(s->match.player.get(), s->match.opponent.get());
    EXPECT_EQ(s->match.player->name, s->match.opponent->name);
    EXPECT_EQ(s->match.player->side, 1);
    EXPECT_EQ(s->match.opponent->side, 2);
    // The ring puts the fighters' midpoint on the screen's centre line.
    const eng::Vec2 mid = s->ringSprite->convertToWorldSpace({s->ringCenterX, 0});
    // 400 is the middle of the 800 units of design width. The small tolerance allows for rounding
    // in the conversion to world space.
    EXPECT_NEAR(mid.x, 400.0f, 0.01f);
}

// What the player reads in one game mode: the clock before it runs, the way out in the pause menu,
// and the message when phase 1 begins.
struct ModeTexts {
    int mode;
    const char* clock;
    const char* backButton;
    const char* firstMessage;
};
void PrintTo(const ModeTexts& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class FightModeTexts : public FightSceneTest, public ::testing::WithParamInterface<ModeTexts> {};

TEST_P(FightModeTexts, ClockPauseMenuAndFirstMessageFollowTheMode) {
    const ModeTexts m = GetParam();
    SceneFighting* s = start(m.mode);
    EXPECT_EQ(boardText(4000), m.clock);
    // The button is child 3 of the pause menu (10005), and its text is a label with tag 1 inside
    // the button.
    const eng::Node* backButton = s->baseLayer->getChildByTag(10005)->getChildByTag(3);
    EXPECT_EQ(backButton->getChildByTag<eng::Label>(1)->getString(), m.backButton);
    ASSERT_EQ(tickUntilPhase(1), 180);
    EXPECT_EQ(boardText(5000), m.firstMessage);
    ASSERT_GT(tickUntilPhase(4), 0);
    ticks(30);
    // After 30 steps of phase 4 the clock must have changed in modes 0 to 2, but in mode 3 it
    // still shows its dashes. Comparing the two truth values covers both cases in one line.
    EXPECT_EQ(boardText(4000) == m.clock, m.mode == 3) << boardText(4000);
}

INSTANTIATE_TEST_SUITE_P(Modes, FightModeTexts,
                         ::testing::Values(ModeTexts{0, "02:00.000", "Save&Back", "Get set"},
                                           ModeTexts{1, "02:00.000", "Save&Back", "Get set"},
                                           ModeTexts{2, "02:00.000", "Back", "Get set"},
                                           ModeTexts{3, "--:--:--", "Back", "Let's training!!"}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(FightSceneTest, LeadInTakesThreeHundredNinetyStepsBeforeTheClockStarts) {
    SceneFighting* s = start(2);
    struct Step {
        int phase;
        // Steps counted from the phase before, not from the start of the scene.
        int after;
        const char* message;
    };
    // The message is the one shown on entering the phase. Phase 4 starts the clock and leaves
    // "Go!!" standing, so it appears twice. The waits add up to 180 + 120 + 60 + 30 = 390.
    const Step steps[] = {{1, 180, "Get set"}, {2, 120, "Ready"}, {3, 60, "Go!!"}, {4, 30, "Go!!"}};
    int total = 0;
    for (const Step& step : steps) {
        const int taken = tickUntilPhase(step.phase);
        EXPECT_EQ(taken, step.after) << "phase " << step.phase;
        total += taken;
        EXPECT_EQ(boardText(5000), step.message);
    }
    EXPECT_EQ(total, 390);
    // The opening screen is gone since "Get set".
    EXPECT_EQ(s->curtainSprite->getOpacity(), 0);
    EXPECT_EQ(s->baseLayer->getChildByTag(10002)->getOpacity(), 0);
    ticks(1);
    // Just the minutes and seconds are compared: one step is enough to go from 02:00 to 01:59,
    // while the milliseconds depend on the length of a step.
    EXPECT_EQ(boardText(4000).substr(0, 5), "01:59");
}

// Expected left edges of the three buttons, in design units, for one setting of southpaw.
struct ButtonPlace {
    int southpaw;
    float pauseX, switchX, guardX;
};
void PrintTo(const ButtonPlace& c, std::ostream* os) {
    *os << "southpaw " << c.southpaw;
}

class FightButtonPlaces : public FightSceneTest, public ::testing::WithParamInterface<ButtonPlace> {};

TEST_P(FightButtonPlaces, SouthpawMirrorsTheButtons) {
    const ButtonPlace b = GetParam();
    // Set before start, because the buttons get their places while the scene is being built.
    gm().southpaw = b.southpaw;
    SceneFighting* s = start(2);
    const auto left = [&](int tag) { return s->baseLayer->getChildByTag(tag)->getBoundingBox().minX(); };
    EXPECT_FLOAT_EQ(left(5015), b.pauseX);
    EXPECT_FLOAT_EQ(left(5014), b.switchX);
    EXPECT_FLOAT_EQ(left(5013), b.guardX);
    EXPECT_FLOAT_EQ(s->baseLayer->getChildByTag(5013)->getBoundingBox().minY(), 0.0f);
}

// The mirrored places fit buttons 80 wide on a screen of 800: guard goes from 0 to 800 - 80 - 0 =
// 720, switch from 80 to 640, and pause from 720 to 0.
INSTANTIATE_TEST_SUITE_P(Southpaw, FightButtonPlaces,
                         ::testing::Values(ButtonPlace{0, 720, 80, 0}, ButtonPlace{1, 0, 640, 720}),
                         [](const auto& info) { return std::string(info.param.southpaw ? "On" : "Off"); });

TEST_F(FightSceneTest, CharacterFiveHasNoGuardButtonAndItsPlaceStartsAGesture) {
    SceneFighting* s = start(2, 5, 6);
    EXPECT_FALSE(shown(5013));
    skipLeadIn();
    // Pressed and released separately, so the state can be checked while the finger is still down:
    // the touch must be tracked as a gesture and not held as a guard.
    down(at::guard);
    EXPECT_FALSE(s->controls().gestures().guardHeld());
    EXPECT_TRUE(s->controls().gestures().tracking());
    up(at::guard);
    // Has to be a fatal check, since calling back() on an empty queue is undefined.
    ASSERT_FALSE(s->match.player->ctrlQueue.empty());
    EXPECT_EQ(s->match.player->ctrlQueue.back(), 1);
}

TEST_F(FightSceneTest, BoardsAtDesignSizeSitWhereTheLayoutPutsThem) {
    SceneFighting* s = start(2);
    struct Box {
        int tag;
        eng::Rect rect;
    };
    // Each box is x, y, width and height. Boards 4000 and 5000 are centred: 310 + 180 + 310 = 800
    // and 200 + 400 + 200 = 800. Boards 5001 and 5006 wait just outside the screen, one ending at
    // x = 0 and the other starting at x = 800.
    const Box boxes[] = {{4000, {310, 360, 180, 60}},  {5007, {0, 360, 270, 60}},
                         {5008, {530, 360, 270, 60}},  {5000, {200, 120, 400, 60}},
                         {5001, {-180, 192, 180, 60}}, {5006, {800, 72, 180, 60}}};
    for (const Box& b : boxes) {
        EXPECT_EQ(s->baseLayer->getChildByTag(b.tag)->getBoundingBox(), b.rect) << "tag " << b.tag;
    }
}

TEST_F(FightSceneTest, RefusedCharacterFileShowsABoardNamingItAndOkLeavesTheFight) {
    // The order matters: with the broken assets searched first, their character file is found in
    // place of the good one, while the other files still come from the two folders after it.
    eng::files().clearSearchPaths();
    eng::files().addSearchPath(SCENE_BROKEN_ASSETS);
    eng::files().addSearchPath(SCENE_FIXTURE_ASSETS);
    eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    SceneFighting* s = start(2, 1, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loadFailed);
    ASSERT_TRUE(shown(SceneFighting::kTagLoadErrorBoard));
    EXPECT_NE(boardText(SceneFighting::kTagLoadErrorBoard).find("xml/chara_karate01.xml"), std::string::npos)
        << boardText(SceneFighting::kTagLoadErrorBoard);
    // Longer than the 390 steps of the lead-in, so a match loop that did run would have reached
    // the fight by now.
    ticks(400);  // the match loop does not run on unusable fighters
    // A touch beside the button must leave the board open; just its OK ends the scene.
    touch(at::open);
    EXPECT_NE(running(), nullptr);
    touch(at::boardOk);
    ticks(1);
    EXPECT_EQ(running(), nullptr);
}

TEST_F(FightSceneTest, ARunShowsItsStageAndRunningScoreOnTheVsScreenAndUnderTheClock) {
    // Set before start, since the run lines get their text while the scene is built.
    gm().scoreSum = 250;
    SceneFighting* s = start(0, 1, 6, 3);
    for (int tag : {SceneFighting::kTagOpeningRunLine, SceneFighting::kTagClockRunLine}) {
        auto* line = s->baseLayer->getChildByTag<eng::Label>(tag);
        ASSERT_NE(line, nullptr) << "tag " << tag;
        EXPECT_EQ(line->getString(), "Stage 3  Score 250");
        EXPECT_EQ(line->getLocalZOrder(), tag);
    }
    const eng::Rect clock = s->baseLayer->getChildByTag(SceneFighting::kTagClock)->getBoundingBox();
    const eng::Rect underClock =
        s->baseLayer->getChildByTag(SceneFighting::kTagClockRunLine)->getBoundingBox();
    // The y axis points up, so "under" means that the top of the line is no higher than the bottom
    // of the clock.
    EXPECT_LE(underClock.maxY(), clock.minY()) << "the line sits under the clock board";
    ASSERT_GT(tickUntilPhase(1), 0);
    EXPECT_EQ(s->baseLayer->getChildByTag(SceneFighting::kTagOpeningRunLine)->getOpacity(), 0)
        << "it leaves with the VS screen";
}

TEST_F(FightSceneTest, AFreeFightIsNoRunAndShowsNoRunLine) {
    SceneFighting* s = start(2);
    // In a free fight the two lines are not created at all, so code that looks them up must expect
    // null.
    EXPECT_EQ(s->baseLayer->getChildByTag(SceneFighting::kTagClockRunLine), nullptr);
    EXPECT_EQ(s->baseLayer->getChildByTag(SceneFighting::kTagOpeningRunLine), nullptr);
}
