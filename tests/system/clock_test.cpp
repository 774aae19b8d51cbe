#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pty.h>
#include <unistd.h>

#include "platform/system/termination.h"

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

// Closes the far side of a pseudo-terminal whose near side is watched, as when the
// terminal's window is closed.
void HangUpAWatchedTerminal() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    WatchForHangup(slave);
    close(master);
}

// The real clock's sleep (the router's restart pause) is a wait like any other: a stop
// request ends it at once, runs the cleanups and ends the process by its signal. A
// sleep that ignored it would run its full minute and exit normally.
TEST(RealClockDeathTest, AStopRequestEndsTheSleepAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void()> stop;
        int signal;
    };
    const Case cases[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }, SIGTERM},
        {"SIGINT", [] { std::raise(SIGINT); }, SIGINT},
        {"SIGHUP", [] { std::raise(SIGHUP); }, SIGHUP},
        {"the terminal hung up", HangUpAWatchedTerminal, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                AddTerminationCleanup([] { std::fputs("cleanups ran\n", stderr); });
                c.stop();
                RealClock().SleepMs(60000);
                std::fputs("the sleep ran out\n", stderr);
                std::exit(0);
            },
            ::testing::KilledBySignal(c.signal), "cleanups ran");
    }
}

}  // namespace
}  // namespace qx
