// A sprite sheet addressed as a grid of equal cells (the fighters' pictures: 256 x 256 cells, four
// to a row), held packed: most of each cell is transparent, so only each row's stretch from its
// first to its last pixel that is not all zero is kept. A CellCanvas shows one cell at a time through a
// texture of one cell's size, with exactly the pixels the cell has in the sheet, so a sprite drawing the
// canvas draws what it drew from the whole sheet, pixel for pixel, at a fraction of the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eng/Renderer.h"

namespace eng {

class Texture;

class CellSheet {
  public:
    struct Cell {
        PixelRect bounds;  // inside the cell; empty for a cell with nothing drawn
        // For each row of the bounds, from its first drawn pixel to its last one (x from the
        // bounds' left edge); a row with nothing drawn has a count of 0.
        struct Span {
            std::uint16_t start = 0;
            std::uint16_t count = 0;
        };
        std::vector<Span> spans;
        std::vector<std::uint8_t> rgba;  // the spans' pixels, row after row
    };

    // Cuts the sheet into cells of cellWidth x cellHeight, row by row from the top left; a cell
    // the sheet only partly covers counts its missing pixels as transparent. Rows and cells whose
    // pixels are all zero keep no pixels. The sheet itself is not kept.
    static std::shared_ptr<CellSheet> pack(const Image& sheet, int cellWidth, int cellHeight);
    // The same from RGBA rows `pitch` bytes apart.
    static std::shared_ptr<CellSheet> pack(const std::uint8_t* rgba, int width, int height, int pitch,
                                           int cellWidth, int cellHeight);

    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cellCount() const { return static_cast<int>(cells_.size()); }
    // nullptr outside the grid.
    const Cell* cell(int index) const;
    // The pixel bytes held for all cells.
    std::size_t pixelBytes() const;
    // The asset name it was loaded from.
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

  private:
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
    std::string name_;
};

// One cell's worth of texture that shows a chosen cell of a sheet. Only the rectangle the last
// cell and the new one cover is rewritten when the cell changes.
class CellCanvas {
  public:
    // A transparent canvas of one cell's size; the texture is null when the renderer cannot make it.
    CellCanvas(int cellWidth, int cellHeight);
    // Shows the cell (of a sheet with this canvas's cell size); a missing sheet or a cell outside its
    // grid shows nothing. False when the texture could not be written.
    bool show(const CellSheet* sheet, int cell);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // What is shown now: the sheet and cell last given to show (nullptr and -1 at first).
    const CellSheet* sheet() const { return sheet_; }
    int cell() const { return cell_; }

  private:
    int width_;
    int height_;
    Image pixels_;     // the texture's pixels as last written
    PixelRect drawn_;  // where pixels_ is not all zero
    std::shared_ptr<Texture> texture_;
    const CellSheet* sheet_ = nullptr;
    int cell_ = -1;
};

}  // namespace eng
