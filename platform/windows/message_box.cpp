#include "platform/windows/message_box.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

#include "platform/strings/cp932.h"
#include "platform/windows/backend.h"
#include "platform/windows/dialog.h"
#include "platform/windows/styles.h"
#include "platform/windows/text_layout.h"

namespace qx {

namespace {

std::string g_appName;
bool g_appNameSet = false;
MessageBoxObserver g_observer;

constexpr char kOk[] = "OK";
constexpr char kCancel[] = "\x83\x4c\x83\x83\x83\x93\x83\x5a\x83\x8b";  // キャンセル
constexpr int kMaxTextColumns = 60;
constexpr int kButtonColumns = 14;
constexpr int kSignColumns = 3;

std::string ProgramName() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    return AppNameFromPath(std::string_view(path, static_cast<std::size_t>(n)));
}

// The box is laid out in whole cells.
short Dx(int cells) { return static_cast<short>(geometry::CellsToDialogUnitsX(cells)); }
short Dy(int rows) { return static_cast<short>(geometry::CellsToDialogUnitsY(rows)); }

// The text beside the sign, then a blank row, then the buttons (a row and their
// shadow's) at the bottom of the client area.
constexpr int kTextLeft = 2 + kSignColumns + 2;
constexpr int kButtonRows = 2;
// The text control: a label while the text fits, a view that scrolls when it does not.
constexpr int kTextViewId = 0xFFF0;

struct BoxLayout {
    int width = 0;   // client area, cells
    int height = 0;
    bool scrolls = false;  // more lines than rows
    // Where each control goes, in cells of the client area.
    CellRect label, view, ok, cancel;
};

// Laid out for the screen it is shown on: wrapped at the columns the screen leaves,
// never taller than the screen (its frame and shadow included), so its buttons always
// show; a text with more lines than that scrolls in a view with a scroll bar.
BoxLayout LayoutFor(const std::string& text, bool hasCancel, int screenColumns, int screenRows) {
    BoxLayout l;
    const int wrapAt = MessageBoxTextColumns(screenColumns);
    const std::vector<TextLine> lines = WrapText(text, wrapAt);
    const int fixedRows = 2 + 1 + 1 + kButtonRows + 1;  // frame, margin, gap, buttons, shadow
    const int roomRows = std::max(1, screenRows - fixedRows);
    l.scrolls = static_cast<int>(lines.size()) > roomRows;
    int textColumns = wrapAt;  // a view that scrolls takes every column, its bar beside them
    if (!l.scrolls) {
        textColumns = 1;
        for (const TextLine& line : lines) {
            const std::string_view shown = std::string_view(text).substr(line.begin, line.end - line.begin);
            textColumns = std::max(textColumns, TextWidth(shown));
        }
    }
    const int textRows = std::min(std::max(static_cast<int>(lines.size()), 1), roomRows);
    const int buttons = hasCancel ? 2 : 1;
    const int buttonsWidth = buttons * kButtonColumns + (buttons - 1) * 2;
    l.width = std::max(kTextLeft + textColumns + 2, buttonsWidth + 4);
    l.height = 1 + textRows + 1 + kButtonRows;
    l.label = {kTextLeft, 1, kTextLeft + textColumns, 1 + textRows};
    l.view = {kTextLeft, 1, kTextLeft + textColumns + 1, 1 + textRows};
    const int buttonsLeft = (l.width - buttonsWidth) / 2;
    const int buttonsTop = l.height - kButtonRows;
    l.ok = {buttonsLeft, buttonsTop, buttonsLeft + kButtonColumns, l.height};
    l.cancel = {l.ok.right + 2, buttonsTop, l.ok.right + 2 + kButtonColumns, l.height};
    return l;
}

// A control's place in a template, in dialog units.
void Place(DialogItemTemplate& item, const CellRect& r) {
    item.x = Dx(r.left);
    item.y = Dy(r.top);
    item.cx = Dx(r.Width());
    item.cy = Dy(r.Height());
}

BoxLayout LayoutForScreen(const std::string& text, bool hasCancel) {
    int columns = 100, rows = 30;
    if (Backend* b = CurrentBackend()) {
        columns = b->Columns();
        rows = b->Rows();
    }
    return LayoutFor(text, hasCancel, columns, rows);
}

class MessageBoxDialog final : public CDialog {
public:
    MessageBoxDialog(const DialogTemplate& t, std::string text, bool hasCancel)
        : CDialog(t), text_(std::move(text)), hasCancel_(hasCancel) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(kTextViewId, text_.c_str());
        return TRUE;
    }
    void OnCancel() override { EndDialog(hasCancel_ ? IDCANCEL : IDOK); }

protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CDialog::GetMessageMap(),
                                    {MapPaint(&MessageBoxDialog::OnPaint),
                                     MapMessage(WM_DISPLAYCHANGE, &MessageBoxDialog::OnDisplayChange)}};
        return &map;
    }

private:
    void OnPaint() {
        CPaintDC dc(this);
        // The exclamation sign: black on yellow, at the top left of the client area.
        dc.SetBkColor(RGB(255, 255, 0));
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(2 * kCellWidthPx, kCellHeightPx, " ! ");
        Default();
    }

    // The screen changed size: wrapped and sized anew for it (the window layer centres
    // it again afterwards).
    LRESULT OnDisplayChange(WPARAM, LPARAM) {
        const BoxLayout l = LayoutForScreen(text_, hasCancel_);
        RECT window = geometry::PixelsOf({0, 0, l.width, l.height});
        CalcWindowRect(&window);
        SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
        const std::pair<int, CellRect> places[] = {
            {IDC_STATIC, l.label}, {kTextViewId, l.view}, {IDOK, l.ok}, {IDCANCEL, l.cancel}};
        for (const auto& [id, cells] : places) {
            const RECT px = geometry::PixelsOf(cells);
            if (CWnd* c = GetDlgItem(id)) c->MoveWindow(&px);
        }
        CWnd* view = GetDlgItem(kTextViewId);
        if (!l.scrolls && view && GetFocus() == view) GotoDlgCtrl(GetDlgItem(IDOK));
        if (CWnd* label = GetDlgItem(IDC_STATIC)) label->ShowWindow(l.scrolls ? SW_HIDE : SW_SHOW);
        if (view) view->ShowWindow(l.scrolls ? SW_SHOW : SW_HIDE);
        return 0;
    }

    std::string text_;
    bool hasCancel_;
};

DialogTemplate BuildTemplate(const std::string& text, bool hasCancel) {
    const BoxLayout l = LayoutForScreen(text, hasCancel);
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    t.caption = AfxGetAppName();
    t.cx = Dx(l.width);
    t.cy = Dy(l.height);
    DialogItemTemplate label;
    label.controlClass = ControlClass::Static;
    label.id = IDC_STATIC;
    label.text = text;
    label.style = WS_CHILD | (l.scrolls ? 0 : WS_VISIBLE) | SS_LEFT | SS_NOPREFIX;
    Place(label, l.label);
    t.items.push_back(label);
    DialogItemTemplate ok;
    ok.controlClass = ControlClass::Button;
    ok.id = IDOK;
    ok.text = kOk;
    ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    Place(ok, l.ok);
    t.items.push_back(ok);
    if (hasCancel) {
        DialogItemTemplate cancel = ok;
        cancel.id = IDCANCEL;
        cancel.text = kCancel;
        cancel.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        Place(cancel, l.cancel);
        t.items.push_back(cancel);
    }
    // After the buttons, so OK keeps the focus and Tab reaches the view last.
    DialogItemTemplate view;
    view.controlClass = ControlClass::Edit;
    view.id = kTextViewId;
    view.style = WS_CHILD | (l.scrolls ? WS_VISIBLE : 0) | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY;
    Place(view, l.view);
    t.items.push_back(view);
    return t;
}

}  // namespace

int MessageBoxTextColumns(int screenColumns) {
    return std::clamp(screenColumns - 2 - (2 + kSignColumns + 2) - 2, 10, kMaxTextColumns);
}

std::string AppNameFromPath(std::string_view path) {
    // The kernel marks the link of a program file replaced while it runs.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted) {
        path.remove_suffix(kDeleted.size());
    }
    std::string name(path);
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    if (auto cp932 = Utf8ToCp932(name)) return *cp932;
    return name;
}

const char* AfxGetAppName() {
    if (!g_appNameSet) {
        g_appName = ProgramName();
        g_appNameSet = true;
    }
    return g_appName.c_str();
}

void AfxSetAppName(const char* name) {
    g_appName = name ? name : "";
    g_appNameSet = true;
}

void SetMessageBoxObserver(MessageBoxObserver observer) { g_observer = std::move(observer); }

int AfxMessageBox(const char* lpszText, UINT nType, UINT) {
    const std::string text = lpszText ? lpszText : "";
    const bool hasCancel = (nType & MB_TYPEMASK) == MB_OKCANCEL;
    int result = 0;
    if (CurrentBackend()) {
        MessageBoxDialog box(BuildTemplate(text, hasCancel), text, hasCancel);
        const INT_PTR answer = box.DoModal();
        result = answer == IDOK || answer == IDCANCEL ? static_cast<int>(answer) : 0;
    }
    if (g_observer) g_observer({text, nType, result});
    return result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text.GetString(), nType, nIDHelp);
}

}  // namespace qx
