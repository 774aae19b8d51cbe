/*
 * Drives KeyDecoder directly with the inputs the terminal library can deliver: decoded characters,
 * raw bytes, named keys, mouse reports and resizes, each stamped with a millisecond time. The
 * events it emits are rendered by DescribeEvent, joined with " | " and compared with expected
 * text. Feed appends completed events to a caller's vector, EndOfRead marks the end of one read,
 * Flush(now) settles whatever has waited past its deadline, and Deadline reports when that will
 * be. A final random run must leave the decoder still able to read a plain letter.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// One read from the terminal: characters (as the library hands them over) and named
// keys, all at the same time. Events are described as "key Tab", "mouse press 3 4", ...
struct Read {
    std::u32string chars;
    std::vector<TermKey> keys = {};  // fed after the characters
    std::uint64_t at_ms = 0;
};

// With end_of_read left true, each read is closed by EndOfRead. A lone trailing ESC then becomes
// the Escape key at once instead of waiting for a later input. The events of all reads land in one
// vector in arrival order.
std::string Decode(const std::vector<Read>& reads, bool end_of_read = true) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    for (const Read& read : reads) {
        // Characters go in before named keys, so in "esc then named key is alt" the ESC is already
        // pending when F4 arrives and the two fuse into Alt+F4.
        for (char32_t c : read.chars) decoder.Feed(TermInput::Char(c), read.at_ms, events);
        for (TermKey k : read.keys) decoder.Feed(TermInput::Named(k), read.at_ms, events);
        if (end_of_read) decoder.EndOfRead(events);
    }
    std::string text;
    for (const InputEvent& e : events) {
        if (!text.empty()) text += " | ";
        text += DescribeEvent(e);
    }
    return text;
}

struct Case {
    const char* name;
    std::u32string chars;
    std::vector<TermKey> keys;
    const char* expected;
};

TEST(KeyDecoder, SingleReads) {
    // In an X10 report the three bytes after ESC [ M are the button code plus 32, then the column
    // and row plus 33. For example, " +%" is 32, 43, 37, giving the left button at column 10, row
    // 4. Button code 3 ('#') is a release that names no button. An SGR report gives the same
    // numbers in decimal, counted from one, so <0;11;5M is also 10 4, and a final m marks the
    // release.
    const Case cases[] = {
        {"printable", U"aZ1 ", {}, "key Char a | key Char Z | key Char 1 | key Char  "},
        {"japanese", U"ｱ漢●", {}, "key Char ｱ | key Char 漢 | key Char ●"},
        {"enter forms", U"\r\n", {TermKey::Enter}, "key Enter | key Enter | key Enter"},
        {"tab and backspaces", U"\t\x7f\b", {TermKey::Backspace}, "key Tab | key Backspace | key Backspace | key Backspace"},
        {"esc alone", U"\x1b", {}, "key Escape"},
        {"alt letter", U"\x1b" U"d", {}, "key Char d alt"},
        {"alt enter", U"\x1b\r", {}, "key Enter alt"},
        {"esc esc", U"\x1b\x1b", {}, "key Escape | key Escape"},
        {"esc then named key is alt", U"\x1b", {TermKey::F4}, "key F4 alt"},
        {"alt f4 code", U"", {TermKey::AltF4}, "key F4 alt"},
        {"named keys", U"", {TermKey::BackTab, TermKey::Delete, TermKey::Insert, TermKey::PageUp, TermKey::Home},
         "key BackTab shift | key Delete | key Insert | key PageUp | key Home"},
        {"unknown named key dropped", U"a", {TermKey::Other}, "key Char a"},
        {"raw arrows", U"\x1b[A\x1bOD\x1b[1;3C", {}, "key Up | key Left | key Right alt"},
        {"raw tilde keys", U"\x1b[3~\x1b[5~\x1b[2~\x1b[4~", {}, "key Delete | key PageUp | key Insert | key End"},
        {"raw back tab", U"\x1b[Z", {}, "key BackTab shift"},
        {"raw f4 and alt f4", U"\x1bOS\x1b[1;3S", {}, "key F4 | key F4 alt"},
        {"unknown sequences dropped", U"\x1b[99~x\x1b[?1;2cy\x1b[1;5Pz", {}, "key Char x | key Char y | key Char z"},
        {"bracketed paste keeps text", U"\x1b[200~ab\x1b[201~", {}, "key Char a | key Char b"},
        {"control codes dropped", U"\x01\x03\x1c\x1f\x7f", {}, "key Backspace"},
        {"c1 and invalid code points dropped", U"\x85\x9b" U"a", {}, "key Char a"},
        {"sequence broken by text", U"\x1b[1;漢", {}, "key Char 漢"},
        {"overlong sequence dropped", U"\x1b[" + std::u32string(40, U'1') + U"~q", {}, "key Char q"},
        {"x10 mouse press and release", U"\x1b[M +%\x1b[M#+%", {}, "mouse press 10 4 | mouse release 10 4"},
        {"x10 right button and wheel", U"\x1b[M\"!!\x1b[Ma!!", {}, "mouse press right 0 0 | mouse press wheeldown 0 0"},
        // An X10 release names no button: it is the one held, after a double click too.
        {"x10 release of a right double click", U"\x1b[M\"!!\x1b[M#!!\x1b[M\"!!\x1b[M#!!", {},
         "mouse press right 0 0 | mouse release right 0 0 | mouse double right 0 0 | mouse release right 0 0"},
        {"x10 motion without a button and bad bytes dropped", U"\x1b[MC!!\x1b[M \x10!k", {}, "key Char k"},
        {"sgr mouse", U"\x1b[<0;11;5M\x1b[<0;11;5m\x1b[<64;1;1M", {},
         "mouse press 10 4 | mouse release 10 4 | mouse press wheelup 0 0"},
        {"sgr mouse malformed", U"\x1b[<0;0;5M\x1b[<0;5M\x1b[<1;2;3;4Mw", {}, "key Char w"},
        // Button-event tracking: motion with a button held is a drag; motion without one
        // (any-event tracking) and motion on a wheel are dropped.
        {"x10 drag", U"\x1b[M +%\x1b[M@,%\x1b[MC-%\x1b[M#-%", {},
         "mouse press 10 4 | mouse move 11 4 | mouse release 12 4"},
        {"sgr drag", U"\x1b[<0;11;5M\x1b[<32;12;6M\x1b[<35;13;6M\x1b[<96;1;1M\x1b[<0;12;6m", {},
         "mouse press 10 4 | mouse move 11 5 | mouse release 11 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode({{c.chars, c.keys}}), c.expected) << c.name;
    }
}

// What the terminal sends as bytes: UTF-8 is assembled, anything invalid is dropped
// and never holds up the text after it.
TEST(KeyDecoder, Utf8Bytes) {
    struct ByteCase {
        const char* name;
        std::vector<std::string> reads;
        const char* expected;
    };
    // Bytes are fed one at a time, with EndOfRead after each string. So "split across reads" shows
    // that a half-received UTF-8 sequence survives the end of a read. In "cut off by ascii" the
    // unfinished lead bytes are dropped while the ASCII byte that broke them still comes out. In
    // the X10 case 0xA0 (160) minus 33 gives column 127, showing that report bytes are taken as
    // they are rather than assembled into UTF-8.
    const ByteCase cases[] = {
        {"ascii and kanji", {"a\xe6\xbc\xa2" "b"}, "key Char a | key Char 漢 | key Char b"},
        {"half-width katakana", {"\xef\xbd\xb1"}, "key Char ｱ"},
        {"four bytes", {"\xf0\x9f\x98\x80"}, "key Char \xf0\x9f\x98\x80"},
        {"split across reads", {"\xe6", "\xbc\xa2"}, "key Char 漢"},
        {"never in utf-8", {"\xff" "a\xfe\xc0\xc1" "b"}, "key Char a | key Char b"},
        {"cut off by ascii", {"\xc3(\xe6\xbc" "x"}, "key Char ( | key Char x"},
        {"stray continuation", {"\x80\xbf" "a"}, "key Char a"},
        {"overlong forms", {"\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf" "z"}, "key Char z"},
        {"surrogate and beyond unicode", {"\xed\xa0\x80\xf4\x90\x80\x80" "z"}, "key Char z"},
        {"alt with a kanji", {"\x1b\xe6\xbc\xa2"}, "key Char 漢 alt"},
        {"x10 report bytes are raw", {"\x1b[M \xa0\x21"}, "mouse press 127 0"},
        {"csi parameters", {"\x1b[1;3D"}, "key Left alt"},
    };
    for (const ByteCase& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        for (const std::string& read : c.reads) {
            for (char b : read) decoder.Feed(TermInput::Byte(static_cast<unsigned char>(b)), 0, events);
            decoder.EndOfRead(events);
        }
        std::string text;
        for (const InputEvent& e : events) text += (text.empty() ? "" : " | ") + DescribeEvent(e);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(KeyDecoder, EscapeTiming) {
    struct TimingCase {
        const char* name;
        std::vector<Read> reads;
        bool end_of_read;
        const char* expected;
    };
    // The times bound the ESC window. An ESC at 100 ms followed by x at 110 ms still fuses into
    // Alt+x, but x at 125 ms is too late. With Flush emitting at the deadline itself,
    // kEscTimeoutMs must be more than 10 and at most 25 ms. The same window lets a split CSI
    // finish at 10 ms and leaves ESC [ expired at 30 ms.
    const TimingCase cases[] = {
        // Without the end-of-read hint the ESC waits for its timeout.
        {"esc then letter in time", {{U"\x1b", {}, 100}, {U"x", {}, 110}}, false, "key Char x alt"},
        {"esc then letter too late", {{U"\x1b", {}, 100}, {U"x", {}, 125}}, false, "key Escape | key Char x"},
        {"split csi in time", {{U"\x1b[", {}, 0}, {U"B", {}, 10}}, false, "key Down"},
        {"lone esc bracket is alt", {{U"\x1b[", {}, 0}, {U"", {}, 30}}, false, "key Char [ alt"},
        // The library waited already: a lone ESC at the end of a read is the key.
        {"esc at end of read", {{U"\x1b", {}, 100}, {U"x", {}, 101}}, true, "key Escape | key Char x"},
        // A partial sequence survives the end of a read and completes or times out.
        {"partial csi across reads", {{U"\x1b[1;", {}, 0}, {U"3A", {}, 5}}, true, "key Up alt"},
        {"partial csi times out", {{U"\x1b[1;", {}, 0}, {U"3A", {}, 40}}, true, "key Char 3 | key Char A"},
    };
    for (const TimingCase& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        for (const Read& read : c.reads) {
            for (char32_t ch : read.chars) decoder.Feed(TermInput::Char(ch), read.at_ms, events);
            // Flush at the read's own time settles anything whose deadline has passed. In "lone
            // esc bracket is alt" the second read has no characters, so this call alone turns the
            // pending ESC [ into Alt+[.
            decoder.Flush(read.at_ms, events);
            if (c.end_of_read) decoder.EndOfRead(events);
        }
        std::string text;
        for (const InputEvent& e : events) text += (text.empty() ? "" : " | ") + DescribeEvent(e);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(KeyDecoder, DeadlineFollowsPendingEscape) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    EXPECT_FALSE(decoder.Deadline());
    decoder.Feed(TermInput::Char(0x1B), 1000, events);
    ASSERT_TRUE(decoder.Deadline());
    EXPECT_EQ(*decoder.Deadline(), 1000 + KeyDecoder::kEscTimeoutMs);
    // One millisecond early nothing is emitted; at the deadline itself the ESC comes out. A caller
    // that sleeps until Deadline() and then flushes therefore gets the key.
    decoder.Flush(*decoder.Deadline() - 1, events);
    EXPECT_TRUE(events.empty());
    decoder.Flush(*decoder.Deadline(), events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.key, Key::Escape);
    // Once the ESC is settled the deadline is cleared, so a wait loop can go back to waiting
    // without a timeout.
    EXPECT_FALSE(decoder.Deadline());
}

TEST(KeyDecoder, MouseClicksAndDoubleClicks) {
    const auto press = [](int x, int y, MouseButton b = MouseButton::Left) {
        return TermInput::Mouse({x, y, b, false});
    };
    const auto release = [](int x, int y) { return TermInput::Mouse({x, y, MouseButton::Left, true}); };
    struct Step {
        TermInput input;
        std::uint64_t at_ms;
    };
    struct MouseCase {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    // Presses on one cell with one button at 0 and 200 ms make a double click, while 0 and 501 ms
    // do not. A release between the presses does not break the pair. After a double click the next
    // press starts a new count instead of becoming a triple.
    const MouseCase cases[] = {
        {"double click", {{press(3, 4), 0}, {release(3, 4), 50}, {press(3, 4), 200}, {release(3, 4), 250}},
         "mouse press 3 4 | mouse release 3 4 | mouse double 3 4 | mouse release 3 4"},
        {"third press starts again", {{press(1, 1), 0}, {press(1, 1), 100}, {press(1, 1), 200}},
         "mouse press 1 1 | mouse double 1 1 | mouse press 1 1"},
        {"too slow", {{press(1, 1), 0}, {press(1, 1), 501}}, "mouse press 1 1 | mouse press 1 1"},
        {"other cell", {{press(1, 1), 0}, {press(2, 1), 100}}, "mouse press 1 1 | mouse press 2 1"},
        {"other button", {{press(1, 1), 0}, {press(1, 1, MouseButton::Right), 100}},
         "mouse press 1 1 | mouse press right 1 1"},
        {"wheel never doubles, releases dropped",
         {{press(0, 0, MouseButton::WheelUp), 0}, {press(0, 0, MouseButton::WheelUp), 10},
          {TermInput::Mouse({0, 0, MouseButton::WheelUp, true}), 20}},
         "mouse press wheelup 0 0 | mouse press wheelup 0 0"},
        {"pending esc settles before a click", {{TermInput::Char(0x1B), 0}, {press(5, 5), 1}},
         "key Escape | mouse press 5 5"},
        {"a drag moves the button held, and only while it is held",
         {{TermInput::Mouse({1, 1, MouseButton::Left, false, true}), 0}, {press(1, 1, MouseButton::Right), 10},
          {TermInput::Mouse({2, 1, MouseButton::Left, false, true}), 20},
          {TermInput::Mouse({2, 1, MouseButton::Right, true}), 30},
          {TermInput::Mouse({3, 1, MouseButton::Left, false, true}), 40}},
         "mouse press right 1 1 | mouse move right 2 1 | mouse release right 2 1"},
        {"a drag between presses does not stop a double click",
         {{press(1, 1), 0}, {TermInput::Mouse({1, 1, MouseButton::Left, false, true}), 10}, {press(1, 1), 100}},
         "mouse press 1 1 | mouse move 1 1 | mouse double 1 1"},
        {"resize", {{TermInput::Char(U'a'), 0}, {TermInput::Resized(), 0}}, "key Char a | resize"},
    };
    // In the drag case the motion reports name Left, yet the move comes out for Right, the button
    // actually held. Motion before the press and after the release is dropped.
    for (const MouseCase& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        // Inputs go straight to Feed without EndOfRead or Flush. The pending ESC in its case is
        // settled by the click arriving 1 ms later, well inside the ESC window, not by a timeout.
        for (const Step& s : c.steps) decoder.Feed(s.input, s.at_ms, events);
        std::string text;
        for (const InputEvent& e : events) text += (text.empty() ? "" : " | ") + DescribeEvent(e);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// Arbitrary input never crashes the decoder and never leaves it stuck: after any
// garbage and a timeout, a plain letter comes through as itself.
TEST(KeyDecoder, SurvivesGarbage) {
    // A fixed seed makes every run identical, so a failing round can be reproduced. The update is
    // the classic linear congruential step modulo 2^32, and the shift drops its low bits, whose
    // periods are short.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // The alphabet mixes pieces of escape and mouse sequences with control codes, a C1 code, a
    // surrogate and a value beyond Unicode, so random runs keep opening and breaking sequences.
    const char32_t alphabet[] = {0x1B, U'[', U'O', U'M', U'<', U';', U'0', U'9', U'~', U'A',
                                 U'm', U' ', 0x7F, 0x00, 0x9B, 0xD800, 0x110000, U'漢'};
    for (int round = 0; round < 200; ++round) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        std::uint64_t now = 0;
        for (int i = 0; i < 200; ++i) {
            const std::uint32_t r = next();
            // The remainders pick one kind of input per step: a raw byte, a named key, a mouse
            // report with a column up to 299, or otherwise a character from the alphabet.
            if (r % 29 == 0 || r % 7 == 0) {
                decoder.Feed(TermInput::Byte(static_cast<unsigned char>(r >> 3)), now, events);
            } else if (r % 17 == 0) {
                decoder.Feed(TermInput::Named(static_cast<TermKey>(r % 16)), now, events);
            } else if (r % 23 == 0) {
                decoder.Feed(TermInput::Mouse({static_cast<int>(r % 300), 2, MouseButton::Left, (r & 1) != 0}), now, events);
            } else {
                decoder.Feed(TermInput::Char(alphabet[r % std::size(alphabet)]), now, events);
            }
            now += r % 3;
        }
        events.clear();
        // Flushing a full timeout after the last input settles any ESC or sequence still pending.
        // Events gathered so far are discarded, since garbage may yield any of them.
        decoder.Flush(now + KeyDecoder::kEscTimeoutMs, events);
        events.clear();
        decoder.Feed(TermInput::Byte('q'), now + KeyDecoder::kEscTimeoutMs, events);
        // Exactly one event: the q must neither be swallowed by a leftover sequence nor arrive
        // together with a late event from one.
        ASSERT_EQ(events.size(), 1u) << "round " << round;
        EXPECT_EQ(events[0].key.key, Key::Char);
        EXPECT_EQ(events[0].key.ch, U'q');
    }
}

}  // namespace
}  // namespace qx
