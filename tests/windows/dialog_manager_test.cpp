// The dialog manager's decisions on a dialog built from a template (no backend, no
// loop), and Esc and the close box deciding alike in a running dialog.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/dialog_harness.h"
#include "platform/windows/dialog.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/window_registry.h"
#include "tests/windows/fixtures.h"

namespace qx::wm {
namespace {

using namespace testing_fixtures;

constexpr int kStop = 3000;

TEST(DialogManagerTest, CommandsTabStopsAndMnemonics) {
    WindowRegistry registry;
    Window& form = registry.CreateDialog(FormTemplate(), nullptr);
    const auto& c = form.Children();  // 0 text, 1 "&Name:", 2 name box, 3 "&Password:", 4 box, 5 "&Go", 6 Cancel
    Window* const nameBox = c[2];
    Window* const passwordBox = c[4];
    Window* const go = c[5];
    Window* const cancel = c[6];

    EXPECT_EQ(CancelCommand(form)->control, cancel);
    EXPECT_EQ(EnterCommand(form, nameBox)->control, go);   // the default button
    EXPECT_EQ(EnterCommand(form, cancel)->control, cancel);  // the focused one
    EXPECT_EQ(NextTabStop(form, nullptr, false), nameBox);
    EXPECT_EQ(NextTabStop(form, nullptr, true), cancel);
    EXPECT_EQ(NextTabStop(form, cancel, false), nameBox);  // wraps
    EXPECT_EQ(NextTabStop(form, nameBox, true), cancel);

    const auto label = MnemonicTarget(form, U'p');  // a label sends the focus on
    ASSERT_TRUE(label);
    EXPECT_EQ(label->control, passwordBox);
    EXPECT_FALSE(label->press);
    const auto button = MnemonicTarget(form, U'G');
    ASSERT_TRUE(button);
    EXPECT_EQ(button->control, go);
    EXPECT_TRUE(button->press);
    EXPECT_FALSE(MnemonicTarget(form, U'q'));
    EXPECT_FALSE(MnemonicTarget(form, U'!'));

    registry.SetEnabled(*passwordBox, false);
    EXPECT_EQ(NextTabStop(form, nameBox, false), go);
    EXPECT_EQ(MnemonicTarget(form, U'p')->control, go);  // the next tab stop after the label
    registry.SetEnabled(*cancel, false);
    EXPECT_FALSE(CancelCommand(form));  // a disabled Cancel button stops Esc
    registry.SetEnabled(*go, false);
    EXPECT_FALSE(EnterCommand(form, nameBox));

    // Without buttons: IDOK and IDCANCEL with no control.
    DialogTemplate bare = FormTemplate();
    bare.items.resize(5);
    Window& plain = registry.CreateDialog(bare, nullptr);
    EXPECT_EQ(EnterCommand(plain, nullptr)->id, IDOK);
    EXPECT_EQ(EnterCommand(plain, nullptr)->control, nullptr);
    EXPECT_EQ(CancelCommand(plain)->id, IDCANCEL);
}

// Esc and the close box take the same Cancel button, the dialog's first control with
// IDCANCEL (they used to take the first and the last), so they end a dialog alike.
TEST(DialogManagerTest, EscAndTheCloseBoxDecideAlike) {
    struct Case {
        const char* name;
        bool firstEnabled, secondEnabled;
        int result;
    };
    const Case cases[] = {
        {"the first Cancel disabled", false, true, kStop},
        {"the second Cancel disabled", true, false, IDCANCEL},
    };
    for (const Case& c : cases) {
        for (bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeBox ? ", close box" : ", Esc"));
            DialogTemplate t;
            t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            t.x = 20;
            t.y = 16;
            t.cx = 120;
            t.cy = 40;
            t.items = {
                Item(ControlClass::Button, IDCANCEL, "Cancel", WS_TABSTOP | (c.firstEnabled ? 0 : WS_DISABLED), 4, 4,
                     40, 8),
                Item(ControlClass::Button, IDCANCEL, "Close", WS_TABSTOP | (c.secondEnabled ? 0 : WS_DISABLED), 48,
                     4, 40, 8),
                Item(ControlClass::Button, kStop, "&Stop", WS_TABSTOP, 4, 20, 40, 8),
            };
            DialogHarness h;
            struct StopDlg : CDialog {
                using CDialog::CDialog;
                BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
                    if (LOWORD(static_cast<LPARAM>(wParam)) == kStop) {
                        EndDialog(kStop);
                        return TRUE;
                    }
                    return CDialog::OnCommand(wParam, lParam);
                }
            } dlg(t);
            if (closeBox) h.Input().ClickOn("[X]");
            else h.Input().Press(Key::Escape);
            h.Input().Alt('s');
            EXPECT_EQ(dlg.DoModal(), c.result);
        }
    }
}

}  // namespace
}  // namespace qx::wm
