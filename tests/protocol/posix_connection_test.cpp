// The real network connects a socket to the endpoint it answers, with real sockets on
// 127.0.0.1 (this file uses the system's socket calls, not the program's).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sockets/posix_network.h"
#include "platform/system/clock.h"

namespace qx {
namespace {

// A UDP socket of the test's own on 127.0.0.1 (the system's, not the seam's).
class Peer {
public:
    Peer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~Peer() { ::close(fd_); }
    Endpoint Where() const { return {0x7F000001, port_}; }
    void SendTo(const Endpoint& to) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(to.port);
        a.sin_addr.s_addr = htonl(to.address);
        const char byte = 'x';
        ::sendto(fd_, &byte, 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    bool Received() const {
        char byte;
        return ::recv(fd_, &byte, 1, MSG_DONTWAIT) == 1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

Endpoint LocalOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

bool ConnectedTo(int fd, const Endpoint& to) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 && ntohs(a.sin_port) == to.port;
}

// Loopback delivers within the sender's call, so after it a datagram is either queued
// or dropped: the virtual clock's single look tells which.
TEST(PosixNetwork, AnsweringTheSenderConnectsAndSendingElsewhereDisconnects) {
    VirtualClock clock(0);
    ScopedClock scoped(clock);
    PosixNetwork network;
    Peer server, stranger;
    const int fd = network.Socket();
    ASSERT_GE(fd, 0);
    std::byte buffer[8];
    const std::byte ping[1] = {std::byte{'p'}};

    ASSERT_EQ(network.SendTo(fd, ping, server.Where()), 1);
    EXPECT_FALSE(ConnectedTo(fd, server.Where()));  // nothing heard yet
    EXPECT_TRUE(server.Received());
    const Endpoint client{0x7F000001, LocalOf(fd).port};
    server.SendTo(client);
    ASSERT_EQ(network.WaitReadable(fd, 0), WaitResult::Readable);
    EXPECT_EQ(network.RecvFrom(fd, buffer).from, server.Where());

    ASSERT_EQ(network.SendTo(fd, ping, server.Where()), 1);  // the answer: connected
    EXPECT_TRUE(ConnectedTo(fd, server.Where()));
    EXPECT_TRUE(server.Received());
    stranger.SendTo(client);  // dropped by the kernel
    EXPECT_EQ(network.WaitReadable(fd, 0), WaitResult::TimedOut);
    server.SendTo(client);
    ASSERT_EQ(network.WaitReadable(fd, 0), WaitResult::Readable);
    EXPECT_EQ(network.RecvFrom(fd, buffer).from, server.Where());

    ASSERT_EQ(network.SendTo(fd, ping, stranger.Where()), 1);  // elsewhere: not connected
    EXPECT_FALSE(ConnectedTo(fd, server.Where()));
    EXPECT_EQ(LocalOf(fd).port, client.port);  // on the port its peers know
    EXPECT_TRUE(stranger.Received());
    stranger.SendTo(client);
    EXPECT_EQ(network.WaitReadable(fd, 0), WaitResult::Readable);
    EXPECT_EQ(network.RecvFrom(fd, buffer).from, stranger.Where());
    EXPECT_TRUE(network.Close(fd));
}

}  // namespace
}  // namespace qx
