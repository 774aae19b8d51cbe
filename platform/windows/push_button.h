// How a push button looks: a raised face, one row high, with its label centred and a
// shadow one cell to its right and one row below it (a button pressed by the mouse
// sinks into its shadow). The states stay apart on every kind of screen:
//   - the focus: a face of another colour, and "►" "◄" beside the label where the face
//     leaves room; on a monochrome screen the face is shown the other way round;
//   - the default button: a bright, bold label;
//   - a disabled button: a dark face with a grey label.
// A button one row high has no room for a shadow and shows only its face.
#pragma once

#include "platform/windows/painter.h"
#include "platform/windows/text_layout.h"

namespace qx::wm {

struct PushButtonState {
    bool focused = false;
    bool isDefault = false;
    bool pressed = false;
    bool enabled = true;
};

// Draws the button over the cells `r` of the painter's window, on `dialogBackground`.
void PaintPushButton(Painter& p, const CellRect& r, const MnemonicText& label, const PushButtonState& state,
                     const ScreenCapabilities& screen, Color dialogBackground);

}  // namespace qx::wm
