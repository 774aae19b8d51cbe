// A window of the layer as the registry keeps it: its place in the tree, its style,
// text and rectangle, and the behaviour of its class. Everything here is read through
// accessors; only the registry (window_registry.h) changes a window, through its verbs,
// so a newcomer finds every write in one file.
//
// A window's rectangle is in pixels: a dialog's in screen coordinates, a control's in
// its dialog's client area. The geometry below turns it into cells the same way for
// painting and for hit-testing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/geometry.h"
#include "platform/windows/messages.h"

namespace qx {
class CWnd;
}

namespace qx::wm {

enum class Kind : std::uint8_t { Dialog, Static, Edit, Button };

class Window;

// The window's own handling: what a control does with its messages when no CWnd
// took them (typing into an edit box, pressing a button, painting a label).
class WindowClass {
public:
    virtual ~WindowClass() = default;
    virtual LRESULT Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The caret's cell while the window has the focus, if it shows one.
    virtual std::optional<POINT> Caret(const Window&) const { return std::nullopt; }
};

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    HWND Handle() const { return handle_; }
    Kind Type() const { return kind_; }
    Window* Parent() const { return parent_; }  // controls: their dialog
    Window* Owner() const { return owner_; }    // dialogs: the window they were run over
    const std::vector<Window*>& Children() const { return children_; }
    DWORD Style() const { return style_; }
    int Id() const { return id_; }
    const std::string& Text() const { return text_; }  // CP932
    WORD TextOrdinal() const { return textOrdinal_; }
    const RECT& Rect() const { return rect_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    CWnd* Attached() const { return attached_; }  // the program's object, if any
    WindowClass* Class() const { return class_.get(); }
    bool Invalid() const { return invalid_; }
    bool EraseRequested() const { return erase_; }
    Window* LastFocus() const { return lastFocus_; }  // dialogs: the control that has or last had it
    bool Centred() const { return centred_; }
    HWND CentredOver() const { return centredOver_; }

    // The CWnd that GetDlgItem hands out for a window nobody attached to; made on first
    // use and owned by the window (controls.cpp).
    CWnd* StandIn();

private:
    friend class WindowRegistry;

    HWND handle_ = nullptr;
    Kind kind_ = Kind::Static;
    Window* parent_ = nullptr;
    Window* owner_ = nullptr;
    std::vector<Window*> children_;
    DWORD style_ = 0;
    int id_ = 0;
    std::string text_;
    WORD textOrdinal_ = 0;
    RECT rect_;
    bool visible_ = false;
    bool enabled_ = true;
    CWnd* attached_ = nullptr;
    std::unique_ptr<CWnd> standIn_;
    std::unique_ptr<WindowClass> class_;
    bool invalid_ = false;
    bool erase_ = false;
    Window* lastFocus_ = nullptr;
    bool centred_ = false;
    HWND centredOver_ = nullptr;
};

// Hands a message to the window: its CWnd's WindowProc when one is attached, else its
// class. The window may be gone when it returns.
LRESULT Send(Window& w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

Window* TopLevelOf(Window* w);
const Window* TopLevelOf(const Window* w);

// Where a window is, from its rectangle and its dialog's.
CellRect OuterCells(const Window& w);   // dialogs: frame included; controls: their cells
CellRect ClientCells(const Window& w);  // dialogs: inside the frame; controls: their cells
RECT ScreenRectPx(const Window& w);
POINT ClientOriginPx(const Window& w);  // screen pixels
bool HasCloseBox(const Window& w);
CellRect CloseBoxCells(const Window& dialog);  // "[X]" at the right of the caption

// The controls' and the dialog's own handling (controls_impl.cpp, edit_impl.cpp).
std::unique_ptr<WindowClass> MakeDialogClass();
std::unique_ptr<WindowClass> MakeStaticClass();
std::unique_ptr<WindowClass> MakeButtonClass();
std::unique_ptr<WindowClass> MakeEditClass();

}  // namespace qx::wm
