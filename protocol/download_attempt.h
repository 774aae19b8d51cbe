// The steps of one download attempt against a router whose address is known, shared by
// the progress dialog and the mode without dialogs, in this order:
//
//   OpenDownloadSocket      the socket, and the peer aimed at job.address
//   RequestDownloadMode     the command exchange and the restart pause (download_mode.h)
//   StartFirmwareTransfer   the embedded image into the job, the peer's port to 69
//   TftpWriteSlice          until it returns SLICE_FINISHED (then DL_OK) or SLICE_FAILED
//   CloseDownloadSocket     on every way out
//
// Each step that fails leaves its result code in the job. The socket and the peer
// belong to the caller; the caller decides what happens between the steps (painting,
// printing progress).
#pragma once

#include "app/download_job.h"
#include "platform/sockets/winsock.h"

namespace qx {

// Opens the attempt's datagram socket into `sock` and aims `peer` at job.address.
// False, with DL_E_SOCKET in the job, when no socket can be had.
bool OpenDownloadSocket(DownloadJob& job, SOCKET& sock, sockaddr_in& peer);

// Points the job at the embedded firmware image (IDR_FIRMWARE) from its first byte,
// block 0, and sets the peer's port to the TFTP server port: the transfer goes to the
// address that answered the command. False, with IDS_NO_IMAGE in the job, when the
// image is missing, empty or cannot be loaded.
bool StartFirmwareTransfer(DownloadJob& job, sockaddr_in& peer);

// Closes `sock` if it is open and marks it closed.
void CloseDownloadSocket(SOCKET& sock);

}  // namespace qx
