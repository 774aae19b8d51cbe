/*
 * Turns a window's pixel rectangle into screen cells and screen pixels, walks up to its top-level
 * dialog, and routes messages to the attached CWnd or to the window's class.
 */
#include "platform/windows/window.h"

#include "platform/windows/styles.h"
#include "platform/windows/wnd.h"

namespace qx::wm {

Window::~Window() = default;

LRESULT Send(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    // An attached CWnd takes precedence over the class. With neither, the message returns 0.
    if (CWnd* attached = w.Attached()) return CallWindow(*attached, message, wParam, lParam);
    return w.Class() ? w.Class()->Proc(w, message, wParam, lParam) : 0;
}

Window* TopLevelOf(Window* w) {
    while (w && w->Parent()) w = w->Parent();
    return w;
}

const Window* TopLevelOf(const Window* w) {
    while (w && w->Parent()) w = w->Parent();
    return w;
}

CellRect OuterCells(const Window& w) {
    if (!w.Parent()) return geometry::CellsOf(w.Rect());
    const CellRect base = ClientCells(*w.Parent());
    // A control's rectangle is offset by its dialog's client cells, so controls move with the
    // dialog's frame.
    CellRect r = geometry::CellsOf(w.Rect(), base.left, base.top);
    // A control of any size takes at least one cell each way.
    if (r.right <= r.left && w.Rect().right > w.Rect().left) r.right = r.left + 1;
    if (r.bottom <= r.top && w.Rect().bottom > w.Rect().top) r.bottom = r.top + 1;
    return r;
}

CellRect ClientCells(const Window& w) {
    const CellRect r = OuterCells(w);
    // Only a dialog has a frame; a control's client cells are its outer cells.
    return w.Parent() ? r : geometry::ClientInsideFrame(r);
}

RECT ScreenRectPx(const Window& w) {
    const RECT& r = w.Rect();
    if (!w.Parent()) return r;
    const POINT o = ClientOriginPx(*w.Parent());
    return {o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom};
}

POINT ClientOriginPx(const Window& w) {
    const RECT r = ScreenRectPx(w);
    if (w.Parent()) return {r.left, r.top};
    const RECT client = geometry::ClientInsideWindow(r);
    return {client.left, client.top};
}

bool HasCloseBox(const Window& w) { return (w.Style() & WS_CAPTION) == WS_CAPTION && (w.Style() & WS_SYSMENU); }

CellRect CloseBoxCells(const Window& dialog) {
    const CellRect o = OuterCells(dialog);
    // Three cells on the caption row, ending one column short of the right edge. For outer columns
    // 10 to 40, these are columns 36 to 38.
    return {o.right - 4, o.top, o.right - 1, o.top + 1};
}

}  // namespace qx::wm
