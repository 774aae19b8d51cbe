#include "platform/system/instance_guard.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/system/abstract_socket.h"

namespace qx {

namespace {

// A handle is the socket's descriptor plus one, so that descriptor 0 is not null and
// nothing is allocated for a handle the program never closes.
HANDLE ToHandle(int fd) { return fd < 0 ? nullptr : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }
int ToFd(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1); }

// "<name>-<uid>": one marker per user. Empty for a missing or overlong name.
std::string MarkerName(const char* name) {
    if (!name) return {};
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > kGuardNameLimit) return {};
    static_assert(kGuardNameLimit + 11 <= kAbstractNameLimit);
    return std::string(name, length) + "-" + std::to_string(getuid());
}

}  // namespace

HANDLE OpenMutexA(DWORD, BOOL inheritHandle, const char* name) {
    const std::string marker = MarkerName(name);
    return marker.empty() ? nullptr : ToHandle(ProbeAbstractName(marker, inheritHandle));
}

HANDLE CreateMutexA(const void*, BOOL, const char* name) {
    const std::string marker = MarkerName(name);
    return marker.empty() ? nullptr : ToHandle(HoldAbstractName(marker));
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    return close(ToFd(handle)) == 0 ? TRUE : FALSE;
}

}  // namespace qx
