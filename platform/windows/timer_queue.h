// Window timers on the clock seam: each fires every `period` ms of CurrentClock()
// from when it was set. One that falls behind (the program was busy) fires once and
// then keeps its period from now, instead of firing again and again to catch up.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/windows/messages.h"

namespace qx::wm {

class TimerQueue {
public:
    struct Due {
        HWND hwnd;
        UINT_PTR id;
    };

    // Sets (or resets) the window's timer `id`; a period of 0 counts as 1 ms.
    void Set(HWND hwnd, UINT_PTR id, UINT period_ms);
    bool Kill(HWND hwnd, UINT_PTR id);
    void KillAll(HWND hwnd);

    // The earliest deadline, if any timer is set.
    std::optional<std::uint64_t> NextDeadline() const;
    // The most overdue timer due at `now_ms`, moved on to its next deadline.
    std::optional<Due> TakeDue(std::uint64_t now_ms);

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        std::uint64_t period;
        std::uint64_t deadline;
    };
    std::vector<Timer> timers_;
};

}  // namespace qx::wm
