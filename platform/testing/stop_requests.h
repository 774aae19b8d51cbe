// For tests of the waits that a stop request must end at once: every way a stop
// request comes (SIGINT, SIGTERM, SIGHUP, the hang-up of the watched terminal), and a
// check that runs a wait in a death-test child after each of them.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/system/termination.h"

namespace qx {

// Closes the far side of a pseudo-terminal whose near side is watched for a hang-up,
// as when the terminal's window is closed under the program.
inline void HangUpAWatchedTerminal() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    WatchForHangup(slave);
    close(master);
}

struct StopRequestCase {
    const char* name;
    void (*request)();
    int signal;  // the process must end by this one
};

inline constexpr StopRequestCase kStopRequests[] = {
    {"SIGINT", [] { std::raise(SIGINT); }, SIGINT},
    {"SIGTERM", [] { std::raise(SIGTERM); }, SIGTERM},
    {"SIGHUP", [] { std::raise(SIGHUP); }, SIGHUP},
    {"the terminal hung up", HangUpAWatchedTerminal, SIGHUP},
};

// With each stop request pending, `wait` must end the process by the request's signal
// after the cleanups ran; a wait that ignored it would run out and exit normally.
inline void ExpectEveryStopRequestEndsAtOnce(const std::function<void()>& wait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const StopRequestCase& c : kStopRequests) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                InstallTerminationHandlers();
                AddTerminationCleanup([] { std::fputs("cleanups ran\n", stderr); });
                c.request();
                wait();
                std::fputs("the wait ran out\n", stderr);
                std::exit(0);
            },
            ::testing::KilledBySignal(c.signal), "cleanups ran");
    }
}

}  // namespace qx
