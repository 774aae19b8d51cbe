// The mouse: a press in the active dialog goes to the enabled control under it (an
// edit box's scroll bar as a non-client press) and captures the mouse there until the
// button is released, so the release and the drags in between reach the same window
// wherever they happen. A press on the caption's close box closes the dialog when the
// button is released over the box again. Wheel turns go to the control under the pointer.
#pragma once

#include "platform/windows/backend.h"
#include "platform/windows/window_registry.h"

namespace qx::wm {

class MouseInput {
public:
    void Handle(const MouseEvent& m, WindowRegistry& registry);
    // The window is going: a capture it holds ends.
    void Forget(HWND hwnd);

private:
    void Captured(const MouseEvent& m, WindowRegistry& registry);

    struct Capture {
        HWND hwnd = nullptr;
        bool nonClient = false;  // a control's scroll bar
        bool closeBox = false;   // a dialog's close box
    };
    Capture capture_;
};

}  // namespace qx::wm
