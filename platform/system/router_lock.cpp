#include "platform/system/router_lock.h"

#include <unistd.h>

#include "platform/system/abstract_socket.h"

namespace qx {

std::string RouterLockName(std::uint32_t address) {
    // Network byte order: the first byte in memory is the first of the dotted four.
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    return "qx210-router-" + std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

RouterLock::RouterLock(std::uint32_t address) : fd_(HoldAbstractName(RouterLockName(address))) {}

RouterLock::~RouterLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace qx
