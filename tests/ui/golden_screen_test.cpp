// Whole screens of the real dialogs and message boxes at 80 x 24, compared exactly with
// reviewed screenshots in tests/ui/golden/: every one in 16 colours and in monochrome,
// each file the screen's rows and then a letter per cell for how the terminal shows
// it. The program's two pictures, the splash picture and the About dialog's icon, are
// also kept as the dialogs draw them for each kind of screen: quadrant blocks in
// colour, half blocks in colour (the Linux console's font), and monochrome. After a
// deliberate change to the artwork or the layout, regenerate with
//     QX_UPDATE_GOLDEN=1 build/tests/ui/ui_tests --gtest_filter='GoldenScreen*'
// and review the diff of the .txt files, and the screens as pictures, before committing.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sockets/resolver.h"
#include "platform/strings/format.h"
#include "platform/terminal/color_map.h"
#include "platform/testing/held_resolver.h"
#include "platform/testing/screen_shot.h"
#include "platform/windows/geometry.h"
#include "platform/windows/image.h"
#include "platform/windows/message_box.h"
#include "res/resource_ids.h"
#include "tests/ui/scripted_router.h"
#include "tests/ui/ui_test_support.h"
#include "ui/agreement_dlg.h"
#include "ui/lookup_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/splash_dlg.h"
#include "ui/target_dlg.h"

namespace qx {
namespace {

using namespace ui_testing;

// A cell's look as the terminal shows it on a screen of `depth`: colours (none on a
// monochrome screen) and attributes.
std::string LookOf(const DrawStyle& d, ColorDepth depth) {
    static const char* const kNames[] = {"black", "dark red", "dark green", "olive", "navy", "purple",
                                         "teal", "silver", "grey", "red", "lime", "yellow",
                                         "blue", "magenta", "cyan", "white"};
    std::string look;
    if (depth != ColorDepth::Mono) {
        look = std::string(kNames[static_cast<int>(d.fg)]) + " on " + kNames[static_cast<int>(d.bg)];
    }
    for (const auto& [on, name] : {std::pair{d.bold, "bold"}, {d.underline, "underline"}, {d.reverse, "reverse"}}) {
        if (on) look += (look.empty() ? "" : ", ") + std::string(name);
    }
    return look.empty() ? "plain" : look;
}

// The screen's rows, then the same rows with one letter per cell for how the terminal
// shows it, then what each letter stands for.
std::string StyledShot(const ScreenBuffer& s, ColorDepth depth) {
    static const std::string kKeys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> looks;
    std::string styles;
    for (int y = 0; y < s.Rows(); ++y) {
        for (int x = 0; x < s.Columns(); ++x) {
            const std::string look = LookOf(MapCellStyle(s.At(x, y), depth), depth);
            auto at = std::find(looks.begin(), looks.end(), look);
            if (at == looks.end()) at = looks.insert(looks.end(), look);
            const auto i = static_cast<std::size_t>(at - looks.begin());
            styles += i < kKeys.size() ? kKeys[i] : '?';
        }
        styles += '\n';
    }
    std::string legend;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        legend += std::string(1, i < kKeys.size() ? kKeys[i] : '?') + " " + looks[i] + "\n";
    }
    return ScreenRows(s) + "looks:\n" + styles + legend;
}

using Shoot = std::function<void()>;  // records the screen as it is now
struct GoldenCase {
    const char* name;
    // Runs a dialog or a message box and calls `shoot` once it is drawn.
    std::function<void(DialogHarness&, const Shoot& shoot)> run;
};

template <typename Dialog>
void RunDialog(DialogHarness& h, const Shoot& shoot) {
    Dialog dlg;
    h.Input().Then(shoot).Press(Key::Escape);
    dlg.DoModal();
}

void RunAboutOverAgreement(DialogHarness& h, const Shoot& shoot) {
    CAgreementDlg dlg;
    h.Input().Alt('a').Then(shoot).Press(Key::Escape).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void RunTarget(DialogHarness& h, const Shoot& shoot) {
    CTargetDlg dlg;
    dlg.m_targetText = "QX210-NODE";
    h.Input().Press(Key::Tab).Type("secret").Then(shoot).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

void RunLookup(DialogHarness& h, const Shoot& shoot) {
    HeldResolver resolver;
    resolver.hold = true;
    ScopedResolver scoped(resolver);
    DownloadJob job = RouterJob();
    CLookupDlg dlg;
    dlg.m_pJob = &job;
    h.Input().Then(shoot).Press(Key::Escape);
    dlg.DoModal();
    resolver.Release();
    ASSERT_TRUE(WaitForLookups(std::chrono::seconds(10)));
}

// The progress dialog half way through the transfer (or, `atCommand`, while it asks
// the router for download mode).
void RunProgress(DialogHarness& h, const Shoot& shoot, bool atCommand) {
    ScriptedNetwork net(h.Clock());
    ScopedNetwork scopedNet(net);
    DownloadJob job = RouterJob();
    CProgressDlg dlg;
    dlg.SetJob(&job);
    PlayRouter(net, [&](const SentDatagram& sent) {
        if (atCommand ? sent.to.port == 7 : BlockOf(sent.bytes) == kBlocks / 2) shoot();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// A message box as the program shows it, its text formatted from the string table.
std::function<void(DialogHarness&, const Shoot&)> Box(UINT id, UINT style, const char* arg1 = "10.0.0.5",
                                                      const char* arg2 = nullptr) {
    return [=](DialogHarness& h, const Shoot& shoot) {
        CString text;
        if (arg2) AfxFormatString2(text, id, arg1, arg2);
        else AfxFormatString1(text, id, arg1);
        h.Input().Then(shoot).Press(Key::Escape);
        AfxMessageBox(text.GetString(), style);
    };
}

void RunTallQuestion(DialogHarness& h, const Shoot& shoot) {
    std::string version;
    for (int i = 1; i <= 60; ++i) version += "1.0" + std::to_string(i % 10) + (i < 60 ? "\n" : "");
    CString text;
    AfxFormatString2(text, IDS_VERSION_NOT_NEWER, version.c_str(), "1.02");
    h.Input().Then(shoot).Press(Key::Escape);
    EXPECT_EQ(AfxMessageBox(text.GetString(), MB_ICONEXCLAMATION | MB_OKCANCEL), IDCANCEL);
}

void RunTooLong(DialogHarness& h, const Shoot& shoot) {
    CTargetDlg dlg;
    const std::string target(33, 't');
    dlg.m_targetText = target.c_str();
    h.Input().Press(Key::Enter).Then(shoot).Press(Key::Enter).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Every dialog and every message box of the program, each in 16 colours (NAME.txt)
// and in monochrome (NAME-mono.txt).
TEST(GoldenScreenTest, EveryDialogAndMessageBoxAt80x24) {
    constexpr UINT kOk = MB_ICONEXCLAMATION | MB_OK;
    constexpr UINT kOkCancel = MB_ICONEXCLAMATION | MB_OKCANCEL;
    const GoldenCase cases[] = {
        {"splash", RunDialog<CSplashDlg>},
        {"agreement", RunDialog<CAgreementDlg>},
        {"about", RunAboutOverAgreement},
        {"target", RunTarget},
        {"lookup", RunLookup},
        {"progress-command", [](DialogHarness& h, const Shoot& s) { RunProgress(h, s, true); }},
        {"progress-transfer", [](DialogHarness& h, const Shoot& s) { RunProgress(h, s, false); }},
        {"box-too-long", RunTooLong},
        {"box-confirm", Box(IDS_CONFIRM_DOWNLOAD, kOkCancel)},
        {"box-version-not-newer", Box(IDS_VERSION_NOT_NEWER, kOkCancel, "1.02", "1.02")},
        {"box-version-not-newer-tall", RunTallQuestion},
        {"box-cancelled", Box(IDS_DL_CANCELLED, kOk, "10.0.0.5", "59143")},
        {"box-succeeded", Box(IDS_DL_SUCCEEDED, kOk, "10.0.0.5", "0")},
        {"box-failed-70002", Box(IDS_DL_FAILED, kOk, "10.0.0.5", "70002")},
        {"box-refused", Box(IDS_DL_REFUSED, kOk, "10.0.0.5", "59158")},
        {"box-timeout", Box(IDS_DL_TIMEOUT, kOk, "10.0.0.5", "59159")},
        {"box-address-unknown", Box(IDS_ADDRESS_UNKNOWN, kOk, "router.lan", "59160")},
        {"box-lookup-cancelled", Box(IDS_LOOKUP_CANCELLED, kOk, "router.lan", "59161")},
        {"box-not-target-model", Box(IDS_NOT_TARGET_MODEL, kOk, "10.0.0.5", "59162")},
        {"box-in-download-mode", Box(IDS_IN_DOWNLOAD_MODE, kOk, "10.0.0.5", "59163")},
        {"box-router-busy", Box(IDS_ROUTER_BUSY, kOk, "10.0.0.5", "59164")},
        {"box-no-image", Box(IDS_NO_IMAGE, kOk, "10.0.0.5", "10000")},
        {"box-check-connection", Box(IDS_CHECK_CONNECTION, kOk, "10.0.0.5", "10002")},
    };
    const std::pair<const char*, ScreenCapabilities> screens[] = {
        {"", {ColorDepth::Sixteen, true, true}},
        {"-mono", {ColorDepth::Mono, true, true}},
    };
    for (const GoldenCase& c : cases) {
        for (const auto& [suffix, screen] : screens) {
            const std::string file = std::string(c.name) + suffix + ".txt";
            SCOPED_TRACE(file);
            DialogHarness h(80, 24);
            ResourcesFor resources;
            AfxSetAppName("qx210-downloader");
            h.Input().SetCapabilities(screen);
            std::string shot;
            // A copy: clang 14 lets no lambda name a structured binding.
            const ColorDepth colors = screen.colors;
            c.run(h, [&] { shot = StyledShot(h.Screen(), colors); });
            ExpectGolden(std::string(QX_UI_GOLDEN_DIR) + "/" + file, shot);
        }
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
