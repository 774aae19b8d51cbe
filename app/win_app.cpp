/*
 * Implements the application object and the start-up of the socket layer. Constructing an object
 * makes it the one AfxGetApp returns, and destroying it clears that only if no newer object took
 * its place. The start-up hooks do nothing and report success or status 0. AfxSocketInit records
 * its first success on the current object, so later calls return at once.
 */
#include "app/win_app.h"

#include "platform/sockets/winsock.h"
#include "platform/windows/dialog.h"
#include "platform/windows/message_box.h"

namespace qx {

namespace {
CWinApp* g_app = nullptr;  // user-interface thread only
}  // namespace

CWinApp::CWinApp(const char* lpszAppName) : m_pszAppName(lpszAppName) {
    g_app = this;
    if (lpszAppName) AfxSetAppName(lpszAppName);
}

CWinApp::~CWinApp() {
    // An older object destroyed after a newer one was built must not clear the newer one.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) { qx::SetDialogBkColor(clrCtlBk, clrCtlText); }

void CWinApp::LoadStdProfileSettings(UINT) {}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxSocketInit() {
    CWinApp* app = AfxGetApp();
    // Without an application object nothing is recorded, so every call starts the layer again.
    if (app && app->m_socketsStarted) return TRUE;
    WSADATA data{};
    const WORD wanted = MAKEWORD(1, 1);
    if (WSAStartup(wanted, &data) != 0) return FALSE;
    // The start-up succeeded, so it is balanced by WSACleanup before refusing the other version.
    if (data.wVersion != wanted) {
        WSACleanup();
        return FALSE;
    }
    if (app) app->m_socketsStarted = true;
    return TRUE;
}

}  // namespace qx
