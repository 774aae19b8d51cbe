// Inside the window layer: the one object that composes its parts, and the verbs the
// rest of the layer calls. Only the layer's own sources include this header; the
// program uses CWnd, CDialog and the controls.
//
// The parts, each in its own file:
//   window_registry  the windows, their handles, stacking order and fields
//   message_queue    posted messages (the only part other threads touch)
//   timer_queue      window timers on the clock seam
//   dialog_manager   the dialog's keys: Tab, Enter, Esc and the close box, mnemonics
//   mouse_input      mouse routing and capture
//   compositor       the screen buffer: the window tree in, cells out
// The manager adds the focus, the modal loop and the backend (backend.h), which
// belongs to whoever installed it. Everything runs on the user-interface thread
// except posting.
#pragma once

#include <functional>
#include <string>

#include "platform/windows/backend.h"
#include "platform/windows/compositor.h"
#include "platform/windows/dialog_template.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message_queue.h"
#include "platform/windows/mouse_input.h"
#include "platform/windows/painter.h"
#include "platform/windows/timer_queue.h"
#include "platform/windows/window_registry.h"

namespace qx::wm {

// The key being handled: for GetKeyState.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};

class WindowManager {
public:
    WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    WindowRegistry& Registry() { return registry_; }
    MessageQueue& Queue() { return queue_; }
    TimerQueue& Timers() { return timers_; }
    Compositor& Screen() { return compositor_; }

    // The modal loop: runs steps until `done` says so, sleeping in the backend when a
    // step finds nothing to do. False when it had to give up (no backend, or the
    // backend ended the session).
    bool RunModalLoop(const std::function<bool()>& done);
    // One step of the loop, without sleeping: the first of these that has work.
    enum class Step { Posted, Input, Timer, Painted, Idle };
    Step RunOnce();

    Window& CreateDialogWindow(const DialogTemplate& dialog, Window* owner);
    void DestroyDialogWindow(Window& dialog);

    Window* Focus() const { return focus_; }
    void SetFocusTo(Window* w);
    const KeyModifiers& Modifiers() const { return modifiers_; }

    // Paints what is invalid and shows the screen at once.
    void UpdateNow();
    // Matches the screen buffer to the backend's size.
    void SyncScreenSize();

private:
    bool DispatchPosted();
    bool HandleArrivedInput();
    bool FireDueTimer();
    bool PaintInvalid();
    void WaitForInput();
    void HandleInput(const InputEvent& e);
    void HandleKey(const KeyEvent& k);
    void OnResize();
    void Present();

    WindowRegistry registry_;
    MessageQueue queue_;
    TimerQueue timers_;
    MouseInput mouse_;
    Compositor compositor_;
    Window* focus_ = nullptr;
    KeyModifiers modifiers_;
    int loopDepth_ = 0;
    bool giveUp_ = false;  // the backend ended the session: every modal loop ends
};

WindowManager& Manager();

// The verbs the layer's other files use, on Manager().
Window* Find(HWND hwnd);
Window* ActiveWindow();
Window* CreateDialogWindow(const DialogTemplate& dialog, Window* owner);
void DestroyDialogWindow(Window* dialog);

// A window's fields, changed so that the screen follows.
void SetText(Window& w, std::string text);
void SetStyle(Window& w, DWORD style);
void SetRect(Window& w, const RECT& rect);
void Center(Window& w, HWND over);  // and keep it centred when the screen changes size
void StopCentring(Window& w);
void Show(Window& w, bool show);
void Enable(Window& w, bool enable);
bool Attach(Window& w, CWnd& object);
void Detach(Window& w, const CWnd& object);
RECT WorkAreaPx();

// Focus.
Window* Focus();
void SetFocusTo(Window* w);
void GotoControl(Window* control);  // an edit box gets its whole text selected first

// Timers.
void SetTimer(Window& w, UINT_PTR id, UINT elapse);
bool KillTimer(Window& w, UINT_PTR id);

// Painting.
void Invalidate(Window& w, bool erase);
void Validate(Window& w);
void UpdateNow(Window& w);
// Shows a dialog that is opening for its modal run: input that arrived before it was
// on the screen is dropped, then it is painted and presented at once. No question and
// no outcome is ever answered by a key pressed before it could be seen; a key pressed
// once it shows is kept.
void OpenOnScreen(Window& dialog);
Color DialogBackground();
Color DialogText();
void SetDialogColors(COLORREF background, COLORREF text);
void Beep();

bool RunModalLoop(const std::function<bool()>& done);
const KeyModifiers& CurrentModifiers();

// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on the window's text; false for other
// messages (controls_impl.cpp).
bool HandleTextMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Sends the button's BN_CLICKED to its dialog.
void NotifyClicked(Window& button);

}  // namespace qx::wm
