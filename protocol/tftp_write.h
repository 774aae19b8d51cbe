// The TFTP write transfer of the firmware image, cut into slices so the progress
// dialog can repaint between them. The transfer's state lives in the DownloadJob
// (blockNumber, bytesSent, imageCursor); the socket and the peer address belong to
// the caller, which also sets the peer's port to the server port (69) before the
// first slice. All waiting happens inside a slice, through the platform's select and
// clock: each reply is waited for 5 seconds, a packet is sent at most 6 times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/download_job.h"
#include "platform/sockets/winsock.h"

namespace qx {

enum SliceOutcome {
    SLICE_MORE,      // the slice went well and blocks remain
    SLICE_FINISHED,  // the last block has been acknowledged; job.result is untouched
    SLICE_FAILED,    // the transfer is over; job.result holds the reason
};

inline constexpr char kFirmwareFileName[] = "firm";
inline constexpr char kTransferMode[] = "octet";
// The write request always carries one more NUL after the mode: 14 bytes.
inline constexpr std::size_t kWriteRequestSize = 14;
// Blocks per slice: 25,600 bytes, so the progress bar moves at least that often.
inline constexpr int kBlocksPerSlice = 50;
// The write request is sent again while its count of timeouts and acknowledgements of
// other blocks stays at or below these limits; a DATA block while its count of
// timeouts does. In the data phase an acknowledgement of another block and an
// unexpected reply are dropped without an answer: they neither count nor resend.
inline constexpr int kRequestTimeoutLimit = 5;
inline constexpr int kRequestOtherAckLimit = 2;
inline constexpr int kDataRetryLimit = 5;
// Replies to the write request that are neither ACK nor ERROR, and receives that fail,
// make the request go out again without counting a retry. A server that answers every
// request that way (or a port that rejects each datagram at once) would keep the slice
// sending forever, so the request is resent at most this many times for such reasons
// before the transfer gives up as if unanswered.
inline constexpr int kMaxUncountedResends = 50;

// Number of DATA blocks for an image: always one more than the whole blocks, so the
// last block is short (possibly empty) and ends the transfer.
constexpr std::uint64_t TftpBlockCount(std::uint64_t image_size) { return image_size / 512 + 1; }

// What a transfer counts for its caller's report; it changes nothing the slices do.
struct TransferCounters {
    std::uint64_t resends = 0;  // packets sent again: the write request and DATA blocks
};

// Runs one slice. The first (blockNumber 0) sends only the write request; each later
// one sends up to kBlocksPerSlice DATA blocks. With `counters`, every packet sent again
// is added to them.
SliceOutcome TftpWriteSlice(DownloadJob& job, SOCKET sock, sockaddr_in& peer);
SliceOutcome TftpWriteSlice(DownloadJob& job, SOCKET sock, sockaddr_in& peer, TransferCounters& counters);

// How one datagram from the router is judged (ReceiveFromRouter has dropped those
// from anyone else).
enum class TftpReply {
    AckOfBlock,      // the awaited acknowledgement
    AckOfOtherBlock,
    Error,
    Unexpected,      // any other opcode, including an empty or failed receive
};

// Judges the first four bytes of a received packet (missing bytes read as 0) against
// the block awaited: 0 for the write request, else the full 32-bit block number.
TftpReply JudgeTftpPacket(std::span<const std::byte> packet, std::uint32_t blockNumber);

}  // namespace qx
