// The compositor on the window manager's tree without a backend: frames, captions and
// controls in, cells out; only what is invalid is painted again; dialogs above clip
// the ones below; a screen too small for the active dialog gets its hint.
#include <string>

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

TEST_F(CompositorTest, AScreenTooSmallForTheActiveDialogShowsAHint) {
    screen_.Resize(16, 5);
    Window& box = *CreateDialogWindow(Box("Box", 0, 0), nullptr);
    Show(box, true);
    screen_.Compose(registry_);
    EXPECT_EQ(screen_.Buffer().RowText(4), " The terminal is");
    EXPECT_EQ(screen_.Buffer().At(0, 4).bg, Color::Yellow);
    screen_.Resize(30, 10);
    screen_.Compose(registry_);
    EXPECT_EQ(screen_.Buffer().RowText(9), std::string(30, ' '));
}

}  // namespace
}  // namespace qx::wm
