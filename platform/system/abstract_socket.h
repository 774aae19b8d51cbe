// Named kernel objects without files: datagram sockets in the abstract Unix namespace.
// A name is held by the socket bound to it, for as long as that socket is open; the
// kernel drops it when its process ends, however it ends (SIGKILL included), so no
// holder ever needs cleaning up after. Names are per network namespace: a test in a
// namespace of its own never meets the holders outside it.
#pragma once

#include <cstddef>
#include <string_view>

namespace qx {

// Longest name accepted (the kernel allows 107 bytes after the leading NUL).
inline constexpr std::size_t kAbstractNameLimit = 100;

// Binds a new socket to `name` and returns its descriptor, or -1 when another socket
// holds the name (or it is empty or too long). Taking a name is one atomic step: of
// two processes that try at once, exactly one gets it. The descriptor is not
// inherited across exec unless `inheritable`.
int HoldAbstractName(std::string_view name, bool inheritable = false);

// A socket connected to the holder of `name` (nothing is sent), or -1 when nobody
// holds it.
int ProbeAbstractName(std::string_view name, bool inheritable = false);

}  // namespace qx
