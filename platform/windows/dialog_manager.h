// The dialog manager: what a dialog's own keys do, decided in one place for the key
// path and the mouse alike. Tab and Shift+Tab move through the visible, enabled
// WS_TABSTOP controls in template order; Enter presses the focused push button, else
// the default one, else sends IDOK; Esc, Alt+F4 and the caption's close box cancel;
// Alt+letter (or the letter alone outside an edit box) picks the control whose text
// marks that letter with "&". The arrow keys move the focus within the focused
// control's group (from a WS_GROUP control to the next one), unless an edit box has
// the focus: it keeps its arrows. Every other key goes to the control with the focus.
#pragma once

#include <optional>

#include "platform/windows/backend.h"
#include "platform/windows/window.h"

namespace qx::wm {

struct DialogCommand {
    int id = 0;
    Window* control = nullptr;  // the button that stands for the command, if any
};

// Esc, Alt+F4 and the close box: IDCANCEL, carried by the dialog's Cancel button (its
// first control with that id), and nothing at all while that button is disabled.
std::optional<DialogCommand> CancelCommand(const Window& dialog);
// Enter outside a multi-line box: the focused push button, else the default push
// button, else IDOK; nothing while the button chosen is disabled.
std::optional<DialogCommand> EnterCommand(const Window& dialog, const Window* focus);
// The next (or, backwards, the previous) tab stop after `from`, wrapping around;
// from none (or from a window not in the dialog): the first (or the last).
Window* NextTabStop(const Window& dialog, const Window* from, bool backwards);

// The next (or, backwards, the previous) control after `from` in its group, wrapping
// around within the group: a group starts at a control with WS_GROUP (or the first
// control) and runs to the next one. Only visible, enabled controls that can take the
// focus count (not labels or pictures); `from` itself when no other does.
Window* NextInGroup(const Window& dialog, const Window* from, bool backwards);

// What a mnemonic letter picks: a button, which is pressed, or a label, which sends
// the focus to the first tab stop after it (none when nothing follows it).
struct MnemonicChoice {
    Window* control = nullptr;
    bool press = false;
};
std::optional<MnemonicChoice> MnemonicTarget(const Window& dialog, char32_t typed);

// Sends WM_COMMAND for `command` to the dialog, as a click of its button would.
void SendCommand(Window& dialog, const DialogCommand& command);

// Handles a key in `dialog`, the active dialog; `focus` is its control with the focus.
void HandleDialogKey(Window& dialog, Window* focus, const KeyEvent& key);

}  // namespace qx::wm
