// The table view: rows placed from the top down, the visible window rebuilt on every scroll,
// drag and wheel scrolling clamped at both ends.
#include "eng/TableView.h"

#include <algorithm>
#include <cmath>

#include "eng/Director.h"

namespace eng {
namespace {
// A touch that moves further than this (design units) scrolls instead of touching a row.
constexpr float kDragThreshold = 8.0f;
// Design units scrolled per wheel notch.
constexpr float kWheelStep = 32.0f;
}  // namespace

std::shared_ptr<TableView> TableView::create(TableViewDataSource* dataSource, const Size& viewSize) {
    return make<TableView>(dataSource, viewSize);
}

TableView::TableView(TableViewDataSource* dataSource, const Size& viewSize) : dataSource_(dataSource) {
    setContentSize(viewSize);
    touch_ = TouchListener::create();
    touch_->setSwallowTouches(true);
    touch_->onTouchBegan = [this](const Touch& t) {
        if (!containsWorldPoint(t.location)) return false;
        dragging_ = false;
        return true;
    };
    touch_->onTouchMoved = [this](const Touch& t) {
        const Vec2 moved = t.location - t.startLocation;
        if (std::hypot(moved.x, moved.y) > kDragThreshold) dragging_ = true;
        // The finger moving up pulls the content up, toward the later rows.
        if (dragging_) scrollBy(t.location.y - t.previousLocation.y);
    };
    touch_->onTouchEnded = [this](const Touch& t) {
        if (dragging_ || delegate_ == nullptr) return;
        const Vec2 local = convertToNodeSpace(t.location);
        for (const auto& cell : cells_) {
            const Vec2 p = cell->getPosition();
            if (local.y >= p.y && local.y < p.y + cellSize_.height) {
                const auto keep = cell;
                delegate_->tableCellTouched(*this, *keep);
                return;
            }
        }
    };
    touch_->onTouchCancelled = [this](const Touch&) { dragging_ = false; };
    wheel_ = ScrollListener::create();
    wheel_->onScroll = [this](const Vec2& location, float dy) {
        if (!containsWorldPoint(location)) return false;
        // The wheel turned away from the user (dy > 0) goes back toward the first row.
        scrollBy(-dy * kWheelStep);
        return true;
    };
}

TableView::~TableView() = default;

bool TableView::containsWorldPoint(const Vec2& p) const {
    const Vec2 local = convertToNodeSpace(p);
    const Size& s = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
}

float TableView::maxScroll() const {
    return std::max(0.0f, static_cast<float>(count_) * cellSize_.height - getContentSize().height);
}

void TableView::reloadData() {
    for (const auto& cell : cells_) removeChild(cell.get(), true);
    cells_.clear();
    count_ = dataSource_ ? dataSource_->numberOfCellsInTableView(*this) : 0;
    cellSize_ = dataSource_ ? dataSource_->cellSizeForTable(*this) : Size();
    offset_ = std::clamp(offset_, 0.0f, maxScroll());
    layoutCells();
}

void TableView::scrollBy(float dy) {
    const float next = std::clamp(offset_ + dy, 0.0f, maxScroll());
    if (next == offset_) return;
    offset_ = next;
    layoutCells();
    if (delegate_) delegate_->scrollViewDidScroll(*this);
}

// Row i occupies, from the top of the view, [i * h - offset, (i + 1) * h - offset); a row is
// visible when any part of it lies inside the view.
void TableView::layoutCells() {
    const float h = cellSize_.height;
    const float viewH = getContentSize().height;
    std::size_t first = 0, end = 0;
    if (count_ > 0 && h > 0) {
        first = static_cast<std::size_t>(std::max(0.0f, std::floor(offset_ / h)));
        end = std::min(count_, static_cast<std::size_t>(std::ceil((offset_ + viewH) / h)));
        first = std::min(first, end);
    }
    std::vector<std::shared_ptr<TableViewCell>> kept;
    for (auto& cell : cells_) {
        if (cell->idx_ >= first && cell->idx_ < end) {
            kept.push_back(std::move(cell));
        } else {
            removeChild(cell.get(), true);
        }
    }
    std::vector<std::shared_ptr<TableViewCell>> next;
    for (std::size_t i = first; i < end; ++i) {
        auto it = std::find_if(kept.begin(), kept.end(), [i](const auto& c) { return c->idx_ == i; });
        std::shared_ptr<TableViewCell> cell;
        if (it != kept.end()) {
            cell = *it;
        } else {
            cell = dataSource_->tableCellAtIndex(*this, i);
            if (!cell) continue;
            cell->idx_ = i;
            cell->setAnchorPoint({0, 0});
            cell->setContentSize(cellSize_);
            addChild(cell, 0);
        }
        cell->setPosition(0, viewH - static_cast<float>(i + 1) * h + offset_);
        next.push_back(std::move(cell));
    }
    cells_ = std::move(next);
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> out;
    for (const auto& c : cells_) out.push_back(c.get());
    return out;
}

TableViewCell* TableView::cellAtIndex(std::size_t idx) const {
    for (const auto& c : cells_) {
        if (c->idx_ == idx) return c.get();
    }
    return nullptr;
}

void TableView::onEnter() {
    Node::onEnter();
    if (!listening_) {
        auto& dispatcher = Director::getInstance().getEventDispatcher();
        dispatcher.addListenerWithSceneGraphPriority(touch_, this);
        dispatcher.addListenerWithSceneGraphPriority(wheel_, this);
        listening_ = true;
    }
}

void TableView::onExit() {
    if (listening_) {
        auto& dispatcher = Director::getInstance().getEventDispatcher();
        dispatcher.removeListener(touch_.get());
        dispatcher.removeListener(wheel_.get());
        listening_ = false;
    }
    Node::onExit();
}

}  // namespace eng
