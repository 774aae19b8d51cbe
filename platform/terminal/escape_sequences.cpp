/*
 * Decodes pieces of terminal input escape sequences: CSI parameter lists, the modifier parameter,
 * cursor and tilde key codes, and X10 and SGR mouse reports. ParseCsi produces the CsiParams that
 * Param and DecodeSgr read. Both mouse decoders use ReportedButton and Drag for the low two button
 * bits and the motion bit.
 */
#include "platform/terminal/escape_sequences.h"

#include <charconv>

namespace qx::escape {

CsiParams ParseCsi(const std::u32string& text) {
    CsiParams params;
    std::size_t i = 0;
    // A marker byte in '<'..'?' counts only in first position and is kept apart from the numbers;
    // "<0;10;5" gives marker '<' and values {0,10,5}.
    if (!text.empty() && text[0] >= U'<' && text[0] <= U'?') params.marker = text[i++];
    std::string field;
    // An empty field counts as 0, so "1;;5" gives {1,0,5}. A number from_chars rejects or finds
    // out of range leaves 0 in place and clears valid.
    auto push = [&] {
        int value = 0;
        if (!field.empty()) {
            auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
            if (ec != std::errc{} || end != field.data() + field.size()) params.valid = false;
        }
        params.values.push_back(value);
        field.clear();
    };
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= U'0' && c <= U'9') {
            field += static_cast<char>(c);
        } else if (c == U';') {
            push();
        } else {
            params.valid = false;  // intermediates and sub-parameters: nothing we use
        }
    }
    // The last field is always pushed, so empty text yields {0} and a trailing ';' adds a 0.
    push();
    return params;
}

int Param(const CsiParams& p, std::size_t index, int fallback) {
    // Zero stands for absent, like an empty field, so an explicit 0 also gives the fallback.
    return index < p.values.size() && p.values[index] != 0 ? p.values[index] : fallback;
}

Modifiers DecodeModifiers(int value) {
    // The parameter is one plus a bit mask: 5 gives bits 4, which sets only the third flag, and 0
    // or 1 sets none.
    const int bits = value > 1 ? value - 1 : 0;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

std::optional<Key> CursorKey(char32_t final_byte) {
    switch (final_byte) {
        case U'A': return Key::Up;
        case U'B': return Key::Down;
        case U'C': return Key::Right;
        case U'D': return Key::Left;
        case U'H': return Key::Home;
        case U'F': return Key::End;
        case U'S': return Key::F4;  // SS3 S, CSI 1;m S
        default: return std::nullopt;
    }
}

std::optional<Key> TildeKey(int number) {
    switch (number) {
        // Home and End each have two numbers here.
        case 1: case 7: return Key::Home;
        case 2: return Key::Insert;
        case 3: return Key::Delete;
        case 4: case 8: return Key::End;
        case 5: return Key::PageUp;
        case 6: return Key::PageDown;
        case 14: return Key::F4;
        default: return std::nullopt;
    }
}

Key NamedKey(TermKey key) {
    switch (key) {
        case TermKey::Enter: return Key::Enter;
        case TermKey::BackTab: return Key::BackTab;
        case TermKey::Backspace: return Key::Backspace;
        case TermKey::Delete: return Key::Delete;
        case TermKey::Insert: return Key::Insert;
        case TermKey::Left: return Key::Left;
        case TermKey::Right: return Key::Right;
        case TermKey::Up: return Key::Up;
        case TermKey::Down: return Key::Down;
        case TermKey::Home: return Key::Home;
        case TermKey::End: return Key::End;
        case TermKey::PageUp: return Key::PageUp;
        case TermKey::PageDown: return Key::PageDown;
        case TermKey::F4: case TermKey::AltF4: return Key::F4;
        case TermKey::Other: break;
    }
    return Key::Char;  // not reached for Other: callers drop it first
}

namespace {

// The button a report's low two bits name; 3 names none (an X10 release).
std::optional<MouseButton> ReportedButton(int code) {
    switch (code & 3) {
        case 0: return MouseButton::Left;
        case 1: return MouseButton::Middle;
        case 2: return MouseButton::Right;
        default: return std::nullopt;
    }
}

// A motion report (bit 32): a drag when a button is held (button-event tracking
// reports no other motion); moves without a button and wheel bits are dropped.
std::optional<TermMouse> Drag(TermMouse mouse, int code) {
    const std::optional<MouseButton> button = ReportedButton(code);
    if ((code & 64) || !button) return std::nullopt;
    mouse.button = *button;
    mouse.motion = true;
    return mouse;
}

}  // namespace

std::optional<TermMouse> DecodeX10(const std::u32string& bytes, MouseButton last_button) {
    // Three bytes, each offset by 32. Coordinates are 1-based on top of that, so '!' (33) is
    // column 0, and bytes above 0xFF are refused.
    if (bytes.size() != 3) return std::nullopt;
    for (char32_t b : bytes) {
        if (b < 0x20 || b > 0xFF) return std::nullopt;
    }
    // For example, " !!" gives code 0, a left press at (0,0).
    const int code = static_cast<int>(bytes[0]) - 32;
    TermMouse mouse;
    mouse.x = static_cast<int>(bytes[1]) - 33;
    mouse.y = static_cast<int>(bytes[2]) - 33;
    if (mouse.x < 0 || mouse.y < 0) return std::nullopt;
    if (code & 32) return Drag(mouse, code);
    if (code & 64) {
        // Wheel low bits: 0 up, 1 down; 2 and 3 are dropped.
        if ((code & 3) > 1) return std::nullopt;
        mouse.button = (code & 3) == 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
        return mouse;
    }
    const std::optional<MouseButton> button = ReportedButton(code);
    // An X10 release names no button, so the caller's last pressed button stands in for it.
    mouse.button = button.value_or(last_button);
    mouse.release = !button;
    return mouse;
}

std::optional<TermMouse> DecodeSgr(const CsiParams& p, char32_t final_byte) {
    // "<0;10;5" ending in 'M' is a left press at (9,4); ending in 'm' it is the release of that
    // button.
    if (!p.valid || p.values.size() != 3) return std::nullopt;
    const int code = p.values[0];
    TermMouse mouse;
    mouse.x = p.values[1] - 1;
    mouse.y = p.values[2] - 1;
    mouse.release = final_byte == U'm';
    if (mouse.x < 0 || mouse.y < 0) return std::nullopt;
    // Motion that arrives as a release is dropped.
    if (code & 32) return mouse.release ? std::nullopt : Drag(mouse, code);
    if (code & 64) {
        // A wheel code arriving as a release is dropped, so a wheel step yields one event.
        if ((code & 3) > 1 || mouse.release) return std::nullopt;
        mouse.button = (code & 3) == 0 ? MouseButton::WheelUp : MouseButton::WheelDown;
        return mouse;
    }
    const std::optional<MouseButton> button = ReportedButton(code);
    // A code whose low bits are 3 names no button here, so the report is dropped.
    if (!button) return std::nullopt;
    mouse.button = *button;
    return mouse;
}

}  // namespace qx::escape
