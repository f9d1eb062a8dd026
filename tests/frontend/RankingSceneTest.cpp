// Tests of the ranking scene of this build: its header and notice, and the way back to the title
// through the fade, without an advertisement request.
#include "FrontendTestSupport.h"
#include "NativeBridge.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"
#include "eng/Label.h"

using frontendtest::FrontendTest;

namespace {

class RankingTest : public FrontendTest {
  protected:
    WebRankingScene* ranking() { return WebRankingScene::from(running()); }
};

TEST_F(RankingTest, TheHeaderCarriesTheTitleAndBackAndTheBodySaysTheRankingIsNotAvailable) {
    run(WebRankingScene::createScene());
    ASSERT_NE(ranking(), nullptr);
    auto* title = ranking()->getChildByTag<eng::Label>(WebRankingScene::kTitleTag);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Web Ranking");
    eng::Node* back = ranking()->getChildByTag(WebRankingScene::kBackTag);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getBoundingBox(), eng::Rect(716, 434, 80, 44));
    EXPECT_EQ(back->getChildByTag<eng::Label>(1)->getString(), "Back");
    eng::Node* notice = ranking()->getChildByTag(WebRankingScene::kNoticeTag);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getChildByTag<eng::Label>(1)->getString(), WebRankingScene::kNoticeText);
}

TEST_F(RankingTest, BackAndTheBackKeyReturnToTheTitleThroughTheFadeWithoutAnAdRequest) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "Back button");
        director().reset();
        run(WebRankingScene::createScene());
        const int requests = platform::NativeBridge::requestCount();
        tap(400, 240);  // the body does nothing
        EXPECT_FALSE(director().isSceneChangePending());
        if (byKey) {
            keyRelease(eng::KeyCode::Back);
        } else {
            tap(750, 450);
        }
        EXPECT_TRUE(director().isSceneChangePending());
        ticks(90);
        EXPECT_NE(SceneTitle::from(running()), nullptr) << "the title is shown after the one-second fade";
        EXPECT_EQ(platform::NativeBridge::requestCount(), requests);
    }
}

}  // namespace
