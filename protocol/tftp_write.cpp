#include "protocol/tftp_write.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "protocol/protocol_failures.h"
#include "protocol/router_wait.h"
#include "protocol/tftp_wire.h"

namespace qx {

namespace {

// Waits up to kReplyWaitMs for the answer to the packet just sent. In the data phase an
// ACK of another block (a duplicate, or a late one of the previous block) and a
// datagram with an unexpected opcode are dropped like a stray one and the wait goes on
// to the same deadline: answering them with the current block again would put a
// second copy of every later block in flight, and duplicates would multiply until the
// retry limit ends a healthy transfer (RFC 1123 section 4.2.3.1). A lost block is sent
// again when its wait runs out. Empty: nothing that counts came in time.
std::optional<TftpReply> AwaitReply(SOCKET sock, sockaddr_in& peer, char (&reply)[kTftpPacketSize],
                                    std::uint32_t block) {
    const bool data_phase = block != 0;  // the transfer port is known from here on
    RouterWait wait = StartRouterWait();
    for (;;) {
        if (!ReceiveFromRouter(sock, peer, reply, sizeof reply, data_phase, wait)) return std::nullopt;
        const TftpReply verdict = JudgeTftpPacket(std::as_bytes(std::span(reply)), block);
        if (data_phase && (verdict == TftpReply::AckOfOtherBlock || verdict == TftpReply::Unexpected)) continue;
        return verdict;
    }
}

// Sends `packet` until the server acknowledges `block`: 0 for the write request, else
// a DATA block. No answer within a wait counts a retry and sends the packet again.
// Only the write request is sent again for an ACK of another block (counted) or an
// unexpected reply (not counted, but bounded); the data phase never sees those.
std::optional<ProtocolFailure> ExchangeUntilAck(SOCKET sock, sockaddr_in& peer, const char* packet,
                                                std::size_t length, std::uint32_t block, TransferCounters& counters) {
    int retries = 0;
    int uncounted = 0;
    char reply[kTftpPacketSize];
    for (bool first = true;; first = false) {
        if (!first) ++counters.resends;
        // A failed send is not looked at: it shows up as a timeout.
        sendto(sock, packet, static_cast<int>(length), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
        const std::optional<TftpReply> verdict = AwaitReply(sock, peer, reply, block);
        if (!verdict) {
            if (++retries <= (block == 0 ? kRequestTimeoutLimit : kDataRetryLimit)) continue;
            return ProtocolFailure::NoAck;
        }
        switch (*verdict) {
            case TftpReply::AckOfBlock:
                return std::nullopt;
            case TftpReply::Error:
                return ProtocolFailure::ErrorPacket;
            case TftpReply::AckOfOtherBlock:
                if (++retries <= kRequestOtherAckLimit) continue;
                return ProtocolFailure::RequestWrongBlock;
            case TftpReply::Unexpected:
                if (++uncounted <= kMaxUncountedResends) continue;
                return ProtocolFailure::EndlessUnexpected;
        }
    }
}

std::optional<ProtocolFailure> RequestPhase(SOCKET sock, sockaddr_in& peer, TransferCounters& counters) {
    char request[kWriteRequestSize] = {};
    auto* bytes = reinterpret_cast<unsigned char*>(request);
    PutU16(bytes, static_cast<std::uint16_t>(TftpOpcode::WriteRequest));
    std::memcpy(request + 2, kFirmwareFileName, sizeof kFirmwareFileName);  // with its NUL
    std::memcpy(request + 2 + sizeof kFirmwareFileName, kTransferMode, sizeof kTransferMode);
    static_assert(2 + sizeof kFirmwareFileName + sizeof kTransferMode + 1 == kWriteRequestSize);
    return ExchangeUntilAck(sock, peer, request, sizeof request, 0, counters);
}

SliceOutcome Fail(DownloadJob& job, ProtocolFailure failure) {
    job.result = ResultCodeFor(failure);
    return SLICE_FAILED;
}

}  // namespace

TftpReply JudgeTftpPacket(std::span<const std::byte> packet, std::uint32_t blockNumber) {
    unsigned char header[kTftpHeaderSize] = {};
    if (!packet.empty()) std::memcpy(header, packet.data(), std::min(packet.size(), sizeof header));
    switch (static_cast<TftpOpcode>(GetU16(header))) {
        case TftpOpcode::Ack:
            return GetU16(header + 2) == blockNumber ? TftpReply::AckOfBlock : TftpReply::AckOfOtherBlock;
        case TftpOpcode::Error:
            return TftpReply::Error;
        default:
            return TftpReply::Unexpected;
    }
}

SliceOutcome TftpWriteSlice(DownloadJob& job, SOCKET sock, sockaddr_in& peer) {
    TransferCounters ignored;
    return TftpWriteSlice(job, sock, peer, ignored);
}

SliceOutcome TftpWriteSlice(DownloadJob& job, SOCKET sock, sockaddr_in& peer, TransferCounters& counters) {
    if (job.blockNumber == 0) {
        if (auto failure = RequestPhase(sock, peer, counters)) return Fail(job, *failure);
        job.blockNumber = 1;  // the first slice never sends data, however fast the ACK
        return SLICE_MORE;
    }

    const std::uint64_t blocks = TftpBlockCount(job.imageSize);
    char packet[kTftpPacketSize];
    for (int built = 0; job.blockNumber <= blocks && built < kBlocksPerSlice; ++built) {
        const std::uint64_t left = job.imageSize > job.bytesSent ? job.imageSize - job.bytesSent : 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kTftpBlockSize));
        if (n > 0 && job.imageCursor == nullptr) return Fail(job, ProtocolFailure::NoImage);

        std::memset(packet, 0, sizeof packet);
        auto* bytes = reinterpret_cast<unsigned char*>(packet);
        PutU16(bytes, static_cast<std::uint16_t>(TftpOpcode::Data));
        // Past block 65,535 the number wraps to 0 and no ACK can match it.
        PutU16(bytes + 2, static_cast<std::uint16_t>(job.blockNumber & 0xFFFF));
        if (n > 0) std::memcpy(packet + kTftpHeaderSize, job.imageCursor, n);
        job.imageCursor += n;
        job.bytesSent += n;

        if (auto failure = ExchangeUntilAck(sock, peer, packet, kTftpHeaderSize + n, job.blockNumber, counters))
            return Fail(job, *failure);
        ++job.blockNumber;
    }
    return job.blockNumber > blocks ? SLICE_FINISHED : SLICE_MORE;
}

}  // namespace qx
