// The window registry: owns every window of the layer, hands out their handles and
// keeps the dialogs' stacking order. It is the only writer of a window's fields; the
// verbs below change one thing each and draw nothing (the window manager invalidates
// what a change shows). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/windows/dialog_template.h"
#include "platform/windows/window.h"

namespace qx::wm {

class WindowRegistry {
public:
    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    Window* Find(HWND hwnd) const;

    // A dialog and its controls from `dialog`, on top of the others. Its position is
    // taken from the template relative to the client area of `owner` (the screen when
    // there is none) and placed on the cell grid; DS_CENTER is the caller's to apply.
    Window& CreateDialog(const DialogTemplate& dialog, Window* owner);
    // The handles of a dialog's controls and then of the dialog itself.
    static std::vector<HWND> HandlesOf(const Window& dialog);
    // Forgets the dialog and its controls: every CWnd attached to them, and every
    // stand-in, is detached; dialogs it owned lose their owner.
    void Destroy(Window& dialog);

    const std::vector<Window*>& ZOrder() const { return zOrder_; }  // dialogs, bottom first
    Window* ActiveWindow() const;  // the topmost enabled dialog

    // Verbs.
    void SetText(Window& w, std::string text);
    void SetStyle(Window& w, DWORD style);
    void SetRect(Window& w, const RECT& rect);
    void SetCentred(Window& w, bool centred, HWND over = nullptr);
    void SetVisible(Window& w, bool visible);
    void SetEnabled(Window& w, bool enabled);
    // False when another object is attached already.
    bool Attach(Window& w, CWnd& object);
    void Detach(Window& w, const CWnd& object);  // only when `object` is the one attached
    // Marks a window for painting; a dialog with all its controls, and with its frame
    // and background first when `erase`.
    void MarkInvalid(Window& w, bool erase);
    void Validate(Window& w);  // painted: no longer invalid
    void Erased(Window& w);    // frame and background drawn
    void SetLastFocus(Window& dialog, Window* control);

private:
    Window& NewWindow(Kind kind);

    std::unordered_map<HWND, std::unique_ptr<Window>> windows_;
    std::uintptr_t nextHandle_ = 0x10000;  // never reused while the process runs
    std::vector<Window*> zOrder_;
};

}  // namespace qx::wm
