#include "platform/windows/compositor.h"

#include <algorithm>
#include <string_view>

#include "platform/windows/painter.h"
#include "platform/windows/styles.h"
#include "platform/windows/text_layout.h"

namespace qx::wm {

namespace {

constexpr char kTooSmallHint[] = "The terminal is too small for this window: enlarge it.";

// Teal behind the dialogs, so their shadows and the navy title bar show; black where
// there are no colours (a coloured desktop would be shown in reverse video, all white).
Cell DesktopCell(const ScreenCapabilities& screen) {
    return {U' ', Color::White, screen.colors == ColorDepth::Mono ? Color::Black : Color::Teal, kAttrNone};
}

// One cell under a shadow: darkened where there are colours; where there are none, a
// shade (a wide character it covers half of loses both halves).
void Shade(ScreenBuffer& screen, int x, int y, const ScreenCapabilities& caps) {
    Cell& c = screen.At(x, y);
    if (caps.colors != ColorDepth::Mono) {
        c.fg = Color::Grey;
        c.bg = Color::Black;
        c.attr = kAttrNone;
        return;
    }
    if (c.ch == U'\0' && x > 0) screen.At(x - 1, y).ch = U' ';
    if (x + 1 < screen.Columns() && screen.At(x + 1, y).ch == U'\0') screen.At(x + 1, y).ch = U' ';
    c = Cell{U'░', Color::White, Color::Black, kAttrNone};
}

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
    // A blank column keeps the caption apart from the close box.
    const int room = o.Width() - (HasCloseBox(d) ? 6 : 2);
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

// Each dialog casts a shadow two columns wide on its right and one row deep below it,
// offset down and right, on whatever lies under it (not on the dialogs above it). Cast
// after every paint: shading a cell twice changes nothing.
void Compositor::DrawShadows(const WindowRegistry& registry) {
    const ScreenCapabilities caps = CurrentScreen();
    const std::vector<Window*>& z = registry.ZOrder();
    for (std::size_t i = 0; i < z.size(); ++i) {
        if (!z[i]->Visible()) continue;
        const CellRect o = OuterCells(*z[i]);
        if (o.Empty()) continue;
        std::vector<CellRect> above;
        for (std::size_t j = i + 1; j < z.size(); ++j) {
            if (z[j]->Visible()) above.push_back(OuterCells(*z[j]));
        }
        auto cast = [&](int x, int y) {
            const bool covered = std::any_of(above.begin(), above.end(), [&](const CellRect& r) { return r.Contains(x, y); });
            if (screen_.Contains(x, y) && !covered) Shade(screen_, x, y, caps);
        };
        for (int y = o.top + 1; y <= o.bottom; ++y) {
            cast(o.right, y);
            cast(o.right + 1, y);
        }
        for (int x = o.left + 2; x < o.right; ++x) cast(x, o.bottom);
    }
}

void Compositor::DrawHint(const WindowRegistry& registry) {
    const Window* a = registry.ActiveWindow();
    if (!a || !a->Visible() || screen_.Rows() == 0) return;
    const CellRect o = OuterCells(*a);
    if (o.right <= screen_.Columns() && o.bottom <= screen_.Rows() && o.left >= 0 && o.top >= 0) return;
    // Wrapped to the screen's width, one blank column each side, and drawn over as many
    // of the last rows as it needs (all of them on a screen too small even for it).
    const int columns = screen_.Columns();
    const int margin = columns >= 3 ? 1 : 0;
    const std::string_view hint = kTooSmallHint;
    const std::vector<TextLine> lines = WrapText(hint, columns - 2 * margin);
    const int rows = std::min(static_cast<int>(lines.size()), screen_.Rows());
    for (int i = 0; i < rows; ++i) {
        const int y = screen_.Rows() - rows + i;
        const TextLine& line = lines[static_cast<std::size_t>(i)];
        for (int x = 0; x < columns; ++x) {
            const std::size_t at = line.begin + static_cast<std::size_t>(x - margin);
            const char c = x >= margin && at < line.end ? hint[at] : ' ';
            screen_.At(x, y) = Cell{static_cast<char32_t>(c), Color::Black, Color::Yellow, kAttrNone};
        }
    }
}

void Compositor::Compose(WindowRegistry& registry) {
    if (painting_) return;
    painting_ = true;
    if (fullRedraw_) {
        fullRedraw_ = false;
        screen_.Fill(DesktopCell(CurrentScreen()));
        for (Window* d : registry.ZOrder()) registry.MarkInvalid(*d, true);
    }
    // By index: a handler may open or close a dialog while it paints.
    for (std::size_t i = 0; i < registry.ZOrder().size(); ++i) {
        Window* d = registry.ZOrder()[i];
        if (d->Visible()) PaintTree(registry, *d);
    }
    DrawShadows(registry);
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
