/*
 * Sets up and tears down one download attempt around the command and transfer steps, reporting
 * every failure through the job's result code. The socket and peer are filled in place; the peer's
 * port is left for later steps to set.
 */
#include "protocol/download_attempt.h"

#include "platform/system/resources.h"
#include "protocol/protocol_failures.h"
#include "protocol/tftp_wire.h"
#include "res/resource_ids.h"

namespace qx {

namespace {

// Gathers the three ways of finding no image (no resource, zero size, no lock) under one result
// code.
bool NoImage(DownloadJob& job) {
    job.result = ResultCodeFor(ProtocolFailure::NoImage);
    return false;
}

}  // namespace

bool OpenDownloadSocket(DownloadJob& job, SOCKET& sock, sockaddr_in& peer) {
    sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock == INVALID_SOCKET) {
        job.result = DL_E_SOCKET;
        return false;
    }
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = job.address;
    return true;
}

bool StartFirmwareTransfer(DownloadJob& job, sockaddr_in& peer) {
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(IDR_FIRMWARE), kResourceTypeBin);
    if (!found) return NoImage(job);
    job.imageSize = SizeofResource(nullptr, found);
    if (job.imageSize == 0) return NoImage(job);
    const void* image = LockResource(LoadResource(nullptr, found));
    if (!image) return NoImage(job);
    job.imageCursor = static_cast<const BYTE*>(image);
    // Block 0 makes the first TftpWriteSlice send only the write request.
    job.blockNumber = 0;
    peer.sin_port = htons(kTftpServerPort);
    return true;
}

void CloseDownloadSocket(SOCKET& sock) {
    if (sock == INVALID_SOCKET) return;
    closesocket(sock);
    // Resetting the handle makes a repeated close on another way out a no-op.
    sock = INVALID_SOCKET;
}

}  // namespace qx
