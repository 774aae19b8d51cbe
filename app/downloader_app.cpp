#include "app/downloader_app.h"

#include <cstdio>
#include <cstring>

#include "app/outcome_text.h"
#include "app/result_codes.h"
#include "platform/sockets/winsock.h"
#include "platform/strings/cstring.h"
#include "platform/strings/format.h"
#include "platform/system/router_lock.h"
#include "platform/windows/message_box.h"
#include "ui/agreement_dlg.h"
#include "ui/lookup_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/splash_dlg.h"
#include "ui/target_dlg.h"

namespace qx {

CDownloaderApp::CDownloaderApp() : CWinApp(nullptr) { std::memset(&m_job, 0, sizeof m_job); }

CDownloaderApp::~CDownloaderApp() = default;

BOOL CDownloaderApp::InitApplication() {
    // Only one instance: a second one shows no dialog and leaves the terminal alone.
    if (HANDLE running = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName)) {
        CloseHandle(running);
        std::fprintf(stderr, "%s: another downloader is running\n", AfxGetAppName());
        m_exitStatus = ExitStatus::AnotherInstance;
        return FALSE;
    }
    // Kept for the life of the process; a failure goes unreported and the run goes on.
    m_hMutex = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
    return TRUE;
}

int CDownloaderApp::ExitInstance() { return ToInt(m_exitStatus); }

BOOL CDownloaderApp::InitInstance() {
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    LoadStdProfileSettings(4);
    CopyText(m_job.name, kDefaultTargetName);

    CSplashDlg splash;
    splash.DoModal();  // its result does not matter

    CAgreementDlg agreement;
    if (agreement.DoModal() != IDOK) {
        AfxMessageBox(IDS_DL_CANCELLED, kStyleMessage);
        m_exitStatus = ExitStatus::Cancelled;
        return FALSE;
    }

    CString message;
    for (;;) {
        if (!AfxSocketInit()) {
            // Shown, never stored in the job.
            AfxMessageBox(OutcomeMessage(DL_E_SOCKET_INIT, m_job.name), kStyleMessage);
            m_exitStatus = ExitStatus::DownloadFailed;
            return FALSE;
        }

        CTargetDlg target;
        target.m_targetText = m_job.name;
        target.m_passwordRejected = m_job.passwordRejected;
        if (m_job.passwordRejected == 1) m_job.passwordRejected = 0;  // the focus moves once
        if (target.DoModal() != IDOK) {
            AfxMessageBox(IDS_DL_CANCELLED, kStyleMessage);
            m_exitStatus = ExitStatus::Cancelled;
            return FALSE;
        }

        CopyText(m_job.name, target.m_targetText.View());
        CopyText(m_job.host, target.m_targetText.View());
        m_job.address = inet_addr(target.m_targetText);

        if (m_job.address == INADDR_NONE) {  // not a dotted address: a host name
            CLookupDlg lookup;
            lookup.m_pJob = &m_job;
            const INT_PTR found = lookup.DoModal();
            if (found == LOOKUP_RESULT_ABORTED) {
                AfxFormatString1(message, IDS_LOOKUP_CANCELLED, m_job.name);
                AfxMessageBox(message, kStyleMessage);
                continue;
            }
            // Only a lookup that reports an address goes on. A dialog that could not
            // run at all (-1) found nothing either, and the job's address is still
            // INADDR_NONE, which must never become a target.
            if (found != LOOKUP_RESULT_FOUND) {
                AfxFormatString1(message, IDS_ADDRESS_UNKNOWN, m_job.name);
                AfxMessageBox(message, kStyleMessage);
                continue;
            }
        }

        // Only now: a lookup that sends the user back leaves the job's password alone.
        CopyText(m_job.password, target.m_passwordText.View());

        AfxFormatString1(message, IDS_CONFIRM_DOWNLOAD, m_job.host);
        const int answer = AfxMessageBox(message, kStyleQuestion);
        // A question that could not be shown (0) is no consent to write the router.
        if (answer == IDCANCEL || answer == 0) {
            AfxMessageBox(IDS_DL_CANCELLED, kStyleMessage);
            m_exitStatus = ExitStatus::Cancelled;
            return FALSE;
        }

        {
            // Held from before the first datagram to the router until the attempt is
            // over: no other download on this machine writes the router meanwhile.
            const RouterLock lock(m_job.address);
            if (!lock.Held()) {
                AfxFormatString1(message, IDS_ROUTER_BUSY, m_job.name);
                AfxMessageBox(message, kStyleMessage);
                m_exitStatus = ExitStatus::RouterBusy;
                return FALSE;
            }
            CProgressDlg progress;
            progress.SetJob(&m_job);
            // A progress dialog that could not run (-1) stored no outcome; the
            // zero-filled or earlier result must not be read as this attempt's.
            if (progress.DoModal() == -1) m_job.result = -1;
        }
        const int result = m_job.result;
        message = OutcomeMessage(result, m_job.name);
        AfxMessageBox(message, kStyleMessage);
        if (result == IDS_DL_REFUSED) {
            m_job.passwordRejected = 1;
            continue;
        }
        if (result == IDS_NOT_TARGET_MODEL) continue;
        // Anything but success is a failed download, a declined version question
        // included: the router was asked to restart and nothing was written.
        m_exitStatus = result == DL_OK ? ExitStatus::Written : ExitStatus::DownloadFailed;
        return TRUE;
    }
}

}  // namespace qx
