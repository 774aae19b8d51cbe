// The message calls of the program's own code, on the window manager.
#include "platform/windows/messages.h"

#include "platform/windows/window_manager.h"

namespace qx {

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageWithPrelude(hWnd, message, wParam, lParam, nullptr);
}

BOOL PostMessageWithPrelude(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                            std::function<void()> prelude) {
    // The queue refuses a handle that is not open, so this gives FALSE and the message, prelude
    // included, is destroyed unrun.
    return wm::Manager().Queue().Post({hWnd, message, wParam, lParam, std::move(prelude)}) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    wm::Window* w = wm::Find(hWnd);
    // A handle with no live window gives 0 without calling any procedure.
    return w ? wm::Send(*w, message, wParam, lParam) : 0;
}

BOOL IsWindow(HWND hWnd) { return wm::Find(hWnd) ? TRUE : FALSE; }

short GetKeyState(int virtualKey) {
    const wm::KeyModifiers& m = wm::CurrentModifiers();
    const bool down = (virtualKey == static_cast<int>(VK_SHIFT) && m.shift) ||
                      (virtualKey == static_cast<int>(VK_CONTROL) && m.ctrl) ||
                      (virtualKey == static_cast<int>(VK_MENU) && m.alt);
    // -128 as a short is 0xFF80, whose sign bit marks a held key. Only Shift, Ctrl and Alt are
    // tracked; any other key reads as up.
    return down ? static_cast<short>(-128) : 0;
}

}  // namespace qx
