#include "platform/system/abstract_socket.h"

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qx {

namespace {

// The abstract address "\0<name>"; false for an empty or overlong name.
bool AbstractAddress(std::string_view name, sockaddr_un& address, socklen_t& length) {
    static_assert(kAbstractNameLimit + 1 <= sizeof address.sun_path);
    if (name.empty() || name.size() > kAbstractNameLimit) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

using Step = int (*)(int, const sockaddr*, socklen_t);

int Named(std::string_view name, bool inheritable, Step step) {
    sockaddr_un address;
    socklen_t length;
    if (!AbstractAddress(name, address, length)) return -1;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | (inheritable ? 0 : SOCK_CLOEXEC), 0);
    if (fd < 0) return -1;
    if (step(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int HoldAbstractName(std::string_view name, bool inheritable) {
    // bind fails with EADDRINUSE while another socket holds the name.
    return Named(name, inheritable, [](int fd, const sockaddr* a, socklen_t l) { return bind(fd, a, l); });
}

int ProbeAbstractName(std::string_view name, bool inheritable) {
    // Connecting a datagram socket only names its peer; it succeeds exactly when a
    // socket is bound to the address.
    return Named(name, inheritable, [](int fd, const sockaddr* a, socklen_t l) { return connect(fd, a, l); });
}

}  // namespace qx
