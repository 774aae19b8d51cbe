/*
 * Implements modal dialogs and dialog data exchange over the wm window manager. UpdateData builds
 * a fresh CDataExchange for the overridable DoDataExchange. Its DDX_/DDV_ calls each prepare one
 * control and may fail the exchange, after which the rest are skipped. DoModal resolves the
 * template, disables an owner and sends WM_INITDIALOG, which OnWndMsg routes to OnInitDialog. It
 * then places the first focus and runs the modal loop until EndDialog sets ended_, and finally
 * destroys the window and restores owner and focus. Enter and Esc arrive as BN_CLICKED commands
 * that OnCommand turns into OnOK and OnCancel.
 */
#include "platform/windows/dialog.h"

#include <string>

#include "platform/strings/format.h"
#include "platform/system/resources.h"
#include "platform/windows/dialog_manager.h"
#include "platform/windows/message_box.h"
#include "platform/windows/window_manager.h"

namespace qx {

namespace {

// The framework's own prompt for a text over its length limit.
constexpr UINT kStringTooLongPrompt = 61716;

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    // An unknown id stores 0, so a later Fail leaves the focus alone.
    m_idLastControl = control ? nIDC : 0;
    m_bEditLastControl = FALSE;
    return control ? control->m_hWnd : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    const HWND h = PrepareCtrl(nIDC);
    const wm::Window* w = wm::Find(h);
    m_bEditLastControl = w && w->Type() == wm::Kind::Edit ? TRUE : FALSE;
    return h;
}

void CDataExchange::Fail() {
    failed_ = true;
    // The flag is set before these returns, so UpdateData reports FALSE even when no control can
    // take the focus.
    if (!m_pDlgWnd || m_idLastControl == 0) return;
    CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl);
    if (!control) return;
    control->SetFocus();
    // Start 0 and end -1 select the whole text in the edit control.
    if (m_bEditLastControl) control->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    if (!pDX || pDX->Failed()) return;
    CWnd* control = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
    if (!control) return;
    if (pDX->m_bSaveAndValidate) control->GetWindowText(value);
    else control->SetWindowText(value);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX || pDX->Failed()) return;
    if (!pDX->m_bSaveAndValidate) {
        // Loading limits the control prepared by the preceding DDX call, so this must follow the
        // DDX_Text for the same field; a negative nChars becomes 0, which the edit control takes
        // as its largest limit.
        if (pDX->m_bEditLastControl && pDX->m_pDlgWnd) {
            if (CWnd* control = pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl)) {
                control->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars < 0 ? 0 : nChars));
            }
        }
        return;
    }
    if (value.GetLength() <= nChars) return;
    CString prompt;
    AfxFormatString1(prompt, kStringTooLongPrompt, std::to_string(nChars).c_str());
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& control) {
    // A control that already has a handle is skipped, so repeated UpdateData calls subclass it
    // only once.
    if (!pDX || pDX->Failed() || control.m_hWnd || !pDX->m_pDlgWnd) return;
    control.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText) { wm::SetDialogColors(clrCtlBk, clrCtlText); }

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), templateId_(nIDTemplate) {}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), template_(dialogTemplate) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    if (m_hWnd || !CurrentBackend()) return -1;
    std::optional<DialogTemplate> dialogTemplate = template_;
    if (!dialogTemplate) {
        // Resource ids must fit in a WORD.
        if (templateId_ == 0 || templateId_ > 0xFFFF) return -1;
        const auto bytes = ResourceBytes(static_cast<WORD>(templateId_), RT_DIALOG);
        if (bytes.empty()) return -1;
        dialogTemplate = ParseDialogTemplate(bytes);
        if (!dialogTemplate) return -1;
    }

    wm::Window* owner = nullptr;
    if (wm::Window* parent = m_pParentWnd ? wm::Find(m_pParentWnd->m_hWnd) : nullptr) {
        owner = wm::TopLevelOf(parent);
    } else {
        owner = wm::ActiveWindow();
    }
    // Owner and earlier focus are also kept as handles, so after the loop they are found again and
    // touched only if they still exist.
    const HWND ownerHandle = owner ? owner->Handle() : nullptr;
    const bool ownerWasEnabled = owner && owner->Enabled();
    wm::Window* focusBefore = wm::Focus();
    const HWND focusBeforeHandle = focusBefore ? focusBefore->Handle() : nullptr;

    wm::Window* window = wm::CreateDialogWindow(*dialogTemplate, owner);
    wm::Attach(*window, *this);
    m_hWnd = window->Handle();
    const HWND handle = m_hWnd;
    // Reset before WM_INITDIALOG so an EndDialog inside OnInitDialog skips showing the window and
    // the loop.
    ended_ = false;
    result_ = -1;
    if (owner) wm::Enable(*owner, false);
    if (focusBefore) wm::SetFocusTo(nullptr);

    const LRESULT focusFirst = wm::Send(*window, WM_INITDIALOG, 0, 0);
    bool ran = true;
    // The dialog may already be gone after WM_INITDIALOG.
    if (wm::Window* w = wm::Find(handle)) {
        // TRUE asks for the first tab stop; after FALSE a dialog that placed no focus
        // of its own still gets it there, as the dialog manager does on activation.
        wm::Window* focus = wm::Focus();
        const bool focusInside = focus && focus->Parent() == w;
        if (!ended_ && (focusFirst || !focusInside)) wm::GotoControl(wm::NextTabStop(*w, nullptr, false));
        if (!w->Visible() && !ended_) wm::Show(*w, true);
        if (!ended_) {
            wm::OpenOnScreen(*w);
            // EndDialog, called from OnOK or OnCancel during dispatch, ends the loop through this
            // predicate; ran false means the loop stopped some other way.
            ran = wm::RunModalLoop([this] { return ended_; });
        }
    }
    wm::DestroyDialogWindow(wm::Find(handle));
    m_hWnd = nullptr;

    if (wm::Window* o = wm::Find(ownerHandle)) {
        if (ownerWasEnabled) wm::Enable(*o, true);
        wm::SetFocusTo(o->LastFocus());
    } else {
        wm::SetFocusTo(wm::Find(focusBeforeHandle));
    }
    // A loop that stopped without EndDialog gives -1.
    return ran || ended_ ? result_ : -1;
}

// Only records the result; the loop and DoModal do the closing, so any handler may call it.
void CDialog::EndDialog(int nResult) {
    result_ = nResult;
    ended_ = true;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A refused field keeps the dialog open, with the focus on that field.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (wm::Window* w = pWndCtrl ? wm::Find(pWndCtrl->m_hWnd) : nullptr) wm::GotoControl(w);
}

void CDialog::NextDlgCtrl() {
    if (wm::Window* d = wm::Find(m_hWnd)) {
        wm::Window* f = wm::Focus();
        wm::GotoControl(wm::NextTabStop(*d, f && f->Parent() == d ? f : nullptr, false));
    }
}

void CDialog::PrevDlgCtrl() {
    if (wm::Window* d = wm::Find(m_hWnd)) {
        wm::Window* f = wm::Focus();
        wm::GotoControl(wm::NextTabStop(*d, f && f->Parent() == d ? f : nullptr, true));
    }
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_INITDIALOG) {
        *pResult = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base handler goes first; only commands it leaves unhandled reach OnOK or OnCancel.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (HIWORD(static_cast<LPARAM>(wParam)) != BN_CLICKED) return FALSE;
    switch (LOWORD(static_cast<LPARAM>(wParam))) {
        case IDOK: OnOK(); return TRUE;
        case IDCANCEL: OnCancel(); return TRUE;
        default: return FALSE;
    }
}

}  // namespace qx
