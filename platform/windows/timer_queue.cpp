/*
 * Keeps window timers in an unordered vector, keyed by window handle and id. Set replaces any
 * timer with the same pair. The loop asks NextDeadline how long it may sleep and asks TakeDue for
 * one timer to fire per call.
 */
#include "platform/windows/timer_queue.h"

#include <algorithm>

#include "platform/system/clock.h"

namespace qx::wm {

void TimerQueue::Set(HWND hwnd, UINT_PTR id, UINT period_ms) {
    Kill(hwnd, id);
    const std::uint64_t period = period_ms == 0 ? 1 : period_ms;
    timers_.push_back({hwnd, id, period, CurrentClock().NowMs() + period});
}

bool TimerQueue::Kill(HWND hwnd, UINT_PTR id) {
    return std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void TimerQueue::KillAll(HWND hwnd) {
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
}

std::optional<std::uint64_t> TimerQueue::NextDeadline() const {
    std::optional<std::uint64_t> next;
    for (const Timer& t : timers_) {
        if (!next || t.deadline < *next) next = t.deadline;
    }
    return next;
}

std::optional<TimerQueue::Due> TimerQueue::TakeDue(std::uint64_t now_ms) {
    Timer* due = nullptr;
    for (Timer& t : timers_) {
        if (t.deadline <= now_ms && (!due || t.deadline < due->deadline)) due = &t;
    }
    if (!due) return std::nullopt;
    // The timer moves on one period. If that deadline has already passed, it restarts from now.
    // For example, with period 10, deadline 100 and now 135, the step gives 110, which is not
    // later than 135, so the next deadline becomes 145. Missed ticks collapse into one.
    due->deadline += due->period;
    if (due->deadline <= now_ms) due->deadline = now_ms + due->period;
    return Due{due->hwnd, due->id};
}

}  // namespace qx::wm
