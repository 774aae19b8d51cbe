/*
 * Turns terminal mouse events, given in screen cells, into window messages for the active dialog.
 * Handle passes left-button moves and releases to Captured, which sends them to whichever window
 * took the left press. Presses, double clicks and wheel turns go to the first visible non-static
 * child under the cell. A left press on the close box captures it, so SC_CLOSE follows only when
 * the release lands there too. Forget drops a capture whose window goes away.
 */
#include "platform/windows/mouse_input.h"

#include "platform/windows/styles.h"

namespace qx::wm {

namespace {

Window* HitChild(const Window& dialog, int x, int y) {
    for (Window* c : dialog.Children()) {
        // The first child in order wins. Static controls are skipped, so a label never takes a
        // click.
        if (c->Visible() && c->Type() != Kind::Static && OuterCells(*c).Contains(x, y)) return c;
    }
    return nullptr;
}

// Cell (x, y) as a point of the window's client area: the cell's centre pixel.
LPARAM PointIn(const Window& w, int x, int y) {
    const CellRect c = ClientCells(w);
    const POINT p = geometry::CellCentrePx(x - c.left, y - c.top);
    // Each coordinate passes through short before WORD, so a negative offset keeps its bits: a
    // drag 8 pixels left of the window packs as 0xFFF8.
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(p.x)), static_cast<WORD>(static_cast<short>(p.y)));
}

bool OnScrollBar(const Window& w, int x) {
    // The rightmost outer column of a scrolling edit control is its bar.
    return w.Type() == Kind::Edit && (w.Style() & WS_VSCROLL) && x == OuterCells(w).right - 1;
}

}  // namespace

void MouseInput::Forget(HWND hwnd) {
    if (capture_.hwnd == hwnd) capture_ = {};
}

void MouseInput::Captured(const MouseEvent& m, WindowRegistry& registry) {
    // Copied because a release clears capture_ before the message is sent.
    const Capture cap = capture_;
    const bool up = m.action == MouseAction::Release;
    if (up) capture_ = {};
    Window* c = registry.Find(cap.hwnd);
    if (!c) return;
    if (cap.closeBox) {
        if (up && CloseBoxCells(*c).Contains(m.x, m.y)) Send(*c, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // A drag that began on the scroll bar stays non-client, carrying HTVSCROLL, until the release.
    const UINT message = cap.nonClient ? (up ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE) : (up ? WM_LBUTTONUP : WM_MOUSEMOVE);
    Send(*c, message, cap.nonClient ? HTVSCROLL : (up ? 0 : MK_LBUTTON), PointIn(*c, m.x, m.y));
}

void MouseInput::Handle(const MouseEvent& m, WindowRegistry& registry) {
    // Left moves and releases belong to the capture wherever the pointer now is, even outside the
    // dialog.
    if (m.button == MouseButton::Left && (m.action == MouseAction::Release || m.action == MouseAction::Move)) {
        Captured(m, registry);
        return;
    }
    // Any other move is ignored; only a captured drag follows the pointer.
    if (m.action == MouseAction::Move) return;
    Window* dialog = registry.ActiveWindow();
    if (!dialog || !dialog->Visible() || !OuterCells(*dialog).Contains(m.x, m.y)) return;
    if (!ClientCells(*dialog).Contains(m.x, m.y)) {
        if (m.button == MouseButton::Left && m.action == MouseAction::Press && HasCloseBox(*dialog) &&
            CloseBoxCells(*dialog).Contains(m.x, m.y)) {
            // Only the close box is captured here; other frame clicks do nothing.
            capture_ = {dialog->Handle(), false, true};
        }
        return;
    }
    Window* hit = HitChild(*dialog, m.x, m.y);
    if (!hit || !hit->Enabled()) return;
    const LPARAM point = PointIn(*hit, m.x, m.y);
    const bool scrollBar = OnScrollBar(*hit, m.x);
    switch (m.button) {
        case MouseButton::WheelUp:
        case MouseButton::WheelDown:
            Send(*hit, WM_MOUSEWHEEL,
                 MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(m.button == MouseButton::WheelUp ? 120 : -120))),
                 point);
            return;
        case MouseButton::Left:
            if (m.action == MouseAction::Press) {
                // The capture is taken before sending and records whether the press hit the scroll
                // bar.
                capture_ = {hit->Handle(), scrollBar, false};
                Send(*hit, scrollBar ? WM_NCLBUTTONDOWN : WM_LBUTTONDOWN, scrollBar ? HTVSCROLL : MK_LBUTTON, point);
            } else if (m.action == MouseAction::DoubleClick && !scrollBar) {
                Send(*hit, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
            }
            return;
        case MouseButton::Right:
            if (scrollBar) return;
            if (m.action == MouseAction::Press) Send(*hit, WM_RBUTTONDOWN, MK_RBUTTON, point);
            else if (m.action == MouseAction::Release) Send(*hit, WM_RBUTTONUP, 0, point);
            return;
        case MouseButton::Middle:
            return;
    }
}

}  // namespace qx::wm
