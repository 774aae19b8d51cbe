#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include "platform/testing/stop_requests.h"

namespace qx {
namespace {

TEST(VirtualClockTest, MovesOnlyWhenAskedAndTickWrapsAt32Bits) {
    VirtualClock clock(0xFFFFFFFFull - 100);
    ScopedClock scoped(clock);
    const std::uint32_t start = GetTickCount();
    Sleep(300);
    EXPECT_EQ(clock.NowMs(), 0xFFFFFFFFull + 200);
    EXPECT_EQ(static_cast<std::uint32_t>(GetTickCount() - start), 300u);
    clock.AdvanceTo(5);  // the past: no change
    EXPECT_EQ(clock.NowMs(), 0xFFFFFFFFull + 200);
}

// The real clock's sleep (the router's restart pause) is a wait like any other: a stop
// request ends it at once, runs the cleanups and ends the process by its signal.
TEST(RealClockDeathTest, AStopRequestEndsTheSleepAtOnce) {
    ExpectEveryStopRequestEndsAtOnce([] { RealClock().SleepMs(60000); });
}

// A mode that reports a stop request as its own outcome ends with its status after the
// cleanups, instead of by the signal.
TEST(RealClockDeathTest, AStopRequestCanEndWithTheStatusAModeChose) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            SetStopExitStatus(3);
            AddTerminationCleanup([] { std::fputs("cleanups ran\n", stderr); });
            std::raise(SIGTERM);
            RealClock().SleepMs(60000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "cleanups ran");
}

}  // namespace
}  // namespace qx
