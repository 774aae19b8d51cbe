/*
 * Test helpers built on real POSIX UDP sockets bound to 127.0.0.1. LoopbackTftpResponder binds a
 * listening socket in its constructor and runs Serve on its own thread. Serve accepts one exact
 * 14-byte write request and answers ACK 0 from a new transfer socket. It then takes DATA blocks
 * numbered from 1, appending their payloads to image_ and acknowledging each, until a block
 * shorter than 516 bytes. Image and Failure are written by that thread, so they are read only
 * after Join. LoopbackSink merely polls its own bound socket.
 */
#include "tests/protocol/loopback_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qx::testing_support {

namespace {

// Real time is only a safety net here: a broken transfer must not hang the suite.
constexpr int kGiveUpMs = 20000;

// The zeroed address leaves port 0, so the kernel picks a free port, which PortOf then reads back.
int BoundSocket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

std::uint16_t PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// One datagram, or -1 after kGiveUpMs.
ssize_t Receive(int fd, unsigned char* buffer, std::size_t size, sockaddr_in& from) {
    // Only the poll carries the give-up time; recvfrom is called only once data is waiting.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kGiveUpMs) <= 0) return -1;
    socklen_t length = sizeof from;
    return ::recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&from), &length);
}

void SendAck(int fd, const sockaddr_in& to, std::uint16_t block) {
    // This builds a 4-byte ACK: opcode 4, then the block number high byte first.
    const unsigned char ack[4] = {0, 4, static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    ::sendto(fd, ack, sizeof ack, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace

LoopbackTftpResponder::LoopbackTftpResponder(std::uint16_t stray_before_block)
    : stray_before_block_(stray_before_block) {
    listen_fd_ = BoundSocket();
    port_ = PortOf(listen_fd_);
    // The thread starts only after listen_fd_ and port_ are set, because Serve reads the socket at
    // once.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackTftpResponder::~LoopbackTftpResponder() {
    // Joining first means Serve has finished with listen_fd_ before it is closed.
    Join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

void LoopbackTftpResponder::Join() {
    if (thread_.joinable()) thread_.join();
}

void LoopbackTftpResponder::Serve() {
    unsigned char packet[600];
    sockaddr_in client{};
    const ssize_t got = Receive(listen_fd_, packet, sizeof packet, client);
    // The only accepted request is a write (opcode 2) of "firm" in "octet" mode, with the fields
    // zero-terminated.
    static const unsigned char kRequest[14] = {0, 2, 'f', 'i', 'r', 'm', 0, 'o', 'c', 't', 'e', 't', 0, 0};
    if (got != 14 || std::memcmp(packet, kRequest, 14) != 0) {
        failure_ = "no 14-byte write request";
        return;
    }
    // The transfer socket is fresh, so the client must switch to its port after ACK 0. The stray
    // socket is a third port used only for the ERROR.
    const int transfer_fd = BoundSocket();
    const int stray_fd = BoundSocket();
    SendAck(transfer_fd, client, 0);
    for (std::uint16_t block = 1;; ++block) {
        sockaddr_in from{};
        const ssize_t n = Receive(transfer_fd, packet, sizeof packet, from);
        // A datagram passes only if it has a 4-byte header with opcode 3 and exactly the expected
        // block number. A repeated or skipped block ends the transfer with a failure.
        if (n < 4 || packet[0] != 0 || packet[1] != 3 || ((packet[2] << 8) | packet[3]) != block) {
            failure_ = "block " + std::to_string(block) + " missing or wrong";
            break;
        }
        image_.insert(image_.end(), packet + 4, packet + n);
        // The ERROR goes out before this block's ACK, so the client sees it while still waiting
        // for that ACK.
        if (block == stray_before_block_) {
            static const unsigned char kError[] = {0, 5, 0, 0, 's', 't', 'r', 'a', 'y', 0};
            ::sendto(stray_fd, kError, sizeof kError, 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        }
        SendAck(transfer_fd, from, block);
        // 516 is the 4-byte header plus 512 payload bytes. Any shorter block, including an empty
        // one, is the last.
        if (n < 516) break;
    }
    ::close(stray_fd);
    ::close(transfer_fd);
}

LoopbackSink::LoopbackSink() : fd_(BoundSocket()), port_(PortOf(fd_)) {}

LoopbackSink::~LoopbackSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool LoopbackSink::HasDatagram() const {
    pollfd p{fd_, POLLIN, 0};
    // A zero timeout returns at once, and poll does not take the datagram from the queue.
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace qx::testing_support
