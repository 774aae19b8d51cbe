// The real network's waits: a virtual clock is moved instead of sleeping, and a stop
// request ends a wait at once through the cleanups and keeps anything more from going out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/sockets/winsock.h"
#include "platform/system/clock.h"
#include "platform/system/termination.h"
#include "platform/testing/stop_requests.h"
#include "tests/protocol/loopback_responder.h"

namespace qx {
namespace {

int WaitOn(SOCKET sock, long seconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(sock, &set);
    const timeval timeout{seconds, 0};
    return select(0, &set, nullptr, nullptr, &timeout);
}

TEST(PosixNetwork, WaitWithAVirtualClockJumpsToTheDeadline) {
    VirtualClock clock(100);
    ScopedClock scoped(clock);
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(sock, INVALID_SOCKET);
    EXPECT_EQ(WaitOn(sock, 5), 0);
    EXPECT_EQ(clock.NowMs(), 5100u);
    EXPECT_EQ(closesocket(sock), 0);
}

// A stop request, a signal or the hang-up of the watched terminal, ends a socket wait
// at once: the cleanups run and the process ends by the signal.
TEST(PosixNetworkDeathTest, AStopRequestEndsAWaitAndRestoresAtOnce) {
    ExpectEveryStopRequestEndsAtOnce([] { WaitOn(socket(AF_INET, SOCK_DGRAM, 0), 20); });
}

// A stop request that comes between two waits still stops what would go out next.
TEST(PosixNetworkDeathTest, NothingIsSentAfterAStopRequest) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child sends to the parent's socket
    testing_support::LoopbackSink sink;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(sink.Port());
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
            std::raise(SIGTERM);
            sendto(sock, "late", 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(sink.HasDatagram()) << "a datagram went out after the stop request";
}

}  // namespace
}  // namespace qx
