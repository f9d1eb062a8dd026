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

// Fixture for the ranking scene with the network flag off. A test shows the scene through run(),
// which also ticks the director once, then finds the nodes by tag.
class RankingTest : public FrontendTest {
  protected:
    // The base set-up comes first because it resets the GameManager; a flag set before that call
    // would not be sure to survive it.
    void SetUp() override {
        FrontendTest::SetUp();
        gm().netAvailable = false;
    }
    // Looked up from the running scene on each call, so the pointer is not kept across a scene
    // change.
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
    // The box spans x 716 to 796 and y 434 to 478, so the next test's tap at 750,450 lands inside
    // it.
    EXPECT_EQ(back->getBoundingBox(), eng::Rect(716, 434, 80, 44));
    EXPECT_EQ(back->getChildByTag<eng::Label>(1)->getString(), "Back");
    eng::Node* offline = ranking()->getChildByTag(WebRankingScene::kOfflineTag);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->isVisible());
    EXPECT_EQ(offline->getChildByTag<eng::Label>(1)->getString(),
              "Sorry, \ncan't show web ranking \nbacause of offline.");
    EXPECT_EQ(ranking()->getChildByTag(WebRankingScene::kTableTag), nullptr);
}

TEST_F(RankingTest, BackTheOfflineOkAndTheBackKeyReturnToTheTitleThroughTheFadeWithoutAnAdRequest) {
    for (const char* way : {"Back button", "back key", "offline OK"}) {
        SCOPED_TRACE(way);
        const bool byKey = std::string(way) == "back key";
        // The previous pass ended on the title, so each way back starts from a reset director.
        director().reset();
        run(WebRankingScene::createScene());
        // Taken once the scene is up, so the comparison at the end covers only what leaving it
        // requests.
        const int requests = platform::NativeBridge::requestCount();
        // Were this tap to start the fade, the pending check after the real input would prove
        // nothing.
        tap(400, 240);  // the body does nothing
        EXPECT_FALSE(director().isSceneChangePending());
        if (byKey) {
            keyRelease(eng::KeyCode::Back);
        } else if (std::string(way) == "offline OK") {
            tap(710, 30);
        } else {
            tap(750, 450);
        }
        EXPECT_TRUE(director().isSceneChangePending());
        // The ticks have to outlast the fade; at 60 a second, 90 of them would last 1.5 seconds.
        ticks(90);
        EXPECT_NE(SceneTitle::from(running()), nullptr) << "the title is shown after the one-second fade";
        EXPECT_EQ(platform::NativeBridge::requestCount(), requests);
    }
}

}  // namespace

// The longest row a player can have (a sixteen-letter name of wide letters, the longest character
// name and run title, a five-digit score with many retries, the verified tick) keeps every column
// clear of the next.
TEST_F(RankingTest, TheLongestRowKeepsItsColumnsApart) {
    run(WebRankingScene::createScene());
    const std::string row =
        "{\"id\":\"1\",\"user_id\":\"u1\",\"nickname\":\"WWWWWWWWWWWWWWWW\",\"code01\":\"KickBoxing01\","
        "\"code02\":\"The Untouchable\",\"score_sum\":99999,\"count_ko\":12,\"count_shorttime_ko\":0,"
        "\"count_fulltime_ko\":0,\"count_impact_ko\":0,\"count_counter_ko\":0,\"count_decision\":0,"
        "\"count_retry\":999,\"count_scratcher\":0,\"count_sweet\":0,\"count_untouchble\":0,\"count_first\":"
        "0,"
        "\"count_first_c\":0,\"count_head_shot\":0,\"count_free01\":0,\"count_free02\":0,\"count_free03\":0,"
        "\"count_free04\":0,\"entry_date\":\"2026-12-24\",\"verified\":true}";
    // The brackets make the row a JSON array of one element, which is why the cell is read at
    // index 0.
    ASSERT_TRUE(ranking()->makeRanking("[" + row + "]"));
    auto* table = ranking()->getChildByTag<eng::TableView>(WebRankingScene::kTableTag);
    ASSERT_NE(table, nullptr);
    eng::TableViewCell* cell = table->cellAtIndex(0);
    ASSERT_NE(cell, nullptr);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing node is recorded as
    // a failure and an empty box is returned.
    const auto box = [&](int tag) {
        const eng::Node* n = cell->getChildByTag(tag);
        EXPECT_NE(n, nullptr) << tag;
        return n ? n->getBoundingBox() : eng::Rect{};
    };
    // Listed from left to right: the loop compares neighbours only, three pairs for four columns,
    // so the order matters.
    const int columns[] = {WebRankingScene::kRankTag, WebRankingScene::kNameTag, WebRankingScene::kScoreTag,
                           WebRankingScene::kDateTag};
    for (std::size_t i = 0; i + 1 < std::size(columns); ++i)
        EXPECT_LE(box(columns[i]).maxX(), box(columns[i + 1]).minX())
            << "column " << i << " runs into the next";
    // A row without the tick node skips these checks instead of failing.
    if (cell->getChildByTag(WebRankingScene::kVerifiedTag) != nullptr) {
        const eng::Node* tick = cell->getChildByTag(WebRankingScene::kVerifiedTag);
        EXPECT_GE(tick->getPositionX(), box(WebRankingScene::kScoreTag).maxX())
            << "the tick follows the score";
        EXPECT_LT(tick->getPositionX() + 14, box(WebRankingScene::kDateTag).minX())
            << "and ends before the date";
    }
    // 800 is the frame width chosen in the fixture's set-up; touching the edge still passes.
    EXPECT_LE(box(WebRankingScene::kDateTag).maxX(), 800.0f);
}
