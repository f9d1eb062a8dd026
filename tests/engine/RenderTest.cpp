// Drawing in the headless host: the show-all viewport, solid colours, texture rectangles and
// mirroring, opacity, nine-slice frames, labels and byte-for-byte repeatable frames.
#include "Probe.h"
#include "eng/Actions.h"
#include "eng/Host.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/Renderer.h"
#include "eng/Sprite.h"

namespace eng {
// Needed by the repeatability case at the end, which plays this scene in two hosts. Name and
// namespace must match the definition, or the link fails.
std::shared_ptr<Scene> makeDemoScene();
}

namespace enginetest {
namespace {

using eng::Color4B;

// The output pixel at a design point of an 800 x 480 host.
Color4B atDesign(const eng::Image& shot, float x, float y) {
    // Design y grows upwards while image rows grow downwards, so y 300 is row 180. One design unit
    // is one pixel only at 800 x 480; y must be above 0, since 0 would give row 480, one past the
    // last.
    return shot.at(static_cast<int>(x), static_cast<int>(480 - y));
}

// Draws small scenes in a headless host and checks single pixels, pixel counts or whole frames of
// the screenshots. The fixture puts a dark grey background behind everything, a case adds its
// nodes to `scene`, and `frame()` steps the host and returns the picture. Cases that need another
// host or an empty director first let go of `scene`, because the fixture itself does not reset the
// director.
class RenderTest : public ::testing::Test {
  protected:
    // Declared before `scene`, so the host is built first and the fixture's reference to the scene
    // is dropped before the host goes.
    eng::HeadlessHost host;
    std::shared_ptr<eng::Scene> scene = eng::Scene::create();
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the case's body, so no case runs
        // on a broken host.
        ASSERT_TRUE(host.ok()) << host.error();
        // Z order -10 keeps it behind the nodes under test. A probe that reads (31, 31, 31) means
        // nothing was drawn there.
        scene->addChild(eng::LayerColor::create({31, 31, 31, 255}, 800, 480), -10);
        eng::Director::getInstance().runWithScene(scene);
    }
    eng::Image frame() {
        host.step();
        eng::Image shot;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns an image.
        EXPECT_TRUE(host.screenshot(shot));
        return shot;
    }
};

TEST_F(RenderTest, SpritesDrawTheirRectangleOfThePictureMirroredWhenFlipped) {
    const Color4B red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    // Three columns of 10 pixels: red, blue, green. The sprites show the middle and right ones.
    auto texture = textureOf(30, 10, [&](int x, int) { return x < 10 ? red : x < 20 ? blue : green; });
    // The rectangle covers columns 10 to 30, blue then green. Scaled to 100 x 20 and centred on
    // (200, 300) it spans x 150..250, with the colours meeting at 200; the mirrored one meets at
    // 600 with green on the left.
    auto plain = eng::Sprite::createWithTexture(texture, eng::Rect(10, 0, 20, 10));
    plain->setScale(5, 2);
    plain->setPosition(200, 300);
    auto mirrored = eng::Sprite::createWithTexture(texture, eng::Rect(10, 0, 20, 10));
    mirrored->setScale(5, 2);
    mirrored->setPosition(600, 300);
    mirrored->setFlippedX(true);
    scene->addChild(plain);
    scene->addChild(mirrored);
    const eng::Image shot = frame();
    ASSERT_EQ(shot.width, 800);
    EXPECT_EQ(atDesign(shot, 180, 300), blue);
    EXPECT_EQ(atDesign(shot, 220, 300), green);
    EXPECT_EQ(atDesign(shot, 580, 300), green);
    EXPECT_EQ(atDesign(shot, 620, 300), blue);
    EXPECT_EQ(atDesign(shot, 200, 330), (Color4B{31, 31, 31, 255}));  // above the sprite
}

TEST_F(RenderTest, ColourRectanglesRotateAndBlendWithTheirOpacity) {
    // No picture is given, so the sprite draws its rectangle as a plain colour.
    auto bar = eng::Sprite::create();
    bar->setTextureRect(eng::Rect(0, 0, 200, 20));
    bar->setColor({255, 255, 255});
    bar->setPosition(400, 240);
    bar->setRotation(90);  // now 20 wide and 200 tall
    auto parent = eng::Node::create();
    // Set on the parent only, so the bar has to inherit it to come out half transparent.
    parent->setOpacity(128);
    parent->addChild(bar);
    scene->addChild(parent);
    const eng::Image shot = frame();
    // 80 above the centre lies inside the bar only once it is rotated; lying flat it would span y
    // 230..250. The probe at x 460 below is the reverse, inside only without the rotation.
    const Color4B inside = atDesign(shot, 400, 320);
    // White at half opacity over (31, 31, 31): about 143.
    EXPECT_NEAR(inside.r, 143, 2);
    EXPECT_EQ(inside.r, inside.g);
    EXPECT_EQ(atDesign(shot, 460, 240), (Color4B{31, 31, 31, 255}));
}

// The colour's alpha is applied as the sprite's opacity. The alpha in `expected` is not compared.
struct BlendCase {
    const char* what;
    eng::BlendFunc blend;
    Color4B colour;
    Color4B expected;  // over (31, 31, 31)
};

TEST_F(RenderTest, BlendFunctionsMixWithWhatIsBehind) {
    // Half blending gives 255 * 128/255 + 31 * 127/255, about 143. Additive keeps the background
    // whole: 31 + 200 = 231, and at half opacity 31 + 100 = 131.
    const BlendCase cases[] = {
        {"alpha blending, half", eng::kBlendAlpha, {255, 0, 0, 128}, {143, 15, 15, 255}},
        {"additive", eng::kBlendAdditive, {200, 0, 100, 255}, {231, 31, 131, 255}},
        {"additive, half", eng::kBlendAdditive, {200, 0, 100, 128}, {131, 31, 81, 255}},
        // Factors the software renderer cannot compose fall back: "dst ONE" to additive, others to blending.
        {"one, one", {1, 1}, {200, 0, 100, 255}, {231, 31, 131, 255}},
        {"one, one minus source alpha", {1, 0x0303}, {255, 0, 0, 255}, {255, 0, 0, 255}},
    };
    int x = 50;
    std::vector<int> columns;
    for (const auto& c : cases) {
        // The picture is white, so the tint set below comes out as exactly the case's colour.
        auto quad = eng::Sprite::createWithTexture(textureOf(4, 4, [](int, int) {
            return Color4B{255, 255, 255, 255};
        }));
        quad->setScale(20);
        quad->setPosition(static_cast<float>(x), 240);
        quad->setColor({c.colour.r, c.colour.g, c.colour.b});
        quad->setOpacity(c.colour.a);
        quad->setBlendFunc(c.blend);
        scene->addChild(quad);
        columns.push_back(x);
        // A quad is 4 * 20 = 80 wide, so steps of 120 leave a gap of 40 and no quad blends over
        // its neighbour.
        x += 120;
    }
    const eng::Image shot = frame();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Color4B got = atDesign(shot, static_cast<float>(columns[i]), 240);
        EXPECT_NEAR(got.r, cases[i].expected.r, 2);
        EXPECT_NEAR(got.g, cases[i].expected.g, 2);
        EXPECT_NEAR(got.b, cases[i].expected.b, 2);
    }
}

// A 30 x 30 frame: 10-pixel corners red, edges blue, centre green.
std::shared_ptr<eng::Texture> threeColourFrame() {
    return textureOf(30, 30, [](int x, int y) {
        // Pixels 10 to 19 are the middle in both directions; being outside it in both makes a
        // corner, in one an edge.
        const bool edgeX = x < 10 || x >= 20;
        const bool edgeY = y < 10 || y >= 20;
        if (edgeX && edgeY) return Color4B{255, 0, 0, 255};
        if (edgeX || edgeY) return Color4B{0, 0, 255, 255};
        return Color4B{0, 255, 0, 255};
    });
}

TEST_F(RenderTest, NineSliceKeepsCornersAndStretchesEdgesAndCentre) {
    auto texture = threeColourFrame();
    // The first rectangle picks the frame out of the texture, the second marks the stretching
    // centre within it. Here that leaves borders of 10 pixels on all four sides.
    auto board = eng::make<eng::NineSlice>(texture, eng::Rect(0, 0, 30, 30), eng::Rect(10, 10, 10, 10));
    board->setContentSize({300, 100});
    board->setPosition(400, 240);  // spans x 250..550, y 190..290
    scene->addChild(board);
    const eng::Image shot = frame();
    EXPECT_EQ(atDesign(shot, 255, 285), (Color4B{255, 0, 0, 255}));  // top-left corner
    EXPECT_EQ(atDesign(shot, 545, 195), (Color4B{255, 0, 0, 255}));  // bottom-right corner
    EXPECT_EQ(atDesign(shot, 400, 285), (Color4B{0, 0, 255, 255}));  // top edge, stretched
    EXPECT_EQ(atDesign(shot, 255, 240), (Color4B{0, 0, 255, 255}));  // left edge
    // This tells slicing from plain stretching: the whole picture stretched tenfold would have a
    // left edge 100 wide, and x 300 would still be blue.
    EXPECT_EQ(atDesign(shot, 300, 240), (Color4B{0, 255, 0, 255}));  // centre, stretched both ways
    EXPECT_EQ(atDesign(shot, 245, 240), (Color4B{31, 31, 31, 255}));
}

// The boards give their centre as (10, 10, 170, 50) on a 180 x 60 frame, reaching its far edges:
// drawn narrower or wider, the right and bottom borders still are the frame's, like the left and top.
TEST_F(RenderTest, NineSliceWhoseCentreReachesTheFarEdgesKeepsBordersOnAllSides) {
    auto texture = threeColourFrame();
    // The centre runs from 10 to 30, so by plain subtraction the right and bottom borders would be
    // 30 - 10 - 20 = 0 wide.
    auto board = eng::make<eng::NineSlice>(texture, eng::Rect(0, 0, 30, 30), eng::Rect(10, 10, 20, 20));
    board->setContentSize({300, 100});
    board->setPosition(400, 240);  // spans x 250..550, y 190..290
    scene->addChild(board);
    const eng::Image shot = frame();
    EXPECT_EQ(atDesign(shot, 545, 195), (Color4B{255, 0, 0, 255}));  // bottom-right corner
    EXPECT_EQ(atDesign(shot, 545, 285), (Color4B{255, 0, 0, 255}));  // top-right corner
    EXPECT_EQ(atDesign(shot, 545, 240), (Color4B{0, 0, 255, 255}));  // right edge
    EXPECT_EQ(atDesign(shot, 400, 195), (Color4B{0, 0, 255, 255}));  // bottom edge
    // The telling probe: with no right border the centre's 20 columns would stretch over 290
    // pixels, and x 500 would fall on source column 26, which is blue.
    EXPECT_EQ(atDesign(shot, 500, 240), (Color4B{0, 255, 0, 255}));  // centre
}

TEST_F(RenderTest, WideOutputIsLetterBoxed) {
    // The fixture's host is 800 x 480; this case needs its own wider one.
    scene.reset();
    eng::Director::getInstance().reset();
    // The scale is the smaller of 1000/800 and 480/480, so 1. That leaves 200 spare columns, 100
    // on each side, and the picture fills columns 100 to 899.
    eng::HeadlessHost wide(1000, 480);
    auto s = eng::Scene::create();
    s->addChild(eng::LayerColor::create({200, 10, 10, 255}, 800, 480));
    eng::Director::getInstance().runWithScene(s);
    wide.step();
    eng::Image shot;
    ASSERT_TRUE(wide.screenshot(shot));
    ASSERT_EQ(shot.width, 1000);
    // Read with `at` directly, since `atDesign` knows nothing of the bars' offset.
    EXPECT_EQ(shot.at(50, 240), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(shot.at(950, 240), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(shot.at(101, 240), (Color4B{200, 10, 10, 255}));
    EXPECT_EQ(shot.at(898, 10), (Color4B{200, 10, 10, 255}));
}

TEST_F(RenderTest, LabelsDrawTheirTextInsideTheirLaidOutBox) {
    auto label = eng::Label::createWithSystemFont("Go", "Arial", 40);
    label->setTextColor({255, 185, 0, 255});
    label->setPosition(400, 240);
    scene->addChild(label);
    // Read before any frame is drawn, so the layout must already be done when the label is set up.
    const eng::Rect box = label->getBoundingBox();
    ASSERT_GT(box.size.width, 20);
    ASSERT_GT(box.size.height, 30);
    const eng::Image shot = frame();
    int amberInside = 0, amberOutside = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Color4B c = shot.at(x, y);
            // Keeps only pixels close to the text colour; the background and glyph edges mostly
            // mixed with it are passed over.
            if (c.r < 200 || c.g < 120 || c.b > 60) continue;
            // The middle of the pixel in design coordinates, with y turned round: row 0 becomes
            // 479.5.
            const eng::Vec2 design{static_cast<float>(x) + 0.5f, 480.0f - static_cast<float>(y) - 0.5f};
            (box.containsPoint(design) ? amberInside : amberOutside)++;
        }
    }
    EXPECT_GT(amberInside, 50);
    EXPECT_EQ(amberOutside, 0);
}

TEST_F(RenderTest, MultiLineLabelsAreAsTallAsTheirLinesAndAsWideAsTheWidest) {
    auto one = eng::Label::createWithSystemFont("Counter!!", "Arial", 24);
    auto two = eng::Label::createWithSystemFont("Counter!!\nHead", "Arial", 24);
    auto japanese = eng::Label::createWithSystemFont("カウンター", "Meiryo", 24);
    EXPECT_FLOAT_EQ(two->getContentSize().width, one->getContentSize().width);
    // A factor of 1.5 instead of 2 leaves room for how the font spaces its lines.
    EXPECT_GT(two->getContentSize().height, one->getContentSize().height * 1.5f);
    // Five characters at size 24 are asked to be wider than four full squares, 96.
    EXPECT_GT(japanese->getContentSize().width, 24 * 4);
    one->setString("Counter!! Counter!!");
    // The new width must be there straight after `setString`, without a frame in between.
    EXPECT_GT(one->getContentSize().width, two->getContentSize().width * 1.8f);
}

TEST_F(RenderTest, ALabelKeptAcrossHostsIsDrawnAgainByTheNewRenderer) {
    scene.reset();
    auto label = eng::Label::createWithSystemFont("Go", "Arial", 40);
    label->setTextColor({255, 185, 0, 255});
    label->setPosition(400, 240);
    auto amberPixels = [](eng::HeadlessHost& h) {
        eng::Image shot;
        EXPECT_TRUE(h.screenshot(shot));
        int n = 0;
        for (std::size_t i = 0; i < shot.rgba.size(); i += 4) {
            n += shot.rgba[i] > 200 && shot.rgba[i + 1] > 120 && shot.rgba[i + 2] < 60 ? 1 : 0;
        }
        return n;
    };
    // Host and scene are new in each round while the label stays the same, so whatever it made for
    // an earlier renderer must not be relied on in the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        eng::HeadlessHost h;
        auto s = eng::Scene::create();
        s->addChild(label);
        eng::Director::getInstance().runWithScene(s);
        h.step();
        EXPECT_GT(amberPixels(h), 50);
    }
}

TEST_F(RenderTest, StatisticsAppearInTheLowerLeftOnlyWhenAskedFor) {
    auto countBright = [](const eng::Image& shot) {
        int bright = 0;
        // Rows 440 to 479 are the lowest 40 lines, as image rows count from the top. The grey
        // background stays under 200, so the count is 0 without the statistics.
        for (int y = 440; y < 480; ++y) {
            for (int x = 0; x < 200; ++x) bright += shot.at(x, y).r > 200 ? 1 : 0;
        }
        return bright;
    };
    EXPECT_EQ(countBright(frame()), 0);
    eng::Director::getInstance().setDisplayStats(true);
    EXPECT_GT(countBright(frame()), 20);
    // The setting lives in the director, not in the fixture, so it is switched back here; the last
    // frame then proves that switching off works.
    eng::Director::getInstance().setDisplayStats(false);
    EXPECT_EQ(countBright(frame()), 0);
}

// A picture read from its file goes straight into the texture's format; it must show the same
// pixels as the decoded RGBA image uploaded the general way. One picture without alpha (RGB), one
// board frame with soft edges, one fighter sheet.
TEST_F(RenderTest, PicturesReadFromFilesShowTheSamePixelsAsTheirDecodedImages) {
    const char* const pictures[] = {"arena_left.png", "frame_yellow.png", "fighters/boxer01_0.png"};
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const std::string path = std::string(ZARVOK_TEST_RESOURCES) + "/" + name;
        eng::Image decoded;
        std::string error;
        ASSERT_TRUE(eng::platformServices().decodeImage(path, decoded, error)) << error;
        std::vector<std::uint8_t> shots[2];
        for (int way = 0; way < 2; ++way) {
            // Way 0 reads the file itself, way 1 uploads the image decoded above; everything after
            // this line is the same for both.
            auto texture =
                way == 0 ? eng::renderer().loadTexture(path) : eng::renderer().createTexture(decoded);
            ASSERT_NE(texture, nullptr);
            auto sprite = eng::Sprite::createWithTexture(texture);
            // Anchored by its corner at a whole position and unscaled, so no resampling comes
            // between texture and frame.
            sprite->setAnchorPoint({0, 0});
            sprite->setPosition(10, 10);
            scene->addChild(sprite);
            shots[way] = frame().rgba;
            // Without this the second frame would also contain the first sprite, and the
            // comparison would prove little.
            sprite->removeFromParent();
        }
        EXPECT_EQ(shots[0], shots[1]);
    }
}

// Texts of digits (the fight clock, every frame) are put together from glyphs rendered once; they
// must be the very pixels the face gives for the whole line, at the sizes the game draws them
// (1.5 times in a larger window), including a leading glyph whose ink starts left of its pen ("4").
TEST_F(RenderTest, DigitTextsHaveThePixelsOfTheWholeLineRenderedByTheFace) {
    const std::string font = std::string(ZARVOK_TEST_RESOURCES) + "/fonts/Coda-Heavy.ttf";
    const char* const texts[] = {"02:00.000", "01:59.983", "00:00.017", "41:14.444", "7", "1.1", "12:34:56"};
    for (const float size : {16.0f, 28.0f, 42.0f}) {
        std::string error;
        const auto face = eng::platformServices().openFont(font, static_cast<int>(size), error);
        ASSERT_NE(face, nullptr) << error;
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(static_cast<int>(size)));
            const eng::Image got =
                eng::textRasterizer().rasterize({font, false, size, eng::TextAlign::Left}, text);
            const eng::Image whole = face->render(text);
            // The sizes are fatal checks because the loop below uses one index for both images.
            ASSERT_EQ(got.width, whole.width);
            ASSERT_EQ(got.height, whole.height);
            // Starts at 3 and steps by 4, so only the alpha bytes are compared, which carry the
            // glyphs' coverage.
            for (std::size_t i = 3; i < got.rgba.size(); i += 4)
                ASSERT_EQ(got.rgba[i], whole.rgba[i]) << "byte " << i;
        }
    }
}

TEST_F(RenderTest, AMissingPictureShowsAPlaceholderOnce) {
    std::vector<std::string> lines;
    // The sink writes into the local `lines`, so the previous one is put back before the case
    // ends.
    auto previous = eng::setLogSink([&](eng::LogLevel, const std::string& line) { lines.push_back(line); });
    auto a = eng::Sprite::create("no/such/picture.png");
    auto b = eng::Sprite::create("no/such/picture.png");
    eng::setLogSink(previous);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_TRUE(a->getTexture()->isPlaceholder());
    // Both sprites share one cached texture, which is why the miss is logged only once.
    EXPECT_EQ(a->getTexture(), b->getTexture());
    EXPECT_EQ(a->getContentSize(), (eng::Size{64, 64}));
    EXPECT_EQ(lines.size(), 1u);
    a->setPosition(100, 100);
    scene->addChild(a);
    const eng::Image shot = frame();
    // The 64 x 64 placeholder spans 68..132 in both directions, so this probe lies 4 pixels inside
    // its top left corner.
    const Color4B c = atDesign(shot, 100 - 28, 100 + 28);
    EXPECT_EQ(c, (Color4B{255, 0, 255, 255}));
}

TEST_F(RenderTest, PlaceholdersOfEverNewMissingNamesStayBoundedWhileHeldOnesAreKept) {
    auto previous = eng::setLogSink([](eng::LogLevel, const std::string&) {});
    eng::TextureCache& cache = eng::Director::getInstance().getTextureCache();
    // The cache may already hold pictures, so the limit is counted from here.
    const std::size_t before = cache.size();
    const auto held = eng::Sprite::create("missing/held.png");
    for (int i = 0; i < 5000; ++i) cache.addImage("missing/" + std::to_string(i) + ".png");
    eng::setLogSink(previous);
    // The one extra entry is the placeholder that `held` keeps in use, which must not be dropped
    // to make room.
    EXPECT_LE(cache.size(), before + eng::TextureCache::kMaxKeptPlaceholders + 1);
    // Compares addresses: the cache must still have the very texture the sprite shows, not a new
    // one of the same name.
    EXPECT_EQ(cache.get("missing/held.png").get(), held->getTexture());
    EXPECT_TRUE(cache.get("missing/4999.png")->isPlaceholder());
}

TEST_F(RenderTest, TheSameScriptGivesTheSameFramesByteForByte) {
    // The host is local, so each run starts with a new one. A failed ASSERT leaves only this
    // lambda, which is why the number of frames is checked again afterwards.
    auto run = [](std::vector<eng::Image>& frames) {
        eng::HeadlessHost h;
        eng::Director::getInstance().runWithScene(eng::makeDemoScene());
        for (int i = 0; i < 3; ++i) {
            // The pictures are taken after 20, 40 and 60 steps.
            h.step(20);
            eng::Image shot;
            ASSERT_TRUE(h.screenshot(shot));
            frames.push_back(std::move(shot));
        }
    };
    scene.reset();
    eng::Director::getInstance().reset();
    std::vector<eng::Image> first, second;
    run(first);
    run(second);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].rgba, second[i].rgba) << "frame set " << i;
    // Without this check a scene that never moved, or a blank picture, would pass the comparison
    // above.
    EXPECT_NE(first[0].rgba, first[2].rgba) << "the demo is animated, so its frames must differ";
}

}  // namespace
}  // namespace enginetest
