// Packed cell sheets: the bounds each cell keeps, and a canvas showing cell after cell of a real
// fighter sheet draws the frames the whole sheet's cells drew, byte for byte, at the scales and
// mirrorings the fight uses.
#include <gtest/gtest.h>

#include "CaseNames.h"
#include "eng/CellSheet.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Platform.h"
#include "eng/Sprite.h"

namespace enginetest {
namespace {

eng::Image imageOf(int w, int h) {
    eng::Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    return img;
}

void put(eng::Image& img, int x, int y, eng::Color4B c) {
    std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

TEST(CellSheetPacking, EachRowOfACellKeepsItsStretchOfPixelsThatAreNotAllZero) {
    // Cells of 4 x 4, three across; the sheet is 13 wide (a sliver past the last whole column) and
    // 6 high (the second row of cells is cut at its half).
    eng::Image sheet = imageOf(13, 6);
    put(sheet, 1, 1, {255, 0, 0, 255});  // cell 0: a pixel, an empty row, then a stretch of three
    put(sheet, 0, 3, {0, 255, 0, 128});
    put(sheet, 2, 3, {0, 0, 255, 255});  // (the pixel between them is kept, as transparent)
    put(sheet, 4, 0, {9, 0, 0, 0});      // cell 1: colour under no alpha still counts
    put(sheet, 11, 5, {1, 2, 3, 4});     // cell 5 (second row, last column), in the cut half
    put(sheet, 12, 0, {7, 7, 7, 255});   // outside every whole column: not part of any cell
    const auto packed = eng::CellSheet::pack(sheet, 4, 4);
    ASSERT_EQ(packed->columns(), 3);
    ASSERT_EQ(packed->rows(), 2);
    ASSERT_EQ(packed->cellCount(), 6);
    const eng::CellSheet::Cell& first = *packed->cell(0);
    EXPECT_EQ(first.bounds, (eng::PixelRect{0, 1, 3, 3}));
    ASSERT_EQ(first.spans.size(), 3u);
    EXPECT_EQ(first.spans[0].start, 1);
    EXPECT_EQ(first.spans[0].count, 1);
    EXPECT_EQ(first.spans[1].count, 0);
    EXPECT_EQ(first.spans[2].start, 0);
    EXPECT_EQ(first.spans[2].count, 3);
    const std::vector<std::uint8_t> firstPixels = {255, 0, 0, 255, 0, 255, 0,   128,
                                                   0,   0, 0, 0,   0, 0,   255, 255};
    EXPECT_EQ(first.rgba, firstPixels);
    EXPECT_EQ(packed->cell(1)->bounds, (eng::PixelRect{0, 0, 1, 1}));
    for (int empty : {2, 3, 4}) {
        EXPECT_TRUE(packed->cell(empty)->bounds.empty()) << empty;
        EXPECT_TRUE(packed->cell(empty)->rgba.empty()) << empty;
    }
    EXPECT_EQ(packed->cell(5)->bounds, (eng::PixelRect{3, 1, 1, 1}));
    EXPECT_EQ(packed->cell(6), nullptr);
    EXPECT_EQ(packed->cell(-1), nullptr);
    EXPECT_EQ(packed->pixelBytes(), (4u + 1 + 1) * 4);
}

// How the fight draws a fighter: its place, its scale (the ring's zoom times the breathing), and
// mirrored for the opponent.
struct Placement {
    const char* name;
    float x, y;
    float scale;
    bool flipped;
};
void PrintTo(const Placement& p, std::ostream* os) {
    *os << p.name;
}

class CellCanvasDraws : public ::testing::TestWithParam<Placement> {
  protected:
    eng::HeadlessHost host;

    eng::Image frameOf(std::shared_ptr<eng::Texture> texture, const eng::Rect& rect) {
        const Placement& p = GetParam();
        auto scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create({40, 60, 80, 255}, 800, 480), -1);
        auto sprite = eng::Sprite::createWithTexture(std::move(texture), rect);
        sprite->setPosition(p.x, p.y);
        sprite->setScale(p.scale);
        sprite->setFlippedX(p.flipped);
        scene->addChild(sprite);
        eng::Director::getInstance().runWithScene(scene);
        host.step();
        eng::Image shot;
        EXPECT_TRUE(host.screenshot(shot));
        return shot;
    }
};

TEST_P(CellCanvasDraws, EveryCellOfARealSheetDrawsTheFrameOfTheWholeSheetsCell) {
    ASSERT_TRUE(host.ok()) << host.error();
    for (const char* name : {"fighters/karate01_1.png", "fighters/boxer01_0.png"}) {
        SCOPED_TRACE(name);
        const std::string path = eng::files().fullPathFor(name);
        if (path.empty()) GTEST_SKIP() << "no generated fighter sheets";
        eng::Image image;
        std::string error;
        ASSERT_TRUE(eng::platformServices().decodeImage(path, image, error)) << error;
        // Packed as the fight loads it: through the texture cache, from the decoder's rows.
        const auto sheet = eng::Director::getInstance().getTextureCache().addCellSheet(name, 256, 256);
        ASSERT_NE(sheet, nullptr);
        auto whole = eng::renderer().createTexture(image);
        ASSERT_NE(whole, nullptr);
        // One canvas for every cell in turn: each cell must also wipe what the last one drew.
        eng::CellCanvas canvas(256, 256);
        ASSERT_NE(canvas.texture(), nullptr);
        for (int cell = 0; cell < sheet->cellCount(); ++cell) {
            SCOPED_TRACE(cell);
            ASSERT_TRUE(canvas.show(sheet.get(), cell));
            const eng::Rect gridCell(256.0f * static_cast<float>(cell % 4),
                                     256.0f * static_cast<float>(cell / 4), 256, 256);
            const eng::Image expected = frameOf(whole, gridCell);
            const eng::Image shown = frameOf(canvas.texture(), eng::Rect(0, 0, 256, 256));
            ASSERT_EQ(shown.rgba, expected.rgba);
        }
        EXPECT_LT(sheet->pixelBytes(), image.rgba.size()) << "packed smaller than the sheet";
    }
}

const Placement kPlacements[] = {
    {"unscaled at whole pixels", 300, 200, 1.0f, false},
    {"unscaled mirrored at a fraction", 420.5f, 231.25f, 1.0f, true},
    {"breathing", 333.3f, 210.7f, 1.013f, false},
    {"breathing mirrored", 470.2f, 205.9f, 1.02f, true},
    {"zoomed out and breathing mirrored", 512.7f, 190.1f, 0.8f * 1.017f, true},
    {"zoomed out", 250.4f, 260.6f, 0.8f, false},
};
INSTANTIATE_TEST_SUITE_P(Fight, CellCanvasDraws, ::testing::ValuesIn(kPlacements), casenames::ByName());

}  // namespace
}  // namespace enginetest
