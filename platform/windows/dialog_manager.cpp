/*
 * Implements the dialog's key rules as lookups over its children in template order, plus one
 * dispatcher. HandleDialogKey checks the key against the focused control and asks CancelCommand,
 * EnterCommand, NextTabStop, NextInGroup or MnemonicTarget what applies. It then moves the focus
 * with GotoControl or sends WM_COMMAND through SendCommand. Keys the dialog does not claim go to
 * Deliver, which passes them to the focused control, or the dialog, as WM_KEYDOWN and, for typing
 * keys, WM_CHAR.
 */
#include "platform/windows/dialog_manager.h"

#include <algorithm>

#include "platform/windows/styles.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_manager.h"

namespace qx::wm {

namespace {

bool IsButton(const Window* w) { return w && w->Type() == Kind::Button; }
bool IsPushButton(const Window* w, DWORD type) { return IsButton(w) && (w->Style() & BS_TYPEMASK) == type; }
bool IsLabel(const Window& w) {
    // Static types 0 to 2 without SS_NOPREFIX count as labels carrying mnemonics.
    return w.Type() == Kind::Static && (w.Style() & SS_TYPEMASK) <= 2 && !(w.Style() & SS_NOPREFIX);
}
bool IsTabStop(const Window& w) { return w.Visible() && w.Enabled() && (w.Style() & WS_TABSTOP); }

UINT VirtualKey(const KeyEvent& k) {
    switch (k.key) {
        case Key::Enter: return VK_RETURN;
        case Key::Escape: return VK_ESCAPE;
        case Key::Tab:
        case Key::BackTab: return VK_TAB;
        case Key::Backspace: return VK_BACK;
        case Key::Delete: return VK_DELETE;
        case Key::Insert: return VK_INSERT;
        case Key::Left: return VK_LEFT;
        case Key::Right: return VK_RIGHT;
        case Key::Up: return VK_UP;
        case Key::Down: return VK_DOWN;
        case Key::Home: return VK_HOME;
        case Key::End: return VK_END;
        case Key::PageUp: return VK_PRIOR;
        case Key::PageDown: return VK_NEXT;
        case Key::F4: return VK_F4;
        case Key::Char: break;
    }
    const char32_t c = k.ch;
    // Letters map to their upper-case virtual key, so 'a' and 'A' both give 'A'; other characters
    // give 0.
    if (c >= U'a' && c <= U'z') return static_cast<UINT>(c - U'a' + U'A');
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U' ') return static_cast<UINT>(c);
    return 0;
}

// WM_KEYDOWN, then WM_CHAR for a key that types something.
void Deliver(Window& target, const KeyEvent& k) {
    // Kept because WM_KEYDOWN may destroy the target; WM_CHAR goes only to a window still found.
    const HWND handle = target.Handle();
    Send(target, WM_KEYDOWN, VirtualKey(k), 1);
    WPARAM ch = 0;
    // Ctrl+character sends no WM_CHAR; Backspace and Enter send 8 and CR, which the edit control
    // handles as delete and line break.
    if (k.key == Key::Char && !k.ctrl) ch = k.ch;
    else if (k.key == Key::Backspace) ch = 8;
    else if (k.key == Key::Enter) ch = '\r';
    if (ch == 0) return;
    if (Window* t = Find(handle)) Send(*t, WM_CHAR, ch, 1);
}

}  // namespace

std::optional<DialogCommand> CancelCommand(const Window& dialog) {
    for (Window* c : dialog.Children()) {
        if (c->Id() != IDCANCEL) continue;
        // The first IDCANCEL child decides: while it is disabled, Esc does nothing at all.
        if (!c->Enabled()) return std::nullopt;
        return DialogCommand{IDCANCEL, c};
    }
    return DialogCommand{IDCANCEL, nullptr};
}

std::optional<DialogCommand> EnterCommand(const Window& dialog, const Window* focus) {
    // Any enabled focused button answers Enter with its own id.
    if (IsButton(focus) && focus->Enabled()) return DialogCommand{focus->Id(), const_cast<Window*>(focus)};
    for (Window* c : dialog.Children()) {
        if (!IsPushButton(c, BS_DEFPUSHBUTTON)) continue;
        if (!c->Enabled()) return std::nullopt;
        return DialogCommand{c->Id(), c};
    }
    return DialogCommand{IDOK, nullptr};
}

Window* NextTabStop(const Window& dialog, const Window* from, bool backwards) {
    const auto& c = dialog.Children();
    const std::size_t n = c.size();
    // start stays n when `from` is not a child, so the scan begins at index 0, or n-1 backwards.
    std::size_t start = n;  // "before the first" (or "after the last")
    for (std::size_t i = 0; i < n; ++i) {
        if (c[i] == from) start = i;
    }
    // Each child is tried once; e.g. n 4 from index 2 forwards tries 3, 0, 1, 2, so `from` is
    // returned only as the sole tab stop.
    for (std::size_t step = 1; step <= n; ++step) {
        std::size_t i;
        if (start == n) i = backwards ? n - step : step - 1;
        else i = backwards ? (start + n - step) % n : (start + step) % n;
        if (IsTabStop(*c[i])) return c[i];
    }
    return nullptr;
}

Window* NextInGroup(const Window& dialog, const Window* from, bool backwards) {
    const auto& c = dialog.Children();
    const auto at = std::find(c.begin(), c.end(), from);
    if (at == c.end()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(at - c.begin());
    std::size_t first = i;
    while (first > 0 && !(c[first]->Style() & WS_GROUP)) --first;
    std::size_t end = i + 1;
    while (end < c.size() && !(c[end]->Style() & WS_GROUP)) ++end;
    const std::size_t n = end - first;
    // `from` itself is never tested; e.g. a group at indices 2 to 5 (n 4) from 3 forwards tries 4,
    // 5, 2.
    for (std::size_t step = 1; step < n; ++step) {
        const std::size_t k = first + (backwards ? (i - first + n - step) % n : (i - first + step) % n);
        Window* w = c[k];
        if (w->Visible() && w->Enabled() && w->Type() != Kind::Static) return w;
    }
    return const_cast<Window*>(from);
}

std::optional<MnemonicChoice> MnemonicTarget(const Window& dialog, char32_t typed) {
    char key = 0;
    if (typed >= U'a' && typed <= U'z') key = static_cast<char>(typed - U'a' + U'A');
    else if ((typed >= U'A' && typed <= U'Z') || (typed >= U'0' && typed <= U'9')) key = static_cast<char>(typed);
    if (key == 0) return std::nullopt;
    const auto& children = dialog.Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
        Window* c = children[i];
        if (!c->Visible() || !c->Enabled()) continue;
        if (!IsLabel(*c) && !IsButton(c)) continue;
        if (ParseMnemonic(c->Text()).key != key) continue;
        if (IsButton(c)) return MnemonicChoice{c, true};
        // A label passes the focus to the first tab stop after it; with none, an empty choice
        // still counts as handled.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            if (IsTabStop(*children[j])) return MnemonicChoice{children[j], false};
        }
        return MnemonicChoice{};
    }
    return std::nullopt;
}

void SendCommand(Window& dialog, const DialogCommand& command) {
    // BN_CLICKED with the id is what CDialog::OnCommand checks for IDOK and IDCANCEL.
    Send(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command.id), BN_CLICKED),
         command.control ? reinterpret_cast<LPARAM>(command.control->Handle()) : 0);
}

void HandleDialogKey(Window& dialog, Window* focus, const KeyEvent& k) {
    // Edit focus keeps the arrows in the box, and a multi-line box also keeps Enter.
    const bool inEdit = focus && focus->Type() == Kind::Edit;
    const bool inMultiline = inEdit && (focus->Style() & ES_MULTILINE);
    switch (k.key) {
        case Key::Escape:
            if (const auto command = CancelCommand(dialog)) SendCommand(dialog, *command);
            return;
        case Key::Tab:
        case Key::BackTab:
            // Shift with Tab also goes backwards.
            if (Window* next = NextTabStop(dialog, focus, k.key == Key::BackTab || k.shift)) GotoControl(next);
            return;
        case Key::F4:
            if (k.alt) {
                Send(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                return;
            }
            break;
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
            if (!focus || inEdit) break;
            if (Window* next = NextInGroup(dialog, focus, k.key == Key::Left || k.key == Key::Up)) {
                // NextInGroup returns `from` when nothing else qualifies.
                if (next != focus) GotoControl(next);
            }
            return;
        case Key::Enter:
            if (inMultiline) break;
            if (const auto command = EnterCommand(dialog, focus)) SendCommand(dialog, *command);
            return;
        case Key::Char:
            // Plain letters are mnemonics only outside edit boxes and without Ctrl; Alt makes them
            // mnemonics anywhere.
            if (k.alt || (!inEdit && !k.ctrl)) {
                if (const auto choice = MnemonicTarget(dialog, k.ch)) {
                    if (choice->press) SendCommand(dialog, {choice->control->Id(), choice->control});
                    else if (choice->control) GotoControl(choice->control);
                    return;
                }
                // An Alt+character with no match beeps and is dropped; an unmatched plain letter
                // is typed into the control.
                if (k.alt) {
                    Beep();
                    return;
                }
            }
            break;
        default:
            break;
    }
    // With no focused control the dialog gets the key.
    Deliver(focus ? *focus : dialog, k);
}

}  // namespace qx::wm
