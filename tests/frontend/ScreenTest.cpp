// Pictures of the front end as the headless host draws them: the white flash of a menu choice
// covers the whole screen and fades out, and the select scene's VS screen is a black cover.
#include "AppDelegate.h"
#include "FrontendTestSupport.h"
#include "SceneFighting.h"
#include "SceneSelect.h"
#include "SceneTitle.h"
#include "eng/Host.h"

using frontendtest::FrontendTest;

namespace {

class ScreenTest : public FrontendTest {};

eng::Color4B pixel(eng::HeadlessHost& host, int x, int y) {
    eng::Image shot;
    EXPECT_TRUE(host.screenshot(shot));
    return shot.width > x && shot.height > y ? shot.at(x, y) : eng::Color4B{};
}

// Near white: the frame after the choice has already run one tick of the 0.2 s fade.
bool isWhite(const eng::Color4B& c) {
    return c.r >= 225 && c.g >= 225 && c.b >= 225;
}

TEST_F(ScreenTest, TheFlashOfAChoiceWhitensTheWholeScreenThenFadesOut) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    // Offline: the accepted name shows the not-online board at once, without a request.
    GameManager::getInstance()->netAvailable = false;
    eng::Director::getInstance().runWithScene(SceneTitle::createScene());
    host.step();
    host.text("Tester");
    host.tap(205, 126);  // the name board's OK
    host.tap(710, 30);   // the not-online board's OK
    host.step();
    const std::pair<int, int> points[] = {{10, 10}, {400, 240}, {790, 470}, {100, 400}};
    std::vector<eng::Color4B> before;
    for (const auto& [x, y] : points) before.push_back(pixel(host, x, y));
    host.tap(702, 270);  // "Free Fight"
    host.step();
    for (const auto& [x, y] : points) EXPECT_TRUE(isWhite(pixel(host, x, y))) << x << "," << y;
    host.step(13);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& [x, y] = points[i];
        EXPECT_EQ(pixel(host, x, y), before[i]) << x << "," << y << ": the flash is gone after 0.2 s";
    }
}

TEST_F(ScreenTest, TheVsScreenIsDrawnOnABlackCover) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    GameManager::getInstance()->gameMode = 0;
    eng::Director::getInstance().runWithScene(SceneSelect::createScene());
    host.step();
    host.tap(710, 30);  // "OK!!"
    host.step(62);
    EXPECT_EQ(pixel(host, 20, 20), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixel(host, 780, 460), (eng::Color4B{0, 0, 0, 255}));
}

TEST_F(ScreenTest, FromStartUpThePlayerReachesAFreeFightWithTheMouseAndKeyboard) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        eng::InputScript::parse("2 text Ryo\n"
                                "3 key enter\n"
                                "4 down 205 126\n5 up 205 126\n"      // the name board's OK
                                "6 down 710 30\n7 up 710 30\n"        // the not-online board's OK
                                "8 down 702 270\n9 up 702 270\n"      // "Free Fight"
                                "140 down 110 330\n141 up 110 330\n"  // Boxing01
                                "142 down 710 30\n143 up 710 30\n"    // OK: the grid slides
                                "180 down 510 90\n181 up 510 90\n"    // KickBoxing02
                                "182 down 90 30\n183 up 90 30\n",     // OK
                                script, error))
        << error;
    host.feed(script);
    // Offline: the accepted name shows the not-online board at once, without a request.
    GameManager::getInstance()->netAvailable = false;
    AppDelegate app;
    ASSERT_EQ(host.runApplication(app, 320, {}), 0);
    EXPECT_EQ(gm().playerChara, 3);
    EXPECT_EQ(gm().enemyChara, 7);
    EXPECT_EQ(gm().gameMode, 2);
    ASSERT_NE(eng::Director::getInstance().getRunningScene(), nullptr);
    EXPECT_NE(eng::Director::getInstance().getRunningScene()->getChildByTag<SceneFighting>(0), nullptr);
}

}  // namespace
