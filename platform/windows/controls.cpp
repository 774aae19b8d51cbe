/*
 * Thin CEdit wrappers that turn each call into an edit message sent to the control's own window.
 * It also holds bitmap-button loading and owner drawing, and Window::StandIn, which creates on
 * first use a CWnd-derived object of the window's kind bound to its handle.
 */
#include "platform/windows/controls.h"

#include "platform/windows/styles.h"
#include "platform/windows/window_manager.h"

namespace qx {

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    // The start travels in wParam through LPARAM, so a negative start such as -1 arrives as the
    // all-ones value that the handler can cast back.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<LPARAM>(nStartChar)), nEndChar);
    // Unless bNoScroll is set, the new caret is scrolled into view after the selection changes.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    // The handler writes the selection through the two pointers. The const_cast exists only
    // because SendMessage is not const.
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

DWORD CEdit::GetSel() const {
    return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL));
}

// A negative limit is clamped to 0 before it is sent.
void CEdit::LimitText(int nChars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars < 0 ? 0 : nChars)); }

UINT CEdit::GetLimitText() const { return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT)); }

void CEdit::ReplaceSel(const char* text, BOOL bCanUndo) {
    // A null text is sent as an empty string, so the handler always gets a valid pointer.
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(text ? text : ""));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }

int CEdit::GetFirstVisibleLine() const {
    return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETFIRSTVISIBLELINE));
}

int CEdit::GetLineCount() const { return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT)); }

void CEdit::LineScroll(int nLines, int nChars) {
    // As in SetSel, the column count goes in wParam and the line count in lParam.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(static_cast<LPARAM>(nChars)), nLines);
}

// The base button draws nothing itself; owner-drawn subclasses such as CBitmapButton override
// this.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CBitmapButton::LoadBitmaps(const char* normal, const char* selected, const char* focused, const char* disabled) {
    // A null name yields no image, so every picture except `normal` is optional.
    auto load = [](const char* name) -> std::optional<Image> {
        if (!name) return std::nullopt;
        return LoadBitmapImage(ResourceName(name));
    };
    normal_ = load(normal);
    selected_ = load(selected);
    focused_ = load(focused);
    disabled_ = load(disabled);
    // The repaint shows the new pictures. Success depends only on the normal bitmap loading.
    Invalidate(FALSE);
    return normal_ ? TRUE : FALSE;
}

void CBitmapButton::SizeToContent() {
    // Without a normal bitmap the size is left unchanged.
    if (!normal_) return;
    SetWindowPos(nullptr, 0, 0, normal_->width, normal_->height, SWP_NOMOVE | SWP_NOZORDER);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || !dis->pDC) return;
    const std::optional<Image>* picture = &normal_;
    // Disabled beats selected, which beats focused, and each applies only if its picture loaded. A
    // pressed, focused button with no `selected_` falls through to `focused_`.
    if ((dis->itemState & ODS_DISABLED) && disabled_) picture = &disabled_;
    else if ((dis->itemState & ODS_SELECTED) && selected_) picture = &selected_;
    else if ((dis->itemState & ODS_FOCUS) && focused_) picture = &focused_;
    // If even the normal picture is missing, nothing is drawn.
    if (*picture) dis->pDC->DrawImage(**picture, 0, 0);
}

namespace wm {

CWnd* Window::StandIn() {
    if (!standIn_) {
        switch (kind_) {
            case Kind::Edit: standIn_ = std::make_unique<CEdit>(); break;
            case Kind::Button: standIn_ = std::make_unique<CButton>(); break;
            case Kind::Static: standIn_ = std::make_unique<CStatic>(); break;
            case Kind::Dialog: standIn_ = std::make_unique<CWnd>(); break;
        }
        // The object is created once and reused. Binding it to this window's handle makes its
        // message calls reach this window.
        standIn_->m_hWnd = handle_;
    }
    return standIn_.get();
}

}  // namespace wm

}  // namespace qx
