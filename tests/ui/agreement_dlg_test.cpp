// The agreement dialog with its view-only text and the About dialog over it: how it
// ends, the tab order through the text, what the text lets through, and a missing
// agreement text.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/geometry.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_dlg.h"
#include "ui/agreement_dlg.h"

namespace qx {
namespace {

using namespace ui_testing;

// Returns the agreement text control as a CEdit so its line and scroll queries can be used. The
// dialog must already exist, which is why every caller runs inside a Then callback during DoModal.
CEdit& TextBox(CAgreementDlg& dlg) { return *static_cast<CEdit*>(dlg.GetDlgItem(IDC_AGREEMENT_TEXT)); }

// Where the text box is on the screen: a cell inside its text.
std::pair<int, int> TextCell(CAgreementDlg& dlg) {
    // Turns the box's pixel rectangle into cell coordinates and steps 3 columns right and 2 rows
    // down, past the border into the text. For example, a left edge of 160 px with 8 px cells
    // gives column 20 + 3 = 23.
    CRect r;
    TextBox(dlg).GetWindowRect(r);
    return {r.left / kCellWidthPx + 3, r.top / kCellHeightPx + 2};
}

// Each case runs a fresh harness and dialog. It checks that Yes has the focus at first, then that
// the scripted input ends DoModal with the expected code and shows no message box.
TEST(AgreementDlgTest, WaysOfEnding) {
    struct Case {
        const char* name;
        std::function<void(HeadlessBackend&)> script;
        int result;
    };
    // One Tab moves the focus to No, so Enter there cancels. Two Tabs reach the text, and Esc
    // still cancels from there. Alt+F4 is sent as a raw key event, while Alt() is only used with
    // letters.
    const std::vector<Case> cases = {
        {"Enter at once accepts (Yes has the focus)", [](HeadlessBackend& in) { in.Press(Key::Enter); }, IDOK},
        {"a click on Yes", [](HeadlessBackend& in) { in.ClickOn("はい(Y)"); }, IDOK},
        {"Alt+Y", [](HeadlessBackend& in) { in.Alt('y'); }, IDOK},
        {"a click on No", [](HeadlessBackend& in) { in.ClickOn("いいえ(N)"); }, IDCANCEL},
        {"Enter on No", [](HeadlessBackend& in) { in.Press(Key::Tab).Press(Key::Enter); }, IDCANCEL},
        {"Alt+N", [](HeadlessBackend& in) { in.Alt('n'); }, IDCANCEL},
        {"Esc", [](HeadlessBackend& in) { in.Press(Key::Escape); }, IDCANCEL},
        {"Esc from the text", [](HeadlessBackend& in) { in.Press(Key::Tab).Press(Key::Tab).Press(Key::Escape); },
         IDCANCEL},
        {"the close box", [](HeadlessBackend& in) { in.ClickOn("[X]"); }, IDCANCEL},
        {"Alt+F4", [](HeadlessBackend& in) { in.Event({InputEvent::Kind::Key, {Key::F4, 0, true}, {}}); },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness u;
        CAgreementDlg dlg;
        // This is queued before the script, so the focus check runs first, as soon as the dialog
        // is up.
        u.h.Input().Then([&] { EXPECT_EQ(FocusId(), IDOK); });
        c.script(u.h.Input());
        // DoModal plays the queued input, so every script must end the dialog or this call would
        // not return.
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_TRUE(u.h.MessageBoxes().empty());
    }
}

TEST(AgreementDlgTest, TheTextIsTheWholeAgreementEndingWithItsLastSentence) {
    UiHarness u;
    CAgreementDlg dlg;
    u.h.Input().Then([&] {
        const std::string text = ItemText(dlg, IDC_AGREEMENT_TEXT);
        // The expected last sentence mark goes through Sjis so it can be compared byte for byte
        // with the control's text.
        const std::string last = Sjis("。");
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
        // 29 lines between CR LF pairs; the box wraps them further at its width.
        std::size_t breaks = 0;
        // Each search restarts two bytes past the last CR LF found. The count of breaks plus one
        // gives the number of source lines.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++breaks;
        EXPECT_EQ(breaks + 1, 29u);
        // This is at least 29, not exactly 29, because wrapping at the box's width can only add
        // lines.
        EXPECT_GE(TextBox(dlg).GetLineCount(), 29);
        EXPECT_EQ(TextBox(dlg).GetFirstVisibleLine(), 0);
        // A text view window exists when the text loaded. The missing-text test expects it to be
        // null.
        EXPECT_NE(dlg.m_textView.m_hWnd, nullptr);
    }).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Tab order: Yes, No, the text, About. Tabbing into the text shows its end with
// nothing selected; Enter there does nothing; Tab and Shift+Tab leave it.
TEST(AgreementDlgTest, TabbingThroughTheText) {
    UiHarness u;
    CAgreementDlg dlg;
    int length = 0;
    // This runs three times: on tabbing into the text, after Enter there, and on Shift+Tab back
    // into it. An empty selection at the text's length puts the caret at the end. A first visible
    // line above 0 means the box scrolled to show that end.
    auto expectEndShownUnselected = [&] {
        EXPECT_EQ(FocusId(), IDC_AGREEMENT_TEXT);
        length = TextBox(dlg).GetWindowTextLength();
        EXPECT_EQ(Selection(dlg, IDC_AGREEMENT_TEXT), std::make_pair(length, length));
        EXPECT_GT(TextBox(dlg).GetFirstVisibleLine(), 0);
    };
    // Two Tabs from Yes reach the text. Each Shift+Tab walks the same order backwards.
    u.h.Input()
        .Press(Key::Tab)
        .Then([&] { EXPECT_EQ(FocusId(), IDCANCEL); })
        .Press(Key::Tab)
        .Then(expectEndShownUnselected)
        .Press(Key::Enter)
        .Then(expectEndShownUnselected)
        .Press(Key::Tab)
        .Then([&] { EXPECT_EQ(FocusId(), IDC_ABOUT); })
        .Press(Key::BackTab)
        .Then(expectEndShownUnselected)
        .Press(Key::BackTab)
        .Then([&] { EXPECT_EQ(FocusId(), IDCANCEL); })
        .Press(Key::BackTab)
        .Then([&] { EXPECT_EQ(FocusId(), IDOK); })
        .Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(AgreementDlgTest, PagesScrollButArrowsHomeEndAndTypingDoNothing) {
    UiHarness u;
    CAgreementDlg dlg;
    int bottom = 0;
    std::pair<int, int> selection;
    std::string text;
    // The text, scroll position and selection are recorded once the focus is in the text. The keys
    // that follow must leave all three unchanged.
    u.h.Input()
        .Press(Key::Tab)
        .Press(Key::Tab)
        .Then([&] {
            text = ItemText(dlg, IDC_AGREEMENT_TEXT);
            bottom = TextBox(dlg).GetFirstVisibleLine();
            selection = Selection(dlg, IDC_AGREEMENT_TEXT);
        })
        .Press(Key::Up).Press(Key::Home).Press(Key::Left).Press(Key::Down).Press(Key::End)
        .Type("x").Press(Key::Backspace).Press(Key::Delete)
        .Then([&] {
            EXPECT_EQ(TextBox(dlg).GetFirstVisibleLine(), bottom);
            EXPECT_EQ(Selection(dlg, IDC_AGREEMENT_TEXT), selection);
            EXPECT_EQ(ItemText(dlg, IDC_AGREEMENT_TEXT), text);
            EXPECT_EQ(FocusId(), IDC_AGREEMENT_TEXT);
        })
        .Press(Key::PageUp)
        .Then([&] { EXPECT_LT(TextBox(dlg).GetFirstVisibleLine(), bottom); })
        .Then([&] {
            for (int i = 0; i < 20; ++i) u.h.Input().Press(Key::PageUp);
            u.h.Input().Then([&] { EXPECT_EQ(TextBox(dlg).GetFirstVisibleLine(), 0); }).Press(Key::PageDown);
            u.h.Input().Then([&] { EXPECT_GT(TextBox(dlg).GetFirstVisibleLine(), 0); }).Press(Key::Escape);
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(u.h.MessageBoxes().size(), 0u);
}

// The arrow keys move the focus within a group: Yes and No form one (wrapping round),
// the About button is alone in its own; the text keeps its own rule (above).
TEST(AgreementDlgTest, ArrowKeysMoveTheFocusWithinAGroupOfButtons) {
    struct Case {
        const char* name;
        std::function<void(HeadlessBackend&)> script;
        int focus;
    };
    const std::vector<Case> cases = {
        {"Right from Yes", [](HeadlessBackend& in) { in.Press(Key::Right); }, IDCANCEL},
        {"Down from Yes", [](HeadlessBackend& in) { in.Press(Key::Down); }, IDCANCEL},
        {"Right from No wraps to Yes", [](HeadlessBackend& in) { in.Press(Key::Right).Press(Key::Right); }, IDOK},
        {"Left from Yes wraps to No", [](HeadlessBackend& in) { in.Press(Key::Left); }, IDCANCEL},
        {"Up from No", [](HeadlessBackend& in) { in.Press(Key::Tab).Press(Key::Up); }, IDOK},
        {"About stays", [](HeadlessBackend& in) { in.Press(Key::BackTab).Press(Key::Left).Press(Key::Down); },
         IDC_ABOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness u;
        CAgreementDlg dlg;
        // The script is queued first, then the focus check and Esc after it, so the check sees
        // where the script left the focus.
        c.script(u.h.Input());
        u.h.Input().Then([&] { EXPECT_EQ(FocusId(), c.focus); }).Press(Key::Escape);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Arrows only move the focus, so no About dialog opens and no box asks a question.
        EXPECT_TRUE(u.h.MessageBoxes().empty()) << "no About dialog, no answer";
    }
}

// The thumb follows the pointer while the button is held: dragged to the bottom of the
// track it shows the text's end, dragged half way back the middle; the focus stays.
TEST(AgreementDlgTest, DraggingTheThumbScrollsTheText) {
    UiHarness u;
    CAgreementDlg dlg;
    int atBottom = -1, halfWay = -1, lines = 0, rows = 0;
    u.h.Input().Then([&] {
        CRect r;
        TextBox(dlg).GetWindowRect(r);
        const CellRect cells = geometry::CellsOf(r);
        // The right-hand column of the box holds the scroll bar. `rows` is the box's height in
        // cells, used both as the middle point and as the page height.
        const int x = cells.right - 1, top = cells.top, bottom = cells.bottom;
        rows = bottom - top;
        lines = TextBox(dlg).GetLineCount();
        int thumb = -1;
        // The scan covers the track between its end cells and stops at the first thumb block it
        // finds.
        for (int y = top + 1; y < bottom - 1 && thumb < 0; ++y) {
            if (u.h.Screen().At(x, y).ch == U'█') thumb = y;
        }
        ASSERT_EQ(thumb, top + 1) << "the thumb starts at the top";
        // These events are queued inside the Then, after the geometry is known. The button is
        // pressed on the thumb and held through two moves. The position is read at the bottom
        // before the drag comes back to the middle and releases.
        u.h.Input()
            .Mouse(x, thumb, MouseButton::Left, MouseAction::Press)
            .Mouse(x, top + rows / 2, MouseButton::Left, MouseAction::Move)
            .Mouse(x, bottom - 2, MouseButton::Left, MouseAction::Move)
            .Then([&] { atBottom = TextBox(dlg).GetFirstVisibleLine(); })
            .Mouse(x, top + rows / 2, MouseButton::Left, MouseAction::Move)
            .Mouse(x, top + rows / 2, MouseButton::Left, MouseAction::Release)
            .Then([&] {
                halfWay = TextBox(dlg).GetFirstVisibleLine();
                // Dragging the scroll bar does not take the focus from Yes.
                EXPECT_EQ(FocusId(), IDOK);
            })
            .Press(Key::Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // At the bottom the last page shows, so the first visible line is lines minus rows. For
    // example, 40 lines in a 10-row box gives 30.
    EXPECT_EQ(atBottom, lines - rows);
    EXPECT_GT(halfWay, 0);
    EXPECT_LT(halfWay, atBottom);
}

TEST(AgreementDlgTest, ClicksInTheTextNeitherFocusNorSelect) {
    struct Case {
        const char* name;
        MouseButton button;
        MouseAction action;
    };
    const std::vector<Case> cases = {
        {"left click", MouseButton::Left, MouseAction::Press},
        {"double click", MouseButton::Left, MouseAction::DoubleClick},
        {"right click", MouseButton::Right, MouseAction::Press},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness u;
        CAgreementDlg dlg;
        std::pair<int, int> cell;
        std::pair<int, int> selection;
        // The target cell and the starting selection are recorded once the dialog is drawn.
        u.h.Input().Then([&] {
            cell = TextCell(dlg);
            selection = Selection(dlg, IDC_AGREEMENT_TEXT);
        });
        // The mouse events are queued from inside a later Then, so `cell` is filled before they
        // are built.
        u.h.Input().Then([&] {
            u.h.Input().Mouse(cell.first, cell.second, c.button, c.action);
            u.h.Input().Mouse(cell.first, cell.second, c.button, MouseAction::Release);
            u.h.Input().Then([&] {
                EXPECT_EQ(FocusId(), IDOK);
                EXPECT_EQ(Selection(dlg, IDC_AGREEMENT_TEXT), selection);
                EXPECT_EQ(TextBox(dlg).GetFirstVisibleLine(), 0);
            });
            // The focus never left Yes, so Enter accepts and DoModal returns IDOK.
            u.h.Input().Press(Key::Enter);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

TEST(AgreementDlgTest, AboutOpensCentredOverTheAgreementWhichWaitsUntilItCloses) {
    struct Case {
        const char* name;
        std::function<void(HeadlessBackend&)> close;
    };
    const std::vector<Case> cases = {
        {"OK", [](HeadlessBackend& in) { in.ClickOn("OK"); }},
        {"Enter", [](HeadlessBackend& in) { in.Press(Key::Enter); }},
        {"Esc", [](HeadlessBackend& in) { in.Press(Key::Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness u;
        CAgreementDlg dlg;
        CRect agreement;
        // The agreement's rectangle is read before Alt+A opens About, to compare the two centres
        // later.
        u.h.Input()
            .Then([&] { dlg.GetWindowRect(agreement); })
            .Alt('a')
            .Then([&] {
                EXPECT_TRUE(Shows(u.h, "version1.02"));
                // The agreement is disabled while About is open, which is how it waits.
                EXPECT_FALSE(dlg.IsWindowEnabled());
                CWnd* focus = CWnd::GetFocus();
                ASSERT_NE(focus, nullptr);
                CRect about;
                // About's rectangle is read through the parent of its focused OK button.
                focus->GetParent()->GetWindowRect(about);
                // These are sums of the two edges, twice each centre, so a tolerance of two cells
                // allows one cell off centre. For example, left 100 and right 300 against 150 and
                // 250 both sum to 400, a difference of 0.
                EXPECT_LE(std::abs((about.left + about.right) - (agreement.left + agreement.right)), 2 * kCellWidthPx);
                EXPECT_LE(std::abs((about.top + about.bottom) - (agreement.top + agreement.bottom)), 2 * kCellHeightPx);
                EXPECT_EQ(FocusId(), IDOK);  // the About dialog's OK
            })
            // Keys meant for the agreement go to About while it is open: Alt+N does
            // nothing there.
            .Alt('n');
        c.close(u.h.Input());
        u.h.Input()
            .Then([&] {
                EXPECT_FALSE(Shows(u.h, "version1.02"));
                EXPECT_TRUE(dlg.IsWindowEnabled());
                EXPECT_EQ(FocusId(), IDOK);  // where it was: a mnemonic does not move it
            })
            .Press(Key::Escape);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
}

TEST(AgreementDlgTest, AMissingOrEmptyTextLeavesTheBoxEmptyAndTheDialogUsable) {
    // A real byte gives the empty entry a valid pointer while its size stays 0.
    const std::byte nothing{};
    const std::vector<ResourceEntry> emptyText = {
        {ResourceName(kResourceTypeBin), ResourceName(WORD{IDR_AGREEMENT_TEXT}), &nothing, 0}};
    struct Case {
        const char* name;
        std::vector<ResourceEntry> extra;
    };
    // The missing case passes no extra entry. The empty case passes a zero-length entry under the
    // agreement text's name.
    const std::vector<Case> cases = {{"missing", {}}, {"empty", emptyText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The predicate picks out the agreement text resource, and `c.extra` supplies what takes
        // its place, if anything.
        UiHarness u(0, [](const ResourceEntry& e) { return IsResource(e, kResourceTypeBin, WORD{IDR_AGREEMENT_TEXT}); },
                    c.extra);
        CAgreementDlg dlg;
        // The empty text still takes the focus on the second Tab. Enter on About opens it and Esc
        // closes it. Three Shift+Tabs return to Yes, whose Enter gives IDOK.
        u.h.Input()
            .Then([&] {
                // Without text the box is empty and no text view window is made.
                EXPECT_EQ(ItemText(dlg, IDC_AGREEMENT_TEXT), "");
                EXPECT_EQ(dlg.m_textView.m_hWnd, nullptr);
                EXPECT_EQ(FocusId(), IDOK);
            })
            .Press(Key::Tab)
            .Press(Key::Tab)
            .Then([&] { EXPECT_EQ(FocusId(), IDC_AGREEMENT_TEXT); })
            .Press(Key::Tab)
            .Press(Key::Enter)  // About
            .Press(Key::Escape)
            .Press(Key::BackTab)
            .Press(Key::BackTab)
            .Press(Key::BackTab)
            .Press(Key::Enter);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

}  // namespace
}  // namespace qx
