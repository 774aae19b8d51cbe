// The modal loop: posted messages before input, timers on the virtual clock, the end
// of a dialog, messages from other threads, and owners of nested dialogs.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/testing/dialog_harness.h"
#include "platform/windows/dialog.h"
#include "platform/windows/message_box.h"
#include "platform/windows/window_manager.h"
#include "tests/windows/fixtures.h"

namespace qx {
namespace {

using namespace testing_fixtures;

constexpr UINT WM_TEST_A = WM_USER + 5;
constexpr UINT WM_TEST_B = WM_USER + 6;

DialogTemplate Plain(DWORD extra = 0) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | extra;
    t.caption = "Plain";
    t.cx = 120;
    t.cy = 40;
    t.items = {Item(ControlClass::Button, IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 35, 20, 50, 14)};
    return t;
}

class Recorder : public CDialog {
public:
    explicit Recorder(DialogTemplate t = Plain()) : CDialog(t) {}
    std::vector<std::string> log;
    bool postOnInit = false;
    UINT timerPeriod = 0;
    int ticksToEnd = 0;
    std::vector<std::uint32_t> tickTimes;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (postOnInit) PostMessage(WM_TEST_A);
        if (timerPeriod) SetTimer(9, timerPeriod);
        return TRUE;
    }
    void OnOK() override {
        log.push_back("ok");
        CDialog::OnOK();
    }

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CDialog::GetMessageMap(),
                                    {
                                        MapMessage(WM_TEST_A, &Recorder::OnA),
                                        MapMessage(WM_TEST_B, &Recorder::OnB),
                                        MapTimer(&Recorder::OnTimer),
                                    }};
        return &map;
    }

private:
    LRESULT OnA(WPARAM wParam, LPARAM) {
        log.push_back("A");
        log.back() += std::to_string(wParam);  // not `"A" + ...`: a false -Wrestrict at -O3
        if (wParam == 1) {  // end from a posted message, with another one still queued
            PostMessage(WM_TEST_B);
            EndDialog(7);
        }
        if (wParam == 3) {  // busy work that ends in a question, as a download does
            const int answer = AfxMessageBox("Go on?", MB_ICONEXCLAMATION | MB_OKCANCEL);
            log.push_back(answer == IDOK ? "answered OK" : "answered Cancel");
        }
        return 0;
    }
    LRESULT OnB(WPARAM, LPARAM) {
        log.push_back("B");
        return 0;
    }
    void OnTimer(UINT_PTR id) {
        tickTimes.push_back(GetTickCount());
        if (static_cast<int>(tickTimes.size()) == ticksToEnd) {
            KillTimer(id);
            EndDialog(IDOK);
        }
    }
};

TEST(ModalLoopTest, PostedMessageIsHandledBeforeAKeyThatWasAlreadyWaiting) {
    DialogHarness h;
    Recorder dlg;
    // With the dialog on the screen, a message is posted and a key arrives at once.
    h.Input().Then([&] { dlg.PostMessage(WM_TEST_A); }).Early().Press(Key::Enter);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"A0", "ok"}));
}

// Keys and clicks that arrived before a dialog or a message box was on the screen
// never answer it: they are dropped as it opens. What comes once it shows acts as ever.
TEST(ModalLoopTest, InputThatArrivedBeforeADialogShowsIsDropped) {
    struct Case {
        const char* name;
        std::function<void(HeadlessBackend&)> script;
        INT_PTR result;
        int discarded;
    };
    // Cell (12, 4) lies on the OK button of the plain dialog at the screen's corner.
    const std::vector<Case> cases = {
        {"Enter typed ahead", [](HeadlessBackend& in) { in.Early().Press(Key::Enter).Press(Key::Escape); },
         IDCANCEL, 1},
        {"a click typed ahead",
         [](HeadlessBackend& in) {
             in.Early().Mouse(12, 4, MouseButton::Left, MouseAction::Press);
             in.Early().Mouse(12, 4, MouseButton::Left, MouseAction::Release).Press(Key::Escape);
         },
         IDCANCEL, 2},
        {"the same click once the dialog shows", [](HeadlessBackend& in) { in.Click(12, 4); }, IDOK, 0},
        {"Enter once the dialog shows", [](HeadlessBackend& in) { in.Press(Key::Enter); }, IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h;
        c.script(h.Input());
        Recorder dlg;
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(h.Input().Discarded(), c.discarded);
    }
}

// The question that busy work ends in drops what was typed during the work; a key
// pressed once the question shows answers it.
TEST(ModalLoopTest, AQuestionAfterBusyWorkIsNotAnsweredByKeysTypedDuringIt) {
    DialogHarness h;
    Recorder dlg;
    h.Input().Then([&] { dlg.PostMessage(WM_TEST_A, 3); }).Early().Press(Key::Enter);
    h.Input().Then([&] { EXPECT_NE(h.ScreenText().find("Go on?"), std::string::npos); }).Press(Key::Escape);
    h.Input().Press(Key::Escape);  // ends the dialog
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"A3", "answered Cancel"}));
    EXPECT_EQ(h.Input().Discarded(), 1);
}

TEST(ModalLoopTest, EndDialogFromAPostedMessageDropsWhatIsStillQueued) {
    DialogHarness h;
    Recorder dlg;
    h.Input().Then([&] { dlg.PostMessage(WM_TEST_A, 1); });
    EXPECT_EQ(dlg.DoModal(), 7);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"A1"}));
    // The next dialog's loop must not hand out the old window's message.
    h.Input().Press(Key::Escape);
    Recorder next;
    EXPECT_EQ(next.DoModal(), IDCANCEL);
    EXPECT_TRUE(next.log.empty());
    EXPECT_EQ(dlg.log.size(), 1u);
}

TEST(ModalLoopTest, TimerFiresAtItsVirtualTimesAndKeysArriveBetweenTicks) {
    DialogHarness h(100, 30, 1000);
    std::uint64_t keyTime = 0;
    h.Input().AtTime(2200).Press(Key::Tab).Then([&] { keyTime = h.Clock().NowMs(); });
    Recorder dlg;
    dlg.timerPeriod = 500;
    dlg.ticksToEnd = 4;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.tickTimes, (std::vector<std::uint32_t>{1500, 2000, 2500, 3000}));
    EXPECT_EQ(keyTime, 2200u);
    EXPECT_EQ(h.Clock().NowMs(), 3000u);
}

TEST(ModalLoopTest, MessagePostedFromAnotherThreadWakesTheLoop) {
    DialogHarness h;
    Recorder dlg;
    std::thread worker;
    h.Input().Then([&] {
        const HWND target = dlg.m_hWnd;
        worker = std::thread([target] { PostMessage(target, WM_TEST_A, 2, 0); });
    });
    h.Input().AwaitWake().Then([&] { EXPECT_EQ(dlg.log, (std::vector<std::string>{"A2"})); }).Press(Key::Escape);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    worker.join();
    EXPECT_FALSE(PostMessage(dlg.m_hWnd, WM_TEST_A, 0, 0));  // the window is gone
}

class Outer : public CDialog {
public:
    Outer() : CDialog(FormTemplate()) {}
    BOOL ownerEnabledDuringInner = TRUE;
    RECT outerRect{}, innerRect{};
    INT_PTR innerResult = 0;

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CDialog::GetMessageMap(), {MapBnClicked(IDOK, &Outer::OnInner)}};
        return &map;
    }

private:
    class Inner : public CDialog {
    public:
        explicit Inner(Outer& o) : CDialog(Plain()), outer_(o) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            CenterWindow();
            outer_.ownerEnabledDuringInner = outer_.IsWindowEnabled();
            outer_.GetWindowRect(&outer_.outerRect);
            GetWindowRect(&outer_.innerRect);
            return TRUE;
        }

    private:
        Outer& outer_;
    };
    void OnInner() {
        Inner inner(*this);
        innerResult = inner.DoModal();
    }
};

TEST(ModalLoopTest, NestedDialogIsOwnedCentredOverItsOwnerAndDisablesIt) {
    DialogHarness h;
    int focusAfter = 0;
    BOOL enabledAfter = FALSE;
    Outer outer;
    h.Input().ClickOn("Go");                       // opens the inner dialog
    h.Input().Click(72, 8).Press(Key::Enter);      // the disabled owner's close box does nothing
    h.Input().Then([&] {
        enabledAfter = outer.IsWindowEnabled();
        focusAfter = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
    });
    h.Input().Press(Key::Escape);
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_FALSE(outer.ownerEnabledDuringInner);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(focusAfter, IDOK);  // the focus the owner had before
    const int outerMid = (outer.outerRect.left + outer.outerRect.right) / 2;
    const int innerMid = (outer.innerRect.left + outer.innerRect.right) / 2;
    EXPECT_LE(std::abs(outerMid - innerMid), kCellWidthPx);
    EXPECT_GT(outer.innerRect.top, outer.outerRect.top);
    EXPECT_LT(outer.innerRect.bottom, outer.outerRect.bottom);
}

// The loop one step at a time: each step does one thing, posted messages first, then
// input that has arrived, then a due timer, and paint last; then it is idle.
TEST(ModalLoopTest, EachStepDoesOneThingPostedInputTimerPaint) {
    DialogHarness h;
    struct Log : CWnd {
        std::vector<UINT> seen;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message != WM_COMMAND) seen.push_back(message);
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } log;
    wm::WindowManager& manager = wm::Manager();
    wm::Window& dialog = manager.CreateDialogWindow(Plain(), nullptr);
    ASSERT_TRUE(log.SubclassWindow(dialog.Handle()));
    wm::Show(dialog, true);
    log.SetTimer(1, 10);
    h.Clock().Advance(10);
    h.Input().Early().Press(Key::Escape);
    log.PostMessage(WM_TEST_A);
    log.PostMessage(WM_TEST_B);
    using Step = wm::WindowManager::Step;
    std::vector<Step> steps;
    do steps.push_back(manager.RunOnce());
    while (steps.back() != Step::Idle && steps.size() < 10);
    EXPECT_EQ(steps, (std::vector<Step>{Step::Posted, Step::Posted, Step::Input, Step::Timer, Step::Painted,
                                        Step::Idle}));
    EXPECT_EQ(log.seen, (std::vector<UINT>{WM_TEST_A, WM_TEST_B, WM_TIMER, WM_PAINT}));
    log.UnsubclassWindow();
    wm::DestroyDialogWindow(&dialog);
}

}  // namespace
}  // namespace qx
