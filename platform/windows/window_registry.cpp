/*
 * Creates, changes and destroys the layer's windows. NewWindow hands each window a handle from a
 * counter that only grows, gives it a class object chosen by its kind, and stores it in
 * `windows_`, which owns it and is keyed by that handle. CreateDialog builds a dialog and one
 * child per template item, converts dialog units to pixels, and puts the dialog on top of
 * `zOrder_`. Destroy takes the dialog out of `zOrder_`, clears owner links, cuts every CWnd's
 * handle and erases the entries. The remaining verbs each write one field; MarkInvalid spreads
 * invalidity from a dialog to its controls.
 */
#include "platform/windows/window_registry.h"

#include <algorithm>

#include "platform/windows/styles.h"
#include "platform/windows/wnd.h"

namespace qx::wm {

namespace {

// Static, and any value not listed in the switch, fall through to Kind::Static.
Kind KindOf(ControlClass controlClass) {
    switch (controlClass) {
        case ControlClass::Button: return Kind::Button;
        case ControlClass::Edit: return Kind::Edit;
        case ControlClass::Static: break;
    }
    return Kind::Static;
}

// Each window gets its own freshly made class object; Static is also the fallback here.
std::unique_ptr<WindowClass> ClassFor(Kind kind) {
    switch (kind) {
        case Kind::Dialog: return MakeDialogClass();
        case Kind::Button: return MakeButtonClass();
        case Kind::Edit: return MakeEditClass();
        case Kind::Static: break;
    }
    return MakeStaticClass();
}

}  // namespace

Window* WindowRegistry::Find(HWND hwnd) const {
    if (!hwnd) return nullptr;
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

// The handle is the counter's value before the increment, so the first window gets 0x10000 and the
// next 0x10001. The reference returned stays valid after the move into the map, because the
// unique_ptr keeps the Window at the same address.
Window& WindowRegistry::NewWindow(Kind kind) {
    auto w = std::make_unique<Window>();
    w->kind_ = kind;
    w->handle_ = reinterpret_cast<HWND>(nextHandle_++);
    w->class_ = ClassFor(kind);
    Window& ref = *w;
    windows_.emplace(ref.handle_, std::move(w));
    return ref;
}

Window& WindowRegistry::CreateDialog(const DialogTemplate& t, Window* owner) {
    Window& d = NewWindow(Kind::Dialog);
    d.style_ = t.style;
    d.text_ = t.caption;
    d.owner_ = owner;
    d.enabled_ = !(t.style & WS_DISABLED);
    // The origin is the owner's client area, or the screen's corner when there is no owner. Only
    // the frame rectangle's width and height are used, placed at the snapped x and y. Negative
    // template sizes count as zero.
    const POINT base = owner ? ClientOriginPx(*owner) : POINT{0, 0};
    const int x = geometry::SnapX(base.x + geometry::DialogUnitsToPx(t.x));
    const int y = geometry::SnapY(base.y + geometry::DialogUnitsToPx(t.y));
    const RECT window = geometry::WindowAroundClient(
        {0, 0, geometry::DialogUnitsToPx(std::max<int>(t.cx, 0)), geometry::DialogUnitsToPx(std::max<int>(t.cy, 0))});
    d.rect_ = {x, y, x + window.right - window.left, y + window.bottom - window.top};
    for (const DialogItemTemplate& item : t.items) {
        Window& c = NewWindow(KindOf(item.controlClass));
        c.parent_ = &d;
        c.style_ = item.style;
        c.id_ = item.id;
        c.text_ = item.text;
        c.textOrdinal_ = item.textOrdinal;
        // Control rectangles stay relative to the dialog and are not snapped. Right and bottom are
        // converted from x + cx and y + cy rather than by adding a converted width.
        c.rect_ = {geometry::DialogUnitsToPx(item.x), geometry::DialogUnitsToPx(item.y),
                   geometry::DialogUnitsToPx(item.x + item.cx), geometry::DialogUnitsToPx(item.y + item.cy)};
        c.visible_ = (item.style & WS_VISIBLE) != 0;
        c.enabled_ = !(item.style & WS_DISABLED);
        // Children keep template order, which HandlesOf and every search by id follow.
        d.children_.push_back(&c);
    }
    // Only dialogs enter the stacking order; controls never do.
    zOrder_.push_back(&d);
    return d;
}

std::vector<HWND> WindowRegistry::HandlesOf(const Window& dialog) {
    std::vector<HWND> handles;
    for (const Window* c : dialog.children_) handles.push_back(c->handle_);
    // The dialog comes last, so Destroy erases its controls while the dialog that lists them still
    // exists.
    handles.push_back(dialog.handle_);
    return handles;
}

// Removing the dialog from `zOrder_` first means ActiveWindow can no longer return it. The owner
// links cleared are those of the other dialogs. The handles are collected before anything is
// erased, because erasing the dialog destroys the Window whose `children_` they come from.
void WindowRegistry::Destroy(Window& dialog) {
    std::erase(zOrder_, &dialog);
    for (Window* other : zOrder_) {
        if (other->owner_ == &dialog) other->owner_ = nullptr;
    }
    for (HWND handle : HandlesOf(dialog)) {
        Window* w = Find(handle);
        // With m_hWnd cleared, later calls through either object find no window, because Find
        // returns null for a null handle.
        if (w->attached_) w->attached_->m_hWnd = nullptr;
        if (w->standIn_) w->standIn_->m_hWnd = nullptr;
        w->attached_ = nullptr;
        windows_.erase(handle);
    }
}

// Disabled dialogs are skipped, so the result is the topmost enabled one; null when none is
// enabled.
Window* WindowRegistry::ActiveWindow() const {
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        if ((*it)->enabled_) return *it;
    }
    return nullptr;
}

void WindowRegistry::SetText(Window& w, std::string text) { w.text_ = std::move(text); }
void WindowRegistry::SetStyle(Window& w, DWORD style) { w.style_ = style; }
void WindowRegistry::SetRect(Window& w, const RECT& rect) { w.rect_ = rect; }

void WindowRegistry::SetCentred(Window& w, bool centred, HWND over) {
    w.centred_ = centred;
    w.centredOver_ = centred ? over : nullptr;
}

void WindowRegistry::SetVisible(Window& w, bool visible) { w.visible_ = visible; }
void WindowRegistry::SetEnabled(Window& w, bool enabled) { w.enabled_ = enabled; }

bool WindowRegistry::Attach(Window& w, CWnd& object) {
    // Attaching the object that is already attached succeeds again.
    if (w.attached_ && w.attached_ != &object) return false;
    w.attached_ = &object;
    return true;
}

void WindowRegistry::Detach(Window& w, const CWnd& object) {
    if (w.attached_ == &object) w.attached_ = nullptr;
}

// A control only marks itself. A top-level window also marks all its controls, and its erase
// request accumulates: it stays true until Erased clears it, even if a later call passes false.
void WindowRegistry::MarkInvalid(Window& w, bool erase) {
    w.invalid_ = true;
    if (w.parent_) return;
    w.erase_ = w.erase_ || erase;
    for (Window* c : w.children_) c->invalid_ = true;
}

void WindowRegistry::Validate(Window& w) { w.invalid_ = false; }
void WindowRegistry::Erased(Window& w) { w.erase_ = false; }

void WindowRegistry::SetLastFocus(Window& dialog, Window* control) { dialog.lastFocus_ = control; }

}  // namespace qx::wm
