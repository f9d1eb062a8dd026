// HTML pages painted by our litehtml container: style sheets and pictures beside the page, text
// in Latin and Japanese fonts, line breaks in Japanese text, links under a click, density.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebPage.h"
#include "eng/Files.h"
#include "eng/PlatformScope.h"

namespace {

using eng::Color4B;
using eng::Image;
using eng::web::Page;

class WebPageTest : public ::testing::Test {
  protected:
    void SetUp() override { services_.searchPaths({ZARVOK_SERVICES_FIXTURES}); }
    static Image paint(const std::string& html, int width = 400, float scale = 1.0f,
                       const std::string& name = "tutorial/page.html") {
        Page page;
        page.load(html, name, scale);
        page.layout(width, 300);
        return page.render(4096);
    }
    // Pixels whose colour is far from `background`.
    static int inkPixels(const Image& img, Color4B background) {
        int n = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const Color4B c = img.at(x, y);
                n += std::abs(c.r - background.r) + std::abs(c.g - background.g) +
                         std::abs(c.b - background.b) >
                     96;
            }
        }
        return n;
    }
    eng::PlatformScope services_;  // the platform's fonts and pictures, the fixtures' folder
};

TEST_F(WebPageTest, ThePageFromTheAssetsUsesItsStyleSheetAndPicture) {
    const std::string html = eng::files().readAll("tutorial/e_index.html").value();
    Page page;
    page.load(html, "tutorial/e_index.html", 1.0f);
    EXPECT_TRUE(page.isLoaded());
    EXPECT_EQ(page.title(), "How to fight");
    EXPECT_EQ(page.layout(400, 480), 400);
    EXPECT_GT(page.height(), 200);
    const Image img = page.render(4096);
    ASSERT_EQ(img.width, 400);
    ASSERT_EQ(img.height, page.height());
    // style.css: the body's dark background fills the page, up to its corners.
    EXPECT_EQ(img.at(2, 2), (Color4B{0x20, 0x20, 0x20, 255}));
    EXPECT_EQ(img.at(399, img.height - 1), (Color4B{0x20, 0x20, 0x20, 255}));
    // The amber heading and its border, the blue box, the red picture inside it.
    int amber = 0, blue = 0, red = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const Color4B c = img.at(x, y);
            amber += c == Color4B{0xff, 0xb9, 0x00, 255};
            blue += c == Color4B{0x30, 0x50, 0xa0, 255};
            red += c == Color4B{0xff, 0x00, 0x00, 255};
        }
    }
    EXPECT_GT(amber, 400 * 3);
    EXPECT_GT(blue, 1000);
    EXPECT_EQ(red, 40 * 20);
}

TEST_F(WebPageTest, JapaneseTextIsDrawnWithRealGlyphsAndWrapsWithoutSpaces) {
    const Color4B white{255, 255, 255, 255};
    // Two different characters: with a missing font both would be the same empty box.
    const Image a = paint("<p style='font-size:40px'>遊</p>");
    const Image b = paint("<p style='font-size:40px'>空</p>");
    EXPECT_GT(inkPixels(a, white), 100);
    EXPECT_NE(a.rgba, b.rgba);

    std::string japanese;
    for (int i = 0; i < 60; ++i) japanese += "あ";
    Page page;
    page.load("<body style='margin:0'><p style='margin:0;font-size:16px'>" + japanese + "</p></body>",
              "tutorial/p.html", 1.0f);
    EXPECT_EQ(page.layout(200, 300), 200);  // the text broke instead of widening the page
    EXPECT_GE(page.height(), 16 * 4);       // sixty 16-pixel characters need five lines at 200 pixels
}

// The rightmost column with ink in rows [top, bottom), or -1.
int rightmostInk(const Image& img, int top, int bottom) {
    int right = -1;
    for (int y = top; y < bottom && y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.at(x, y).r < 128) right = std::max(right, x);
        }
    }
    return right;
}

TEST_F(WebPageTest, JapaneseLinesNeitherStartWithClosingMarksNorEndWithOpeningOnes) {
    // Three 20-pixel characters fit a line of 60.
    struct Case {
        const char* text;
        int line;                // 0 or 1: the line to look at
        int minRight, maxRight;  // where its ink must end
    };
    const Case cases[] = {
        {"あああ。", 1, 25, 40},  // "あ。" on the second line, not "。" alone
        {"あああっ", 1, 25, 40},  // the small "っ" goes down with its predecessor
        {"ああ「あ", 0, 0, 39},   // "「" moves to the second line with what it opens
    };
    for (const auto& c : cases) {
        Page page;
        page.load(std::string("<body style='margin:0'><p style='margin:0;font-size:20px;line-height:20px'>") +
                      c.text + "</p></body>",
                  "tutorial/p.html", 1.0f);
        EXPECT_EQ(page.layout(60, 100), 60) << c.text;
        const int lineHeight = page.height() / 2;  // two lines
        EXPECT_GE(lineHeight, 20) << c.text;
        EXPECT_LT(lineHeight, 30) << c.text;
        const Image img = page.render(4096);
        const int right = rightmostInk(img, c.line * lineHeight, (c.line + 1) * lineHeight);
        EXPECT_GE(right, c.minRight) << c.text;
        EXPECT_LE(right, c.maxRight) << c.text;
    }
}

TEST_F(WebPageTest, LatinAndJapaneseMixInOneLine) {
    const Color4B white{255, 255, 255, 255};
    const Image mixed = paint("<p>Guard ガード</p>");
    const Image latin = paint("<p>Guard</p>");
    EXPECT_GT(inkPixels(mixed, white), inkPixels(latin, white) + 50);
}

TEST_F(WebPageTest, PaintsAtTheRequestedDensity) {
    const Image one = paint("<p>Tap to punch</p>", 300, 1.0f);
    const Image two = paint("<p>Tap to punch</p>", 300, 2.0f);
    EXPECT_EQ(one.width, 300);
    EXPECT_EQ(two.width, 600);
    EXPECT_NEAR(two.height, one.height * 2, 4);
    const Color4B white{255, 255, 255, 255};
    EXPECT_NEAR(inkPixels(two, white), inkPixels(one, white) * 4, inkPixels(one, white) * 1.5);
}

TEST_F(WebPageTest, AClickReturnsTheLinkUnderItResolvedAgainstThePage) {
    const std::string html = eng::files().readAll("tutorial/e_links.html").value();
    Page page;
    page.load(html, "tutorial/e_links.html", 1.0f);
    page.layout(300, 300);
    struct Case {
        int y;
        const char* target;
    };
    const Case cases[] = {
        {50, "tutorial/e_karate01.html"},  // on the bold text inside the link
        {150, "tutorial/missing.html"},
        {250, "https://example.com/"},
        {350, "#top"},
        {600, ""},  // the block after the links
    };
    for (const auto& c : cases) EXPECT_EQ(page.click(20, c.y), c.target) << "y " << c.y;
    EXPECT_EQ(page.click(250, 50), "tutorial/e_karate01.html");  // blocks span the width
}

TEST_F(WebPageTest, LinksAndPicturesThatLeaveTheAssetsAreNotFollowed) {
    Page page;
    page.load(
        "<body style='margin:0'><a style='display:block;height:50px' href='../../../etc/passwd'>x</a>"
        "<img src='../../../etc/hosts.svg'></body>",
        "tutorial/p.html", 1.0f);
    page.layout(200, 200);
    EXPECT_EQ(page.click(10, 10), "?");
}

TEST_F(WebPageTest, EmptyAndBrokenMarkupStillGiveAPage) {
    for (const char* html : {"", "<p>unclosed <b>bold", "<<<>>>", "<html><body><table><tr><td>cell"}) {
        Page page;
        page.load(html, "tutorial/x.html", 1.0f);
        EXPECT_TRUE(page.isLoaded()) << html;
        page.layout(100, 100);
        const Image img = page.render(4096);
        EXPECT_EQ(img.width, 100) << html;
    }
}

}  // namespace
