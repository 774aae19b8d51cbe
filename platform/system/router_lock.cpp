/*
 * The constructor tries once to bind the name built from the dotted address. fd_ stays -1 when
 * another socket holds it, and the destructor closes only a held socket.
 */
#include "platform/system/router_lock.h"

#include <arpa/inet.h>
#include <unistd.h>

#include "platform/system/abstract_socket.h"

namespace qx {

std::string DottedAddress(std::uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

std::string RouterLockName(std::uint32_t address) { return "qx210-router-" + DottedAddress(address); }

RouterLock::RouterLock(std::uint32_t address) : fd_(HoldAbstractName(RouterLockName(address))) {}

RouterLock::~RouterLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace qx
