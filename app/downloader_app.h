// CDownloaderApp: the application object and the start-up sequence, the whole visible
// life of the program: the single-instance guard, the dialog colours, the splash, the
// terms of use, then the loop of target entry, host lookup, confirmation, download and
// one outcome message. A refused password, a device of another model and a stopped or
// failed lookup lead back to the target entry; every other end ends the program. The
// download itself runs under the router's lock (platform/system/router_lock.h): when
// another download on this machine holds it, a message says the router is busy and
// the program ends.
//
// The single-instance guard runs first, in InitApplication, before the terminal is
// taken: a second instance says so in one line on standard error and ends with its
// own exit status. Every end of the sequence leaves the exit status (app/exit_status.h)
// that ExitInstance returns.
//
// The object owns the one DownloadJob for the life of the process (zero-filled once,
// by the constructor) and hands the dialogs a plain pointer to it. Dialog objects are
// locals of InitInstance, one modal run each. The guard's handle is kept and never
// closed: the system drops it when the process ends.
#pragma once

#include "app/download_job.h"
#include "app/exit_status.h"
#include "app/win_app.h"
#include "platform/system/instance_guard.h"

namespace qx {

// The presence marker of a running instance.
inline constexpr const char* kInstanceMutexName = "hPrevInstance";
// The target the first target dialog shows.
inline constexpr const char* kDefaultTargetName = "QX210-NODE";
// Message box styles: exclamation with OK (every message), with OK and Cancel (questions).
inline constexpr UINT kStyleMessage = 48;
inline constexpr UINT kStyleQuestion = 49;

class CDownloaderApp : public CWinApp {
public:
    CDownloaderApp();
    ~CDownloaderApp() override;

    // The single-instance guard. FALSE, after one line on standard error, when another
    // instance holds it; otherwise the guard is kept for the life of the process.
    BOOL InitApplication() override;
    // The start-up sequence after the guard. FALSE on the early ends (terms declined,
    // socket layer not started, target entry or confirmation cancelled, router busy);
    // TRUE after the outcome message.
    BOOL InitInstance() override;
    // The exit status of what the run did.
    int ExitInstance() override;

    HANDLE m_hMutex = nullptr;
    DownloadJob m_job;
    ExitStatus m_exitStatus = ExitStatus::DownloadFailed;  // until the run says otherwise
};

}  // namespace qx
