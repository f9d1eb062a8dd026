// What the fight looks like on the headless host's screen: the VS screen, the ring after
// "Get set", the dimmed retry dialog, and the arena beside the ring when the fighters reach a side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "GameManager.h"
#include "SceneFighting.h"
#include "eng/Director.h"
#include "eng/Host.h"

namespace {

// Bounds are strict and alpha is ignored: (255, 170, 0) passes, while white fails on green and
// blue, and a dark amber with red at 200 fails too. The thresholds leave room for the blended
// edges of letters.
bool isAmber(const eng::Color4B& c) {
    return c.r > 200 && c.g > 120 && c.g < 220 && c.b < 90;
}
// Channels up to 7 still count as black, so a slight tint in the drawn curtain doesn't fail the
// test.
bool isBlack(const eng::Color4B& c) {
    return c.r < 8 && c.g < 8 && c.b < 8;
}
// A plain sum of the channels, 0 to 765 for byte channels, with alpha left out. The bare
// background (31, 31, 31) gives 93, well under the 300 that the ring check asks for.
int brightness(const eng::Color4B& c) {
    return c.r + c.g + c.b;
}

// Counts the pixels of a rectangle (picture coordinates, rows from the top) that pass a test.
template <class Test>
int countPixels(const eng::Image& shot, int x0, int y0, int x1, int y1, Test test) {
    // The right and bottom edges are exclusive: 360, 215 to 440, 265 covers 80 by 50, or 4000
    // pixels. Nothing is clipped here, so the caller must keep the rectangle inside the picture.
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += test(shot.at(x, y)) ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(FightLook, VsScreenThenTheRingThenTheDimmedRetryDialog) {
    // The process id keeps test processes that run at the same time out of each other's settings.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_fight_look_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.resourceDirs = {SCENE_FIXTURE_ASSETS, ZARVOK_TEST_RESOURCES};
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    {
        // The host lives in this inner block so that it is destroyed before its settings directory
        // is removed. A failed ASSERT returns from the test at once and leaves the directory
        // behind.
        eng::HeadlessHost host(config);
        ASSERT_TRUE(host.ok()) << host.error();
        // The game manager outlives a single test, so it is reset first and only then given its
        // opponent, before the scene is created.
        GameManager::resetForTests();
        GameManager::getInstance()->enemyChara = 6;
        eng::Director::getInstance().runWithScene(SceneFighting::createScene());
        host.step(1);
        eng::Image shot;
        ASSERT_TRUE(host.screenshot(shot));
        ASSERT_EQ(shot.width, 800);
        // This point lies inside the area measured for ring light further down (rows 300 to 470),
        // so black here means the ring is covered and not that the spot is always dark.
        EXPECT_TRUE(isBlack(shot.at(100, 400))) << "the curtain covers the ring";
        EXPECT_GT(countPixels(shot, 360, 215, 440, 265, isAmber), 50) << "VS in amber at the centre";

        host.step(200);
        ASSERT_TRUE(host.screenshot(shot));
        // The area is 800 by 170, or 136000 pixels, so the limit asks for roughly 15 percent of it
        // to be bright.
        const int ringLight =
            countPixels(shot, 0, 300, 800, 470, [](const eng::Color4B& c) { return brightness(c) > 300; });
        EXPECT_GT(ringLight, 20000) << "the canvas of the ring shows once the curtain is gone";
        // Taken before the state is changed below, at the same pixel that is read again under the
        // dialog.
        const int before = brightness(shot.at(400, 440));

        auto* scene = eng::Director::getInstance().getRunningScene()->getChildByTag<SceneFighting>(0);
        ASSERT_NE(scene, nullptr);
        // The match is put straight into the state that leads to the retry dialog instead of
        // playing a lost fight. All three values must be set before the next step, as that single
        // step has to bring up the dialog.
        scene->match.stageOutcome = 2;
        scene->match.fightPhase = 5;
        scene->match.phaseFrames = 179;
        host.step(1);
        ASSERT_TRUE(host.screenshot(shot));
        EXPECT_LT(brightness(shot.at(400, 440)), before) << "the retry dialog dims the screen";
        EXPECT_GT(countPixels(shot, 300, 150, 500, 210, isAmber), 50) << "\"Retry?\" in amber";
    }
    std::filesystem::remove_all(dir);
}

namespace {

// The longest run of pixels of exactly the screen's background colour in any column, and where.
struct VoidColumn {
    // Stays -1 with a run of 0 when the picture holds no background pixel at all.
    int x = -1;
    int run = 0;
};

// Each column is scanned from the top and another colour sets the run back to zero: 10 background
// pixels, one other, then 25 more give 25, not 35. Equal runs keep the leftmost column.
VoidColumn longestBackgroundRun(const eng::Image& shot) {
    // The match is exact, so a pixel even one shade off ends a run.
    const eng::Color4B background{31, 31, 31, 255};
    VoidColumn worst;
    for (int x = 0; x < shot.width; ++x) {
        int run = 0;
        for (int y = 0; y < shot.height; ++y) {
            run = shot.at(x, y) == background ? run + 1 : 0;
            if (run > worst.run) worst = {x, run};
        }
    }
    return worst;
}

}  // namespace

TEST(FightLook, NoFrameOfAFightWhoseFightersBackAwayShowsAVoidBesideTheRing) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok_fight_void_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.resourceDirs = {ZARVOK_TEST_RESOURCES};
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700002000;
    {
        eng::HeadlessHost host(config);
        ASSERT_TRUE(host.ok()) << host.error();
        GameManager::resetForTests();
        GameManager& g = *GameManager::getInstance();
        g.gameMode = 2;
        g.playerChara = 1;
        g.enemyChara = 1;
        eng::Director::getInstance().runWithScene(SceneFighting::createScene());
        host.step(1);
        auto* scene = eng::Director::getInstance().getRunningScene()->getChildByTag<SceneFighting>(0);
        ASSERT_NE(scene, nullptr);
        // The step limit keeps a lead-in that never ends from hanging the test; the assertion
        // after it tells the two ways out apart.
        for (int i = 0; i < 600 && scene->match.fightPhase < 4; ++i) host.step(1);
        ASSERT_EQ(scene->match.fightPhase, 4) << "the lead-in should have ended";
        // The player backs away with a left flick every 20 frames while the opponent follows;
        // the camera keeps their midpoint centred, so the ring's left side comes into view.
        VoidColumn worst;
        int worstFrame = -1;
        eng::Image shot;
        for (int frame = 0; frame < 700; ++frame) {
            // One flick is spread over frames 0, 2 and 3 of each 20: down at x 400, move 60 to the
            // left, release there. Each touch is sent before that frame's step. Over 700 frames
            // this makes 35 flicks.
            if (frame % 20 == 0) host.touchDown(400, 240);
            if (frame % 20 == 2) host.touchMove(340, 240);
            if (frame % 20 == 3) host.touchUp(340, 240);
            host.step(1);
            ASSERT_TRUE(host.screenshot(shot));
            const VoidColumn v = longestBackgroundRun(shot);
            // Only a longer run replaces the worst, so the frame reported is the first that showed
            // it.
            if (v.run > worst.run) {
                worst = v;
                worstFrame = frame;
            }
        }
        // Without this the void check could pass simply because the camera never came near the
        // ring's side.
        EXPECT_LT(scene->match.player->posX, 100.0f) << "the player should have backed to the ring's side";
        // Runs of up to 59 pixels are tolerated.
        EXPECT_LT(worst.run, 60) << "frame " << worstFrame << ", column " << worst.x << ": " << worst.run
                                 << " pixels of the bare background in a row";
    }
    std::filesystem::remove_all(dir);
}

namespace {

// Every part of the fight's HUD on the base layer: gauges, clock, message and side labels, name
// boards and buttons.
const int kHudTags[] = {SceneFighting::kTagGaugePlayer,
                        SceneFighting::kTagGaugeOpponent,
                        SceneFighting::kTagClock,
                        SceneFighting::kTagMessage,
                        SceneFighting::kTagCounterPlayer,
                        SceneFighting::kTagHeadShotPlayer,
                        SceneFighting::kTagOverHeatPlayer,
                        SceneFighting::kTagCounterOpponent,
                        SceneFighting::kTagHeadShotOpponent,
                        SceneFighting::kTagOverHeatOpponent,
                        SceneFighting::kTagNamePlayer,
                        SceneFighting::kTagNameOpponent,
                        SceneFighting::kTagGuardButton,
                        SceneFighting::kTagSwitchButton,
                        SceneFighting::kTagPauseButton};

// playerWins picks both who is left with 1 hp and who throws the punch. The name becomes part of
// the test's name, which GoogleTest limits to letters, digits and underscores, and of its
// directory.
struct BoardCase {
    const char* name;
    bool playerWins;
    int boardTag;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BoardCase.
void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class BoardOverHud : public ::testing::TestWithParam<BoardCase> {};

// The result board and the retry dialog are boards of their own: hiding the whole HUD under them
// changes no pixel of the screen.
TEST_P(BoardOverHud, HidesTheHudBeneathItCompletely) {
    const BoardCase& c = GetParam();
    // The case name is added because both cases can run in one process and would otherwise share a
    // directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zarvok_fight_board_" + std::to_string(getpid()) + "_" + c.name);
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.resourceDirs = {SCENE_FIXTURE_ASSETS, ZARVOK_TEST_RESOURCES};
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    {
        eng::HeadlessHost host(config);
        ASSERT_TRUE(host.ok()) << host.error();
        GameManager::resetForTests();
        GameManager::getInstance()->enemyChara = 6;
        eng::Director::getInstance().runWithScene(SceneFighting::createScene());
        host.step(1);
        auto* scene = eng::Director::getInstance().getRunningScene()->getChildByTag<SceneFighting>(0);
        ASSERT_NE(scene, nullptr);
        for (int i = 0; i < 600 && scene->match.fightPhase < 4; ++i) host.step(1);
        (c.playerWins ? scene->match.opponent : scene->match.player)->hp = 1;
        // The fixture's punch: code 1 from the player, the script line 300 from the computer.
        (c.playerWins ? scene->match.player : scene->match.opponent)
            ->insertControlSeaquence(c.playerWins ? 1 : 300);
        // With 1 hp left, one punch that lands is enough to end the fight; the limit stops the
        // wait if it misses.
        for (int i = 0; i < 400 && scene->match.fightPhase != 7; ++i) host.step(1);
        ASSERT_EQ(scene->match.fightPhase, 7);
        eng::Node* board = scene->baseLayer->getChildByTag(c.boardTag);
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(board->isVisible());
        host.step(1);
        eng::Image withHud, withoutHud;
        ASSERT_TRUE(host.screenshot(withHud));
        // Hiding the HUD is the only change made between the two pictures, but they are a step
        // apart, so anything that moves in view would count as a difference too. Every listed tag
        // must exist on the base layer, since the result is used unchecked.
        for (int tag : kHudTags) scene->baseLayer->getChildByTag(tag)->setVisible(false);
        host.step(1);
        ASSERT_TRUE(host.screenshot(withoutHud));
        // What the player sees: the colour (the off-screen picture's alpha is not shown).
        const auto sameColour = [](const eng::Color4B& a, const eng::Color4B& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b;
        };
        int differing = 0;
        for (int y = 0; y < withHud.height; ++y) {
            for (int x = 0; x < withHud.width; ++x)
                differing += sameColour(withHud.at(x, y), withoutHud.at(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "pixels where the HUD shows through the board";
    }
    std::filesystem::remove_all(dir);
}

// The player's win leads to the result board and the player's defeat to the retry dialog, so each
// case plays the fight out to its own ending.
INSTANTIATE_TEST_SUITE_P(Boards, BoardOverHud,
                         ::testing::Values(BoardCase{"ResultBoard", true, SceneFighting::kTagResultBoard},
                                           BoardCase{"RetryDialog", false, SceneFighting::kTagRetryDialog}),
                         [](const ::testing::TestParamInfo<BoardCase>& info) { return info.param.name; });
