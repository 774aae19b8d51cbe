/*
 * Turns each TermInput into InputEvents through a small state machine. FeedByte assembles UTF-8
 * and hands whole characters to FeedChar, which walks the Ground, Escape, Csi, Ss3, X10Mouse and
 * Discard states. FinishCsi passes the gathered parameters to the escape helpers, and EmitKey,
 * EmitChar and EmitMouse append the results. Feed calls Flush first so a timed-out ESC settles
 * before new input, and Deadline tells when Flush next acts. The held button and the last press
 * persist across inputs, pairing presses into double clicks and naming the button of X10 releases
 * and drags.
 */
#include "platform/terminal/key_decoder.h"

#include "platform/strings/cp932.h"
#include "platform/terminal/escape_sequences.h"

namespace qx {

namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kDel = 0x7F;

bool IsTextCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;        // C0, DEL, C1
    if (c >= 0xD800 && c <= 0xDFFF) return false;                 // surrogates
    // The mask catches the last two code points of every plane, e.g. 0x1FFFF & 0xFFFE gives
    // 0xFFFE.
    if (c > 0x10FFFF || (c & 0xFFFE) == 0xFFFE) return false;     // noncharacters
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    return true;
}

const char* KeyName(Key key) {
    switch (key) {
        case Key::Char: return "Char";
        case Key::Enter: return "Enter";
        case Key::Escape: return "Escape";
        case Key::Tab: return "Tab";
        case Key::BackTab: return "BackTab";
        case Key::Backspace: return "Backspace";
        case Key::Delete: return "Delete";
        case Key::Insert: return "Insert";
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        case Key::Up: return "Up";
        case Key::Down: return "Down";
        case Key::Home: return "Home";
        case Key::End: return "End";
        case Key::PageUp: return "PageUp";
        case Key::PageDown: return "PageDown";
        case Key::F4: return "F4";
    }
    return "?";
}

const char* ButtonName(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return "left";
        case MouseButton::Middle: return "middle";
        case MouseButton::Right: return "right";
        case MouseButton::WheelUp: return "wheelup";
        case MouseButton::WheelDown: return "wheeldown";
    }
    return "?";
}

}  // namespace

// BackTab is always marked shift, whatever the caller passes, so it reads the same whether it came
// from "CSI Z" or from the library's named key.
void KeyDecoder::EmitKey(Key key, std::vector<InputEvent>& out, bool alt, bool shift, bool ctrl) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key.key = key;
    event.key.alt = alt;
    event.key.shift = shift || key == Key::BackTab;
    event.key.ctrl = ctrl;
    out.push_back(event);
}

// CR and LF both become Enter, and 0x08 and DEL both become Backspace, since terminals send
// either; the alt flag is carried through to all of them.
void KeyDecoder::EmitChar(char32_t c, bool alt, std::vector<InputEvent>& out) {
    switch (c) {
        case U'\r': case U'\n': EmitKey(Key::Enter, out, alt); return;
        case U'\t': EmitKey(Key::Tab, out, alt); return;
        case 0x08: case kDel: EmitKey(Key::Backspace, out, alt); return;
        default: break;
    }
    // Other control codes (Ctrl+letter and the like) mean nothing to the program and
    // must never be taken for the letter itself.
    if (!IsTextCharacter(c)) return;
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.key.key = Key::Char;
    event.key.ch = c;
    event.key.alt = alt;
    out.push_back(event);
}

// Example: left press at (10,5) at t=1000, a release, then a left press at (10,5) at t=1300 gives
// 300 <= 500, so a DoubleClick. Wheel presses never set held_ and never arm a double click.
void KeyDecoder::EmitMouse(const TermMouse& mouse, std::uint64_t now_ms,
                           std::vector<InputEvent>& out) {
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    event.mouse.x = mouse.x;
    event.mouse.y = mouse.y;
    event.mouse.button = mouse.button;
    const bool wheel = mouse.button == MouseButton::WheelUp || mouse.button == MouseButton::WheelDown;
    if (mouse.motion) {
        // Only while a button is held; a drag leaves the pairing of presses into
        // double clicks alone.
        if (!held_) return;
        event.mouse.button = *held_;
        event.mouse.action = MouseAction::Move;
    } else if (mouse.release) {
        // Wheel notches come as presses only, so a wheel release produces nothing and leaves held_
        // as it is.
        if (wheel) return;
        held_.reset();
        event.mouse.action = MouseAction::Release;
    } else if (!wheel && last_press_valid_ && last_press_.button == mouse.button &&
               last_press_.x == mouse.x && last_press_.y == mouse.y &&
               now_ms - last_press_at_ <= kDoubleClickMs) {
        event.mouse.action = MouseAction::DoubleClick;
        held_ = mouse.button;
        last_press_valid_ = false;  // a third press starts a new pair
    } else {
        event.mouse.action = MouseAction::Press;
        if (!wheel) held_ = mouse.button;
        last_press_valid_ = !wheel;
        last_press_ = mouse;
        last_press_at_ = now_ms;
    }
    out.push_back(event);
}

void KeyDecoder::Feed(const TermInput& input, std::uint64_t now_ms, std::vector<InputEvent>& out) {
    // An ESC or partial sequence that waited too long is settled before new input.
    Flush(now_ms, out);
    // Only Byte input continues a UTF-8 character, so any other kind of input drops the partial
    // one.
    if (input.type != TermInput::Type::Byte) utf8_needed_ = 0;  // a cut-off character
    switch (input.type) {
        case TermInput::Type::Byte:
            FeedByte(static_cast<unsigned char>(input.ch), now_ms, out);
            return;
        case TermInput::Type::Char:
            FeedChar(input.ch, now_ms, out);
            return;
        case TermInput::Type::Key: {
            // Read before Reset: an ESC pending before a named key becomes Alt on that key, so ESC
            // followed by Left reads as Alt+Left.
            const bool alt = state_ == State::Escape;
            if (state_ != State::Ground) {
                // A recognised key cannot continue a sequence; what was pending ends here.
                if (state_ != State::Escape) EndOfRead(out);
                Reset();
            }
            if (input.key == TermKey::Other) return;
            // AltF4 is reported as F4 with alt set.
            EmitKey(escape::NamedKey(input.key), out, alt || input.key == TermKey::AltF4);
            return;
        }
        case TermInput::Type::Mouse:
            // A lone pending ESC becomes the Escape key ahead of the mouse event or resize, and
            // any partial sequence is dropped.
            EndOfRead(out);
            Reset();
            EmitMouse(input.mouse, now_ms, out);
            return;
        case TermInput::Type::Resize: {
            EndOfRead(out);
            Reset();
            InputEvent event;
            event.kind = InputEvent::Kind::Resize;
            out.push_back(event);
            return;
        }
    }
}

void KeyDecoder::FeedByte(unsigned char b, std::uint64_t now_ms, std::vector<InputEvent>& out) {
    // X10 coordinates are offset by 32, so any column or row of 96 or more arrives as a byte of
    // 0x80 or above, which must not be read as UTF-8.
    if (state_ == State::X10Mouse) {
        FeedChar(b, now_ms, out);  // report bytes are raw, not UTF-8
        return;
    }
    if (b >= 0x80 && b <= 0xBF) {
        if (utf8_needed_ == 0) return;  // a continuation without a start
        // Example: E3 81 82 gives 0x3, then 0xC1, then 0x3042, which is at least 0x800 and is
        // kept. The overlong E0 80 80 gives 0, which is below utf8_min_ and is dropped.
        utf8_value_ = (utf8_value_ << 6) | (b & 0x3F);
        if (--utf8_needed_ > 0) return;
        const char32_t c = utf8_value_;
        if (c < utf8_min_ || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
        FeedChar(c, now_ms, out);
        return;
    }
    utf8_needed_ = 0;  // whatever was being assembled is cut off
    if (b < 0x80) {
        FeedChar(b, now_ms, out);
    } else if (b >= 0xC2 && b <= 0xDF) {
        utf8_value_ = b & 0x1F;
        utf8_needed_ = 1;
        utf8_min_ = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        utf8_value_ = b & 0x0F;
        utf8_needed_ = 2;
        utf8_min_ = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        utf8_value_ = b & 0x07;
        utf8_needed_ = 3;
        utf8_min_ = 0x10000;
    }
    // 0xC0, 0xC1 and 0xF5-0xFF never occur in UTF-8: dropped.
}

void KeyDecoder::FeedChar(char32_t c, std::uint64_t now_ms, std::vector<InputEvent>& out) {
    switch (state_) {
        case State::Ground:
            if (c == kEsc) {
                state_ = State::Escape;
                escape_at_ = now_ms;
            } else {
                EmitChar(c, false, out);
            }
            return;

        case State::Escape:
            if (c == U'[') {
                state_ = State::Csi;
                sequence_.clear();
            } else if (c == U'O') {
                state_ = State::Ss3;
            } else if (c == kEsc) {
                // For ESC ESC, the first ESC is emitted as Escape and the timer restarts for the
                // second.
                EmitKey(Key::Escape, out);  // the first ESC was the key; the second waits
                escape_at_ = now_ms;
            } else {
                Reset();
                EmitChar(c, true, out);
            }
            return;

        case State::Ss3: {
            // Reset comes first, so an SS3 final byte not handled below is dropped, and an ESC
            // starts a new sequence.
            Reset();
            if (c == U'M') {
                EmitKey(Key::Enter, out);  // keypad Enter in application mode
            } else if (auto key = escape::CursorKey(c)) {
                EmitKey(*key, out);
            } else if (c == kEsc) {
                state_ = State::Escape;
                escape_at_ = now_ms;
            }
            return;
        }

        case State::Csi:
            // "ESC [ M" with no parameters starts an X10 report; SGR reports begin with '<', so
            // they stay in Csi.
            if (sequence_.empty() && c == U'M') {
                state_ = State::X10Mouse;
                return;
            }
            // Bytes 0x20 to 0x3F are parameter and intermediate bytes; once there are more than
            // kMaxSequence of them, the sequence is skipped through Discard.
            if (c >= 0x20 && c <= 0x3F) {
                sequence_ += c;
                if (sequence_.size() > kMaxSequence) {
                    sequence_.clear();
                    state_ = State::Discard;
                }
                return;
            }
            if (c >= 0x40 && c <= 0x7E) {
                FinishCsi(c, out);
                Reset();
                return;
            }
            // Not part of any sequence: drop what was gathered and read c afresh.
            Reset();
            // The recursion goes only one level deep, because the state is now Ground.
            FeedChar(c, now_ms, out);
            return;

        case State::Discard:
            // The rest of an overlong sequence, up to its final byte.
            if (c >= 0x20 && c <= 0x3F) return;
            Reset();
            // A final byte ends the discarded sequence silently; any other byte is read afresh.
            if (c < 0x40 || c > 0x7E) FeedChar(c, now_ms, out);
            return;

        case State::X10Mouse:
            sequence_ += c;
            if (sequence_.size() == 3) {
                const std::u32string bytes = sequence_;
                Reset();
                // An X10 release names no button: it is the one held down.
                const MouseButton last = held_.value_or(last_press_valid_ ? last_press_.button : MouseButton::Left);
                if (auto mouse = escape::DecodeX10(bytes, last)) EmitMouse(*mouse, now_ms, out);
            }
            return;
    }
}

void KeyDecoder::FinishCsi(char32_t final_byte, std::vector<InputEvent>& out) {
    const escape::CsiParams p = escape::ParseCsi(sequence_);
    if (p.marker == U'<') {
        if (final_byte == U'M' || final_byte == U'm') {
            if (auto mouse = escape::DecodeSgr(p, final_byte)) {
                // Double clicks need the time; the sequence began a moment ago.
                EmitMouse(*mouse, escape_at_, out);
            }
        }
        return;
    }
    // Other private markers such as '?', and parameters that did not parse, produce nothing.
    if (p.marker != 0 || !p.valid) return;
    if (final_byte == U'Z') {
        EmitKey(Key::BackTab, out);
        return;
    }
    if (final_byte == U'~') {
        if (auto key = escape::TildeKey(escape::Param(p, 0, 0))) {
            // A missing modifier parameter defaults to 1, meaning none. Example: "CSI 1;5A" gives
            // 5, which is 1 + ctrl 4, so Ctrl+Up.
            const escape::Modifiers m = escape::DecodeModifiers(escape::Param(p, 1, 1));
            EmitKey(*key, out, m.alt, m.shift, m.ctrl);
        }
        return;  // includes the bracketed-paste markers 200 and 201: the text between is kept
    }
    if (auto key = escape::CursorKey(final_byte)) {
        const escape::Modifiers m = escape::DecodeModifiers(escape::Param(p, 1, 1));
        EmitKey(*key, out, m.alt, m.shift, m.ctrl);
    }
}

void KeyDecoder::Flush(std::uint64_t now_ms, std::vector<InputEvent>& out) {
    // Example: with escape_at_ at 1000, nothing happens before now_ms reaches 1025. A CSI with
    // parameters, an X10 report or a Discard that times out is dropped silently by Reset.
    if (state_ == State::Ground || now_ms < escape_at_ + kEscTimeoutMs) return;
    if (state_ == State::Escape) {
        EmitKey(Key::Escape, out);
    } else if (state_ == State::Csi && sequence_.empty()) {
        EmitChar(U'[', true, out);  // ESC [ and nothing more: Alt+[
    } else if (state_ == State::Ss3) {
        EmitChar(U'O', true, out);  // Alt+Shift+O
    }
    Reset();
}

// Only a lone ESC is settled here; partial sequences keep waiting for their timeout.
void KeyDecoder::EndOfRead(std::vector<InputEvent>& out) {
    if (state_ == State::Escape) {
        EmitKey(Key::Escape, out);
        Reset();
    }
}

// Every state other than Ground counts as pending, including partial CSI and X10 reports, and
// shares the ESC timeout.
std::optional<std::uint64_t> KeyDecoder::Deadline() const {
    if (state_ == State::Ground) return std::nullopt;
    return escape_at_ + kEscTimeoutMs;
}

// Besides the partial key, sequence and character, this also forgets the held button and the
// pending double-click pairing, so the next press starts fresh.
void KeyDecoder::Discard() {
    Reset();
    utf8_needed_ = 0;
    last_press_valid_ = false;
    held_.reset();
}

std::string DescribeEvent(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::Timeout: return "timeout";
        case InputEvent::Kind::Wake: return "wake";
        case InputEvent::Kind::Resize: return "resize";
        case InputEvent::Kind::Terminate: return "terminate";
        case InputEvent::Kind::Key: {
            std::string text = "key ";
            text += KeyName(event.key.key);
            if (event.key.key == Key::Char) {
                text += ' ';
                text += UnicodeToUtf8(std::u32string(1, event.key.ch));
            }
            if (event.key.shift) text += " shift";
            if (event.key.ctrl) text += " ctrl";
            if (event.key.alt) text += " alt";
            return text;
        }
        case InputEvent::Kind::Mouse: {
            std::string text = "mouse ";
            if (event.mouse.action == MouseAction::Press) text += "press";
            else if (event.mouse.action == MouseAction::Release) text += "release";
            else if (event.mouse.action == MouseAction::DoubleClick) text += "double";
            else text += "move";
            // The left button is left out, as in "mouse press 10 5"; a right press reads "mouse
            // press right 10 5".
            if (event.mouse.button != MouseButton::Left) {
                text += ' ';
                text += ButtonName(event.mouse.button);
            }
            text += ' ' + std::to_string(event.mouse.x) + ' ' + std::to_string(event.mouse.y);
            return text;
        }
    }
    return "?";
}

}  // namespace qx
