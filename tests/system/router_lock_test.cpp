// The lock per router: one holder per router address on the machine, any number of
// routers side by side, and a lock that dies with its process however it ends. Runs in
// a private network namespace, so real downloads on this machine never meet it.
#include "platform/system/router_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/system/instance_guard.h"

namespace qx {
namespace {

// 192.0.2.n (documentation addresses) in network byte order.
std::uint32_t Router(unsigned char n) {
    const unsigned char bytes[4] = {192, 0, 2, n};
    std::uint32_t address;
    std::memcpy(&address, bytes, 4);
    return address;
}

TEST(RouterLock, OneHolderPerRouterAndManyRouters) {
    EXPECT_EQ(RouterLockName(Router(7)), "qx210-router-192.0.2.7");
    std::vector<std::unique_ptr<RouterLock>> held;
    for (unsigned char n = 1; n <= 20; ++n) {
        held.push_back(std::make_unique<RouterLock>(Router(n)));
        EXPECT_TRUE(held.back()->Held()) << int(n);
    }
    EXPECT_FALSE(RouterLock(Router(5)).Held());  // taken
    held[4].reset();
    EXPECT_TRUE(RouterLock(Router(5)).Held());  // free again once its holder lets go
    // Not the single-instance guard's marker: the two never stand in each other's way.
    HANDLE guard = CreateMutexA(nullptr, FALSE, "hPrevInstance");
    EXPECT_NE(guard, nullptr);
    EXPECT_TRUE(RouterLock(Router(21)).Held());
    CloseHandle(guard);
}

// Another process sees the lock, and the lock goes with its holder even when the
// holder is killed outright.
TEST(RouterLock, HeldAcrossProcessesAndGoneWithAKilledHolder) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        RouterLock lock(Router(9));
        const char held = lock.Held() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &held, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(RouterLock(Router(9)).Held());
    EXPECT_TRUE(RouterLock(Router(10)).Held());

    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(RouterLock(Router(9)).Held());
}

}  // namespace
}  // namespace qx
