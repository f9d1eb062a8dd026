// Tests of the ranking scene offline: its header, the offline board, and the ways back to the
// title through the fade, without an advertisement request. (The ranking itself is tested
// against the service in tests/online.)
#include "FrontendTestSupport.h"
#include "NativeBridge.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"
#include "eng/Label.h"

using frontendtest::FrontendTest;

namespace {

// Runs the ranking scene with the network marked as unavailable and checks what it shows and how
// it is left. The second test goes through three ways out in turn, each on a newly built scene,
// and expects the same fade to the title with no advertisement requested.
class RankingTest : public FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // Must follow the base SetUp, which resets the game state and would undo it.
        gm().netAvailable = false;
    }
    // Looked up afresh at each call, since the running scene changes; null when another scene
    // runs.
    WebRankingScene* ranking() { return WebRankingScene::from(running()); }
};

TEST_F(RankingTest, TheHeaderCarriesTheTitleAndBackAndOfflineTheBoardSaysSo) {
    run(WebRankingScene::createScene());
    ASSERT_NE(ranking(), nullptr);
    auto* title = ranking()->getChildByTag<eng::Label>(WebRankingScene::kTitleTag);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Web Ranking");
    eng::Node* back = ranking()->getChildByTag(WebRankingScene::kBackTag);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getBoundingBox(), eng::Rect(716, 434, 80, 44));
    EXPECT_EQ(back->getChildByTag<eng::Label>(1)->getString(), "Back");
    eng::Node* offline = ranking()->getChildByTag(WebRankingScene::kOfflineTag);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->isVisible());
    // Compared exactly, including the spaces before the line breaks.
    EXPECT_EQ(offline->getChildByTag<eng::Label>(1)->getString(),
              "Sorry, \ncan't show web ranking \nbacause of offline.");
    EXPECT_EQ(ranking()->getChildByTag(WebRankingScene::kTableTag), nullptr);
}

TEST_F(RankingTest, BackTheOfflineOkAndTheBackKeyReturnToTheTitleThroughTheFadeWithoutAnAdRequest) {
    for (const char* way : {"Back button", "back key", "offline OK"}) {
        SCOPED_TRACE(way);
        const bool byKey = std::string(way) == "back key";
        // The round before ended on the title, so the director is cleared before the next ranking
        // scene runs.
        director().reset();
        run(WebRankingScene::createScene());
        // Read anew each round and compared as a difference, so earlier requests don't matter.
        const int requests = platform::NativeBridge::requestCount();
        tap(400, 240);  // the body does nothing
        EXPECT_FALSE(director().isSceneChangePending());
        if (byKey) {
            keyRelease(eng::KeyCode::Back);
        } else if (std::string(way) == "offline OK") {
            tap(710, 30);
        } else {
            // Inside the Back button, which spans 716 to 796 across and 434 to 478 up.
            tap(750, 450);
        }
        EXPECT_TRUE(director().isSceneChangePending());
        // Long enough to outlast the one-second fade, after which the title itself is the running
        // scene.
        ticks(90);
        EXPECT_NE(SceneTitle::from(running()), nullptr) << "the title is shown after the one-second fade";
        EXPECT_EQ(platform::NativeBridge::requestCount(), requests);
    }
}

}  // namespace
