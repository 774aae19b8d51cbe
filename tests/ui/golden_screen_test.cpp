// Whole screens of the real dialogs at 80 x 24, compared exactly with reviewed
// screenshots in tests/ui/golden/: the splash in colour and in monochrome, the
// agreement dialog, and the About dialog over it. Each file holds the screen's rows,
// then the picture cells of the dialog on top as quadrant samples (palette digits; see
// platform/testing/screen_shot.h). The program's two pictures, the splash picture and
// the About dialog's icon, are also kept as the dialogs draw them for each kind of
// screen: quadrant blocks in colour, half blocks in colour (the Linux console's font),
// and monochrome. After a deliberate change to the artwork or the layout, regenerate
// with
//     QX_UPDATE_GOLDEN=1 build/tests/ui/ui_tests --gtest_filter='GoldenScreen*'
// and review the diff of the .txt files, and the screens as pictures, before committing.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/screen_shot.h"
#include "platform/windows/geometry.h"
#include "platform/windows/image.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "ui/agreement_dlg.h"
#include "ui/splash_dlg.h"

namespace qx {
namespace {

using namespace ui_testing;

// The screen's rows, then the cells of block glyphs inside the window `w` (a picture or
// an icon; not a button's shadow) as samples, cropped to where they are.
std::string ShotWithPicture(const ScreenBuffer& s, CWnd& w) {
    CRect r;
    w.GetWindowRect(r);
    const CellRect cells = geometry::CellsOf(r);
    const int x0 = cells.left, x1 = cells.right, y0 = cells.top, y1 = cells.bottom;
    int left = x1, top = y1, right = x0, bottom = y0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!s.Contains(x, y) || !BlockQuadrants(s.At(x, y).ch)) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    return ScreenRows(s) + "picture:\n" + (right > left ? PictureSamples(s, left, top, right, bottom) : "");
}

struct GoldenCase {
    const char* file;
    ScreenCapabilities screen;
    bool picture;  // the window on top shows a picture
    // Runs the dialog; `shoot` is called with the window on top once it is drawn.
    std::function<void(DialogHarness&, const std::function<void(CWnd&)>& shoot)> run;
};

void RunSplash(DialogHarness& h, const std::function<void(CWnd&)>& shoot) {
    CSplashDlg dlg;
    h.Input().Then([&] { shoot(dlg); }).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void RunAgreement(DialogHarness& h, const std::function<void(CWnd&)>& shoot) {
    CAgreementDlg dlg;
    h.Input().Then([&] { shoot(dlg); }).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void RunAboutOverAgreement(DialogHarness& h, const std::function<void(CWnd&)>& shoot) {
    CAgreementDlg dlg;
    h.Input().Alt('a').Then([&] {
        CWnd* ok = CWnd::GetFocus();  // the About dialog's OK button
        ASSERT_NE(ok, nullptr);
        shoot(*ok->GetParent()->GetDlgItem(IDC_STATIC));  // its icon
    });
    h.Input().Press(Key::Escape).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(GoldenScreenTest, DialogsAt80x24) {
    const GoldenCase cases[] = {
        {"splash.txt", {ColorDepth::Sixteen, true}, true, RunSplash},
        {"splash-mono.txt", {ColorDepth::Mono, true}, true, RunSplash},
        {"agreement.txt", {ColorDepth::Sixteen, true}, false, RunAgreement},
        {"about.txt", {ColorDepth::Sixteen, true}, true, RunAboutOverAgreement},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.file);
        DialogHarness h(80, 24);
        ResourcesFor resources;
        h.Input().SetCapabilities(c.screen);
        std::string shot;
        c.run(h, [&](CWnd& w) { shot = c.picture ? ShotWithPicture(h.Screen(), w) : ScreenRows(h.Screen()); });
        ExpectGolden(std::string(QX_UI_GOLDEN_DIR) + "/" + c.file, shot);
    }
}

// The samples of a picture drawn at the top-left corner of window `w`, over the cells
// its size rounds to.
std::string PictureIn(const ScreenBuffer& s, CWnd& w, int width, int height) {
    CRect r;
    w.GetWindowRect(r);
    const CellRect cells = geometry::CellsOf({r.left, r.top, r.left + width, r.top + height});
    return PictureSamples(s, cells.left, cells.top, cells.right, cells.bottom);
}

// The splash picture as its dialog shows it: the owner-drawn button that holds it.
std::string SplashPicture(DialogHarness& h) {
    const std::optional<Image> picture = LoadBitmapImage(ResourceName(kSplashBitmapName));
    CSplashDlg dlg;
    std::string shot;
    h.Input().Then([&] { shot = PictureIn(h.Screen(), *dlg.GetDlgItem(IDOK), picture->width, picture->height); });
    h.Input().Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    return shot;
}

// The program's icon as the About dialog shows it: its first static control.
std::string AboutIcon(DialogHarness& h) {
    const std::optional<Image> icon = LoadIconImage(IDI_DOWNLOADER);
    CAgreementDlg dlg;
    std::string shot;
    h.Input().Alt('a').Then([&] {
        CWnd* about = CWnd::GetFocus()->GetParent();
        shot = PictureIn(h.Screen(), *about->GetDlgItem(IDC_STATIC), icon->width, icon->height);
    });
    h.Input().Press(Key::Escape).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    return shot;
}

TEST(GoldenScreenTest, PicturesOnEveryKindOfScreen) {
    struct Screen {
        const char* heading;
        ScreenCapabilities capabilities;
    };
    const Screen screens[] = {
        {"quadrants, 16 colours", {ColorDepth::Sixteen, true}},
        {"half blocks, 16 colours", {ColorDepth::Sixteen, false}},
        {"quadrants, monochrome", {ColorDepth::Mono, true}},
    };
    const std::pair<const char*, std::string (*)(DialogHarness&)> pictures[] = {
        {"splash-picture.txt", SplashPicture},
        {"about-icon.txt", AboutIcon},
    };
    for (const auto& [file, draw] : pictures) {
        SCOPED_TRACE(file);
        std::string renderings;
        for (const Screen& screen : screens) {
            DialogHarness h(80, 24);
            ResourcesFor resources;
            h.Input().SetCapabilities(screen.capabilities);
            if (!renderings.empty()) renderings += '\n';
            renderings += std::string(screen.heading) + ":\n" + draw(h);
        }
        ExpectGolden(std::string(QX_UI_GOLDEN_DIR) + "/" + file, renderings);
    }
}

}  // namespace
}  // namespace qx
