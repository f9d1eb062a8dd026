// The table view: rows from the top, only the visible rows built, drag and wheel scrolling that
// stops at both ends, and a tap on a row reported to the delegate.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "eng/Director.h"
#include "eng/TableView.h"

namespace {

// Serves the table as both its data source and its delegate, so one object feeds it rows and hears
// its taps. The tests read back what it recorded: the indices the table asked for and those it
// reported as tapped. With rows 32 high in a view 432 high, the lower edge of row i lies at 432 -
// 32 * (i + 1) plus the scroll offset, and the expected positions below follow from that.
class Rows : public eng::TableViewDataSource, public eng::TableViewDelegate {
  public:
    explicit Rows(std::size_t n) : count(n) {}
    eng::Size cellSizeForTable(eng::TableView&) override { return {800, 32}; }
    std::size_t numberOfCellsInTableView(eng::TableView&) override { return count; }
    // The new cell is returned without an index; the getIdx() values the tests read are set by the
    // table itself.
    std::shared_ptr<eng::TableViewCell> tableCellAtIndex(eng::TableView&, std::size_t idx) override {
        built.push_back(idx);
        return eng::TableViewCell::create();
    }
    void tableCellTouched(eng::TableView&, eng::TableViewCell& cell) override {
        touched.push_back(cell.getIdx());
    }

    // Changed by a test between two reloadData() calls to shrink the content under a table that is
    // already scrolled.
    std::size_t count;
    // Neither list is cleared, so a count covers everything since construction.
    std::vector<std::size_t> built, touched;
};

class TableViewTest : public ::testing::Test {
  protected:
    // The director is a singleton, so state left by an earlier test is dropped first. Design and
    // frame size are equal, which keeps the scale at 1.
    void SetUp() override {
        director().reset();
        director().setDesignResolution(800, 480, eng::ResolutionPolicy::ShowAll);
        director().setFrameSize(800, 480);
    }
    void TearDown() override { director().reset(); }
    static eng::Director& director() { return eng::Director::getInstance(); }

    // The running scene owns the table, so the returned pointer is good until another show() or
    // the reset in TearDown. Bouncing is off, so a drag past an end stops exactly there.
    eng::TableView* show(Rows& rows) {
        auto scene = eng::Scene::create();
        auto table = eng::TableView::create(&rows, {800, 432});
        table->setDelegate(&rows);
        table->setBounceable(false);
        eng::TableView* raw = table.get();
        scene->addChild(table, 3, 3);
        director().runWithScene(scene);
        director().tick();
        raw->reloadData();
        return raw;
    }
    std::vector<std::size_t> visible(const eng::TableView& t) {
        std::vector<std::size_t> out;
        for (const auto* c : t.visibleCells()) out.push_back(c->getIdx());
        return out;
    }
    // Moves in ten equal steps, the last one landing on toY, so the lift adds no distance of its
    // own.
    void drag(float fromY, float toY) {
        auto& d = director().getEventDispatcher();
        d.touchDown(1, {400, fromY});
        for (int i = 1; i <= 10; ++i)
            d.touchMove(1, {400, fromY + (toY - fromY) * static_cast<float>(i) / 10});
        d.touchUp(1, {400, toY});
    }
};

TEST_F(TableViewTest, RowZeroSitsAtTheTopAndOnlyTheRowsInViewAreBuilt) {
    Rows rows(100);
    eng::TableView* t = show(rows);
    // 432 / 32 = 13.5: fourteen rows touch the view.
    ASSERT_EQ(t->visibleCells().size(), 14u);
    EXPECT_EQ(t->getChildren().size(), 14u);
    EXPECT_EQ(rows.built.size(), 14u);
    EXPECT_EQ(t->cellAtIndex(0)->getPosition(), eng::Vec2(0, 400));
    // 432 - 32 * 14 = -16: the last row is half below the bottom edge and still counts as visible.
    EXPECT_EQ(t->cellAtIndex(13)->getPosition(), eng::Vec2(0, -16));
    EXPECT_EQ(t->cellAtIndex(14), nullptr);

    Rows few(3);
    eng::TableView* small = show(few);
    EXPECT_EQ(visible(*small), (std::vector<std::size_t>{0, 1, 2}));
    // Three rows fill 96 of 432, and the limit is 0, not the negative difference of -336.
    EXPECT_EQ(small->maxScroll(), 0.0f);
    drag(100, 300);
    EXPECT_EQ(small->getScrollOffset(), 0.0f) << "a short table does not move";
}

TEST_F(TableViewTest, DragsAndTheWheelScrollAndStopAtBothEnds) {
    Rows rows(100);
    eng::TableView* t = show(rows);
    drag(100, 50);  // the finger moves down at the top: nothing above row 0
    EXPECT_EQ(t->getScrollOffset(), 0.0f);
    drag(100, 260);  // up by 160: five rows further
    EXPECT_FLOAT_EQ(t->getScrollOffset(), 160.0f);
    // Row 4 ends exactly at offset 160, and touching the edge does not count as being in view.
    EXPECT_EQ(t->visibleCells().front()->getIdx(), 5u);
    EXPECT_EQ(t->cellAtIndex(5)->getPosition(), eng::Vec2(0, 400));
    EXPECT_EQ(t->getChildren().size(), t->visibleCells().size()) << "rows that left the view are removed";

    director().getEventDispatcher().scroll({400, 200}, 1.0f);  // wheel away from the user: back up
    EXPECT_FLOAT_EQ(t->getScrollOffset(), 128.0f);
    // The view ends at y 432, so a pointer at 460 is above it.
    director().getEventDispatcher().scroll({400, 460}, 1.0f);  // outside the table: not its wheel
    EXPECT_FLOAT_EQ(t->getScrollOffset(), 128.0f);

    // Far beyond the content on purpose: the offset is held at 3200 - 432 = 2768.
    t->scrollBy(1e6f);
    EXPECT_FLOAT_EQ(t->getScrollOffset(), 100 * 32 - 432.0f);
    EXPECT_EQ(t->visibleCells().back()->getIdx(), 99u);
    EXPECT_EQ(t->cellAtIndex(99)->getPosition(), eng::Vec2(0, 0)) << "the last row rests on the bottom edge";
    t->scrollBy(-1e6f);
    EXPECT_EQ(t->getScrollOffset(), 0.0f);
}

TEST_F(TableViewTest, ATapTellsTheDelegateWhichRowAndADragDoesNot) {
    Rows rows(100);
    eng::TableView* t = show(rows);
    auto& d = director().getEventDispatcher();
    // Row 0 spans y 400 to 432 and row 1 spans 368 to 400, so 420 and 390 fall on one each.
    d.touchDown(1, {300, 420});
    d.touchUp(1, {300, 420});
    d.touchDown(1, {300, 390});
    d.touchUp(1, {300, 390});
    EXPECT_EQ(rows.touched, (std::vector<std::size_t>{0, 1}));
    drag(100, 200);
    EXPECT_EQ(rows.touched.size(), 2u);
    EXPECT_GT(t->getScrollOffset(), 0.0f);
}

TEST_F(TableViewTest, ReloadingKeepsTheScrollInsideTheNewContent) {
    Rows rows(100);
    eng::TableView* t = show(rows);
    // 2000 is valid for 100 rows but past the end for 20, where the limit is 640 - 432 = 208, so
    // the reload has to pull the offset back.
    t->scrollBy(2000);
    rows.count = 20;
    t->reloadData();
    EXPECT_FLOAT_EQ(t->getScrollOffset(), 20 * 32 - 432.0f);
    EXPECT_EQ(t->visibleCells().back()->getIdx(), 19u);
    rows.count = 0;
    t->reloadData();
    EXPECT_TRUE(t->visibleCells().empty());
    EXPECT_TRUE(t->getChildren().empty());
}

}  // namespace
