// The own handling of dialogs, static controls and buttons.
#include <cstring>

#include "platform/windows/controls.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/image.h"
#include "platform/windows/push_button.h"
#include "platform/windows/styles.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_manager.h"

namespace qx::wm {

// Handles the text messages shared by dialogs, statics and buttons: it sets `result` and returns
// true when the message was one of them, and false otherwise.
bool HandleTextMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // A null text is stored as the empty string.
            SetText(w, text ? text : "");
            result = TRUE;
            return true;
        }
        case WM_GETTEXT: {
            char* buffer = reinterpret_cast<char*>(lParam);
            const std::size_t size = static_cast<std::size_t>(wParam);
            // A null or zero-size buffer gets nothing written, not even a terminator, and the
            // result is 0.
            if (!buffer || size == 0) {
                result = 0;
                return true;
            }
            // At most size - 1 bytes are copied, leaving room for the terminator: with size 4 and
            // text "Hello" the buffer holds "Hel" and the result is 3.
            const std::size_t n = std::min(size - 1, w.Text().size());
            std::memcpy(buffer, w.Text().data(), n);
            buffer[n] = '\0';
            result = static_cast<LRESULT>(n);
            return true;
        }
        case WM_GETTEXTLENGTH:
            // The length is in bytes and excludes the terminator.
            result = static_cast<LRESULT>(w.Text().size());
            return true;
        default:
            return false;
    }
}

void NotifyClicked(Window& button) {
    // A button without a parent notifies nobody.
    if (button.Parent()) SendCommand(*button.Parent(), {button.Id(), &button});
}

namespace {

class DialogClass final : public WindowClass {
public:
    LRESULT Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleTextMessage(w, message, wParam, lParam, result)) return result;
        switch (message) {
            case WM_INITDIALOG: return TRUE;
            case WM_SYSCOMMAND:
                // The low four bits of the system command are masked off, so any SC_CLOSE variant
                // closes.
                if ((wParam & 0xFFF0) == SC_CLOSE) Send(w, WM_CLOSE);
                return 0;
            case WM_CLOSE:
                // Closing is the Cancel command, as Esc is.
                if (const auto command = CancelCommand(w)) SendCommand(w, *command);
                return 0;
            default: return 0;
        }
    }
};

class StaticClass final : public WindowClass {
public:
    LRESULT Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleTextMessage(w, message, wParam, lParam, result)) return result;
        if (message == WM_PAINT) Paint(w);
        return 0;
    }

private:
    void Paint(Window& w) {
        Painter p(w, false);
        const CellRect r = OuterCells(w);
        const Color bg = DialogBackground();
        const Color fg = w.Enabled() ? DialogText() : Color::Grey;
        const DWORD type = w.Style() & SS_TYPEMASK;
        if (type == SS_BLACKFRAME) {
            // A frame needs cells of its own. A thin one (the progress bar's) leaves
            // its inside to whoever paints there and closes it with a line at each
            // end, drawn over the cells where the inside's pixels begin and end, so an
            // inside that ends within a cell shows no sliver there.
            if (r.Height() >= 3 && r.Width() >= 2) {
                p.Box(r, fg, bg);
            } else if (r.Width() >= 3) {
                for (int y = r.top; y < r.bottom; ++y) {
                    p.Put(r.left, y, U'▕', 1, fg, bg);
                    p.Put(r.right - 1, y, U'▏', 1, fg, bg);
                }
            }
            return;
        }
        // The background is filled before the icon or text is drawn over it.
        p.Fill(r, bg, fg);
        if (type == SS_ICON) {
            if (!iconLoaded_) {
                // The flag is set before loading, so a failed load is not retried on later paints.
                iconLoaded_ = true;
                // A numeric resource ordinal takes precedence over a name in the text.
                if (w.TextOrdinal() != 0) icon_ = LoadIconImage(w.TextOrdinal());
                else if (!w.Text().empty()) icon_ = LoadIconImage(ResourceName(w.Text().c_str()));
            }
            if (icon_) PaintImage(p, *icon_, 0, 0);
            return;
        }
        if (type > 2) return;  // other pictures and rectangles are not used
        MnemonicText m;
        // With SS_NOPREFIX an '&' stays literal. Otherwise ParseMnemonic removes it and records
        // which character to underline.
        if (w.Style() & SS_NOPREFIX) m.text = w.Text();
        else m = ParseMnemonic(w.Text());
        const std::vector<TextLine> lines = WrapText(m.text, r.Width());
        // Wrapped lines beyond the control's height are dropped.
        for (int i = 0; i < static_cast<int>(lines.size()) && i < r.Height(); ++i) {
            const TextLine& line = lines[static_cast<std::size_t>(i)];
            const std::string_view text = std::string_view(m.text).substr(line.begin, line.end - line.begin);
            const int width = TextWidth(text);
            int x = r.left;
            // For a 20-cell control and a 6-cell line, centring gives left + 7 and right alignment
            // gives left + 14. A line wider than the control starts at the left.
            if (type == 1) x += std::max(0, (r.Width() - width) / 2);
            else if (type == 2) x += std::max(0, r.Width() - width);
            // The mnemonic offset is made relative to its line and is underlined only on the line
            // that holds it.
            const std::size_t underline = (m.underline != std::string::npos && m.underline >= line.begin &&
                                           m.underline < line.end)
                                              ? m.underline - line.begin
                                              : std::string_view::npos;
            // The available width runs from x to the control's right edge, so text never spills
            // past the control.
            p.Text(x, r.top + i, text, r.right - x, fg, bg, 0, underline);
        }
    }

    bool iconLoaded_ = false;
    std::optional<Image> icon_;
};

class ButtonClass final : public WindowClass {
public:
    LRESULT Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (HandleTextMessage(w, message, wParam, lParam, result)) return result;
        switch (message) {
            case WM_PAINT: Paint(w); return 0;
            case WM_KEYDOWN:
                // Only Space clicks a focused button here.
                if (wParam == VK_SPACE) Click(w);
                return 0;
            case BM_CLICK: Click(w); return 0;
            case WM_LBUTTONDOWN:
                SetFocusTo(&w);
                pressed_ = true;
                // The repaint shows the pressed look at once.
                Invalidate(w, true);
                return 0;
            case WM_LBUTTONUP: {
                const bool wasPressed = pressed_;
                pressed_ = false;
                Invalidate(w, true);
                // A click needs the press to have started on this button and the release to land
                // inside it. Releasing after dragging away clears the pressed look without
                // clicking.
                if (wasPressed && Inside(w, lParam)) Click(w);
                return 0;
            }
            default: return 0;
        }
    }

private:
    static bool Inside(const Window& w, LPARAM point) {
        const CellRect r = OuterCells(w);
        // Coordinates are pixels from the window's top-left corner. The short cast keeps positions
        // left of or above the window negative, so they fall outside.
        const int x = r.left + geometry::CellColumnAt(static_cast<short>(LOWORD(point)));
        const int y = r.top + geometry::CellRowAt(static_cast<short>(HIWORD(point)));
        return r.Contains(x, y);
    }

    static void Click(Window& w) {
        // A disabled button ignores Space, BM_CLICK and mouse clicks alike.
        if (!w.Enabled()) return;
        NotifyClicked(w);
    }

    void Paint(Window& w) const {
        Painter p(w, false);
        const CellRect r = OuterCells(w);
        const Color bg = DialogBackground();
        const DWORD type = w.Style() & BS_TYPEMASK;
        if (type == BS_OWNERDRAW) {
            p.Fill(r, bg, DialogText());
            // An owner-drawn button with no attached CButton shows only its background.
            auto* button = dynamic_cast<CButton*>(w.Attached());
            if (!button) return;
            CClientDC dc(button);
            DRAWITEMSTRUCT dis;
            dis.CtlID = static_cast<UINT>(w.Id());
            dis.hwndItem = w.Handle();
            dis.pDC = &dc;
            // The item rectangle is in the button's own coordinates, with its origin at 0,0 and
            // its size taken from Rect.
            dis.rcItem = {0, 0, w.Rect().right - w.Rect().left, w.Rect().bottom - w.Rect().top};
            if (pressed_) dis.itemState |= ODS_SELECTED;
            if (Focus() == &w) dis.itemState |= ODS_FOCUS;
            if (!w.Enabled()) dis.itemState |= ODS_DISABLED;
            button->DrawItem(&dis);
            return;
        }
        p.Fill(r, bg, DialogText());
        PushButtonState state;
        state.focused = Focus() == &w;
        // Only BS_DEFPUSHBUTTON draws as the default button.
        state.isDefault = type == BS_DEFPUSHBUTTON;
        state.pressed = pressed_;
        state.enabled = w.Enabled();
        PaintPushButton(p, r, ParseMnemonic(w.Text()), state, CurrentScreen(), bg);
    }

    // Set on mouse down and cleared on mouse up, so a click requires both to reach this button.
    bool pressed_ = false;  // held down by the mouse
};

}  // namespace

// Each call gives a fresh class object, so per-instance state such as the pressed flag or the
// loaded icon is not shared between calls.
std::unique_ptr<WindowClass> MakeDialogClass() { return std::make_unique<DialogClass>(); }
std::unique_ptr<WindowClass> MakeStaticClass() { return std::make_unique<StaticClass>(); }
std::unique_ptr<WindowClass> MakeButtonClass() { return std::make_unique<ButtonClass>(); }

}  // namespace qx::wm
