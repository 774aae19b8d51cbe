/*
 * Implements device contexts and palette colour helpers. Each drawing call looks up its window by
 * handle, opens a wm::Painter on either the client area or the whole window, and snaps pixel
 * coordinates to cells. Every colour is reduced to the nearest of the 16 palette entries before it
 * is drawn. A context whose window can no longer be found draws nothing.
 */
#include "platform/windows/gdi.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/windows/image.h"
#include "platform/windows/window_manager.h"
#include "platform/windows/wnd.h"

namespace qx {

namespace {

// The 16-colour VGA palette, in the order of Color.
constexpr COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// U+2589 (seven eighths) down to U+258F (one eighth).
char32_t LeftEighths(int eighths) { return static_cast<char32_t>(0x2590 - eighths); }

// Whole cells are painted as spaces in the fill colour, and a partly covered last cell gets an
// eighths block. Example: left 0 and right 20 fill cells 0 and 1, then rest = 4 draws U+258C (left
// half) in the fill colour.
void FillPixels(wm::Painter& p, const RECT& r, Color color) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const CellRect a = p.Area();
    // Rows and the left edge as every rectangle; the right edge to the pixel, the
    // cell it ends in drawn in eighths.
    const int top = a.top + geometry::GridRow(r.top);
    const int bottom = a.top + geometry::GridRow(r.bottom);
    const int first = geometry::GridColumn(r.left);
    for (int y = top; y < bottom; ++y) {
        int cx = first;
        for (; (cx + 1) * kCellWidthPx <= r.right; ++cx) p.Put(a.left + cx, y, U' ', 1, Color::Black, color);
        const int rest = r.right - cx * kCellWidthPx;
        if (rest > 0 && rest < kCellWidthPx) {
            const Cell* under = p.CellAt(a.left + cx, y);
            // Keeping the cell's own background leaves the uncovered eighths looking unchanged.
            const Color bg = under ? under->bg : wm::DialogBackground();
            p.Put(a.left + cx, y, LeftEighths(rest), 1, color, bg);
        }
    }
}

}  // namespace

COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_BTNFACE: return RGB(192, 192, 192);
        // Any index not listed gets the button-face grey.
        default: return RGB(192, 192, 192);
    }
}

Color NearestColor(COLORREF c) {
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < 16; ++i) {
        const long dr = static_cast<long>(GetRValue(c)) - GetRValue(kPalette[i]);
        const long dg = static_cast<long>(GetGValue(c)) - GetGValue(kPalette[i]);
        const long db = static_cast<long>(GetBValue(c)) - GetBValue(kPalette[i]);
        const long d = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the lower palette index on a tie. Example: RGB(100,100,100) is
        // 2352 from grey (index 8) but 30000 from black, so grey wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<Color>(best);
}

// Masking with 15 keeps any value inside the 16-entry table.
COLORREF PaletteColor(Color color) { return kPalette[static_cast<int>(color) & 15]; }

void CDC::Attach(HWND hwnd, bool wholeWindow) {
    hwnd_ = hwnd;
    wholeWindow_ = wholeWindow;
}

int CDC::FillRect(LPCRECT rect, CBrush* brush) {
    wm::Window* w = wm::Find(hwnd_);
    if (!w || !rect || !brush) return 0;
    wm::Painter p(*w, wholeWindow_);
    FillPixels(p, *rect, NearestColor(brush->Color()));
    return 1;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    CBrush brush(color);
    FillRect(rect, &brush);
}

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    wm::Window* w = wm::Find(hwnd_);
    if (!w) return FALSE;
    wm::Painter p(*w, wholeWindow_);
    const CellRect a = p.Area();
    const int cx = a.left + geometry::CellColumnAt(x);
    const int cy = a.top + geometry::CellRowAt(y);
    const Cell* under = p.CellAt(cx, cy);
    // An explicit SetBkColor wins. Otherwise the text takes the background already under its first
    // cell, so it sits cleanly on an earlier fill.
    const Color bg = bkSet_ ? NearestColor(bkColor_) : (under ? under->bg : wm::DialogBackground());
    // The width limit stops the text at the right edge of the painter's area.
    p.Text(cx, cy, text, a.right - cx, NearestColor(textColor_), bg);
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF color) {
    const COLORREF old = textColor_;
    textColor_ = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
    const COLORREF old = bkColor_;
    bkColor_ = color;
    // Once set, the background colour stays in force for this context's lifetime, since nothing
    // clears bkSet_.
    bkSet_ = true;
    return old;
}

void CDC::DrawImage(const Image& image, int x, int y) {
    wm::Window* w = wm::Find(hwnd_);
    if (!w) return;
    wm::Painter p(*w, wholeWindow_);
    wm::PaintImage(p, image, x, y);
}

CPaintDC::CPaintDC(CWnd* wnd) {
    Attach(wnd ? wnd->m_hWnd : nullptr, false);
    // Validation happens on construction, so the window counts as painted before anything is
    // drawn.
    if (wm::Window* w = wm::Find(GetWindow())) wm::Validate(*w);
}

CWindowDC::CWindowDC(CWnd* wnd) { Attach(wnd ? wnd->m_hWnd : nullptr, true); }

CClientDC::CClientDC(CWnd* wnd) { Attach(wnd ? wnd->m_hWnd : nullptr, false); }


}  // namespace qx
