/*
 * Runs the single window manager. A function-local static owns the registry, the post queue, the
 * timers, the mouse routing and the compositor, and the free verbs at the bottom reach them
 * through Manager(). The modal loop takes one step at a time in a fixed priority: posted messages,
 * input that has already arrived, one due timer, then painting. It sleeps in the backend only when
 * a step finds nothing to do. Window changes go through the registry and either mark windows
 * invalid or ask for a full redraw; painting happens later in the loop or at once through
 * UpdateNow.
 */
#include "platform/windows/window_manager.h"

#include <thread>

#include "platform/system/clock.h"
#include "platform/system/termination.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/styles.h"

namespace qx::wm {

namespace {

bool IsInput(const InputEvent& e) {
    return e.kind == InputEvent::Kind::Key || e.kind == InputEvent::Kind::Mouse ||
           e.kind == InputEvent::Kind::Resize || e.kind == InputEvent::Kind::Terminate;
}

}  // namespace

// The queue is built with WakeBackend, so a post made from another thread can end the backend's
// wait.
WindowManager::WindowManager() : queue_(WakeBackend) {}

WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

// ---- the modal loop ----

bool WindowManager::RunModalLoop(const std::function<bool()>& done) {
    // The owner thread is recorded each time a loop starts.
    queue_.SetOwnerThread(std::this_thread::get_id());
    ++loopDepth_;
    bool ok = true;
    while (!done()) {
        if (giveUp_ || !CurrentBackend()) {
            ok = false;
            break;
        }
        // Only an idle step leads to waiting. Any other step loops straight back, so posts drain
        // before input, input before timers, and timers before painting.
        if (RunOnce() == Step::Idle) WaitForInput();
    }
    if (--loopDepth_ == 0) giveUp_ = false;
    return ok;
}

WindowManager::Step WindowManager::RunOnce() {
    if (DispatchPosted()) return Step::Posted;
    if (HandleArrivedInput()) return Step::Input;
    if (FireDueTimer()) return Step::Timer;
    if (PaintInvalid()) return Step::Painted;
    return Step::Idle;
}

// Posted messages come first: the program relies on its own posts overtaking input.
bool WindowManager::DispatchPosted() {
    std::optional<PostedMessage> m = queue_.Take();
    if (!m) return false;
    if (Window* w = registry_.Find(m->hwnd)) {
        // The handle is read before the prelude runs and looked up again after it, because the
        // prelude may destroy the window; in that case the message is dropped. A post to an
        // unknown handle is still consumed and counts as a step.
        const HWND handle = w->Handle();
        if (m->prelude) m->prelude();
        if ((w = registry_.Find(handle))) Send(*w, m->message, m->wParam, m->lParam);
    }
    return true;
}

// Input that has already arrived, without waiting. A wake means another thread posted:
// the next step looks at the queue.
bool WindowManager::HandleArrivedInput() {
    Backend* b = CurrentBackend();
    const std::optional<InputEvent> e = b ? b->Poll() : std::nullopt;
    if (!e) return false;
    if (IsInput(*e)) HandleInput(*e);
    // A wake counts as a step without any handling, so RunOnce comes back to the queue. Events of
    // other kinds are consumed and reported as nothing done.
    return IsInput(*e) || e->kind == InputEvent::Kind::Wake;
}

bool WindowManager::FireDueTimer() {
    const std::optional<TimerQueue::Due> due = timers_.TakeDue(CurrentClock().NowMs());
    if (!due) return false;
    // A due timer whose window is not found still counts as a step and stays scheduled.
    if (Window* w = registry_.Find(due->hwnd)) Send(*w, WM_TIMER, due->id, 0);
    return true;
}

bool WindowManager::PaintInvalid() {
    // The buffer is matched to the backend's size before the compositor decides whether anything
    // needs painting.
    SyncScreenSize();
    if (!compositor_.NeedsPaint(registry_)) return false;
    compositor_.Compose(registry_);
    Present();
    return true;
}

// Nothing to do: sleep until input, a wake or the next timer.
void WindowManager::WaitForInput() {
    Backend* b = CurrentBackend();
    if (!b) return;
    // The wait ends at the earliest timer deadline at the latest. Events that are not input are
    // dropped here, and the next RunOnce picks up any posts.
    const InputEvent e = b->Wait(timers_.NextDeadline());
    if (IsInput(e)) HandleInput(e);
}

void WindowManager::HandleInput(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Resize:
            OnResize();
            return;
        case InputEvent::Kind::Terminate:
            if (TerminationPending()) FinishTermination();
            giveUp_ = true;
            return;
        case InputEvent::Kind::Key:
            // BackTab counts as Shift held. The modifiers are set only while HandleKey runs, so
            // CurrentModifiers reports them during key handling and is empty at any other time.
            modifiers_ = {e.key.shift || e.key.key == Key::BackTab, e.key.ctrl, e.key.alt};
            HandleKey(e.key);
            modifiers_ = {};
            return;
        case InputEvent::Kind::Mouse:
            mouse_.Handle(e.mouse, registry_);
            return;
        default:
            return;
    }
}

void WindowManager::HandleKey(const KeyEvent& k) {
    Window* dialog = registry_.ActiveWindow();
    if (!dialog) return;
    // Focus held in another dialog is passed as null, so keys for the active dialog never reach a
    // control of a dialog beneath it.
    Window* focus = focus_ && TopLevelOf(focus_) == dialog ? focus_ : nullptr;
    HandleDialogKey(*dialog, focus, k);
}

void WindowManager::OnResize() {
    const RECT work = WorkAreaPx();
    // The work area starts at 0, so its right and bottom are its width and height in pixels.
    const LPARAM size = MAKELPARAM(static_cast<WORD>(work.right), static_cast<WORD>(work.bottom));
    // By handle: a dialog may change the tree while it handles the change.
    std::vector<HWND> dialogs;
    for (Window* d : registry_.ZOrder()) dialogs.push_back(d->Handle());
    for (HWND h : dialogs) {
        if (Window* d = registry_.Find(h)) Send(*d, WM_DISPLAYCHANGE, 0, size);
    }
    for (std::size_t i = 0; i < registry_.ZOrder().size(); ++i) {
        Window* d = registry_.ZOrder()[i];
        // Dialogs centred earlier are centred again over their reference for the new size.
        if (d->Centred()) Center(*d, d->CentredOver());
    }
    compositor_.RequestFullRedraw();
}

// ---- windows, focus and the screen ----

Window& WindowManager::CreateDialogWindow(const DialogTemplate& dialog, Window* owner) {
    queue_.SetOwnerThread(std::this_thread::get_id());
    SyncScreenSize();
    Window& d = registry_.CreateDialog(dialog, owner);
    // Every handle of the dialog and its controls is opened in the post queue; DestroyDialogWindow
    // closes each one again.
    for (HWND h : WindowRegistry::HandlesOf(d)) queue_.Open(h);
    if (dialog.style & DS_CENTER) Center(d, nullptr);
    return d;
}

void WindowManager::DestroyDialogWindow(Window& dialog) {
    const HWND handle = dialog.Handle();
    // WM_DESTROY goes out first and the dialog is looked up again, because the handler may already
    // have destroyed it. Then each handle's queue entry, timers, mouse capture and focus are
    // dropped before the registry removes the windows.
    Send(dialog, WM_DESTROY);
    Window* d = registry_.Find(handle);
    if (!d) return;
    for (HWND h : WindowRegistry::HandlesOf(*d)) {
        queue_.Close(h);
        timers_.KillAll(h);
        mouse_.Forget(h);
        if (focus_ && focus_->Handle() == h) focus_ = nullptr;
    }
    registry_.Destroy(*d);
    compositor_.RequestFullRedraw();
}

void WindowManager::SetFocusTo(Window* w) {
    if (w == focus_) return;
    Window* old = focus_;
    // focus_ changes before WM_KILLFOCUS is sent, so Focus() inside that handler already reports
    // the new window.
    focus_ = w;
    if (w && w->Parent()) registry_.SetLastFocus(*TopLevelOf(w), w);
    const HWND oldHandle = old ? old->Handle() : nullptr;
    if (old) {
        registry_.MarkInvalid(*old, true);
        Send(*old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w ? w->Handle() : nullptr), 0);
    }
    // The check confirms the WM_KILLFOCUS handler did not move the focus elsewhere. If it did, w
    // gets no WM_SETFOCUS from this call.
    if (w && focus_ == w) {
        registry_.MarkInvalid(*w, true);
        Send(*w, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldHandle), 0);
    }
}

void WindowManager::SyncScreenSize() {
    if (Backend* b = CurrentBackend()) compositor_.Resize(b->Columns(), b->Rows());
}

void WindowManager::UpdateNow() {
    SyncScreenSize();
    compositor_.Compose(registry_);
    Present();
}

void WindowManager::Present() {
    if (Backend* b = CurrentBackend()) b->Present(compositor_.Buffer(), compositor_.CaretOf(focus_, registry_));
}

// ---- the verbs ----

Window* Find(HWND hwnd) { return Manager().Registry().Find(hwnd); }
Window* ActiveWindow() { return Manager().Registry().ActiveWindow(); }

Window* CreateDialogWindow(const DialogTemplate& dialog, Window* owner) {
    return &Manager().CreateDialogWindow(dialog, owner);
}

void DestroyDialogWindow(Window* dialog) {
    if (dialog) Manager().DestroyDialogWindow(*dialog);
}

void SetText(Window& w, std::string text) {
    Manager().Registry().SetText(w, std::move(text));
    Invalidate(w, true);
}

void SetStyle(Window& w, DWORD style) {
    Manager().Registry().SetStyle(w, style);
    Invalidate(w, true);
}

void SetRect(Window& w, const RECT& rect) {
    Manager().Registry().SetRect(w, rect);
    if (w.Parent()) Invalidate(*w.Parent(), true);
    else Manager().Screen().RequestFullRedraw();
}

void Center(Window& w, HWND over) {
    // Dialogs only. The dialog is centred over the given window's screen rectangle, or over the
    // work area, and snapped to the cell grid. It is then pulled back inside the right and bottom
    // edges and clamped to 0, so a dialog larger than the screen ends up starting at 0. It is
    // marked as centred so OnResize centres it again.
    if (w.Parent()) return;
    const RECT work = WorkAreaPx();
    const Window* ref = Find(over);
    const RECT r = ref ? ScreenRectPx(*ref) : work;
    const int width = w.Rect().right - w.Rect().left;
    const int height = w.Rect().bottom - w.Rect().top;
    int x = geometry::SnapX(r.left + (r.right - r.left - width) / 2);
    int y = geometry::SnapY(r.top + (r.bottom - r.top - height) / 2);
    if (x + width > work.right) x = geometry::SnapX(work.right - width);
    if (y + height > work.bottom) y = geometry::SnapY(work.bottom - height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    Manager().Registry().SetRect(w, {x, y, x + width, y + height});
    Manager().Registry().SetCentred(w, true, over);
    Manager().Screen().RequestFullRedraw();
}

void StopCentring(Window& w) { Manager().Registry().SetCentred(w, false); }

void Show(Window& w, bool show) {
    if (w.Visible() == show) return;
    Manager().Registry().SetVisible(w, show);
    if (w.Parent()) Invalidate(*w.Parent(), true);
    else Manager().Screen().RequestFullRedraw();
}

void Enable(Window& w, bool enable) {
    if (w.Enabled() == enable) return;
    Manager().Registry().SetEnabled(w, enable);
    Invalidate(w, true);
    // A dialog that becomes (in)active changes its title bar; the one below it too.
    if (!w.Parent()) Manager().Screen().RequestFullRedraw();
}

bool Attach(Window& w, CWnd& object) { return Manager().Registry().Attach(w, object); }
void Detach(Window& w, const CWnd& object) { Manager().Registry().Detach(w, object); }

RECT WorkAreaPx() {
    // The buffer is synced first, so the work area reflects the backend's current size, in pixels
    // of the whole buffer.
    Manager().SyncScreenSize();
    const ScreenBuffer& screen = Manager().Screen().Buffer();
    return geometry::PixelsOf({0, 0, screen.Columns(), screen.Rows()});
}

Window* Focus() { return Manager().Focus(); }
void SetFocusTo(Window* w) { Manager().SetFocusTo(w); }

void GotoControl(Window* control) {
    if (!control) return;
    const HWND handle = control->Handle();
    // An edit box gets all its text selected before taking the focus. The control is looked up
    // again by handle in case handling that message destroyed it.
    if (control->Type() == Kind::Edit) Send(*control, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    if (Window* c = Find(handle)) SetFocusTo(c);
}

void SetTimer(Window& w, UINT_PTR id, UINT elapse) { Manager().Timers().Set(w.Handle(), id, elapse); }
bool KillTimer(Window& w, UINT_PTR id) { return Manager().Timers().Kill(w.Handle(), id); }

void Invalidate(Window& w, bool erase) { Manager().Registry().MarkInvalid(w, erase); }
void Validate(Window& w) { Manager().Registry().Validate(w); }

void UpdateNow(Window& w) {
    const Window* top = TopLevelOf(&w);
    // Nothing is drawn for a hidden dialog or without a backend. Otherwise the whole screen is
    // composed and presented, not only this window.
    if (!top || !top->Visible() || !CurrentBackend()) return;
    Manager().UpdateNow();
}

void OpenOnScreen(Window& dialog) {
    Backend* b = CurrentBackend();
    if (!b) return;
    // Before presenting, not after: a key sent the moment the box shows must count.
    b->DiscardPendingInput();
    UpdateNow(dialog);
}

Color DialogBackground() { return Manager().Screen().DialogBackground(); }
Color DialogText() { return Manager().Screen().DialogText(); }
void SetDialogColors(COLORREF background, COLORREF text) {
    Manager().Screen().SetDialogColors(NearestColor(background), NearestColor(text));
}

void Beep() {
    if (Backend* b = CurrentBackend()) b->Beep();
}

bool RunModalLoop(const std::function<bool()>& done) { return Manager().RunModalLoop(done); }
const KeyModifiers& CurrentModifiers() { return Manager().Modifiers(); }

}  // namespace qx::wm
