// The real screen: a Backend drawn with ncursesw on the controlling terminal.
//
// Open() takes over the terminal (UTF-8 locale, no echo, keypad, mouse, short escape
// delay) or returns nothing with a one-line reason when there is no usable terminal,
// so the program can say so and exit before it does anything else. It runs as a list
// of steps, each undone if a later one fails, so a failed Open leaves the terminal, the
// locale and the signal handlers as they were. The terminal is given back exactly as
// it was (ncurses ended, the saved tty attributes restored) from the termination
// cleanups that run on SIGINT, SIGTERM and SIGHUP and at exit(); destroying the backend
// also undoes the rest of its start-up. Only one TerminalBackend exists at a time.
//
// Wait() sleeps in poll() on the terminal, a wake-up pipe and the termination pipe,
// until the deadline on CurrentClock(); it uses no CPU while idle. Wake() is safe from
// any thread and from signal handlers.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/terminal/color_map.h"
#include "platform/terminal/key_decoder.h"
#include "platform/windows/backend.h"

namespace qx {

class TerminalBackend final : public Backend {
public:
    // The terminal backend, or nullptr with `reason` set (e.g. "standard input is not
    // a terminal") when standard input or output is not a tty or TERM is unusable.
    // `fail_at` (tests) names a step of StartupSteps() to fail as if it had.
    static std::unique_ptr<TerminalBackend> Open(std::string& reason, std::string_view fail_at = {});
    static std::span<const std::string_view> StartupSteps();

    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    int Columns() const override { return columns_; }
    int Rows() const override { return rows_; }
    void Present(const ScreenBuffer& screen, Cursor cursor) override;
    // What is decoded already, or a pending stop request; the terminal is read only
    // while waiting.
    std::optional<InputEvent> Poll() override;
    InputEvent Wait(std::optional<std::uint64_t> deadline_ms) override;
    void Wake() override;
    void Beep() override;
    // Drops the tty's queued bytes, ncurses' own buffer, a partly decoded key and the
    // decoded keys and mouse events not yet handed out.
    void DiscardPendingInput() override;

    ColorDepth Depth() const { return depth_; }
    ScreenCapabilities Capabilities() const override { return {depth_, quadrants_, underline_}; }
    // Whether the font of terminal type `term` draws the quadrant block characters.
    // Terminal emulators draw them from their own fonts or by hand; the Linux console's
    // fonts (TERM=linux and its variants) have only the half and full blocks.
    static bool HasQuadrantGlyphs(std::string_view term);
    // Whether underlined text shows as such: the terminal can underline (smul) and, when
    // colours are in use, does not list underline among the attributes it cannot mix
    // with colour (bit 2 of ncv; the Linux console draws underline as a colour instead).
    static bool ShowsUnderline(bool enterUnderline, int noColorVideo, bool colours);

    // Ends ncurses and restores the tty as it was at Open. Idempotent; safe to call
    // from a termination cleanup. Later calls to Present draw nothing.
    void Restore();

private:
    struct Impl;
    explicit TerminalBackend(std::unique_ptr<Impl> impl);

    void ReadWakePipe();
    int DrainTerminal();  // the number of codes read
    void OnTerminalHangup();
    short PairFor(Color fg, Color bg);
    bool RowUnchanged(const ScreenBuffer& screen, int y) const;

    std::unique_ptr<Impl> impl_;
    int columns_ = 0;
    int rows_ = 0;
    ColorDepth depth_ = ColorDepth::Mono;
    bool quadrants_ = true;
    bool underline_ = true;
    KeyDecoder decoder_;
    std::deque<InputEvent> queue_;
    ScreenBuffer presented_;  // what the last Present wrote
};

}  // namespace qx
