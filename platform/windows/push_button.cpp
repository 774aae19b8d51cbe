#include "platform/windows/push_button.h"

#include <algorithm>

namespace qx::wm {

namespace {

Color FaceColor(const PushButtonState& s) {
    if (!s.enabled) return Color::Grey;
    return s.focused ? Color::Teal : Color::DarkGreen;
}

Color LabelColor(const PushButtonState& s) {
    if (!s.enabled) return Color::Silver;
    return s.isDefault ? Color::White : Color::Black;
}

}  // namespace

void PaintPushButton(Painter& p, const CellRect& r, const MnemonicText& label, const PushButtonState& s,
                     const ScreenCapabilities& screen, Color dialogBackground) {
    if (r.Empty()) return;
    const bool shadow = r.Height() >= 2 && r.Width() >= 3;
    // A label as wide as the whole button takes the column of the shadow beside it.
    const bool sideShadow = shadow && TextWidth(label.text) < r.Width();
    CellRect face{r.left, r.top, sideShadow ? r.right - 1 : r.right, r.top + 1};
    if (sideShadow && s.pressed) {
        ++face.left;
        ++face.right;
    }
    const Color bg = FaceColor(s);
    const Color fg = LabelColor(s);
    // A monochrome screen shows every coloured face in reverse video; the focused one
    // is turned back, so it is the one that differs.
    const bool turnBack = s.focused && screen.colors == ColorDepth::Mono;
    const auto attr = static_cast<std::uint8_t>((s.isDefault ? kAttrBold : 0) | (turnBack ? kAttrReverse : 0));
    for (int x = face.left; x < face.right; ++x) p.Put(x, face.top, U' ', 1, fg, bg, attr);
    const int width = std::min(TextWidth(label.text), face.Width());
    const int x = face.left + (face.Width() - width) / 2;
    p.Text(x, face.top, label.text, width, fg, bg, attr, label.underline);
    if (s.focused && width + 2 <= face.Width()) {
        p.Put(face.left, face.top, U'►', 1, fg, bg, attr);
        p.Put(face.right - 1, face.top, U'◄', 1, fg, bg, attr);
    }
    if (!shadow || s.pressed) return;
    if (sideShadow) p.Put(r.right - 1, r.top, U'▄', 1, Color::Black, dialogBackground);
    for (int sx = r.left + 1; sx < r.right; ++sx) p.Put(sx, r.top + 1, U'▀', 1, Color::Black, dialogBackground);
}

}  // namespace qx::wm
