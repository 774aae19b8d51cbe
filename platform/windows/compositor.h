// The compositor: the window tree in, cells out. It owns the screen buffer, repaints
// what is invalid (a dialog's frame, caption and background, then WM_PAINT to each
// window marked for it, the bottom dialog first), casts each dialog's shadow, marks a terminal too small for the
// active dialog with a hint on its last row, and places the caret.
#pragma once

#include "platform/windows/backend.h"
#include "platform/windows/window_registry.h"

namespace qx::wm {

class Compositor {
public:
    ScreenBuffer& Buffer() { return screen_; }
    const ScreenBuffer& Buffer() const { return screen_; }

    // The screen's size; a new size repaints everything.
    void Resize(int columns, int rows);
    void RequestFullRedraw() { fullRedraw_ = true; }
    bool NeedsPaint(const WindowRegistry& registry) const;
    // Paints what is invalid. Handlers of WM_PAINT may change the tree meanwhile; a
    // dialog destroyed while it paints is left alone. Does nothing when called from
    // within itself.
    void Compose(WindowRegistry& registry);
    // The caret of `focus` when it is in the active dialog and visible.
    Cursor CaretOf(const Window* focus, const WindowRegistry& registry);

    Color DialogBackground() const { return dialogBackground_; }
    Color DialogText() const { return dialogText_; }
    void SetDialogColors(Color background, Color text);

private:
    void DrawFrame(WindowRegistry& registry, Window& dialog);
    void PaintTree(WindowRegistry& registry, Window& dialog);
    void DrawShadows(const WindowRegistry& registry);
    void DrawHint(const WindowRegistry& registry);

    ScreenBuffer screen_;
    bool fullRedraw_ = true;
    bool painting_ = false;
    Color dialogBackground_ = Color::Silver;
    Color dialogText_ = Color::Black;
};

}  // namespace qx::wm
