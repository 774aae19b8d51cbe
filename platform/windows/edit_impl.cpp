// The edit control's own handling: single-line boxes (with password and limit) and
// the multi-line box with its vertical scroll bar. Positions are CP932 byte offsets
// that always fall on character boundaries; a CR LF pair counts as one step.
#include <algorithm>

#include "platform/strings/cp932.h"
#include "platform/windows/styles.h"
#include "platform/windows/text_layout.h"
#include "platform/windows/window_manager.h"

namespace qx::wm {

namespace {

// EM_LIMITTEXT 0 selects this limit.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;
// Byte limit until EM_LIMITTEXT changes it.
constexpr std::size_t kDefaultLimit = 30000;
constexpr int kWheelLines = 3;

// Selection, scroll position and scroll-bar drag state live here, while text and style live in the
// Window, so every method reads w.Text() afresh.
class EditClass final : public WindowClass {
public:
    LRESULT Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<POINT> Caret(const Window& w) const override;

private:
    static bool Multiline(const Window& w) { return (w.Style() & ES_MULTILINE) != 0; }
    static bool ReadOnly(const Window& w) { return (w.Style() & ES_READONLY) != 0; }
    static int TextColumns(const Window& w) {
        const CellRect r = OuterCells(w);
        // One column goes to the scroll bar with WS_VSCROLL; at least one stays for text.
        return std::max(1, r.Width() - ((w.Style() & WS_VSCROLL) ? 1 : 0));
    }
    // Re-wrapped from the current text on each call, so lines always match w.Text().
    static std::vector<TextLine> Lines(const Window& w) { return WrapText(w.Text(), TextColumns(w)); }

    // anchor_ is where the selection began and caret_ where it ends; either may be larger.
    std::size_t Start() const { return std::min(anchor_, caret_); }
    std::size_t End() const { return std::max(anchor_, caret_); }

    static std::size_t Snap(const std::string& text, std::size_t pos);
    static std::size_t Next(const std::string& text, std::size_t pos);
    static std::size_t Prev(const std::string& text, std::size_t pos);
    static std::size_t LineOf(const std::vector<TextLine>& lines, std::size_t pos);
    static std::size_t PosAt(const std::string& text, const TextLine& line, int column);

    void Replace(Window& w, const std::string& bytes);
    void Type(Window& w, char32_t ch);
    void KeyDown(Window& w, UINT key);
    void MoveCaret(Window& w, std::size_t pos, bool extend);
    void ScrollCaretIntoView(const Window& w);
    void ClampTop(const Window& w);
    void ScrollBar(Window& w, UINT message, LPARAM point);
    void Paint(Window& w);

    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    std::size_t limit_ = kDefaultLimit;
    std::size_t firstVisible_ = 0;  // single-line: byte offset of the first shown character
    int top_ = 0;                   // multi-line: first shown line
    bool dragging_ = false;
    int dragRow_ = 0;
    int dragTop_ = 0;
};

// Moves pos back to the start of the character holding it, so a position on a trail byte lands on
// its lead byte; pos at or past the end gives the text size.
std::size_t EditClass::Snap(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    std::size_t at = 0;
    for (const Cp932Char& c : SplitCp932(text)) {
        if (c.offset > pos) break;
        at = c.offset;
    }
    return at;
}

std::size_t EditClass::Next(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    // CR LF is one step so the caret never sits between the two bytes.
    if (text.compare(pos, 2, "\r\n") == 0) return pos + 2;
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    // A lead byte steps 2 only when a trail byte follows, so the result never passes the end.
    return std::min(text.size(), pos + (IsCp932LeadByte(b) && pos + 1 < text.size() ? 2 : 1));
}

std::size_t EditClass::Prev(const std::string& text, std::size_t pos) {
    if (pos == 0) return 0;
    // Otherwise the text is scanned from its start, since a trail byte alone cannot tell where its
    // character begins; the last start before pos wins.
    if (pos >= 2 && text.compare(pos - 2, 2, "\r\n") == 0) return pos - 2;
    std::size_t prev = 0;
    for (const Cp932Char& c : SplitCp932(std::string_view(text).substr(0, pos))) prev = c.offset;
    return prev;
}

std::size_t EditClass::LineOf(const std::vector<TextLine>& lines, std::size_t pos) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The last line beginning at or before pos wins, so a position where one wrapped line ends
        // and the next begins belongs to the next.
        if (lines[i].begin <= pos) found = i;
    }
    return found;
}

std::size_t EditClass::PosAt(const std::string& text, const TextLine& line, int column) {
    int used = 0;
    for (const Cp932Char& c : SplitCp932(std::string_view(text).substr(line.begin, line.end - line.begin))) {
        // Returns the first character that would cross column; e.g. with widths 1, 2, 1 and column
        // 2, the wide character ends at cell 3, so the caret goes before it.
        if (used + c.width > column) return line.begin + c.offset;
        used += c.width;
    }
    return line.end;
}

void EditClass::MoveCaret(Window& w, std::size_t pos, bool extend) {
    caret_ = std::min(pos, w.Text().size());
    // Without extend the selection collapses onto the caret.
    if (!extend) anchor_ = caret_;
    ScrollCaretIntoView(w);
    Invalidate(w, true);
}

void EditClass::ClampTop(const Window& w) {
    const int rows = OuterCells(w).Height();
    const int count = static_cast<int>(Lines(w).size());
    // Keeps the last page full: e.g. 10 lines in 4 rows allow top_ 0 to 6.
    top_ = std::clamp(top_, 0, std::max(0, count - rows));
}

void EditClass::ScrollCaretIntoView(const Window& w) {
    if (Multiline(w)) {
        const int rows = std::max(1, OuterCells(w).Height());
        const int line = static_cast<int>(LineOf(Lines(w), caret_));
        if (line < top_) top_ = line;
        if (line >= top_ + rows) top_ = line - rows + 1;
        ClampTop(w);
        return;
    }
    const int columns = OuterCells(w).Width();
    const bool password = (w.Style() & ES_PASSWORD) != 0;
    auto width = [&](std::size_t from, std::size_t to) {
        // Password boxes draw one cell per character, so width counts characters.
        if (password) return static_cast<int>(SplitCp932(std::string_view(w.Text()).substr(from, to - from)).size());
        return TextWidth(std::string_view(w.Text()).substr(from, to - from));
    };
    // Re-snapped first because the text may have changed under firstVisible_.
    firstVisible_ = Snap(w.Text(), std::min(firstVisible_, w.Text().size()));
    if (width(0, w.Text().size()) < columns) firstVisible_ = 0;
    if (caret_ < firstVisible_) firstVisible_ = caret_;
    // Drops characters from the left until the run to the caret fits in columns-1 cells, leaving a
    // cell for the caret.
    while (firstVisible_ < caret_ && width(firstVisible_, caret_) > columns - 1) {
        firstVisible_ = Next(w.Text(), firstVisible_);
    }
}

void EditClass::Replace(Window& w, const std::string& bytes) {
    const std::size_t start = Start(), end = End();
    // The size after replacing is checked, and a pure deletion is always let through.
    if (w.Text().size() - (end - start) + bytes.size() > limit_ && !bytes.empty()) {
        Beep();
        return;
    }
    std::string text = w.Text();
    text.replace(start, end - start, bytes);
    SetText(w, std::move(text));
    // The caret ends after the inserted bytes with no selection.
    MoveCaret(w, start + bytes.size(), false);
}

void EditClass::Type(Window& w, char32_t ch) {
    if (ReadOnly(w)) return;
    if (ch == 8) {
        // Backspace without a selection first selects the character before the caret, a CR LF pair
        // as one.
        if (Start() == End()) anchor_ = Prev(w.Text(), caret_);
        if (Start() != End()) Replace(w, "");
        return;
    }
    if (ch == U'\r') {
        if (Multiline(w)) Replace(w, "\r\n");
        return;
    }
    // Other control characters and DEL insert nothing.
    if (ch < 0x20 || ch == 0x7F) return;
    const std::optional<std::string> bytes = UnicodeToCp932(std::u32string(1, ch));
    if (!bytes) {
        Beep();  // the code page cannot hold it
        return;
    }
    Replace(w, *bytes);
}

void EditClass::KeyDown(Window& w, UINT key) {
    const bool extend = CurrentModifiers().shift;
    // A single-line box is one line spanning the whole text.
    const std::vector<TextLine> lines = Multiline(w) ? Lines(w) : std::vector<TextLine>{{0, w.Text().size()}};
    const std::size_t line = LineOf(lines, caret_);
    const int rows = std::max(1, OuterCells(w).Height());
    // Up and Down keep the caret's display column, landing on the character under it via PosAt.
    auto column = [&]() {
        return TextWidth(std::string_view(w.Text()).substr(lines[line].begin, caret_ - lines[line].begin));
    };
    auto toLine = [&](long target) {
        // Targets past the first or last line stop there.
        target = std::clamp<long>(target, 0, static_cast<long>(lines.size()) - 1);
        MoveCaret(w, PosAt(w.Text(), lines[static_cast<std::size_t>(target)], column()), extend);
    };
    switch (key) {
        case VK_LEFT:
            // Without Shift a selection collapses to its left end instead of moving.
            if (!extend && Start() != End()) MoveCaret(w, Start(), false);
            else MoveCaret(w, Prev(w.Text(), caret_), extend);
            return;
        case VK_RIGHT:
            if (!extend && Start() != End()) MoveCaret(w, End(), false);
            else MoveCaret(w, Next(w.Text(), caret_), extend);
            return;
        case VK_HOME: MoveCaret(w, lines[line].begin, extend); return;
        case VK_END: MoveCaret(w, lines[line].end, extend); return;
        case VK_UP:
            if (Multiline(w)) toLine(static_cast<long>(line) - 1);
            return;
        case VK_DOWN:
            if (Multiline(w)) toLine(static_cast<long>(line) + 1);
            return;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multiline(w)) {
                const int step = key == VK_PRIOR ? -rows : rows;
                // The view and the caret move by the same page, so the caret keeps its row where
                // possible.
                top_ += step;
                ClampTop(w);
                toLine(static_cast<long>(line) + step);
            }
            return;
        case VK_DELETE:
            if (ReadOnly(w)) return;
            // With no selection one character forward is selected first; at the end of the text
            // nothing is removed.
            if (Start() == End()) caret_ = Next(w.Text(), caret_);
            Replace(w, "");
            return;
        default: return;
    }
}

// Nonclient messages come here only for a multi-line box with WS_VSCROLL.
void EditClass::ScrollBar(Window& w, UINT message, LPARAM point) {
    const int rows = OuterCells(w).Height();
    const int count = static_cast<int>(Lines(w).size());
    const int row = geometry::CellRowAt(static_cast<short>(HIWORD(point)));
    const geometry::ScrollThumb thumb = geometry::ScrollThumbOf(rows, count, top_);
    if (message == WM_NCLBUTTONUP) {
        dragging_ = false;
        return;
    }
    if (message == WM_NCMOUSEMOVE) {
        // No drag when the thumb fills the whole track.
        if (!dragging_ || thumb.track <= thumb.length) return;
        // Computed from the row and top_ saved at the press, so the thumb follows the mouse's
        // offset from there.
        top_ = geometry::FirstLineForDrag(rows, count, thumb, dragRow_, dragTop_, row);
    } else {
        switch (geometry::ScrollPartAt(rows, thumb, row)) {
            case geometry::ScrollPart::LineUp: --top_; break;
            case geometry::ScrollPart::LineDown: ++top_; break;
            case geometry::ScrollPart::PageUp: top_ -= rows; break;
            case geometry::ScrollPart::PageDown: top_ += rows; break;
            case geometry::ScrollPart::Thumb:
                dragging_ = true;
                dragRow_ = row;
                dragTop_ = top_;
                break;
        }
    }
    // Every change, e.g. LineDown past the end, is clamped back into range.
    ClampTop(w);
    Invalidate(w, true);
}

LRESULT EditClass::Proc(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            SetText(w, text ? text : "");
            // New text resets the selection and both scroll positions to the start.
            anchor_ = caret_ = 0;
            firstVisible_ = 0;
            top_ = 0;
            Invalidate(w, true);
            return TRUE;
        }
        case WM_PAINT: Paint(w); return 0;
        case WM_SETFOCUS:
        // Focus changes repaint because the selection shows only while focused.
        case WM_KILLFOCUS: Invalidate(w, true); return 0;
        case WM_CHAR: Type(w, static_cast<char32_t>(wParam)); return 0;
        case WM_KEYDOWN: KeyDown(w, static_cast<UINT>(wParam)); return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The click takes the focus first; negative cell coordinates count as 0.
            SetFocusTo(&w);
            const int column = std::max(0, geometry::CellColumnAt(static_cast<short>(LOWORD(lParam))));
            const int row = std::max(0, geometry::CellRowAt(static_cast<short>(HIWORD(lParam))));
            if (Multiline(w)) {
                const std::vector<TextLine> lines = Lines(w);
                const auto line = static_cast<std::size_t>(
                    std::clamp<long>(top_ + row, 0, static_cast<long>(lines.size()) - 1));
                MoveCaret(w, PosAt(w.Text(), lines[line], column), false);
            } else {
                // A single-line click is measured from the first shown character.
                const TextLine rest{firstVisible_, w.Text().size()};
                MoveCaret(w, PosAt(w.Text(), rest, column), false);
            }
            return 0;
        }
        case WM_NCLBUTTONDOWN:
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONUP:
            if (Multiline(w) && (w.Style() & WS_VSCROLL)) ScrollBar(w, message, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            if (Multiline(w)) {
                // A positive wheel delta scrolls back and a negative one scrolls on, three lines a
                // notch, then clamps.
                top_ += static_cast<short>(HIWORD(static_cast<LPARAM>(wParam))) > 0 ? -kWheelLines : kWheelLines;
                ClampTop(w);
                Invalidate(w, true);
            }
            return 0;
        case EM_SETSEL: {
            const auto start = static_cast<long>(static_cast<LPARAM>(wParam));
            const auto end = static_cast<long>(lParam);
            // start -1 drops the selection and keeps the caret.
            if (start == -1) {
                anchor_ = caret_;
            } else {
                auto clamp = [&](long v) {
                    // Negative values mean the text's end; others are clamped and snapped to a
                    // character start, so (0, -1) selects all.
                    return Snap(w.Text(), v < 0 ? w.Text().size() : std::min<std::size_t>(static_cast<std::size_t>(v), w.Text().size()));
                };
                anchor_ = clamp(start);
                caret_ = clamp(end);
            }
            if (!Multiline(w)) ScrollCaretIntoView(w);
            Invalidate(w, true);
            return 0;
        }
        case EM_GETSEL: {
            // Full offsets go through the optional DWORD pointers; the return value holds each one
            // capped at 0xFFFF.
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(Start());
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(End());
            return MAKELRESULT(static_cast<WORD>(std::min<std::size_t>(Start(), 0xFFFF)),
                               static_cast<WORD>(std::min<std::size_t>(End(), 0xFFFF)));
        }
        case EM_SCROLLCARET: ScrollCaretIntoView(w); Invalidate(w, true); return TRUE;
        // 0 asks for the largest limit; a lower limit stops only later insertions and leaves the
        // text as it is.
        case EM_LIMITTEXT: limit_ = wParam == 0 ? kLargestLimit : static_cast<std::size_t>(wParam); return 0;
        case EM_GETLIMITTEXT: return static_cast<LRESULT>(limit_);
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            Replace(w, text ? text : "");
            return 0;
        }
        // Toggling read-only changes only the style; Type and Delete check it on each key.
        case EM_SETREADONLY:
            SetStyle(w, wParam ? w.Style() | ES_READONLY : w.Style() & ~ES_READONLY);
            return TRUE;
        case EM_GETFIRSTVISIBLELINE: return Multiline(w) ? top_ : 0;
        case EM_GETLINECOUNT: return Multiline(w) ? static_cast<LRESULT>(Lines(w).size()) : 1;
        case EM_LINESCROLL:
            if (Multiline(w)) {
                top_ += static_cast<int>(lParam);
                ClampTop(w);
                Invalidate(w, true);
            }
            return TRUE;
        default: {
            LRESULT result = 0;
            HandleTextMessage(w, message, wParam, lParam, result);
            return result;
        }
    }
}

void EditClass::Paint(Window& w) {
    // The whole box is refilled first, so no earlier drawing remains.
    Painter p(w, false);
    const CellRect r = OuterCells(w);
    const Color bg = w.Enabled() ? Color::White : Color::Silver;
    const Color fg = w.Enabled() ? Color::Black : Color::Grey;
    p.Fill(r, bg, fg);
    // The selection shows only while the box has the focus, or always with ES_NOHIDESEL.
    const bool showSelection = Focus() == &w || (w.Style() & ES_NOHIDESEL);
    const std::size_t selStart = Start(), selEnd = End();
    auto drawRun = [&](int y, std::size_t begin, std::size_t end, int columns, bool password) {
        int x = r.left;
        for (const Cp932Char& c : SplitCp932(std::string_view(w.Text()).substr(begin, end - begin))) {
            const int width = password ? 1 : c.width;
            if (width <= 0) continue;
            // A character that would pass the last column ends the row, so a wide character never
            // shows half.
            if (x + width > r.left + columns) break;
            const std::size_t at = begin + c.offset;
            const bool selected = showSelection && at >= selStart && at < selEnd;
            p.Put(x, y, password ? U'*' : c.unicode, width, selected ? Color::White : fg, selected ? Color::Navy : bg);
            x += width;
        }
    };
    if (!Multiline(w)) {
        drawRun(r.top, std::min(firstVisible_, w.Text().size()), w.Text().size(), r.Width(), (w.Style() & ES_PASSWORD) != 0);
        return;
    }
    // Clamped again because the text or size may have changed since top_ was set.
    ClampTop(w);
    const std::vector<TextLine> lines = Lines(w);
    const int columns = TextColumns(w);
    for (int row = 0; row < r.Height(); ++row) {
        const std::size_t i = static_cast<std::size_t>(top_ + row);
        if (i >= lines.size()) break;
        drawRun(r.top + row, lines[i].begin, lines[i].end, columns, false);
    }
    // The scroll bar takes the last column and needs one more for text.
    if (!(w.Style() & WS_VSCROLL) || r.Width() < 2) return;
    const int x = r.right - 1;
    const int rows = r.Height();
    const geometry::ScrollThumb thumb = geometry::ScrollThumbOf(rows, static_cast<int>(lines.size()), top_);
    for (int row = 0; row < rows; ++row) {
        switch (geometry::ScrollPartAt(rows, thumb, row)) {
            case geometry::ScrollPart::LineUp: p.Put(x, r.top + row, U'▲', 1, Color::Black, Color::Silver); break;
            case geometry::ScrollPart::LineDown: p.Put(x, r.top + row, U'▼', 1, Color::Black, Color::Silver); break;
            case geometry::ScrollPart::Thumb: p.Put(x, r.top + row, U'█', 1, Color::Grey, Color::Silver); break;
            case geometry::ScrollPart::PageUp:
            case geometry::ScrollPart::PageDown: p.Put(x, r.top + row, U'░', 1, Color::Grey, Color::Silver); break;
        }
    }
}

std::optional<POINT> EditClass::Caret(const Window& w) const {
    const CellRect r = OuterCells(w);
    if (r.Empty()) return std::nullopt;
    if (!Multiline(w)) {
        // firstVisible_ is capped at caret_ so the measured run is never negative.
        const std::size_t from = std::min(firstVisible_, caret_);
        const std::string_view run = std::string_view(w.Text()).substr(from, caret_ - from);
        const int x = (w.Style() & ES_PASSWORD) ? static_cast<int>(SplitCp932(run).size()) : TextWidth(run);
        // The caret is held in the last column even if the measured text runs past it.
        return POINT{std::min(r.left + x, r.right - 1), r.top};
    }
    const std::vector<TextLine> lines = Lines(w);
    const auto line = static_cast<int>(LineOf(lines, caret_));
    // No caret while its line is scrolled out of view.
    if (line < top_ || line >= top_ + r.Height()) return std::nullopt;
    const TextLine& l = lines[static_cast<std::size_t>(line)];
    const int x = TextWidth(std::string_view(w.Text()).substr(l.begin, caret_ - l.begin));
    return POINT{std::min(r.left + x, r.left + TextColumns(w) - 1), r.top + line - top_};
}

}  // namespace

// Each call makes a new class object with fresh selection and scroll state.
std::unique_ptr<WindowClass> MakeEditClass() { return std::make_unique<EditClass>(); }

}  // namespace qx::wm
