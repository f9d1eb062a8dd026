// Packed cell sheets and the canvas that shows one cell of them.
#include "eng/CellSheet.h"

#include <algorithm>
#include <cstring>

#include "eng/Sprite.h"

namespace eng {
namespace {

// Cuts an RGBA picture into a grid of cells and keeps, for each cell, only the box around its
// drawn pixels and one stretch of pixels per row of that box. CellCanvas holds a cell-sized pixel
// buffer with a texture and unpacks one cell at a time into it. It remembers the box it drew last,
// so a change of cell clears, copies and uploads just the area touched by the old and the new
// cell. The packed pixels carry no row offsets, so packing and showing must go through the rows in
// the same order.
bool blank(const std::uint8_t* p) {
    // All four bytes must be zero: a pixel with alpha 0 but some colour left counts as drawn and
    // is kept.
    return (p[0] | p[1] | p[2] | p[3]) == 0;
}

// The first and last pixel of a row that are not all zero; false when the row has none.
bool drawnStretch(const std::uint8_t* row, int width, int& first, int& last) {
    first = -1;
    for (int x = 0; x < width; ++x) {
        if (!blank(row + static_cast<std::size_t>(x) * 4)) {
            first = x;
            break;
        }
    }
    if (first < 0) return false;
    last = first;
    // Stopping above first is enough, as last already equals first for a row with a single drawn
    // pixel.
    for (int x = width - 1; x > first; --x) {
        if (!blank(row + static_cast<std::size_t>(x) * 4)) {
            last = x;
            break;
        }
    }
    return true;
}

// RGBA rows of a picture.
struct Rows {
    const std::uint8_t* rgba;
    // Bytes from one row to the next, which may be more than width * 4.
    int pitch;
    const std::uint8_t* at(int x, int y) const {
        return rgba + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    }
};

// One cell of the sheet: `area` of it, packed row by row.
CellSheet::Cell packCell(const Rows& sheet, const PixelRect& area) {
    CellSheet::Cell cell;
    // A first of -1 marks a row without drawn pixels; the passes below rely on it.
    std::vector<int> firsts(static_cast<std::size_t>(area.h), -1),
        lasts(static_cast<std::size_t>(area.h), -1);
    int minX = area.w, maxX = -1, minY = -1, maxY = -1;
    for (int y = 0; y < area.h; ++y) {
        const std::uint8_t* row = sheet.at(area.x, area.y + y);
        int first = 0, last = 0;
        if (!drawnStretch(row, area.w, first, last)) continue;
        firsts[static_cast<std::size_t>(y)] = first;
        lasts[static_cast<std::size_t>(y)] = last;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        if (minY < 0) minY = y;
        maxY = y;
    }
    // An entirely blank cell keeps no pixels and no spans.
    if (maxX < 0) return cell;
    // The box is relative to the cell and not to the sheet.
    cell.bounds = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    std::size_t pixels = 0;
    for (int y = minY; y <= maxY; ++y)
        if (firsts[static_cast<std::size_t>(y)] >= 0)
            pixels += static_cast<std::size_t>(lasts[static_cast<std::size_t>(y)] -
                                               firsts[static_cast<std::size_t>(y)] + 1);
    cell.rgba.resize(pixels * 4);
    // One span per row of the box. Rows skipped below keep a count of 0, which show() takes as
    // nothing to copy.
    cell.spans.resize(static_cast<std::size_t>(cell.bounds.h));
    std::size_t at = 0;
    for (int y = minY; y <= maxY; ++y) {
        const int first = firsts[static_cast<std::size_t>(y)];
        if (first < 0) continue;
        const int count = lasts[static_cast<std::size_t>(y)] - first + 1;
        // The start counts from the left edge of the box: pixels 3 to 7 in a box beginning at 2
        // give start 1 and count 5. Blank pixels inside the stretch are stored too.
        cell.spans[static_cast<std::size_t>(y - minY)] = {static_cast<std::uint16_t>(first - minX),
                                                          static_cast<std::uint16_t>(count)};
        std::memcpy(&cell.rgba[at], sheet.at(area.x + first, area.y + y),
                    static_cast<std::size_t>(count) * 4);
        at += static_cast<std::size_t>(count) * 4;
    }
    return cell;
}

// The smallest box around both, where an empty one adds nothing. {2, 2, 3, 3} and {4, 1, 4, 2}
// give {2, 1, 6, 4}.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

}  // namespace

std::shared_ptr<CellSheet> CellSheet::pack(const Image& sheet, int cellWidth, int cellHeight) {
    // A buffer shorter than its stated size yields a sheet without cells, so packing never reads
    // past its end.
    if (sheet.rgba.size() <
        static_cast<std::size_t>(std::max(0, sheet.width)) * std::max(0, sheet.height) * 4)
        return std::make_shared<CellSheet>();
    return pack(sheet.rgba.data(), sheet.width, sheet.height, sheet.width * 4, cellWidth, cellHeight);
}

std::shared_ptr<CellSheet> CellSheet::pack(const std::uint8_t* rgba, int width, int height, int pitch,
                                           int cellWidth, int cellHeight) {
    auto out = std::make_shared<CellSheet>();
    // Bad arguments give an empty sheet and not a null pointer. The width limit exists because
    // spans hold 16-bit numbers.
    if (rgba == nullptr || cellWidth <= 0 || cellHeight <= 0 || cellWidth > 65535 || width <= 0 ||
        height <= 0 || pitch < width * 4) {
        return out;
    }
    const Rows sheet{rgba, pitch};
    out->cellWidth_ = cellWidth;
    out->cellHeight_ = cellHeight;
    // The grid's addressing counts whole cells across (a cell's number is row * columns + column).
    out->columns_ = std::max(1, width / cellWidth);
    // Rows round up while columns round down. A 100 x 70 picture with 32 x 32 cells has 3 columns,
    // leaving out the last 4 pixels across, and 3 rows, the last one 6 pixels high.
    out->rows_ = (height + cellHeight - 1) / cellHeight;
    out->cells_.resize(static_cast<std::size_t>(out->columns_) * out->rows_);
    for (int row = 0; row < out->rows_; ++row) {
        for (int column = 0; column < out->columns_; ++column) {
            // The area is cut at the picture's edge, which matters for a short last row and for a
            // picture narrower than one cell.
            const PixelRect area{column * cellWidth, row * cellHeight,
                                 std::min(cellWidth, width - column * cellWidth),
                                 std::min(cellHeight, height - row * cellHeight)};
            out->cells_[static_cast<std::size_t>(row) * out->columns_ + column] = packCell(sheet, area);
        }
    }
    return out;
}

// The pointer leads into the sheet's own storage, so it must not outlive the sheet.
const CellSheet::Cell* CellSheet::cell(int index) const {
    if (index < 0 || index >= cellCount()) return nullptr;
    return &cells_[static_cast<std::size_t>(index)];
}

// Counts the packed pixels only, not the spans or the cell records.
std::size_t CellSheet::pixelBytes() const {
    std::size_t bytes = 0;
    for (const Cell& c : cells_) bytes += c.rgba.size();
    return bytes;
}

CellCanvas::CellCanvas(int cellWidth, int cellHeight) : width_(cellWidth), height_(cellHeight) {
    pixels_.width = cellWidth;
    pixels_.height = cellHeight;
    // The buffer starts fully transparent, which matches an empty drawn_: outside that box the
    // buffer is zero at all times.
    pixels_.rgba.assign(static_cast<std::size_t>(cellWidth) * cellHeight * 4, 0);
    texture_ = renderer().createTexture(pixels_);
}

// A null sheet, a cell number out of range or a sheet with another cell size shows nothing, which
// means that the previous cell is erased. The result is false without a texture and otherwise
// tells whether the upload worked.
bool CellCanvas::show(const CellSheet* sheet, int cell) {
    const CellSheet::Cell* c =
        sheet != nullptr && sheet->cellWidth() == width_ && sheet->cellHeight() == height_ ? sheet->cell(cell)
                                                                                           : nullptr;
    sheet_ = sheet;
    cell_ = cell;
    if (!texture_) return false;
    const PixelRect next = c != nullptr ? c->bounds : PixelRect{};
    // The upload has to cover the old box as well, or its cleared pixels would stay visible in the
    // texture.
    const PixelRect changed = unite(drawn_, next);
    if (changed.empty()) return true;
    const std::size_t pitch = static_cast<std::size_t>(width_) * 4;
    // Clearing comes before copying, since the boxes may overlap and the new cell does not fill
    // every pixel of its own box.
    for (int y = drawn_.y; y < drawn_.y + drawn_.h; ++y)
        std::memset(&pixels_.rgba[pitch * y + static_cast<std::size_t>(drawn_.x) * 4], 0,
                    static_cast<std::size_t>(drawn_.w) * 4);
    if (!next.empty()) {
        std::size_t at = 0;
        for (int y = 0; y < next.h; ++y) {
            const CellSheet::Cell::Span span = c->spans[static_cast<std::size_t>(y)];
            if (span.count == 0) continue;
            const std::size_t bytes = static_cast<std::size_t>(span.count) * 4;
            std::memcpy(
                &pixels_.rgba[pitch * (next.y + y) + static_cast<std::size_t>(next.x + span.start) * 4],
                &c->rgba[at], bytes);
            // Advances only for rows that hold pixels, in step with how packCell stored them.
            at += bytes;
        }
    }
    drawn_ = next;
    // The pointer is the top left pixel of the changed box, while the pitch stays that of the full
    // canvas so that each row is found.
    return renderer().updateTexture(
        *texture_, changed, &pixels_.rgba[pitch * changed.y + static_cast<std::size_t>(changed.x) * 4],
        static_cast<int>(pitch));
}

}  // namespace eng
