/*
 * The real clock reads the monotonic steady_clock, while the virtual clock keeps a mutex-guarded
 * counter that only its own calls move. An atomic pointer, starting at a static RealClock, selects
 * the current clock, and ScopedClock swaps clocks in and out, so nested scopes must end in reverse
 * order.
 */
#include "platform/system/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

#include "platform/system/termination.h"

namespace qx {

std::uint64_t RealClock::NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepMs(std::uint32_t ms) {
    const std::uint64_t end = NowMs() + ms;
    // Loops until the deadline because the wait can end early, and each wait is capped at INT_MAX
    // since poll takes an int timeout.
    for (std::uint64_t now = NowMs(); now < end; now = NowMs()) {
        const int left = static_cast<int>(std::min<std::uint64_t>(end - now, INT_MAX));
        if (PollOrStop({}, left) == kStopRequested) FinishTermination();
    }
}

std::uint64_t VirtualClock::NowMs() {
    std::lock_guard lock(mutex_);
    return now_;
}

void VirtualClock::SleepMs(std::uint32_t ms) { Advance(ms); }

void VirtualClock::AdvanceTo(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    if (ms > now_) now_ = ms;
}

void VirtualClock::Advance(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
}

namespace {
RealClock g_real_clock;
std::atomic<Clock*> g_clock{&g_real_clock};
}  // namespace

Clock& CurrentClock() { return *g_clock.load(); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.exchange(&clock)) {}
ScopedClock::~ScopedClock() { g_clock.store(previous_); }

// Truncates to 32 bits, so 2^32 + 5 ms reads as 5.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(CurrentClock().NowMs()); }
void Sleep(std::uint32_t ms) { CurrentClock().SleepMs(ms); }

}  // namespace qx
