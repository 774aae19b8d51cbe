// The window manager's parts on their own, without a backend or a modal loop: the
// registry, the message queue and the timer queue.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/windows/message_queue.h"
#include "platform/windows/mouse_input.h"
#include "platform/windows/timer_queue.h"
#include "platform/windows/window_registry.h"
#include "platform/windows/wnd.h"
#include "tests/windows/fixtures.h"

namespace qx::wm {
namespace {

using namespace testing_fixtures;

TEST(WindowRegistryTest, BuildsDialogsFromTemplatesAndForgetsThemWhole) {
    WindowRegistry registry;
    DialogTemplate t = FormTemplate();
    t.x = 10;  // 20 px: the window starts in the cell that holds it
    t.y = 9;   // 18 px
    Window& first = registry.CreateDialog(t, nullptr);
    EXPECT_EQ(first.Rect().left, 16);
    EXPECT_EQ(first.Rect().top, 16);
    EXPECT_EQ(first.Rect().right - first.Rect().left, 189 * 2 + 16);  // client and frame
    ASSERT_EQ(first.Children().size(), t.items.size());
    EXPECT_EQ(first.Children()[2]->Type(), Kind::Edit);
    EXPECT_EQ(first.Children()[2]->Parent(), &first);
    EXPECT_FALSE(first.Visible());  // shown when its modal run starts

    Window& second = registry.CreateDialog(t, &first);
    EXPECT_EQ(second.Owner(), &first);
    EXPECT_EQ(registry.ActiveWindow(), &second);
    registry.SetEnabled(second, false);
    EXPECT_EQ(registry.ActiveWindow(), &first);
    // Placed relative to its owner's client area.
    EXPECT_EQ(second.Rect().left, first.Rect().left + 8 + 16);

    CWnd attached;
    ASSERT_TRUE(registry.Attach(first, attached));
    attached.m_hWnd = first.Handle();
    CWnd other;
    EXPECT_FALSE(registry.Attach(first, other));  // one object per window
    registry.MarkInvalid(first, true);
    EXPECT_TRUE(first.Children()[4]->Invalid());
    EXPECT_TRUE(first.EraseRequested());

    const std::vector<HWND> handles = WindowRegistry::HandlesOf(first);
    EXPECT_EQ(handles.back(), first.Handle());
    registry.Destroy(first);
    for (HWND h : handles) EXPECT_EQ(registry.Find(h), nullptr);
    EXPECT_EQ(attached.m_hWnd, nullptr);  // detached
    EXPECT_EQ(second.Owner(), nullptr);
    // Handles are never reused.
    Window& third = registry.CreateDialog(t, nullptr);
    for (HWND h : handles) EXPECT_NE(third.Handle(), h);
}

TEST(MessageQueueTest, OnlyOpenWindowsTakeMessagesAndOtherThreadsWakeTheLoop) {
    std::atomic<int> wakes{0};
    MessageQueue queue([&] { ++wakes; });
    queue.SetOwnerThread(std::this_thread::get_id());
    const HWND a = reinterpret_cast<HWND>(0x10);
    const HWND b = reinterpret_cast<HWND>(0x20);
    queue.Open(a);
    bool preludeRan = false;
    EXPECT_FALSE(queue.Post({b, WM_USER, 0, 0, [&] { preludeRan = true; }}));  // never opened
    EXPECT_TRUE(queue.Post({a, WM_USER + 1, 1, 0, nullptr}));
    EXPECT_EQ(wakes, 0);  // the loop's own thread is not asleep
    std::thread([&] { EXPECT_TRUE(queue.Post({a, WM_USER + 2, 2, 0, nullptr})); }).join();
    EXPECT_EQ(wakes, 1);
    queue.Close(a);
    EXPECT_FALSE(queue.Post({a, WM_USER + 3, 3, 0, nullptr}));
    // What was queued before the window closed still comes out, in order: the loop
    // drops it when it finds no window.
    std::vector<UINT> taken;
    while (auto m = queue.Take()) taken.push_back(m->message);
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(preludeRan);
}

TEST(TimerQueueTest, FiresOnTheClockAndCatchesUpOnceWhenLate) {
    VirtualClock clock(1000);
    ScopedClock scoped(clock);
    TimerQueue timers;
    const HWND w = reinterpret_cast<HWND>(0x10);
    const HWND other = reinterpret_cast<HWND>(0x20);
    EXPECT_FALSE(timers.NextDeadline());
    timers.Set(w, 1, 250);
    timers.Set(other, 1, 0);  // as 1 ms
    EXPECT_EQ(timers.NextDeadline(), 1001u);
    auto due = timers.TakeDue(1001);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->hwnd, other);
    timers.KillAll(other);
    EXPECT_FALSE(timers.TakeDue(1249));
    due = timers.TakeDue(1250);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->id, 1u);
    EXPECT_EQ(timers.NextDeadline(), 1500u);
    // Two seconds late: it fires once and keeps its period from then.
    EXPECT_TRUE(timers.TakeDue(3500));
    EXPECT_FALSE(timers.TakeDue(3500));
    EXPECT_EQ(timers.NextDeadline(), 3750u);
    timers.Set(w, 1, 100);  // set again: from now
    EXPECT_EQ(timers.NextDeadline(), 1100u);
    EXPECT_TRUE(timers.Kill(w, 1));
    EXPECT_FALSE(timers.Kill(w, 1));
    EXPECT_FALSE(timers.NextDeadline());
}

// Records what reaches a window, and handles nothing.
class Recorder : public CWnd {
public:
    std::vector<std::pair<UINT, LPARAM>> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.emplace_back(message, message == WM_SYSCOMMAND ? static_cast<LPARAM>(wParam) : lParam);
        return 0;
    }
};

TEST(MouseInputTest, APressCapturesTheMouseUntilItsRelease) {
    WindowRegistry registry;
    Window& form = registry.CreateDialog(FormTemplate(), nullptr);
    registry.SetVisible(form, true);
    Window& go = *form.Children()[5];
    Recorder dialog, button;
    registry.Attach(form, dialog);
    registry.Attach(go, button);
    const CellRect g = OuterCells(go);
    const CellRect box = CloseBoxCells(form);
    MouseInput mouse;
    auto event = [&](int x, int y, MouseAction action) {
        mouse.Handle({x, y, MouseButton::Left, action}, registry);
    };

    // On the button, dragged off it and released there: all three reach the button,
    // the release at its point outside (cells to the left: a negative x).
    event(g.left, g.top, MouseAction::Press);
    event(g.left - 3, g.top, MouseAction::Move);
    event(g.left - 3, g.top, MouseAction::Release);
    event(g.left, g.top, MouseAction::Release);  // no capture any more: dropped
    ASSERT_EQ(button.seen.size(), 3u);
    EXPECT_EQ(button.seen[0].first, UINT{WM_LBUTTONDOWN});
    EXPECT_EQ(button.seen[0].second, MAKELPARAM(4, 8));  // the centre of its first cell
    EXPECT_EQ(button.seen[1].first, UINT{WM_MOUSEMOVE});
    EXPECT_EQ(button.seen[2].first, UINT{WM_LBUTTONUP});
    EXPECT_EQ(static_cast<short>(LOWORD(button.seen[2].second)), -3 * 8 + 4);

    // The close box closes only when the release is over it too.
    event(box.left, box.top, MouseAction::Press);
    event(box.left - 2, box.top, MouseAction::Release);
    EXPECT_TRUE(dialog.seen.empty());
    event(box.left + 1, box.top, MouseAction::Press);
    event(box.left + 2, box.top, MouseAction::Release);
    ASSERT_EQ(dialog.seen.size(), 1u);
    EXPECT_EQ(dialog.seen[0].first, UINT{WM_SYSCOMMAND});
    EXPECT_EQ(dialog.seen[0].second, static_cast<LPARAM>(SC_CLOSE));

    // A disabled control takes nothing, and a window that goes ends its capture.
    registry.SetEnabled(go, false);
    event(g.left, g.top, MouseAction::Press);
    EXPECT_EQ(button.seen.size(), 3u);
    registry.SetEnabled(go, true);
    event(g.left, g.top, MouseAction::Press);
    mouse.Forget(go.Handle());
    event(g.left, g.top, MouseAction::Release);
    EXPECT_EQ(button.seen.size(), 4u);
}

}  // namespace
}  // namespace qx::wm
