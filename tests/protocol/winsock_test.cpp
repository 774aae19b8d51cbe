/*
 * Tests the Winsock-style socket layer in four areas: inet_addr parsing, sockaddr_in byte layout
 * with the byte-order helpers, WSAStartup version negotiation, and datagram sockets driven by a
 * ScriptedNetwork. A ScriptedNetwork runs on a VirtualClock and becomes the network the socket
 * calls use while a ScopedNetwork holds it. Its script lists the datagrams the code must send and
 * the ones it will receive, some after a delay. select moves the virtual clock forward instead of
 * sleeping, and Problems() collects any departure from the script.
 */
#include "platform/sockets/winsock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/testing/scripted_network.h"

namespace qx {
namespace {

// Shorthand forms are accepted: in "127.1" the last part fills the low 24 bits, in "10.1.2" the
// low 16, and a lone number fills all 32. Hex and leading-zero octal parts are also accepted, so
// "08" is rejected as bad octal. A three-part last field must fit 16 bits, which is why 0xFFFF
// passes and 0x10203 fails.
TEST(InetAddr, ParsesDottedNotationLikeThePlatform) {
    struct Case {
        const char* text;
        u_long host_order;  // INADDR_NONE for a text that is not an address
    };
    const Case cases[] = {
        {"192.168.0.1", 0xC0A80001},     {"10.0.0.5", 0x0A000005},   {"0.0.0.0", 0},
        {"127.1", 0x7F000001},            {"10.1.2", 0x0A010002},     {"3232235521", 0xC0A80001},
        {"0x7f.0.0.1", 0x7F000001},       {"010.0.0.1", 0x08000001},  {"1.2.0x10203", INADDR_NONE},
        {"1.2.0xFFFF", 0x0102FFFF},       {"255.255.255.255", INADDR_NONE},
        {"", INADDR_NONE},                {"QX210-NODE", INADDR_NONE}, {"256.0.0.1", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},       {"1..2.3", INADDR_NONE},    {"1.2.3.", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},        {"08.1.1.1", INADDR_NONE},  {"0x", INADDR_NONE},
        {"4294967296", INADDR_NONE},      {"99999999999999999999", INADDR_NONE}, {"-1.2.3.4", INADDR_NONE},
    };
    for (const Case& c : cases) {
        // Table values are host order and are converted with htonl. INADDR_NONE is all ones in
        // either order, so it is compared unchanged.
        const u_long expected = c.host_order == INADDR_NONE ? INADDR_NONE : htonl(c.host_order);
        EXPECT_EQ(inet_addr(c.text), expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(SocketAddress, HasTheWireLayout) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(69);
    address.sin_addr.s_addr = inet_addr("192.168.0.1");
    unsigned char bytes[16];
    std::memcpy(bytes, &address, sizeof bytes);
    // Bytes 2-3 hold port 69 big-endian, bytes 4-7 hold the address in dotted order, and the eight
    // zero bytes are the padding that value-initialising the struct cleared.
    const unsigned char expected[16] = {2, 0, 0, 69, 192, 168, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes + 2, expected + 2, 14));  // family is host order, the rest is wire order
    // Network order is big-endian whatever the machine's: most significant byte first.
    const u_short port = htons(0x1234);
    const u_long host = htonl(0x0A0B0C0DU);
    unsigned char wire[6];
    std::memcpy(wire, &port, 2);
    std::memcpy(wire + 2, &host, 4);
    const unsigned char big_endian[6] = {0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(0, std::memcmp(wire, big_endian, 6));
    EXPECT_EQ(ntohs(port), 0x1234);
    EXPECT_EQ(ntohl(host), 0x0A0B0C0DU);
}

TEST(WsaStartup, OffersVersionsFromOneOne) {
    WSADATA data;
    // A request at or above 1.1 and within 2.2 is granted as asked. One above 2.2, such as 3.0,
    // succeeds and reports 2.2. One below 1.1 fails with WSAVERNOTSUPPORTED.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));

    VirtualClock clock;
    ScriptedNetwork network(clock);
    ScopedNetwork scoped(network);
    // Once a scripted network is installed, it can make startup report a nonzero error.
    network.FailStartup(true);
    EXPECT_NE(WSAStartup(MAKEWORD(1, 1), &data), 0);
}

class ScriptedSocketTest : public ::testing::Test {
protected:
    static constexpr Endpoint kPeer = MakeEndpoint(10, 0, 0, 5, 7);
    // Virtual time starts at 1000 ms, which the timings below count from.
    VirtualClock clock_{1000};
    ScopedClock scoped_clock_{clock_};

    // Returns 1 when the socket is readable, 0 on a timeout, and SOCKET_ERROR from a failed select
    // unchanged. select's first argument is ignored, as on Winsock.
    static int Wait(SOCKET sock, long seconds, long microseconds) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(sock, &set);
        const timeval timeout{seconds, microseconds};
        const int ready = select(0, &set, nullptr, nullptr, &timeout);
        return ready > 0 && FD_ISSET(sock, &set) ? 1 : ready;
    }
};

TEST_F(ScriptedSocketTest, SelectWaitsOnTheVirtualClock) {
    // The script expects "hi" to be sent to kPeer, then makes "OK" from kPeer readable at virtual
    // time 2500.
    ScriptedNetwork network(clock_, {Out(ToBytes("hi"), kPeer), InAfter(1500, ToBytes("OK"), kPeer)});
    ScopedNetwork scoped(network);
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(sock, INVALID_SOCKET);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(7);
    to.sin_addr.s_addr = inet_addr("10.0.0.5");
    EXPECT_EQ(sendto(sock, "hi", 2, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 2);

    EXPECT_EQ(Wait(sock, 1, 499'000), 0);  // one millisecond before the arrival
    EXPECT_EQ(clock_.NowMs(), 2499u);
    EXPECT_EQ(Wait(sock, 0, 1), 1);        // a microsecond rounds up to the arrival's millisecond
    EXPECT_EQ(clock_.NowMs(), 2500u);
    EXPECT_EQ(Wait(sock, 5, 0), 1);        // still unread, no time passes
    EXPECT_EQ(closesocket(sock), 0);
    // The handle is gone after the first close, so a second close fails with WSAENOTSOCK.
    EXPECT_EQ(closesocket(sock), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_TRUE(network.Problems().empty());
}

TEST_F(ScriptedSocketTest, ReceiveCutsALongDatagramAndNamesTheSender) {
    ScriptedNetwork network(clock_, {In(ToBytes("0123456789"), MakeEndpoint(10, 0, 0, 9, 4242)), InFailure()});
    ScopedNetwork scoped(network);
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);

    char buffer[5] = {};
    sockaddr_in from{};
    int from_length = sizeof from;
    // With a 5-byte buffer, the first five bytes are copied, the call fails with WSAEMSGSIZE, and
    // the sender address is still filled in.
    EXPECT_EQ(recvfrom(sock, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 5), "01234");
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(from.sin_port, htons(4242));
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("10.0.0.9"));
    // from_length is set to 16, the size of sockaddr_in.
    EXPECT_EQ(from_length, 16);

    // The scripted failing receive, then nothing left: both fail.
    EXPECT_EQ(recvfrom(sock, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_length),
              SOCKET_ERROR);
    // Null from and fromlen are allowed, but the script is used up, so the call fails.
    EXPECT_EQ(recvfrom(sock, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
    closesocket(sock);
}

TEST_F(ScriptedSocketTest, BadArgumentsFailCleanly) {
    ScriptedNetwork network(clock_);
    ScopedNetwork scoped(network);
    // Only AF_INET datagram sockets can be created.
    EXPECT_EQ(socket(AF_INET, 1 /* stream */, 0), INVALID_SOCKET);
    EXPECT_EQ(socket(23, SOCK_DGRAM, 0), INVALID_SOCKET);
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(sock, INVALID_SOCKET);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    // A destination is refused if it is null, if its length is shorter than sockaddr_in (8 here),
    // or if it is sent on an invalid socket.
    EXPECT_EQ(sendto(sock, "x", 1, 0, nullptr, 0), SOCKET_ERROR);
    EXPECT_EQ(sendto(sock, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), 8), SOCKET_ERROR);
    EXPECT_EQ(sendto(INVALID_SOCKET, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
    char buffer[4];
    sockaddr_in from;
    int short_length = 8;
    // A fromlen shorter than sockaddr_in fails with WSAEFAULT, before any data is read.
    EXPECT_EQ(recvfrom(sock, buffer, 4, 0, reinterpret_cast<sockaddr*>(&from), &short_length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    fd_set empty;
    FD_ZERO(&empty);
    const timeval timeout{1, 0};
    // A select with no sockets at all fails rather than waiting out the timeout.
    EXPECT_EQ(select(0, &empty, nullptr, nullptr, &timeout), SOCKET_ERROR);
    fd_set two;
    FD_ZERO(&two);
    FD_SET(sock, &two);
    FD_SET(sock, &two);  // the same socket twice is one entry
    EXPECT_EQ(two.fd_count, 1u);
    // sock + 1 is not an open socket, so the whole select fails.
    FD_SET(sock + 1, &two);
    EXPECT_EQ(select(0, &two, nullptr, nullptr, &timeout), SOCKET_ERROR);
    EXPECT_EQ(clock_.NowMs(), 1000u);  // no failed call waited
    closesocket(sock);
}

TEST_F(ScriptedSocketTest, SocketCreationCanFail) {
    ScriptedNetwork network(clock_);
    ScopedNetwork scoped(network);
    // Makes socket creation report INVALID_SOCKET, even with valid arguments.
    network.FailSocket(true);
    EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
}

}  // namespace
}  // namespace qx
