// Packed cell sheets and the canvas that shows one cell of them.
#include "eng/CellSheet.h"

#include <algorithm>
#include <cstring>

#include "eng/Sprite.h"

namespace eng {
namespace {

bool blank(const std::uint8_t* p) {
    return (p[0] | p[1] | p[2] | p[3]) == 0;
}

// The smallest rectangle holding every pixel of `area` that is not all zero; empty when none is.
PixelRect usedBounds(const Image& sheet, const PixelRect& area) {
    int minX = area.w, minY = area.h, maxX = -1, maxY = -1;
    for (int y = 0; y < area.h; ++y) {
        const std::uint8_t* row =
            &sheet.rgba[(static_cast<std::size_t>(area.y + y) * sheet.width + area.x) * 4];
        int first = -1, last = -1;
        for (int x = 0; x < area.w; ++x) {
            if (!blank(row + static_cast<std::size_t>(x) * 4)) {
                first = x;
                break;
            }
        }
        if (first < 0) continue;
        for (int x = area.w - 1; x >= first; --x) {
            if (!blank(row + static_cast<std::size_t>(x) * 4)) {
                last = x;
                break;
            }
        }
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = y;
    }
    if (maxX < 0) return {};
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

}  // namespace

std::shared_ptr<CellSheet> CellSheet::pack(const Image& sheet, int cellWidth, int cellHeight) {
    auto out = std::make_shared<CellSheet>();
    if (cellWidth <= 0 || cellHeight <= 0 || sheet.width <= 0 || sheet.height <= 0 ||
        sheet.rgba.size() < static_cast<std::size_t>(sheet.width) * sheet.height * 4) {
        return out;
    }
    out->cellWidth_ = cellWidth;
    out->cellHeight_ = cellHeight;
    // The grid's addressing counts whole cells across (a cell's number is row * columns + column).
    out->columns_ = std::max(1, sheet.width / cellWidth);
    out->rows_ = (sheet.height + cellHeight - 1) / cellHeight;
    out->cells_.resize(static_cast<std::size_t>(out->columns_) * out->rows_);
    for (int row = 0; row < out->rows_; ++row) {
        for (int column = 0; column < out->columns_; ++column) {
            const PixelRect area{column * cellWidth, row * cellHeight,
                                 std::min(cellWidth, sheet.width - column * cellWidth),
                                 std::min(cellHeight, sheet.height - row * cellHeight)};
            Cell& cell = out->cells_[static_cast<std::size_t>(row) * out->columns_ + column];
            cell.bounds = usedBounds(sheet, area);
            if (cell.bounds.empty()) continue;
            const std::size_t rowBytes = static_cast<std::size_t>(cell.bounds.w) * 4;
            cell.rgba.resize(rowBytes * cell.bounds.h);
            for (int y = 0; y < cell.bounds.h; ++y) {
                const std::size_t from = (static_cast<std::size_t>(area.y + cell.bounds.y + y) * sheet.width +
                                          area.x + cell.bounds.x) *
                                         4;
                std::memcpy(&cell.rgba[rowBytes * y], &sheet.rgba[from], rowBytes);
            }
        }
    }
    return out;
}

const CellSheet::Cell* CellSheet::cell(int index) const {
    if (index < 0 || index >= cellCount()) return nullptr;
    return &cells_[static_cast<std::size_t>(index)];
}

std::size_t CellSheet::pixelBytes() const {
    std::size_t bytes = 0;
    for (const Cell& c : cells_) bytes += c.rgba.size();
    return bytes;
}

CellCanvas::CellCanvas(int cellWidth, int cellHeight) : width_(cellWidth), height_(cellHeight) {
    pixels_.width = cellWidth;
    pixels_.height = cellHeight;
    pixels_.rgba.assign(static_cast<std::size_t>(cellWidth) * cellHeight * 4, 0);
    texture_ = renderer().createTexture(pixels_);
}

bool CellCanvas::show(const CellSheet* sheet, int cell) {
    const CellSheet::Cell* c =
        sheet != nullptr && sheet->cellWidth() == width_ && sheet->cellHeight() == height_ ? sheet->cell(cell)
                                                                                           : nullptr;
    sheet_ = sheet;
    cell_ = cell;
    if (!texture_) return false;
    const PixelRect next = c != nullptr ? c->bounds : PixelRect{};
    const PixelRect changed = unite(drawn_, next);
    if (changed.empty()) return true;
    const std::size_t pitch = static_cast<std::size_t>(width_) * 4;
    for (int y = drawn_.y; y < drawn_.y + drawn_.h; ++y)
        std::memset(&pixels_.rgba[pitch * y + static_cast<std::size_t>(drawn_.x) * 4], 0,
                    static_cast<std::size_t>(drawn_.w) * 4);
    if (!next.empty()) {
        const std::size_t rowBytes = static_cast<std::size_t>(next.w) * 4;
        for (int y = 0; y < next.h; ++y)
            std::memcpy(&pixels_.rgba[pitch * (next.y + y) + static_cast<std::size_t>(next.x) * 4],
                        &c->rgba[rowBytes * y], rowBytes);
    }
    drawn_ = next;
    return renderer().updateTexture(
        *texture_, changed, &pixels_.rgba[pitch * changed.y + static_cast<std::size_t>(changed.x) * 4],
        static_cast<int>(pitch));
}

}  // namespace eng
