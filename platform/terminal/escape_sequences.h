// Reading the escape sequences a terminal sends that the terminal library left
// untranslated: CSI parameters and xterm's modifier parameter, the keys of CSI, SS3
// and "CSI number ~" sequences, and X10 and SGR mouse reports. Pure functions of the
// bytes; what they do not understand gives nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace qx::escape {

// Parameters of a CSI sequence: numbers separated by ';'. A leading private marker
// ('<' of SGR mouse reports, '?') is returned separately. Empty fields read as 0.
struct CsiParams {
    char32_t marker = 0;
    std::vector<int> values;
    bool valid = true;
};
CsiParams ParseCsi(const std::u32string& text);
// Parameter `index`, or `fallback` when it is missing or 0.
int Param(const CsiParams& p, std::size_t index, int fallback);

// xterm's modifier parameter: 1 + (shift 1 | alt 2 | ctrl 4).
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};
Modifiers DecodeModifiers(int value);

// The key of a CSI or SS3 sequence by its final byte ("CSI A" is Up).
std::optional<Key> CursorKey(char32_t final_byte);
// The key of "CSI number ~".
std::optional<Key> TildeKey(int number);
// The key the terminal library named (not TermKey::Other).
Key NamedKey(TermKey key);

// The three bytes of an X10 report (button, column, row, each offset by 32). A release
// names no button: it is `last_button`'s.
std::optional<TermMouse> DecodeX10(const std::u32string& bytes, MouseButton last_button);
// An SGR report: CSI < code ; column ; row M (press) or m (release), 1-based.
std::optional<TermMouse> DecodeSgr(const CsiParams& p, char32_t final_byte);

}  // namespace qx::escape
