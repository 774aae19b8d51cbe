#include "platform/windows/compositor.h"

#include <string_view>

#include "platform/windows/painter.h"
#include "platform/windows/styles.h"

namespace qx::wm {

namespace {

const Cell kDesktop{U' ', Color::White, Color::Black, kAttrNone};
constexpr char kTooSmallHint[] = " The terminal is too small for this window: enlarge it. ";

}  // namespace

void Compositor::Resize(int columns, int rows) {
    if (screen_.Columns() == columns && screen_.Rows() == rows) return;
    screen_.Resize(columns, rows);
    fullRedraw_ = true;
}

bool Compositor::NeedsPaint(const WindowRegistry& registry) const {
    if (fullRedraw_) return true;
    for (const Window* d : registry.ZOrder()) {
        if (!d->Visible()) continue;
        if (d->Invalid()) return true;
        for (const Window* c : d->Children()) {
            if (c->Visible() && c->Invalid()) return true;
        }
    }
    return false;
}

void Compositor::SetDialogColors(Color background, Color text) {
    dialogBackground_ = background;
    dialogText_ = text;
    fullRedraw_ = true;
}

void Compositor::DrawFrame(WindowRegistry& registry, Window& d) {
    Painter p(screen_, registry.ZOrder(), d, true);
    const CellRect o = OuterCells(d);
    if (o.Width() < 2 || o.Height() < 2) return;
    p.Box(o, dialogText_, dialogBackground_);
    if ((d.Style() & WS_CAPTION) != WS_CAPTION) return;
    const Color bar = registry.ActiveWindow() == &d ? Color::Navy : Color::Grey;
    p.Fill({o.left, o.top, o.right, o.top + 1}, bar, Color::White);
    const int room = o.Width() - (HasCloseBox(d) ? 5 : 2);
    if (room > 0) p.Text(o.left + 1, o.top, d.Text(), room, Color::White, bar, kAttrBold);
    if (HasCloseBox(d) && o.Width() >= 5) {
        const CellRect box = CloseBoxCells(d);
        p.Put(box.left, o.top, U'[', 1, Color::White, bar);
        p.Put(box.left + 1, o.top, U'X', 1, Color::White, bar, kAttrBold);
        p.Put(box.left + 2, o.top, U']', 1, Color::White, bar);
    }
}

void Compositor::PaintTree(WindowRegistry& registry, Window& d) {
    const HWND handle = d.Handle();
    if (d.Invalid()) {
        if (d.EraseRequested()) {
            DrawFrame(registry, d);
            Painter(screen_, registry.ZOrder(), d, false).Fill(ClientCells(d), dialogBackground_, dialogText_);
        }
        registry.Validate(d);
        registry.Erased(d);
        Send(d, WM_PAINT);
    }
    if (!registry.Find(handle)) return;
    const std::vector<Window*> children = d.Children();
    for (Window* c : children) {
        if (c->Visible() && c->Invalid()) {
            registry.Validate(*c);
            Send(*c, WM_PAINT);
        }
    }
}

void Compositor::DrawHint(const WindowRegistry& registry) {
    const Window* a = registry.ActiveWindow();
    if (!a || !a->Visible() || screen_.Rows() == 0) return;
    const CellRect o = OuterCells(*a);
    if (o.right <= screen_.Columns() && o.bottom <= screen_.Rows() && o.left >= 0 && o.top >= 0) return;
    const int y = screen_.Rows() - 1;
    const std::string_view hint = kTooSmallHint;
    for (int x = 0; x < screen_.Columns(); ++x) {
        const char c = x < static_cast<int>(hint.size()) ? hint[static_cast<std::size_t>(x)] : ' ';
        screen_.At(x, y) = Cell{static_cast<char32_t>(c), Color::Black, Color::Yellow, kAttrNone};
    }
}

void Compositor::Compose(WindowRegistry& registry) {
    if (painting_) return;
    painting_ = true;
    if (fullRedraw_) {
        fullRedraw_ = false;
        screen_.Fill(kDesktop);
        for (Window* d : registry.ZOrder()) registry.MarkInvalid(*d, true);
    }
    // By index: a handler may open or close a dialog while it paints.
    for (std::size_t i = 0; i < registry.ZOrder().size(); ++i) {
        Window* d = registry.ZOrder()[i];
        if (d->Visible()) PaintTree(registry, *d);
    }
    DrawHint(registry);
    painting_ = false;
}

Cursor Compositor::CaretOf(const Window* focus, const WindowRegistry& registry) {
    if (!focus || !focus->Class() || TopLevelOf(focus) != registry.ActiveWindow()) return {};
    const std::optional<POINT> caret = focus->Class()->Caret(*focus);
    if (!caret) return {};
    Painter p(screen_, registry.ZOrder(), *focus, true);
    if (!p.Visible(caret->x, caret->y)) return {};
    return {true, caret->x, caret->y};
}

}  // namespace qx::wm
