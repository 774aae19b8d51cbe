/*
 * Draws one window into the screen buffer. Each cell is clipped to the window's cells, to the
 * screen and to the parent's client cells, and it is hidden where a visible dialog stacked later
 * in the z-order covers it. Every write goes through Put, so Fill, Box, Text and PaintImage all
 * clip the same way. Put also keeps wide characters whole: a two-column character is stored as its
 * glyph followed by a '\0' cell, and overwriting either half blanks the other half.
 */
#include "platform/windows/painter.h"

#include <algorithm>

#include "platform/strings/cp932.h"
#include "platform/windows/image.h"
#include "platform/windows/window_manager.h"

namespace qx::wm {

Painter::Painter(ScreenBuffer& screen, const std::vector<Window*>& zOrder, const Window& w, bool wholeWindow)
    : screen_(screen), zOrder_(zOrder), top_(TopLevelOf(&w)) {
    area_ = wholeWindow ? OuterCells(w) : ClientCells(w);
    clip_ = area_.Intersect({0, 0, screen.Columns(), screen.Rows()});
    if (w.Parent()) clip_ = clip_.Intersect(ClientCells(*w.Parent()));
    // A hidden window, or one whose dialog is hidden, gets an empty clip, so every Visible call
    // fails and nothing is drawn.
    if (!w.Visible() || !top_->Visible()) clip_ = {};
}

Painter::Painter(const Window& w, bool wholeWindow)
    : Painter(Manager().Screen().Buffer(), Manager().Registry().ZOrder(), w, wholeWindow) {}

bool Painter::Visible(int x, int y) const {
    if (!clip_.Contains(x, y)) return false;
    // Occlusion is tested per cell. The window's top-level is found in the bottom-first z-order,
    // and any visible window after it that covers the cell hides it. A top-level that is not in
    // the z-order draws nothing.
    auto it = std::find(zOrder_.begin(), zOrder_.end(), top_);
    if (it == zOrder_.end()) return false;
    for (++it; it != zOrder_.end(); ++it) {
        if ((*it)->Visible() && OuterCells(**it).Contains(x, y)) return false;
    }
    return true;
}

void Painter::Put(int x, int y, char32_t ch, int width, Color fg, Color bg, std::uint8_t attr) {
    if (width <= 0 || !Visible(x, y)) return;
    // A wide character whose right half would be clipped becomes a single blank, so no lone first
    // half is left on screen.
    if (width == 2 && !Visible(x + 1, y)) {
        ch = U' ';
        width = 1;
    }
    // Breaks any wide character that cell cx is part of. If cx holds a '\0' second half, the first
    // half at cx-1 becomes a space. If cx holds a first half, the second half at cx+1 becomes a
    // space. The caller then overwrites cx itself.
    auto breakWide = [&](int cx) {
        if (screen_.At(cx, y).ch == U'\0' && cx > 0) {
            screen_.At(cx - 1, y).ch = U' ';
        } else if (cx + 1 < screen_.Columns() && screen_.At(cx + 1, y).ch == U'\0') {
            screen_.At(cx + 1, y).ch = U' ';
        }
    };
    breakWide(x);
    // A wide character also checks its second column. Writing at x=5 over a wide character in
    // columns 6-7 blanks column 7.
    if (width == 2) breakWide(x + 1);
    screen_.At(x, y) = Cell{ch, fg, bg, attr};
    if (width == 2) screen_.At(x + 1, y) = Cell{U'\0', fg, bg, attr};
}

void Painter::Fill(const CellRect& r, Color bg, Color fg) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) Put(x, y, U' ', 1, fg, bg);
    }
}

// The edges run between the corners, and the corners are put last. In a box one cell wide, ┌ and
// then ┐ land on the same cell, so ┐ is what stays.
void Painter::Box(const CellRect& r, Color fg, Color bg) {
    for (int x = r.left + 1; x < r.right - 1; ++x) {
        Put(x, r.top, U'─', 1, fg, bg);
        Put(x, r.bottom - 1, U'─', 1, fg, bg);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        Put(r.left, y, U'│', 1, fg, bg);
        Put(r.right - 1, y, U'│', 1, fg, bg);
    }
    Put(r.left, r.top, U'┌', 1, fg, bg);
    Put(r.right - 1, r.top, U'┐', 1, fg, bg);
    Put(r.left, r.bottom - 1, U'└', 1, fg, bg);
    Put(r.right - 1, r.bottom - 1, U'┘', 1, fg, bg);
}

namespace {

// A mnemonic on a screen that cannot underline: a colour that stands out from the
// background, or bold where there are no colours.
void MarkWithoutUnderline(Color bg, ColorDepth depth, Color& fg, std::uint8_t& attr) {
    if (depth == ColorDepth::Mono) {
        attr |= kAttrBold;
        return;
    }
    const bool light = bg == Color::Silver || bg == Color::White || bg == Color::Teal || bg == Color::Cyan ||
                       bg == Color::Yellow || bg == Color::Lime;
    fg = light ? Color::DarkRed : Color::Yellow;
}

}  // namespace

int Painter::Text(int x, int y, std::string_view text, int maxColumns, Color fg, Color bg, std::uint8_t attr,
                  std::size_t underline) {
    const ScreenCapabilities screen = CurrentScreen();
    int used = 0;
    for (const Cp932Char& c : SplitCp932(text)) {
        // Zero-width characters use no columns. A character that would pass maxColumns ends the
        // text: with maxColumns 5 and 4 columns used, a wide character stops the loop and 4 is
        // returned.
        if (c.width <= 0) continue;
        if (used + c.width > maxColumns) break;
        Color f = fg;
        auto a = attr;
        // The underline offset matches only the first byte of a character, which is the form
        // ParseMnemonic produces.
        if (c.offset == underline) {
            if (screen.underline) a |= kAttrUnderline;
            else MarkWithoutUnderline(bg, screen.colors, f, a);
        }
        Put(x + used, y, c.unicode, c.width, f, bg, a);
        used += c.width;
    }
    return used;
}

ScreenCapabilities CurrentScreen() {
    const Backend* backend = CurrentBackend();
    return backend ? backend->Capabilities() : ScreenCapabilities{};
}

Cell* Painter::CellAt(int x, int y) { return Visible(x, y) ? &screen_.At(x, y) : nullptr; }

// The picture covers the cells its rectangle rounds to, like every rectangle; how each
// cell shows it depends on what the screen can show (PictureCell).
void PaintImage(Painter& p, const Image& image, int x, int y) {
    if (image.width <= 0 || image.height <= 0) return;
    const ScreenCapabilities screen = CurrentScreen();
    const CellRect a = p.Area();
    CellRect cells = geometry::CellsOf({x, y, x + image.width, y + image.height});
    cells.right = std::max(cells.right, cells.left + 1);
    cells.bottom = std::max(cells.bottom, cells.top + 1);
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int col = cells.left; col < cells.right; ++col) {
            // Hidden cells are skipped. A visible cell lends its background to PictureCell.
            const Cell* under = p.CellAt(a.left + col, a.top + row);
            if (!under) continue;
            if (const std::optional<Cell> cell = PictureCell(image, x, y, col, row, under->bg, screen)) {
                p.Put(a.left + col, a.top + row, cell->ch, 1, cell->fg, cell->bg);
            }
        }
    }
}

}  // namespace qx::wm
