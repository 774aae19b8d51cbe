/*
 * Provides UDP over IPv4 with POSIX sockets and keeps, per socket, the sender of the last received
 * datagram and the endpoint the socket is connected to. RecvFrom records that sender under the
 * mutex; SendTo asks ConnectFor, which connects only when the destination equals it, and otherwise
 * sends with an address. Before connecting elsewhere, an existing connection is dissolved and the
 * same local port is bound again. WaitReadable polls with the time left, or once without waiting
 * under a virtual clock.
 */
#include "platform/sockets/posix_network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/system/clock.h"
#include "platform/system/termination.h"

namespace qx {

namespace {

sockaddr_in ToSockaddr(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Endpoint fields are in host byte order; for example, port 69 becomes htons(69).
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

}  // namespace

int PosixNetwork::Socket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    std::lock_guard lock(mutex_);
    peers_[fd] = {};  // a number closed behind our back may come again
    return fd;
}

bool PosixNetwork::ConnectFor(int socket, const Endpoint& to) {
    std::lock_guard lock(mutex_);
    Peer& peer = peers_[socket];
    // Already connected to this endpoint, so nothing changes and sends use send().
    if (peer.connected && peer.to == to) return true;
    if (peer.connected) {
        // Dissolving the connection also gives up a port the system picked; take it
        // again, so the socket keeps the address its peers know.
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
        sockaddr none{};
        none.sa_family = AF_UNSPEC;
        ::connect(socket, &none, sizeof none);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        peer.connected = false;
    }
    // Connects only to the endpoint last heard from: a first send to port 69, before any reply,
    // stays unconnected and uses sendto.
    if (!peer.heard || !(peer.from == to)) return false;
    const sockaddr_in address = ToSockaddr(to);
    // A failed connect leaves connected false, and SendTo then falls back to sendto with the
    // address.
    peer.connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    peer.to = to;
    return peer.connected;
}

int PosixNetwork::SendTo(int socket, std::span<const std::byte> datagram, const Endpoint& to) {
    // After a stop request nothing more goes out, even when it came between two waits.
    if (TerminationPending()) FinishTermination();
    const bool connected = ConnectFor(socket, to);
    const sockaddr_in address = ToSockaddr(to);
    ssize_t sent;
    // A signal interrupting the call is retried rather than reported as a failed send.
    do {
        sent = connected ? ::send(socket, datagram.data(), datagram.size(), 0)
                         : ::sendto(socket, datagram.data(), datagram.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

WaitResult PosixNetwork::WaitReadable(int socket, std::uint64_t deadline_ms) {
    Clock& clock = CurrentClock();
    for (;;) {
        const std::uint64_t now = clock.NowMs();
        // Clamps to zero once the deadline has passed, so the unsigned subtraction cannot wrap;
        // deadline 1000 at now 1200 gives 0.
        const std::uint64_t left = deadline_ms > now ? deadline_ms - now : 0;
        // poll takes an int timeout, hence the INT_MAX cap.
        const int timeout =
            clock.IsVirtual() ? 0 : static_cast<int>(std::min<std::uint64_t>(left, INT_MAX));
        pollfd fd{socket, POLLIN, 0};
        const int ready = PollOrStop({&fd, 1}, timeout);
        if (ready == kStopRequested) FinishTermination();
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (fd.revents & POLLNVAL) return WaitResult::Failed;
        // POLLERR counts as readable so a pending socket error surfaces through RecvFrom instead
        // of a timeout.
        if (fd.revents & (POLLIN | POLLERR)) return WaitResult::Readable;
        if (clock.IsVirtual()) {
            // Nothing is waiting: a virtual clock jumps to the deadline.
            static_cast<VirtualClock&>(clock).AdvanceTo(deadline_ms);
            return WaitResult::TimedOut;
        }
        // Under a real clock poll can return before the deadline with nothing readable, so the
        // loop waits again for the remaining time.
        if (clock.NowMs() >= deadline_ms) return WaitResult::TimedOut;
    }
}

ReceiveResult PosixNetwork::RecvFrom(int socket, std::span<std::byte> buffer) {
    ReceiveResult result;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got;
    do {
        // MSG_TRUNC gives the datagram's real length, so a cut one can be reported.
        got = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &length);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return result;
    // A 600-byte datagram received into a 516-byte buffer gives bytes 516 and truncated true.
    result.truncated = static_cast<std::size_t>(got) > buffer.size();
    result.bytes = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(got), buffer.size()));
    result.from = Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    // Records the sender so that a later send to the same endpoint connects the socket.
    std::lock_guard lock(mutex_);
    Peer& peer = peers_[socket];
    peer.heard = true;
    peer.from = result.from;
    return result;
}

bool PosixNetwork::Close(int socket) {
    {
        std::lock_guard lock(mutex_);
        peers_.erase(socket);
    }
    // A negative descriptor is never passed to close and yields false.
    return socket >= 0 && ::close(socket) == 0;
}

}  // namespace qx
