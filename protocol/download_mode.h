// The download-mode command exchange: one command datagram with the router's password
// to UDP port 7, one reply. "OK" (with the router's firmware version) lets the
// transfer go on after a 5-second pause while the router restarts; when the image is
// not newer than the router's firmware the caller is asked first (the progress dialog
// puts the question to the user; this room has no screen of its own). The socket and the
// peer address belong to the caller; the caller sets the peer's family and address,
// this exchange sets the port and leaves the reply's sender in the peer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/download_job.h"
#include "platform/sockets/winsock.h"

namespace qx {

inline constexpr std::uint16_t kCommandPort = 7;       // the router's command port
inline constexpr char kCommandWord[] = "launch472";     // the same for every router
inline constexpr std::size_t kReplyBufferSize = 256;    // longer replies are cut here
inline constexpr std::size_t kReplyVersionOffset = 3;   // after "OK" and its NUL
inline constexpr std::size_t kImageVersionCapacity = 10;  // 9 bytes and a NUL
inline constexpr std::uint32_t kRestartPauseMs = 5000;  // the router restarts meanwhile

// The datagram for `password`: command word, NUL, password, NUL. The buffer must hold
// CommandDatagramSize(password) bytes; returns that size.
std::size_t CommandDatagramSize(const char* password);
std::size_t BuildCommandDatagram(const char* password, char* out, std::size_t capacity);

// Asked when the image is not newer than the router's firmware, with the router's
// version text as normalised and the image's. True writes the image anyway. The
// router has answered "OK" and is in download mode whatever the answer. An empty
// function is no consent.
using NotNewerQuestion = std::function<bool(const char* routerVersion, const char* imageVersion)>;

// What the caller may learn of the exchange besides its result, for a report. Filled
// as soon as the router's reply is judged, before any question or pause.
struct ModeExchange {
    bool accepted = false;      // the router answered "OK": it is in download mode from now on
    std::string routerVersion;  // after "OK": the version bytes as they came, up to the first NUL
};

// True: the router is in download mode and the transfer is to go on (after the
// pause). False: job.result holds 59159, 59158, 59162 or 59163. With `seen`, what the
// router answered is left there.
bool RequestDownloadMode(DownloadJob& job, SOCKET sock, sockaddr_in& peer, const NotNewerQuestion& askNotNewer,
                         ModeExchange* seen = nullptr);

enum class ModeReply {
    Accepted,        // status text exactly "OK"
    Refused,         // status text exactly "NG"
    NotTargetModel,  // anything else, an empty status included
};

// Judges the status text of a reply (bytes up to the first NUL; missing bytes read as
// 0, a reply is looked at only up to kReplyBufferSize bytes).
ModeReply JudgeModeReplyStatus(std::span<const std::byte> reply);

}  // namespace qx
