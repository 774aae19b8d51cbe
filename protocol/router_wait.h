// Waiting for the router's answer. Both exchanges wait the same way: up to 5 seconds
// from the moment the packet went out, for a datagram from the router. Any other sender
// could otherwise redirect the firmware or end the download, so a datagram from
// another address (and, once a transfer port is known, from another port) is dropped
// unread: it does not change the peer, does not restart the wait and counts for
// nothing (RFC 1350 section 4, without the ERROR reply).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sockets/winsock.h"

namespace qx {

inline constexpr std::uint32_t kReplyWaitMs = 5000;
// A wait that has reached its deadline still takes what is already queued, but never
// more datagrams than a socket's default receive buffer holds, so a flood arriving
// faster than it is read cannot hold the wait past its deadline.
inline constexpr int kMaxTakenAtDeadline = 512;

// True when `sender` is the router named by `peer`: the same address and, when
// `match_port`, the same port.
bool IsFromRouter(const sockaddr_in& sender, const sockaddr_in& peer, bool match_port);

// One wait for the router's answer, which may read several datagrams: its deadline,
// and how many it has read since reaching it.
struct RouterWait {
    std::uint64_t deadline_ms = 0;
    int taken_at_deadline = 0;
};

// A wait that starts now: its deadline kReplyWaitMs ahead on the current clock.
RouterWait StartRouterWait();

// Clears `buffer` and waits, within `wait`, for one datagram from the router, reading
// at most `size` bytes of it (a longer one is cut). On arrival the sender becomes
// `peer` and the result is true. A receive that fails leaves the buffer cleared and
// `peer` unchanged and still counts as an arrival. A wait that reaches its deadline
// first takes what is already queued on the socket, so an answer that arrived with the
// deadline is not lost behind a stray datagram. False: nothing usable came in time.
bool ReceiveFromRouter(SOCKET sock, sockaddr_in& peer, char* buffer, std::size_t size, bool match_port,
                       RouterWait& wait);

}  // namespace qx
