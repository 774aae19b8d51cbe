// The compositor on the window manager's tree without a backend: frames, captions and
// controls in, cells out; only what is invalid is painted again; dialogs above clip
// the ones below and shadows fall on them; a screen too small for the active dialog
// gets its hint.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/windows/styles.h"
#include "platform/windows/window_manager.h"
#include "tests/windows/fixtures.h"

namespace qx::wm {
namespace {

using namespace testing_fixtures;

DialogTemplate Box(const char* caption, short x, short y) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = caption;
    t.x = x;
    t.y = y;
    t.cx = 18 * 4;  // 18 x 4 cells inside the frame
    t.cy = 4 * 8;
    t.items = {Item(ControlClass::Static, IDC_STATIC, "Hello", SS_LEFT, 4, 8, 40, 8)};
    return t;
}

// Cells [from, to) of row y, with frame characters as '#'.
std::string Row(const ScreenBuffer& s, int y, int from, int to) {
    std::u32string cells;
    for (int x = from; x < to; ++x) cells += s.At(x, y).ch ? s.At(x, y).ch : U'?';
    std::string out;
    for (char32_t c : cells) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += '#';  // frame and box characters
    }
    return out;
}

class CompositorTest : public ::testing::Test {
protected:
    void TearDown() override {
        while (!Manager().Registry().ZOrder().empty()) DestroyDialogWindow(Manager().Registry().ZOrder().back());
    }
    Compositor& screen_ = Manager().Screen();
    WindowRegistry& registry_ = Manager().Registry();
};

TEST_F(CompositorTest, DrawsTheTreeAndRepaintsOnlyWhatIsInvalid) {
    screen_.Resize(40, 12);
    Window& below = *CreateDialogWindow(Box("Below", 4, 8), nullptr);    // cells 1..20 x 1..6
    Window& above = *CreateDialogWindow(Box("Above", 40, 32), nullptr);  // cells 10..29 x 4..9
    Show(below, true);
    Show(above, true);
    screen_.Compose(registry_);
    const ScreenBuffer& s = screen_.Buffer();
    EXPECT_EQ(Row(s, 1, 1, 21), " Below          [X] ");
    EXPECT_EQ(s.At(2, 1).bg, Color::Grey);  // inactive
    EXPECT_EQ(Row(s, 3, 1, 9), "# Hello ");
    EXPECT_EQ(Row(s, 4, 10, 30), " Above          [X] ");
    EXPECT_EQ(s.At(11, 4).bg, Color::Navy);  // the active one
    EXPECT_EQ(Row(s, 6, 1, 21), "########## Hello    ");  // "Below"'s bottom, "Above" over it
    EXPECT_EQ(Row(s, 9, 10, 30), "####################");
    EXPECT_FALSE(screen_.NeedsPaint(registry_));

    // A label marked invalid is painted again; the frame around it is not.
    screen_.Buffer().At(1, 2).ch = U'!';
    screen_.Buffer().At(3, 3).ch = U'!';
    Invalidate(*below.Children()[0], false);
    EXPECT_TRUE(screen_.NeedsPaint(registry_));
    screen_.Compose(registry_);
    EXPECT_EQ(s.At(3, 3).ch, U'H');
    EXPECT_EQ(s.At(1, 2).ch, U'!');
    // A full redraw paints everything.
    screen_.RequestFullRedraw();
    screen_.Compose(registry_);
    EXPECT_EQ(s.At(1, 2).ch, U'│');
}

// The hint wraps to the screen's width over the last rows, so it reads whole however
// small the screen is; it goes once the dialog fits.
TEST_F(CompositorTest, AScreenTooSmallForTheActiveDialogShowsAHint) {
    Window& box = *CreateDialogWindow(Box("Box", 0, 0), nullptr);
    Show(box, true);
    for (const auto& [columns, rows] : {std::pair{16, 5}, std::pair{40, 3}, std::pair{19, 7}}) {
        screen_.Resize(columns, rows);
        screen_.Compose(registry_);
        std::string words;
        int hintRows = 0;
        for (int y = 0; y < rows; ++y) {
            if (screen_.Buffer().At(0, y).bg != Color::Yellow) continue;
            ++hintRows;
            std::string row = screen_.Buffer().RowText(y);
            row.erase(row.find_last_not_of(' ') + 1);
            words += (words.empty() ? "" : " ") + row.substr(row.find_first_not_of(' '));
        }
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        EXPECT_EQ(words, "The terminal is too small for this window: enlarge it.");
        EXPECT_EQ(screen_.Buffer().At(columns - 1, rows - 1).bg, Color::Yellow) << "on the last rows";
        EXPECT_LE(hintRows, rows);
    }
    screen_.Resize(30, 10);
    screen_.Compose(registry_);
    EXPECT_NE(screen_.Buffer().At(0, 9).bg, Color::Yellow);
}

// Every dialog casts a shadow right and below on what lies under it, not on the dialogs
// above it; the caption keeps a blank column before the close box.
TEST_F(CompositorTest, DialogsCastShadowsAndCaptionsLeaveRoomForTheCloseBox) {
    screen_.Resize(40, 12);
    Window& below = *CreateDialogWindow(Box("A caption far too long", 4, 8), nullptr);  // cells 1..20 x 1..6
    Window& above = *CreateDialogWindow(Box("Above", 40, 32), nullptr);                 // cells 10..29 x 4..9
    Show(below, true);
    Show(above, true);
    screen_.Compose(registry_);
    const ScreenBuffer& s = screen_.Buffer();
    EXPECT_EQ(Row(s, 1, 1, 21), " A caption far  [X] ");
    auto shaded = [&](int x, int y) { return s.At(x, y).bg == Color::Black && s.At(x, y).fg == Color::Grey; };
    // "Above": two columns on its right from its second row, a row below from its third column.
    EXPECT_FALSE(shaded(30, 4));
    EXPECT_TRUE(shaded(30, 5));
    EXPECT_TRUE(shaded(31, 10));
    EXPECT_FALSE(shaded(11, 10));
    EXPECT_TRUE(shaded(12, 10));
    EXPECT_FALSE(shaded(32, 6));
    // "Below" shades the desktop, but not "Above" over it.
    EXPECT_TRUE(shaded(21, 2));
    EXPECT_FALSE(shaded(21, 5)) << "inside the dialog above";
    EXPECT_EQ(s.At(0, 0).bg, Color::Teal) << "the desktop";
}

}  // namespace
}  // namespace qx::wm
