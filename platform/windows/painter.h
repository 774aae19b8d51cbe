// Drawing into the screen buffer for one window, clipped to it (its client area or its
// whole window), to the screen and to the dialogs stacked above it. Controls, device
// contexts and the compositor draw only through a Painter.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/windows/backend.h"
#include "platform/windows/window.h"

namespace qx {
struct Image;
}

namespace qx::wm {

class Painter {
public:
    // On `screen`, under the dialogs after the window's own in `zOrder` (bottom first).
    Painter(ScreenBuffer& screen, const std::vector<Window*>& zOrder, const Window& w, bool wholeWindow);
    // On the window manager's screen.
    Painter(const Window& w, bool wholeWindow);

    const CellRect& Area() const { return area_; }  // the window's cells (unclipped)
    bool Visible(int x, int y) const;
    // Writes one character of `width` columns; a wide character that does not fit is
    // drawn as a blank, and wide characters it overlaps lose both halves.
    void Put(int x, int y, char32_t ch, int width, Color fg, Color bg, std::uint8_t attr = 0);
    void Fill(const CellRect& r, Color bg, Color fg = Color::Black);
    // A single-line box along the edges of `r` (at least 2 x 2 cells).
    void Box(const CellRect& r, Color fg, Color bg);
    // A line of CP932 text from column x, at most maxColumns wide; returns the columns
    // used. `underline` is a byte offset to underline (npos: none).
    int Text(int x, int y, std::string_view cp932, int maxColumns, Color fg, Color bg, std::uint8_t attr = 0,
             std::size_t underline = std::string_view::npos);
    Cell* CellAt(int x, int y);  // null when not visible

private:
    ScreenBuffer& screen_;
    const std::vector<Window*>& zOrder_;
    const Window* top_;
    CellRect area_;
    CellRect clip_;
};

// What the current backend's screen can show (the defaults without a backend).
ScreenCapabilities CurrentScreen();

// Draws a picture with its top-left corner at pixel (x, y) of the painter's area.
// Drawn for what the current backend's screen can show.
void PaintImage(Painter& p, const Image& image, int x, int y);

}  // namespace qx::wm
