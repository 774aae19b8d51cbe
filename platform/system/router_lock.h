// The lock per router: two downloads on one machine never write the same router at
// once, whichever mode each runs in. It is a kernel object named after the router's
// IPv4 address ("qx210-router-192.168.0.1" in the abstract Unix namespace), the same
// for every user, held by one socket of the process that took it. The kernel drops it
// when that process ends, however it ends, so a lock never outlives its holder and
// needs no clean-up. Locks of different routers are independent.
#pragma once

#include <cstdint>
#include <string>

namespace qx {

// An IPv4 address in network byte order as its dotted four ("192.168.0.1").
std::string DottedAddress(std::uint32_t address);

// The lock's name for the router at `address` (IPv4, network byte order).
std::string RouterLockName(std::uint32_t address);

class RouterLock {
public:
    // Tries once to take the lock of the router at `address` (network byte order);
    // Held() says whether it did. It never waits.
    explicit RouterLock(std::uint32_t address);
    ~RouterLock();
    RouterLock(const RouterLock&) = delete;
    RouterLock& operator=(const RouterLock&) = delete;

    // False: another process (or another lock of this one) holds the router.
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace qx
