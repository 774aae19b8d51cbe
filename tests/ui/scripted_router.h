// A router played by the scripted network for the dialog tests: its addresses and
// ports, the job that names it, and the datagrams it answers with.
#pragma once

#include <cstring>
#include <functional>

#include "app/download_job.h"
#include "platform/sockets/winsock.h"
#include "platform/testing/scripted_network.h"

namespace qx::ui_testing {

inline constexpr std::uint32_t kRouterIp = 0xC0A80001;  // 192.168.0.1
inline constexpr Endpoint kCommandPort{kRouterIp, 7};
inline constexpr Endpoint kServerPort{kRouterIp, 69};
inline constexpr Endpoint kReplyPort{kRouterIp, 4000};     // the command reply's source port
inline constexpr Endpoint kTransferPort{kRouterIp, 3001};  // the server's transfer port
inline constexpr std::uint64_t kImageSize = 783578;       // the embedded image
inline constexpr int kBlocks = 1531;                       // 1,530 full blocks and one of 218 bytes

inline Bytes Ack(int block) { return ToBytes({0, 4, (block >> 8) & 0xFF, block & 0xFF}); }

inline int BlockOf(const Bytes& datagram) {
    if (datagram.size() < 4 || std::to_integer<int>(datagram[1]) != 3) return -1;
    return (std::to_integer<int>(datagram[2]) << 8) | std::to_integer<int>(datagram[3]);
}

inline DownloadJob RouterJob() {
    DownloadJob job{};
    std::strcpy(job.name, "router.lan");
    std::strcpy(job.host, "router.lan");
    std::strcpy(job.password, "secret");
    job.address = htonl(kRouterIp);
    return job;
}

// A router that answers the command with "OK" and firmware 1.01 (older: no
// question) from kReplyPort, and acknowledges every transfer packet from
// kTransferPort. `onSend` sees every datagram first.
inline void PlayRouter(ScriptedNetwork& net, std::function<void(const SentDatagram&)> onSend = {},
                       std::function<bool(const SentDatagram&, ScriptedNetwork&)> instead = {}) {
    net.SetResponder([onSend, instead](const SentDatagram& sent, ScriptedNetwork& n) {
        if (onSend) onSend(sent);
        if (instead && instead(sent, n)) return;
        if (sent.to.port == 7) n.Deliver(ToBytes("OK\0" "1.01"), kReplyPort);
        else if (sent.to.port == 69) n.Deliver(Ack(0), kTransferPort);
        else n.Deliver(Ack(BlockOf(sent.bytes)), kTransferPort);
    });
}

}  // namespace qx::ui_testing
