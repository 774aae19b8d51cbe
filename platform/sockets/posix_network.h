// The real network: UDP over IPv4 with POSIX sockets. Waits use poll() with the time
// left until the deadline and also watch for a stop request (PollOrStop), so a signal
// or a closed terminal during a transfer restores the terminal and ends the process at
// once instead of after the timeout; after a stop request nothing more is sent.
//
// A socket that sends to the endpoint its last datagram came from is connected to it,
// as a transfer does once the server's transfer port has answered: the kernel then
// drops datagrams from anyone else and each send needs no address. Sending elsewhere
// dissolves the connection first, keeping the socket's port. Receives still name the
// sender, which is how a datagram that was queued before the connection is told apart.
#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/sockets/network.h"

namespace qx {

class PosixNetwork final : public Network {
public:
    int Socket() override;
    int SendTo(int socket, std::span<const std::byte> datagram, const Endpoint& to) override;
    // With a virtual current clock nothing really sleeps: the socket is polled once
    // and, when nothing is waiting, the clock is moved to the deadline.
    WaitResult WaitReadable(int socket, std::uint64_t deadline_ms) override;
    ReceiveResult RecvFrom(int socket, std::span<std::byte> buffer) override;
    bool Close(int socket) override;

private:
    struct Peer {
        bool heard = false;      // `from` is the sender of the last datagram received
        Endpoint from;
        bool connected = false;  // to `to`
        Endpoint to;
    };
    // Connects or disconnects `socket` as a send to `to` asks; false when it stays unconnected.
    bool ConnectFor(int socket, const Endpoint& to);

    std::mutex mutex_;
    std::unordered_map<int, Peer> peers_;  // guarded by mutex_
};

}  // namespace qx
