// The layer's geometry as pure functions: pixels, dialog units and character cells.
//
// Windows keep the pixel geometry of a desktop. A cell is 8 x 16 pixels; a dialog unit
// is 2 pixels each way (4 across and 8 down per cell). Pixels become cells by one rule,
// rounding to the nearest (halves go right and down):
//   - an edge (a rectangle's side, a picture's corner) goes to the nearest grid line;
//   - a point (a click, where a text starts, where a window is placed) goes to the
//     cell whose centre is nearest, which is the cell that holds it;
//   - a cell comes back as the pixel at its centre, so a point survives the round trip.
// A top-level window has a frame one cell wide around its client area. A vertical
// scroll bar has an arrow at each end and a thumb on the track between them; painting
// and hit-testing both take the thumb from ScrollThumbOf.
#pragma once

#include <algorithm>

namespace qx {

inline constexpr int kCellWidthPx = 8;
inline constexpr int kCellHeightPx = 16;
inline constexpr int kDialogUnitPx = 2;  // either way

struct POINT {
    int x = 0;
    int y = 0;
};
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A rectangle of cells: [left, right) x [top, bottom).
struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr bool Empty() const { return right <= left || bottom <= top; }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // The common part; an empty one keeps right >= left and bottom >= top.
    constexpr CellRect Intersect(const CellRect& o) const {
        CellRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        return r;
    }
    constexpr bool operator==(const CellRect&) const = default;
};

namespace geometry {

// a / b rounded to the nearest, halves up; b > 0. The one rounding rule of the layer.
constexpr int RoundDiv(int a, int b) {
    const int n = a + b / 2;
    return n >= 0 ? n / b : -((-n + b - 1) / b);
}

// Edges: the grid line nearest to a pixel position.
constexpr int GridColumn(int px) { return RoundDiv(px, kCellWidthPx); }
constexpr int GridRow(int py) { return RoundDiv(py, kCellHeightPx); }

// Points: the cell that holds a pixel, and the pixel at a cell's centre.
constexpr int CellColumnAt(int px) { return RoundDiv(px - kCellWidthPx / 2, kCellWidthPx); }
constexpr int CellRowAt(int py) { return RoundDiv(py - kCellHeightPx / 2, kCellHeightPx); }
constexpr POINT CellCentrePx(int column, int row) {
    return {column * kCellWidthPx + kCellWidthPx / 2, row * kCellHeightPx + kCellHeightPx / 2};
}

// A window placed at a pixel position starts at the cell that holds it, so a window
// placed to fit inside an area stays inside it.
constexpr int SnapX(int px) { return CellColumnAt(px) * kCellWidthPx; }
constexpr int SnapY(int py) { return CellRowAt(py) * kCellHeightPx; }

// The cells a pixel rectangle covers, its pixels counted from the cell (x0, y0).
constexpr CellRect CellsOf(const RECT& px, int x0 = 0, int y0 = 0) {
    return {x0 + GridColumn(px.left), y0 + GridRow(px.top), x0 + GridColumn(px.right), y0 + GridRow(px.bottom)};
}
constexpr RECT PixelsOf(const CellRect& cells) {
    return {cells.left * kCellWidthPx, cells.top * kCellHeightPx, cells.right * kCellWidthPx,
            cells.bottom * kCellHeightPx};
}

constexpr int DialogUnitsToPx(int units) { return units * kDialogUnitPx; }
// Whole cells as dialog units, for templates laid out in cells.
constexpr int CellsToDialogUnitsX(int cells) { return cells * kCellWidthPx / kDialogUnitPx; }
constexpr int CellsToDialogUnitsY(int rows) { return rows * kCellHeightPx / kDialogUnitPx; }

// A top-level window around a client rectangle, and the client rectangle inside a
// window (empty, never inside out, when the window is too small for its frame).
constexpr RECT WindowAroundClient(const RECT& client) {
    return {client.left - kCellWidthPx, client.top - kCellHeightPx, client.right + kCellWidthPx,
            client.bottom + kCellHeightPx};
}
constexpr RECT ClientInsideWindow(const RECT& window) {
    RECT r{window.left + kCellWidthPx, window.top + kCellHeightPx, window.right - kCellWidthPx,
           window.bottom - kCellHeightPx};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}
constexpr CellRect ClientInsideFrame(const CellRect& outer) {
    CellRect r{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// A vertical scroll bar of `rows` rows beside `lines` lines of text of which the rows
// show from line `first`. Rows 0 and rows - 1 are the arrows (a bar of one row is its
// up arrow only); the track between them holds the thumb.
struct ScrollThumb {
    int track = 0;   // rows between the arrows
    int offset = 0;  // the thumb's first row within the track
    int length = 0;  // rows of the thumb (0 when there is no track)
};
constexpr ScrollThumb ScrollThumbOf(int rows, int lines, int first) {
    if (rows < 3) return {};
    const int track = rows - 2;
    const int length = std::clamp(track * rows / std::max(lines, rows), 1, track);
    const int last = std::max(0, lines - rows);
    const int offset = last == 0 ? 0 : ((track - length) * first + last / 2) / last;
    return {track, offset, length};
}

enum class ScrollPart { LineUp, LineDown, PageUp, PageDown, Thumb };
// What row `row` of the bar is (rows above it are the up arrow, rows below the down arrow).
constexpr ScrollPart ScrollPartAt(int rows, const ScrollThumb& thumb, int row) {
    if (row <= 0) return ScrollPart::LineUp;
    if (row >= rows - 1) return ScrollPart::LineDown;
    if (row - 1 < thumb.offset) return ScrollPart::PageUp;
    if (row - 1 >= thumb.offset + thumb.length) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}
// The first line shown while the thumb, taken at row `fromRow` when `fromFirst` was
// the first line, is dragged to row `row` (before clamping to the text).
constexpr int FirstLineForDrag(int rows, int lines, const ScrollThumb& thumb, int fromRow, int fromFirst, int row) {
    const int room = thumb.track - thumb.length;
    if (room <= 0) return fromFirst;
    return fromFirst + ((row - fromRow) * std::max(0, lines - rows)) / room;
}

}  // namespace geometry

}  // namespace qx
