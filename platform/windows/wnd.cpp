/*
 * Implements CWnd on the window manager's verbs. Each call turns m_hWnd into the layer's Window
 * through Find, gives a neutral result (0, FALSE, null or an empty rectangle) when there is none,
 * and otherwise reads the Window or calls a verb. A message passes CallWindow, then WindowProc,
 * then OnWndMsg, which searches the chained handler tables; what no handler takes goes to
 * DefWindowProc, the window class's Proc. Text calls go through SendMessage, so an object that
 * subclassed the window sees them.
 */
#include "platform/windows/wnd.h"

#include <algorithm>

#include "platform/windows/window_manager.h"

namespace qx {

namespace {

// Both a null object and a detached one (m_hWnd null) give null.
wm::Window* W(const CWnd* wnd) { return wnd ? wm::Find(wnd->m_hWnd) : nullptr; }

}  // namespace

LRESULT CallWindow(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Saving and restoring `current_` lets a handler send another message to the same object and
    // still have Default() replay the outer message afterwards.
    const CWnd::CurrentMessage saved = wnd.current_;
    wnd.current_ = {message, wParam, lParam};
    const LRESULT result = wnd.WindowProc(message, wParam, lParam);
    wnd.current_ = saved;
    return result;
}

CWnd::~CWnd() {
    // Detach does nothing unless this object is the one attached, so destroying an object that was
    // never attached leaves the window alone.
    if (wm::Window* w = wm::Find(m_hWnd)) wm::Detach(*w, *this);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    wm::Window* w = wm::Find(hwnd);
    if (!w) return nullptr;
    return w->Attached() ? w->Attached() : w->StandIn();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return qx::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return qx::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

// Default() replays whatever CallWindow last stored in `current_`.
LRESULT CWnd::Default() { return DefWindowProc(current_.message, current_.wParam, current_.lParam); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    wm::Window* w = W(this);
    // Without a window or a class the message gets 0.
    if (!w || !w->Class()) return 0;
    return w->Class()->Proc(*w, message, wParam, lParam);
}

const MessageMap* CWnd::GetMessageMap() const {
    // The base table is empty and has no base, which ends every chain walk.
    static const MessageMap map{nullptr, {}};
    return &map;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // WM_COMMAND is only ever matched by OnCommand. A command that no entry maps returns FALSE, so
    // WindowProc hands it to DefWindowProc.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    // Tables are searched from the most derived class to the base, and the first match wins, so a
    // derived entry overrides a base entry for the same message.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry& e : map->entries) {
            if (e.message == message) {
                *pResult = e.call(*this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Example: wParam 0x000003E9 gives id 1001 and code 0. The handler's result is discarded.
    const UINT id = LOWORD(static_cast<LPARAM>(wParam));
    const WORD code = HIWORD(static_cast<LPARAM>(wParam));
    for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
        for (const MessageMapEntry& e : map->entries) {
            if (e.message == WM_COMMAND && e.id == id && e.code == code) {
                e.call(*this, wParam, lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

// These handlers ignore their arguments. Default() passes on the message being delivered, so
// calling one with other arguments does not change what the window receives.
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnClose() { Default(); }

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    wm::Window* parent = W(pParent);
    if (!parent) return FALSE;
    for (wm::Window* c : parent->Children()) {
        // Ids are compared as 16-bit words; for example nID 0x10001 matches control 1. The first
        // child in template order wins.
        if (static_cast<UINT>(static_cast<WORD>(c->Id())) == static_cast<UINT>(static_cast<WORD>(nID))) {
            return SubclassWindow(c->Handle());
        }
    }
    return FALSE;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    wm::Window* w = wm::Find(hwnd);
    // Fails when this object already has a window, or when another object is attached to the
    // target; moving an object needs UnsubclassWindow first.
    if (!w || m_hWnd || !wm::Attach(*w, *this)) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

// Returns the old handle and clears m_hWnd even when the window no longer exists.
HWND CWnd::UnsubclassWindow() {
    wm::Window* w = W(this);
    const HWND h = m_hWnd;
    if (w) wm::Detach(*w, *this);
    m_hWnd = nullptr;
    return h;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    wm::Window* w = W(this);
    if (!w) return nullptr;
    for (wm::Window* c : w->Children()) {
        if (static_cast<WORD>(c->Id()) == static_cast<WORD>(nID)) return FromHandle(c->Handle());
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const {
    wm::Window* w = W(this);
    if (!w) return nullptr;
    // A control's parent is its dialog; for a dialog the owner is used.
    wm::Window* p = w->Parent() ? w->Parent() : w->Owner();
    return p ? FromHandle(p->Handle()) : nullptr;
}

int CWnd::GetDlgCtrlID() const {
    wm::Window* w = W(this);
    return w ? w->Id() : 0;
}

DWORD CWnd::GetStyle() const {
    wm::Window* w = W(this);
    return w ? w->Style() : 0;
}

void CWnd::SetWindowText(const char* text) {
    // A null text is sent as an empty string.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CWnd::GetWindowText(CString& text) const {
    auto* self = const_cast<CWnd*>(this);
    // A negative length reply counts as 0. One extra byte leaves room for the terminator. The
    // reply to WM_GETTEXT is clamped to [0, length]; for example length 5 and reply 5 give a
    // 5-character string without the terminator.
    const auto length = static_cast<std::size_t>(std::max<LRESULT>(0, self->SendMessage(WM_GETTEXTLENGTH)));
    std::string buffer(length + 1, '\0');
    const auto got = self->SendMessage(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(length))));
    text = CString(std::move(buffer));
}

int CWnd::GetWindowText(char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    // The WM_GETTEXT reply is returned unchecked.
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXT, static_cast<WPARAM>(size),
                                                                 reinterpret_cast<LPARAM>(buffer)));
}

int CWnd::GetWindowTextLength() const {
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

void CWnd::SetDlgItemText(int nID, const char* text) {
    if (CWnd* c = GetDlgItem(nID)) c->SetWindowText(text);
}

int CWnd::GetDlgItemText(int nID, CString& text) const {
    CWnd* c = GetDlgItem(nID);
    if (!c) {
        text.Empty();
        return 0;
    }
    c->GetWindowText(text);
    return text.GetLength();
}

int CWnd::GetDlgItemText(int nID, char* buffer, int size) const {
    CWnd* c = GetDlgItem(nID);
    if (!c) {
        // A missing control leaves an empty string in the buffer when there is room.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return c->GetWindowText(buffer, size);
}

CWnd* CWnd::SetFocus() {
    // The old focus's handle is taken before focus moves. An object without a window moves nothing
    // but still returns the current focus.
    wm::Window* old = wm::Focus();
    const HWND oldHandle = old ? old->Handle() : nullptr;
    if (wm::Window* w = W(this)) wm::SetFocusTo(w);
    return FromHandle(oldHandle);
}

CWnd* CWnd::GetFocus() {
    wm::Window* f = wm::Focus();
    return f ? FromHandle(f->Handle()) : nullptr;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    // Returns 0 only when there is no window. `lpfnTimer` is ignored, so the timer always arrives
    // as WM_TIMER.
    wm::Window* w = W(this);
    if (!w) return 0;
    wm::SetTimer(*w, nIDEvent, nElapse);
    return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    wm::Window* w = W(this);
    return w && wm::KillTimer(*w, nIDEvent) ? TRUE : FALSE;
}

void CWnd::Invalidate(BOOL bErase) {
    if (wm::Window* w = W(this)) wm::Invalidate(*w, bErase != FALSE);
}

// The layer repaints whole windows; the rectangle only says that something changed.
void CWnd::InvalidateRect(LPCRECT, BOOL bErase) { Invalidate(bErase); }

void CWnd::UpdateWindow() {
    if (wm::Window* w = W(this)) wm::UpdateNow(*w);
}

// Each GetDC allocates a new object; ReleaseDC deletes whatever it is given and always returns 1.
CDC* CWnd::GetDC() { return new CClientDC(this); }
CDC* CWnd::GetWindowDC() { return new CWindowDC(this); }
int CWnd::ReleaseDC(CDC* dc) {
    delete dc;
    return 1;
}

void CWnd::GetWindowRect(LPRECT rect) const {
    if (!rect) return;
    wm::Window* w = W(this);
    *rect = w ? wm::ScreenRectPx(*w) : RECT{};
}

void CWnd::GetClientRect(LPRECT rect) const {
    if (!rect) return;
    wm::Window* w = W(this);
    if (!w) {
        *rect = {};
        return;
    }
    // For a top-level window the client area is inside the frame; for a control the whole
    // rectangle is client. Negative sizes are clamped to 0.
    const RECT client = w->Parent() ? w->Rect() : geometry::ClientInsideWindow(w->Rect());
    *rect = {0, 0, std::max(client.right - client.left, 0), std::max(client.bottom - client.top, 0)};
}

void CWnd::CalcWindowRect(LPRECT rect) const {
    wm::Window* w = W(this);
    // A control's rectangle is left unchanged.
    if (!rect || !w || w->Parent()) return;
    *rect = geometry::WindowAroundClient(*rect);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
    // `pWndInsertAfter` is ignored: the stacking order never changes here.
    wm::Window* w = W(this);
    if (!w) return FALSE;
    RECT r = w->Rect();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (!(nFlags & SWP_NOMOVE)) {
        r.left = x;
        r.top = y;
        // An explicit move ends centring, so a later change of screen size does not move the
        // window back.
        wm::StopCentring(*w);
    }
    r.right = r.left + ((nFlags & SWP_NOSIZE) ? width : std::max(cx, 0));
    r.bottom = r.top + ((nFlags & SWP_NOSIZE) ? height : std::max(cy, 0));
    wm::SetRect(*w, r);
    // A centred window keeps its centre when only its size changes.
    if (w->Centred() && !w->Parent()) wm::Center(*w, w->CentredOver());
    // With both show and hide flags set the window ends up hidden.
    if (nFlags & SWP_SHOWWINDOW) wm::Show(*w, true);
    if (nFlags & SWP_HIDEWINDOW) wm::Show(*w, false);
    return TRUE;
}

// `bRepaint` is ignored.
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) { SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER); }

void CWnd::MoveWindow(LPCRECT rect, BOOL bRepaint) {
    if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, bRepaint);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    wm::Window* w = W(this);
    // Controls are never centred. An alternate owner is replaced by its top-level window; with
    // neither an alternate nor an owner, `over` stays null.
    if (!w || w->Parent()) return;
    HWND over = nullptr;
    if (wm::Window* alt = W(pAlternateOwner)) over = wm::TopLevelOf(alt)->Handle();
    else if (w->Owner()) over = w->Owner()->Handle();
    wm::Center(*w, over);
}

void CWnd::ScreenToClient(LPRECT rect) const {
    wm::Window* w = W(this);
    if (!w || !rect) return;
    const POINT o = wm::ClientOriginPx(*w);
    *rect = {rect->left - o.x, rect->top - o.y, rect->right - o.x, rect->bottom - o.y};
}

void CWnd::ScreenToClient(LPPOINT point) const {
    wm::Window* w = W(this);
    if (!w || !point) return;
    const POINT o = wm::ClientOriginPx(*w);
    point->x -= o.x;
    point->y -= o.y;
}

void CWnd::ClientToScreen(LPRECT rect) const {
    wm::Window* w = W(this);
    if (!w || !rect) return;
    const POINT o = wm::ClientOriginPx(*w);
    *rect = {rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y};
}

void CWnd::ClientToScreen(LPPOINT point) const {
    wm::Window* w = W(this);
    if (!w || !point) return;
    const POINT o = wm::ClientOriginPx(*w);
    point->x += o.x;
    point->y += o.y;
}

// Returns the previous visibility; every command other than SW_HIDE shows the window.
BOOL CWnd::ShowWindow(int nCmdShow) {
    wm::Window* w = W(this);
    if (!w) return FALSE;
    const bool was = w->Visible();
    wm::Show(*w, nCmdShow != SW_HIDE);
    return was ? TRUE : FALSE;
}

BOOL CWnd::IsWindowVisible() const {
    wm::Window* w = W(this);
    // Only the direct parent's visibility is checked.
    return w && w->Visible() && (!w->Parent() || w->Parent()->Visible()) ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
    wm::Window* w = W(this);
    if (!w) return FALSE;
    const bool wasDisabled = !w->Enabled();
    wm::Enable(*w, bEnable != FALSE);
    // Disabling the focused window also clears the focus. The result is TRUE when the window was
    // disabled before the call.
    if (!bEnable && wm::Focus() == w) wm::SetFocusTo(nullptr);
    return wasDisabled ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    wm::Window* w = W(this);
    return w && w->Enabled() ? TRUE : FALSE;
}

}  // namespace qx
