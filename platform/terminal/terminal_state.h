// The terminal backend's own state, shared by its start-up and drawing
// (terminal_backend.cpp) and its input (terminal_input.cpp). Only those two include it.
#pragma once

#include <curses.h>
#include <termios.h>

#include <array>

#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/undo_stack.h"

namespace qx {

// Bytes in the wake-up pipe: a posted message, or a terminal resize seen by the
// SIGWINCH handler.
inline constexpr char kWakeByte = 'w';
inline constexpr char kResizeByte = 'r';

struct TerminalBackend::Impl {
    SCREEN* screen = nullptr;
    termios saved_tty{};
    bool have_saved_tty = false;
    bool restored = false;          // the terminal has been given back
    int wake_pipe[2] = {-1, -1};
    bool ncurses_handles_winch = false;
    bool terminal_open = true;      // false after a hangup: stdin is no longer watched
    int cursor_state = -1;          // the last curs_set value
    bool button_tracking = false;   // mode 1002 was asked for (drags are reported)
    int empty_reads = 0;            // readable terminal with nothing read, in a row
    int pair_limit = 0;             // pairs we may allocate (1..pair_limit)
    int next_pair = 1;
    std::array<short, 256> pairs{};  // fg * 16 + bg -> pair, 0 = not allocated
    UndoStack undo;                  // what start-up did; unwound when the backend goes
};

}  // namespace qx
