// The web view through the headless host: a Japanese tutorial page laid over a scene shows its
// text in the frame, at the window's pixel density. With ZARVOK_SHOT_DIR set the frames are saved
// there as PNG for a look.
#include <gtest/gtest.h>

#include <cstdlib>

#include "eng/Director.h"
#include "eng/Host.h"
#include "eng/WebView.h"

namespace {

struct ShotCase {
    int width, height;
    const char* file;
};
void PrintTo(const ShotCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height;
}

class WebViewScreenshot : public ::testing::TestWithParam<ShotCase> {};

TEST_P(WebViewScreenshot, AJapanesePageShowsItsTextOverTheScene) {
    const ShotCase& c = GetParam();
    eng::HostConfig config;
    config.width = c.width;
    config.height = c.height;
    config.resourceDirs = {ZARVOK_SERVICES_FIXTURES};
    eng::HeadlessHost host(config);
    ASSERT_TRUE(host.ok()) << host.error();

    auto scene = eng::Scene::create();
    scene->addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480));
    auto view = eng::WebView::create();
    // The title screen's place: the left two-thirds, positioned by its centre.
    view->setContentSize({800.0f * 2 / 3, 480});
    view->setPosition(800.0f / 3, 240);
    view->setScalesPageToFit(true);
    bool finished = false;
    view->onDidFinishLoading = [&finished](eng::WebView&, const std::string&) { finished = true; };
    scene->addChild(view, 70000, 70000);
    view->loadFile("tutorial/index.html");
    eng::Director::getInstance().runWithScene(scene);
    host.step(3);
    ASSERT_TRUE(finished);

    eng::Image shot;
    ASSERT_TRUE(host.screenshot(shot));
    ASSERT_EQ(shot.width, c.width);
    if (const char* dir = std::getenv("ZARVOK_SHOT_DIR"))
        host.saveScreenshot(std::string(dir) + "/" + c.file);

    const int viewRight = c.width * 2 / 3;
    long ink = 0, white = 0, offBackground = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const eng::Color4B p = shot.at(x, y);
            if (x < viewRight - 1) {
                ink += p.r < 90 && p.g < 90 && p.b < 90 ? 1 : 0;
                white += p.r == 255 && p.g == 255 && p.b == 255 ? 1 : 0;
            } else if (x > viewRight + 1) {
                offBackground += p == eng::Color4B{31, 31, 31, 255} ? 0 : 1;
            }
        }
    }
    const long scale2 = static_cast<long>(c.width / 800) * (c.width / 800);
    EXPECT_GT(ink, 3000 * scale2);                                  // the glyphs
    EXPECT_GT(white, static_cast<long>(viewRight) * c.height / 2);  // the page's ground
    EXPECT_EQ(offBackground, 0);                                    // nothing drawn outside the view
}

INSTANTIATE_TEST_SUITE_P(Densities, WebViewScreenshot,
                         ::testing::Values(ShotCase{800, 480, "webview_ja_800.png"},
                                           ShotCase{1600, 960, "webview_ja_1600.png"}),
                         [](const auto& info) { return "Width" + std::to_string(info.param.width); });

}  // namespace
