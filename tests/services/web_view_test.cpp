// The web view node in a running scene: loading on a later tick with its callbacks, links that
// load the next page, drags and the wheel that scroll, touches reported, and what it draws.
#include "eng/WebView.h"

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "TestSupport.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/PlatformScope.h"

namespace {

using testsupport::RecordingRenderer;

// A view of 300 x 200 design units whose top left corner is at (100, 400) of the scene.
class WebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        director().reset();
        services_.searchPaths({ZARVOK_SERVICES_FIXTURES})
            .renderer(std::make_unique<RecordingRenderer>(&journal_));
        scene_ = eng::Scene::create();
        director().runWithScene(scene_);
        director().tick();
        view_ = eng::WebView::create();
        view_->setContentSize({300, 200});
        // The position is the view's centre: 250 - 150 puts the left edge at x 100 and 300 + 100
        // puts the top edge at y 400. The helper at() depends on these numbers.
        view_->setPosition(250, 300);
        view_->setScalesPageToFit(true);
        view_->onShouldStartLoading = [this](eng::WebView&, const std::string& url) {
            events_.push_back("start " + url);
            // Read when the callback runs, so a test can change allowLoading_ after SetUp and
            // before the tick that starts the load.
            return allowLoading_;
        };
        view_->onDidFinishLoading = [this](eng::WebView&, const std::string& url) {
            events_.push_back("finished " + url);
        };
        view_->onDidFailLoading = [this](eng::WebView&, const std::string& url) {
            events_.push_back("failed " + url);
        };
        view_->onTouched = [this](eng::WebView&) { events_.push_back("touched"); };
        // The last argument is the tag by which LeavingTheSceneRemovesItsListeners finds the view
        // again.
        scene_->addChild(view_, 70000, 70000);
    }
    void TearDown() override {
        view_.reset();
        director().reset();
    }
    static eng::Director& director() { return eng::Director::getInstance(); }
    // Scene y grows upwards while page positions grow downwards, hence the subtraction: at(20, 50)
    // is the scene point (120, 350).
    static eng::EventDispatcher& dispatcher() { return director().getEventDispatcher(); }
    // A point of the view, `down` units below its top edge.
    static eng::Vec2 at(float x, float down) { return {100 + x, 400 - down}; }
    // Down and up share one touch id and one point, so the view sees no movement and takes it as a
    // click, not a drag.
    void tap(eng::Vec2 p) {
        dispatcher().touchDown(1, p);
        dispatcher().touchUp(1, p);
    }
    // Clears the events of the load so that a test compares only what it causes itself. The
    // journal is kept, because the drawing test still reads the page's upload from it.
    void loadAndSettle(const std::string& page) {
        view_->loadFile(page);
        director().tick();
        events_.clear();
    }

    RecordingRenderer::Journal journal_;
    std::shared_ptr<eng::Scene> scene_;
    std::shared_ptr<eng::WebView> view_;
    std::vector<std::string> events_;
    bool allowLoading_ = true;
    // Has to stay below journal_: members are destroyed in reverse order, so the renderer goes
    // before the journal it writes to.
    eng::PlatformScope services_;
};

TEST_F(WebViewTest, APageLoadsOnTheNextTickAndReportsFinished) {
    view_->loadFile("tutorial/e_index.html");
    EXPECT_TRUE(events_.empty());  // nothing inside the call
    EXPECT_FALSE(view_->isLoaded());
    director().tick();
    EXPECT_EQ(events_,
              (std::vector<std::string>{"start tutorial/e_index.html", "finished tutorial/e_index.html"}));
    EXPECT_TRUE(view_->isLoaded());
    EXPECT_EQ(view_->currentFile(), "tutorial/e_index.html");
    EXPECT_GT(view_->pageHeight(), 200);
    director().tick();
    EXPECT_EQ(events_.size(), 2u);  // reported once
}

TEST_F(WebViewTest, AMissingPageFailsOnTheNextTickAndLeavesTheViewBlank) {
    testsupport::LogRecorder logs;
    view_->loadFile("tutorial/e_nothing.html");
    EXPECT_TRUE(events_.empty());
    director().tick();
    EXPECT_EQ(events_,
              (std::vector<std::string>{"start tutorial/e_nothing.html", "failed tutorial/e_nothing.html"}));
    EXPECT_FALSE(view_->isLoaded());
    EXPECT_EQ(logs.countContaining("tutorial/e_nothing.html"), 1u);
    journal_.clear();
    director().drawScene();
    // A view with a page draws two quads, the ground and then the page's picture; here the second
    // is absent.
    ASSERT_EQ(journal_.quads.size(), 1u);  // the white ground only
    EXPECT_EQ(journal_.quads[0].texture, nullptr);
}

TEST_F(WebViewTest, ARefusedStartLoadsNothing) {
    allowLoading_ = false;
    view_->loadFile("tutorial/e_index.html");
    director().tick();
    // A refusal ends the load silently: neither the finished nor the failed callback follows.
    EXPECT_EQ(events_, (std::vector<std::string>{"start tutorial/e_index.html"}));
    EXPECT_FALSE(view_->isLoaded());
}

TEST_F(WebViewTest, AClickOnALinkLoadsItsPageInTheView) {
    loadAndSettle("tutorial/e_links.html");
    tap(at(20, 50));
    // The touch is reported during the tap, but the link's load waits for the next tick, like a
    // load asked for by loadFile.
    EXPECT_EQ(events_, (std::vector<std::string>{"touched"}));
    director().tick();
    EXPECT_EQ(events_, (std::vector<std::string>{"touched", "start tutorial/e_karate01.html",
                                                 "finished tutorial/e_karate01.html"}));
    EXPECT_EQ(view_->currentFile(), "tutorial/e_karate01.html");
    EXPECT_FLOAT_EQ(view_->scrollY(), 0);
}

TEST_F(WebViewTest, LinksThatCannotLoadFailAndKeepThePageShown) {
    loadAndSettle("tutorial/e_links.html");
    struct Case {
        float scroll;  // page units scrolled before the tap, at 150 below the view's top
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {0, {"touched", "start tutorial/missing.html", "failed tutorial/missing.html"}},
        {100, {"touched", "start https://example.com/", "failed https://example.com/"}},
    };
    for (const auto& c : cases) {
        // scrollBy is relative, so subtracting the current offset makes c.scroll an absolute
        // position. The tap is 150 below the view's top, so it hits the page at 150 in the first
        // case and at 250 in the second.
        view_->scrollBy(c.scroll - view_->scrollY());
        events_.clear();
        tap(at(20, 150));
        director().tick();
        EXPECT_EQ(events_, c.events) << c.scroll;
        EXPECT_TRUE(view_->isLoaded());
        // currentFile changes only when a load succeeds, so after a failure it still names the
        // page that is shown.
        EXPECT_EQ(view_->currentFile(), "tutorial/e_links.html");
    }
    // A link to a place on the same page (at 350, scrolled into view first) loads nothing.
    view_->scrollBy(200);
    events_.clear();
    tap(at(20, 150));
    director().tick();
    EXPECT_EQ(events_, (std::vector<std::string>{"touched"}));
}

TEST_F(WebViewTest, DraggingScrollsWithinThePageAndFollowsNoLink) {
    loadAndSettle("tutorial/e_links.html");
    // The furthest offset puts the page's end at the view's lower edge, so it is the page height
    // less the view's 200.
    const float maxScroll = view_->pageHeight() - 200;
    ASSERT_GT(maxScroll, 500);
    dispatcher().touchDown(1, at(20, 150));
    dispatcher().touchMove(1, at(20, 100));
    dispatcher().touchMove(1, at(20, 50));
    dispatcher().touchUp(1, at(20, 50));
    director().tick();
    // The page follows the finger: two moves of 50 upwards scroll it by 100. The finger lifts over
    // the same spot of the page it pressed, page position 150, which is a link, and still no load
    // starts.
    EXPECT_FLOAT_EQ(view_->scrollY(), 100);
    EXPECT_EQ(events_, (std::vector<std::string>{"touched"}));
    // Dragging down past the top stops at the top; far up stops at the end of the page.
    dispatcher().touchDown(1, at(20, 10));
    // From offset 100, a drag of 180 downwards would lead to -80, which is held at 0.
    dispatcher().touchMove(1, at(20, 190));
    dispatcher().touchUp(1, at(20, 190));
    EXPECT_FLOAT_EQ(view_->scrollY(), 0);
    view_->scrollBy(1e6f);
    EXPECT_FLOAT_EQ(view_->scrollY(), maxScroll);
}

TEST_F(WebViewTest, TheWheelScrollsOnlyOverTheView) {
    loadAndSettle("tutorial/e_links.html");
    dispatcher().scroll(at(20, 20), -2);  // towards the user: further down the page
    // One wheel step is 40 page units and a negative step goes down the page, so -2 gives 80 and
    // the +1 below brings it back to 40.
    EXPECT_FLOAT_EQ(view_->scrollY(), 80);
    dispatcher().scroll(at(20, 20), 1);
    EXPECT_FLOAT_EQ(view_->scrollY(), 40);
    dispatcher().scroll({50, 50}, -5);  // outside the view
    EXPECT_FLOAT_EQ(view_->scrollY(), 40);
}

TEST_F(WebViewTest, TouchesOutsideTheViewAreLeftToOthers) {
    loadAndSettle("tutorial/e_links.html");
    tap({50, 50});
    // This point is (95, 380): within the view's height, but 5 units left of its edge.
    tap(at(-5, 20));
    director().tick();
    EXPECT_TRUE(events_.empty());
}

TEST_F(WebViewTest, DrawsTheScrolledWindowOfThePageFromItsTopEdge) {
    loadAndSettle("tutorial/e_links.html");
    ASSERT_FALSE(journal_.uploads.empty());
    // Refers into the journal, so its width is checked before the journal is cleared below.
    const eng::Image& page = journal_.uploads.back();
    EXPECT_EQ(page.width, 300);
    view_->scrollBy(120);
    journal_.clear();
    director().drawScene();
    ASSERT_EQ(journal_.quads.size(), 2u);
    // Index 0 is the white ground and index 1 the page.
    const auto& shown = journal_.quads[1];
    ASSERT_NE(shown.texture, nullptr);
    EXPECT_EQ(shown.texture->width(), 300);
    // The source rectangle is measured from the picture's top, so scrolling by 120 moves its y to
    // 120 while its size stays that of the view.
    EXPECT_EQ(shown.src, (eng::Rect{0, 120, 300, 200}));
    EXPECT_EQ(shown.size, (eng::Size{300, 200}));
    // Node space (0, 0) of the shown quad is the view's lower left corner in the scene.
    EXPECT_EQ(shown.toWorld.apply({0, 0}), (eng::Vec2{100, 200}));
}

TEST_F(WebViewTest, AShortPageHangsFromTheTopOfTheView) {
    loadAndSettle("tutorial/e_karate01.html");
    journal_.clear();
    director().drawScene();
    ASSERT_EQ(journal_.quads.size(), 2u);
    const auto& shown = journal_.quads[1];
    EXPECT_LT(shown.size.height, 200);
    // Local y grows upwards, so the quad's top edge is at its own height. It has to land on the
    // view's top at 400; a page 150 high would cover y 250 to 400.
    EXPECT_FLOAT_EQ(shown.toWorld.apply({0, shown.size.height}).y, 400);
}

TEST_F(WebViewTest, AWidePageIsScaledDownToFitTheView) {
    loadAndSettle("tutorial/e_index.html");
    // Despite its name this is the height at the wider layout of 300 units; the width is halved
    // only afterwards.
    const float narrowHeight = view_->pageHeight();
    view_->setContentSize({150, 200});
    director().tick();
    EXPECT_GT(view_->pageHeight(), narrowHeight);  // laid out again for the new width
    journal_.clear();
    director().drawScene();
    ASSERT_EQ(journal_.quads.size(), 2u);
    EXPECT_LE(journal_.quads[1].size.width, 150.0f);
}

TEST_F(WebViewTest, AJapanesePageRendersInkOnItsPicture) {
    loadAndSettle("tutorial/index.html");
    eng::Image img;
    ASSERT_TRUE(view_->pixelsOfPage(img));
    int dark = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) dark += img.at(x, y).r < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 2000);
}

// Covers a view that is destroyed by its own callback, first while a load finishes and then during
// a tap. The view must not depend on its owners staying alive while it calls out.
TEST_F(WebViewTest, CallbacksMayCloseTheView) {
    // As a scene does when the page is dismissed: the view's last owner lets go inside a callback.
    view_->onDidFinishLoading = [](eng::WebView& v, const std::string&) { v.removeFromParent(); };
    view_->onTouched = [](eng::WebView& v) { v.removeFromParent(); };
    view_->loadFile("tutorial/e_index.html");
    std::weak_ptr<eng::WebView> watch = view_;
    // From here the scene holds the only lasting reference, so removeFromParent inside the
    // callback lets go of the last owner. The weak pointer then shows whether anything still keeps
    // the view alive.
    view_.reset();
    director().tick();
    EXPECT_TRUE(watch.expired());

    auto second = eng::WebView::create();
    second->setContentSize({300, 200});
    second->setPosition(250, 300);
    second->onTouched = [](eng::WebView& v) { v.removeFromParent(); };
    scene_->addChild(second);
    watch = second;
    second.reset();
    // The view may be gone before the tap's second half arrives, so the dispatcher has to cope
    // with a listener that disappears between down and up.
    tap(at(20, 20));
    director().tick();
    EXPECT_TRUE(watch.expired());
}

TEST_F(WebViewTest, LeavingTheSceneRemovesItsListeners) {
    const std::size_t with = dispatcher().listenerCount();
    scene_->removeChildByTag(70000);
    // The fixture still owns view_, so it is leaving the scene, not destruction, that takes its
    // two listeners away.
    EXPECT_EQ(dispatcher().listenerCount(), with - 2);
    scene_->removeChildByTag(70000);  // nothing left to remove
    EXPECT_EQ(dispatcher().listenerCount(), with - 2);
}

}  // namespace
