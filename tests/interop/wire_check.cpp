/*
 * Splits one download's captured packets by direction and checks their sizes against a lock-step
 * write. SplitWrite skips to the first datagram sent to the server's port 69 and takes its source
 * as the client. From then on, replies to that client endpoint count as ACKs and the client's
 * datagrams to the server count as DATA. The first reply fixes the transfer port.
 * ExpectLockStepWrite compares the counts and payload sizes of these split packets with what an
 * image of the given size must produce.
 */
#include "tests/interop/wire_check.h"

#include <gtest/gtest.h>

namespace qx::interop {

namespace {
constexpr std::uint16_t kTftpPort = 69;
}  // namespace

// Packets before the request, such as the command exchange on port 7, are skipped, and packets
// between other endpoints are ignored.
WriteOnTheWire SplitWrite(const std::vector<CapturedPacket>& packets, std::uint32_t server) {
    WriteOnTheWire write;
    std::size_t i = 0;
    while (i < packets.size() && !(packets[i].dstAddress == server && packets[i].dstPort == kTftpPort)) ++i;
    EXPECT_LT(i, packets.size()) << "no write request to port 69 was captured";
    if (i == packets.size()) return write;
    const CapturedPacket& request = packets[i];
    EXPECT_EQ(request.payload, 14u) << "write request size";
    const std::uint32_t client = request.srcAddress;
    const std::uint16_t clientPort = request.srcPort;

    for (++i; i < packets.size(); ++i) {
        const CapturedPacket& p = packets[i];
        const bool fromServer = p.srcAddress == server && p.dstAddress == client && p.dstPort == clientPort;
        const bool fromClient = p.srcAddress == client && p.srcPort == clientPort && p.dstAddress == server;
        if (fromServer) {
            // Only the first reply sets the transfer port; each later reply must come from it.
            if (write.transferPort == 0) write.transferPort = p.srcPort;
            EXPECT_EQ(p.srcPort, write.transferPort) << "reply #" << write.acks.size() << " from another port";
            write.acks.push_back(p.payload);
        } else if (fromClient) {
            // DATA seen before any reply still finds transferPort at 0, so this check fails.
            EXPECT_EQ(p.dstPort, write.transferPort) << "DATA #" << write.data.size() + 1
                                                     << " not sent to the transfer port";
            write.data.push_back(p.payload);
        }
    }
    EXPECT_NE(write.transferPort, kTftpPort) << "the server should answer from a fresh port";
    return write;
}

void ExpectLockStepWrite(const std::vector<CapturedPacket>& packets, std::uint32_t server,
                         std::size_t imageSize) {
    const WriteOnTheWire write = SplitWrite(packets, server);
    const std::vector<std::size_t>& data = write.data;
    const std::vector<std::size_t>& acks = write.acks;
    // Whole 512-byte units plus one: 783578 bytes give 1530 full blocks and a last one of 218
    // bytes (222 on the wire). A multiple of 512 ends with an empty 4-byte block.
    const std::size_t blocks = imageSize / 512 + 1;
    ASSERT_EQ(data.size(), blocks) << "DATA packets: every block exactly once";
    for (std::size_t b = 0; b + 1 < blocks; ++b) ASSERT_EQ(data[b], 516u) << "DATA block " << b + 1;
    EXPECT_EQ(data.back(), 4 + imageSize % 512) << "last DATA block";
    // The ACK for the request (block 0) comes first, hence blocks + 1.
    ASSERT_EQ(acks.size(), blocks + 1) << "ACKs: one for the request and one per block";
    for (std::size_t a = 0; a < acks.size(); ++a) ASSERT_EQ(acks[a], 4u) << "ACK #" << a;
}

}  // namespace qx::interop
