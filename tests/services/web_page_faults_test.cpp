// Pages that would exhaust memory or the stack, or reach outside the resources: a page wider than
// any picture we paint, elements nested beyond the limit, and pictures named by absolute paths.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "WebPage.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/PlatformScope.h"
#include "eng/WebView.h"
#include "RecordingRenderer.h"

namespace {

using eng::web::Page;

// Repeats the opening tag, then the text, then the closing tag, so nested(2) gives two opened
// divs, the text and two closed ones. A depth of 0 leaves the text alone.
std::string nested(int depth, const std::string& tag = "div") {
    std::string html;
    for (int i = 0; i < depth; ++i) html += "<" + tag + ">";
    html += "deep";
    for (int i = 0; i < depth; ++i) html += "</" + tag + ">";
    return html;
}

// Only elements that stay open around others add depth. In the list case the ul counts, while its
// li, br and img add nothing. Tags inside comments, style rules and scripts are not counted
// either, and the style and script elements follow each other, so together they reach 1.
TEST(WebPageFaults, NestingIsCountedAsTheParserWouldBuildIt) {
    const std::pair<std::string, int> cases[] = {
        {"<div><div><b>x</b></div></div>", 3},
        {"<p>one<p>two<p>three", 0},  // each p closes the one before
        {"<ul><li>a<li>b<li>c</ul><br><img src=a.png>", 1},
        {"<!-- <div><div><div> --><div></div>", 1},
        {"<style>div > div > div {}</style><script>if (a<b) x = '<div>';</script>", 1},
        {"a < b <<div><<div>", 2},  // a stray '<' hides no tag
        {"<DIV><Div></div></DIV>", 2},
        {nested(20000), 20000},
    };
    for (const auto& [html, depth] : cases) {
        // The message is cut to 80 characters because the last case is 220004 long: 20000 pairs of
        // tags at 11 characters a pair, plus the four of the text.
        EXPECT_EQ(eng::web::nestingDepth(html), depth) << html.substr(0, 80);
    }
}

TEST(WebPageFaults, APageNestedBeyondTheLimitIsRefusedBeforeParsing) {
    testsupport::LogRecorder logs;
    Page deep;
    deep.load(nested(20000), "tutorial/deep.html", 1.0f);
    EXPECT_FALSE(deep.isLoaded());
    EXPECT_EQ(logs.countContaining("tutorial/deep.html nests its elements 20000 deep"), 1u);
    // Rendering a refused page is allowed, even without a layout before it, and gives an image of
    // width 0.
    EXPECT_EQ(deep.render(100, 100).width, 0);

    Page fine;
    // The limit itself is still accepted; only a deeper page is refused.
    fine.load(nested(Page::kMaxNesting), "tutorial/fine.html", 1.0f);
    EXPECT_TRUE(fine.isLoaded());
}

TEST(WebPageFaults, ThePaintedPictureIsCutAtTheWidthAndHeightAskedFor) {
    Page page;
    page.load("<div style=\"width:2000000px;height:9000px;background:#f00\"></div>", "tutorial/wide.html",
              2.0f);
    page.layout(800, 480);
    EXPECT_GE(page.width(), 2000000);
    // The height limit comes first and the width limit second. Uncut, the box at density 2 would
    // need 4000000 by 18000 pixels, so the limits have to bound the image while the layout keeps
    // its full width.
    const eng::Image img = page.render(120, 300);
    EXPECT_EQ(img.width, 300);
    EXPECT_EQ(img.height, 120);
}

TEST(WebPageFaults, APictureNamedByAnAbsolutePathIsNotOpened) {
    eng::PlatformScope services;  // the platform's picture decoder, the fixtures as the only folder
    services.searchPaths({ZARVOK_SERVICES_FIXTURES});
    const std::string absolute = std::string(ZARVOK_SERVICES_FIXTURES) + "/tutorial/img/block.svg";
    // Counts the pixels that are clearly not white, by red or green below 200. The picture takes
    // 40 by 20 units at density 1, so it can give at most 800.
    const auto inkOf = [](const std::string& src) {
        Page page;
        page.load("<body style=\"margin:0\"><img src=\"" + src + "\" width=\"40\" height=\"20\"></body>",
                  "tutorial/page.html", 1.0f);
        page.layout(100, 100);
        const eng::Image img = page.render(100, 100);
        int ink = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) ink += img.at(x, y).r < 200 || img.at(x, y).g < 200 ? 1 : 0;
        }
        return ink;
    };
    // This half proves that the picture can be found and decoded; without it, the zero expected
    // below would also come from a decoder that draws nothing.
    EXPECT_GT(inkOf("img/block.svg"), 100);  // the same picture, named inside the resources
    EXPECT_EQ(inkOf(absolute), 0);
}

class WebViewFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Director::getInstance().reset();
        services_.searchPaths({dir_.path().string()})
            .renderer(std::make_unique<testsupport::RecordingRenderer>(&journal_));
        scene_ = eng::Scene::create();
        eng::Director::getInstance().runWithScene(scene_);
        eng::Director::getInstance().tick();
        view_ = eng::WebView::create();
        view_->setContentSize({800, 480});
        view_->onDidFinishLoading = [this](eng::WebView&, const std::string& url) {
            events_.push_back("finished " + url);
        };
        view_->onDidFailLoading = [this](eng::WebView&, const std::string& url) {
            events_.push_back("failed " + url);
        };
        scene_->addChild(view_);
    }
    // The nodes are released and the director reset here because services_ is destroyed only after
    // TearDown, so they go while the services still exist.
    void TearDown() override {
        view_.reset();
        scene_.reset();
        eng::Director::getInstance().reset();
    }
    testsupport::ScratchDir dir_;
    testsupport::RecordingRenderer::Journal journal_;
    std::shared_ptr<eng::Scene> scene_;
    std::shared_ptr<eng::WebView> view_;
    std::vector<std::string> events_;
    // Declared last and so destroyed first: the renderer it owns holds a pointer to journal_,
    // which has to outlive it.
    eng::PlatformScope services_;
};

TEST_F(WebViewFaults, AVeryWidePageLoadsAsAPictureOfAtMost8192Columns) {
    testsupport::writeFile(dir_.file("wide.html"), "<div style=\"width:2000000px;height:50px\">wide</div>");
    view_->loadFile("wide.html");
    eng::Director::getInstance().tick();
    // Too much width is no failure: the load finishes as usual and only the picture is limited.
    EXPECT_EQ(events_, (std::vector<std::string>{"finished wide.html"}));
    eng::Image img;
    ASSERT_TRUE(view_->pixelsOfPage(img));
    EXPECT_LE(img.width, 8192);
    EXPECT_GT(img.width, 0);
}

TEST_F(WebViewFaults, ADeeplyNestedPageIsAFailedLoad) {
    testsupport::writeFile(dir_.file("deep.html"), nested(20000));
    view_->loadFile("deep.html");
    eng::Director::getInstance().tick();
    // The file exists and can be read, so it is the nesting that turns this load into a failure.
    EXPECT_EQ(events_, (std::vector<std::string>{"failed deep.html"}));
    EXPECT_FALSE(view_->isLoaded());
}

}  // namespace
