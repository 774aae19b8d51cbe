// The geometry rules as tables: edges and points to cells, frames, and the scroll
// thumb that painting and hit-testing share.
#include "platform/windows/geometry.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using namespace geometry;

TEST(GeometryTest, EdgesGoToTheNearestGridLineAndPointsToTheCellThatHoldsThem) {
    struct Case {
        int px;
        int gridColumn, cellColumn;
    };
    const Case cases[] = {
        {0, 0, 0},  {3, 0, 0},  {4, 1, 0},  {7, 1, 0},   {8, 1, 1},   {12, 2, 1},
        {-1, 0, -1}, {-4, 0, -1}, {-5, -1, -1}, {-8, -1, -1}, {-9, -1, -2}, {-12, -1, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GridColumn(c.px), c.gridColumn) << c.px;
        EXPECT_EQ(CellColumnAt(c.px), c.cellColumn) << c.px;
        EXPECT_EQ(GridRow(c.px * 2), c.gridColumn) << c.px * 2;
        EXPECT_EQ(CellRowAt(c.px * 2), c.cellColumn) << c.px * 2;
        EXPECT_EQ(SnapX(c.px), c.cellColumn * kCellWidthPx) << c.px;
    }
    // A cell's centre comes back to the same cell.
    for (int cell = -3; cell <= 3; ++cell) {
        EXPECT_EQ(CellColumnAt(CellCentrePx(cell, cell).x), cell);
        EXPECT_EQ(CellRowAt(CellCentrePx(cell, cell).y), cell);
    }
}

TEST(GeometryTest, RectanglesFramesAndDialogUnits) {
    EXPECT_EQ(CellsOf({4, 8, 20, 40}), (CellRect{1, 1, 3, 3}));
    EXPECT_EQ(CellsOf({0, 0, 3, 7}, 10, 5), (CellRect{10, 5, 10, 5}));  // too small for a cell
    const RECT client{16, 32, 316, 211};
    const RECT window = WindowAroundClient(client);
    EXPECT_EQ(window.left, 8);
    EXPECT_EQ(window.bottom, 227);
    const RECT back = ClientInsideWindow(window);
    EXPECT_EQ(back.left, client.left);
    EXPECT_EQ(back.right, client.right);
    const RECT tiny = ClientInsideWindow({0, 0, 10, 10});  // smaller than its frame
    EXPECT_EQ(tiny.right, tiny.left);
    EXPECT_EQ(tiny.bottom, tiny.top);
    EXPECT_EQ(ClientInsideFrame({2, 2, 12, 8}), (CellRect{3, 3, 11, 7}));
    EXPECT_TRUE(ClientInsideFrame({2, 2, 3, 3}).Empty());
    EXPECT_EQ(DialogUnitsToPx(7), 14);
    EXPECT_EQ(CellsToDialogUnitsX(3), 12);
    EXPECT_EQ(CellsToDialogUnitsY(3), 24);
}

TEST(GeometryTest, ScrollThumbAndWhatEachRowOfTheBarIs) {
    struct Case {
        int rows, lines, first;
        ScrollThumb thumb;
        const char* parts;  // row by row: ^ up arrow, v down arrow, [ page up, ] page down, # thumb
    };
    const Case cases[] = {
        {1, 10, 5, {0, 0, 0}, "^"},
        {2, 10, 5, {0, 0, 0}, "^v"},
        {3, 10, 0, {1, 0, 1}, "^#v"},
        {10, 10, 0, {8, 0, 8}, "^########v"},     // everything shows: the thumb fills the track
        {10, 40, 0, {8, 0, 2}, "^##]]]]]]v"},
        {10, 40, 30, {8, 6, 2}, "^[[[[[[##v"},    // the last page
        {10, 40, 15, {8, 3, 2}, "^[[[##]]]v"},
        {10, 1000, 500, {8, 4, 1}, "^[[[[#]]]v"},  // never thinner than a row
    };
    for (const Case& c : cases) {
        const ScrollThumb t = ScrollThumbOf(c.rows, c.lines, c.first);
        EXPECT_EQ(t.track, c.thumb.track) << c.rows << "/" << c.lines << "/" << c.first;
        EXPECT_EQ(t.offset, c.thumb.offset) << c.rows << "/" << c.lines << "/" << c.first;
        EXPECT_EQ(t.length, c.thumb.length) << c.rows << "/" << c.lines << "/" << c.first;
        std::string parts;
        for (int row = 0; row < c.rows; ++row) {
            switch (ScrollPartAt(c.rows, t, row)) {
                case ScrollPart::LineUp: parts += '^'; break;
                case ScrollPart::LineDown: parts += 'v'; break;
                case ScrollPart::PageUp: parts += '['; break;
                case ScrollPart::PageDown: parts += ']'; break;
                case ScrollPart::Thumb: parts += '#'; break;
            }
        }
        EXPECT_EQ(parts, c.parts) << c.rows << "/" << c.lines << "/" << c.first;
    }
    // Dragging the thumb of a 10-row bar over 40 lines: each row of the track is 5 lines.
    const ScrollThumb t = ScrollThumbOf(10, 40, 0);
    EXPECT_EQ(FirstLineForDrag(10, 40, t, 1, 0, 3), 10);
    EXPECT_EQ(FirstLineForDrag(10, 40, t, 3, 10, 1), 0);
    EXPECT_EQ(FirstLineForDrag(10, 10, ScrollThumbOf(10, 10, 0), 1, 0, 5), 0);  // nothing to drag
}

}  // namespace
}  // namespace qx
