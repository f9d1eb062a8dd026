// A scrolling table of rows: vertical, row 0 at the top, no bounce at the ends. Rows (cells) are
// built by a data source when they come into view and removed when they leave it, so only the
// visible ones exist and are drawn. Drags and the mouse wheel scroll it; a tap on a row tells the
// delegate.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "eng/Input.h"
#include "eng/Node.h"

namespace eng {

class TableView;

// One row. Its content size is the data source's cell size; its origin is its lower-left corner.
class TableViewCell : public Node {
  public:
    static std::shared_ptr<TableViewCell> create() { return make<TableViewCell>(); }
    std::size_t getIdx() const { return idx_; }

  private:
    friend class TableView;
    std::size_t idx_ = 0;
};

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual Size cellSizeForTable(TableView& table) = 0;
    virtual std::shared_ptr<TableViewCell> tableCellAtIndex(TableView& table, std::size_t idx) = 0;
    virtual std::size_t numberOfCellsInTableView(TableView& table) = 0;
};

class TableViewDelegate {
  public:
    virtual ~TableViewDelegate() = default;
    virtual void tableCellTouched(TableView& table, TableViewCell& cell) {
        (void)table;
        (void)cell;
    }
    virtual void scrollViewDidScroll(TableView& table) { (void)table; }
};

class TableView : public Node {
  public:
    enum class Direction { Vertical };
    enum class VerticalFillOrder { TopDown };

    // The data source and delegate must outlive the table (usually the scene that holds it).
    static std::shared_ptr<TableView> create(TableViewDataSource* dataSource, const Size& viewSize);
    TableView(TableViewDataSource* dataSource, const Size& viewSize);
    ~TableView() override;

    void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
    void setDirection(Direction d) { direction_ = d; }
    void setVerticalFillOrder(VerticalFillOrder o) { fillOrder_ = o; }
    // Only false is supported: scrolling always stops at the first and the last row.
    void setBounceable(bool on) { bounceable_ = on; }
    bool isBounceable() const { return bounceable_; }

    // Asks the data source again for the number of rows and rebuilds the visible ones (the scroll
    // position is kept within the new content).
    void reloadData();

    // How far the content has moved up from its first row at the top, 0 .. maxScroll().
    float getScrollOffset() const { return offset_; }
    float maxScroll() const;
    // Moves the content up by dy (down when negative), kept within 0 .. maxScroll().
    void scrollBy(float dy);

    // The cells that exist now (the visible rows), in row order.
    std::vector<TableViewCell*> visibleCells() const;
    // The cell of row idx when it is visible, else nullptr.
    TableViewCell* cellAtIndex(std::size_t idx) const;

    void onEnter() override;
    void onExit() override;

  private:
    void layoutCells();
    bool containsWorldPoint(const Vec2& p) const;

    TableViewDataSource* dataSource_;
    TableViewDelegate* delegate_ = nullptr;
    Direction direction_ = Direction::Vertical;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::TopDown;
    bool bounceable_ = false;
    std::size_t count_ = 0;
    Size cellSize_;
    float offset_ = 0;
    std::vector<std::shared_ptr<TableViewCell>> cells_;  // the visible rows, by row
    std::shared_ptr<TouchListener> touch_;
    std::shared_ptr<ScrollListener> wheel_;
    bool listening_ = false;
    bool dragging_ = false;
};

}  // namespace eng
