// The terminal backend's start-up, drawing and giving back. Start-up is a list of
// steps; each that succeeds pushes what undoes it, so a step that fails leaves the
// terminal, the locale and the signal handlers as they were before Open, and closing
// the backend unwinds them all.
#define NCURSES_WIDECHAR 1

#include "platform/terminal/terminal_state.h"

#include <term.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <functional>
#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system/termination.h"

namespace qx {

namespace {

// The escape delay: long enough for a terminal's ESC sequence to arrive whole, short
// enough that Esc on its own feels immediate.
constexpr int kEscDelayMs = static_cast<int>(KeyDecoder::kEscTimeoutMs);

// The single open backend, for the signal handler, the termination cleanup and exit().
TerminalBackend* g_active = nullptr;
volatile int g_wake_write_fd = -1;
struct sigaction g_previous_winch {};

// The signals the terminal library may take over while it runs.
constexpr int kLibrarySignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH};

extern "C" void OnWindowChange(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    const int fd = g_wake_write_fd;
    if (fd >= 0) {
        [[maybe_unused]] ssize_t ignored = write(fd, &kResizeByte, 1);
    }
    // ncurses' own handler notes the change, so its next read returns KEY_RESIZE.
    if (g_previous_winch.sa_flags & SA_SIGINFO) {
        if (g_previous_winch.sa_sigaction) g_previous_winch.sa_sigaction(signal, info, context);
    } else if (g_previous_winch.sa_handler != SIG_DFL && g_previous_winch.sa_handler != SIG_IGN &&
               g_previous_winch.sa_handler != nullptr) {
        g_previous_winch.sa_handler(signal);
    }
    errno = saved;
}

extern "C" void RestoreAtExit() {
    if (g_active) g_active->Restore();
}

bool IsUtf8Codeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool HasCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

constexpr std::string_view kSteps[] = {
    "terminal",   "locale", "terminal type", "wake-up pipe", "termination handlers", "tty modes",
    "screen",     "active", "input modes",   "colours",      "resize signal",        "cursor",
};

// Runs the start-up steps in order, failing the one named `fail_at` (tests) before it
// starts. A step returns false with the reason set; the steps before it stay done
// until the caller's undo stack unwinds them.
class Startup {
public:
    Startup(std::string& reason, std::string_view fail_at) : reason_(reason), fail_at_(fail_at) {}
    bool Run(std::string_view name, const std::function<bool()>& step) {
        if (failed_) return false;
        if (name == fail_at_) reason_ = std::string("start-up failed at \"") + std::string(name) + "\"";
        failed_ = name == fail_at_ || !step();
        return !failed_;
    }
    bool Failed() const { return failed_; }

private:
    std::string& reason_;
    std::string_view fail_at_;
    bool failed_ = false;
};

}  // namespace

std::span<const std::string_view> TerminalBackend::StartupSteps() { return kSteps; }

bool TerminalBackend::HasQuadrantGlyphs(std::string_view term) { return !term.starts_with("linux"); }

bool TerminalBackend::ShowsUnderline(bool enterUnderline, int noColorVideo, bool colours) {
    constexpr int kUnderlineBit = 2;
    return enterUnderline && !(colours && noColorVideo > 0 && (noColorVideo & kUnderlineBit));
}

TerminalBackend::TerminalBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string& reason, std::string_view fail_at) {
    std::unique_ptr<TerminalBackend> backend(new TerminalBackend(std::make_unique<Impl>()));
    TerminalBackend& self = *backend;
    Impl& impl = *self.impl_;
    UndoStack& undo = impl.undo;
    Startup startup(reason, fail_at);
    const char* term = nullptr;

    startup.Run("terminal", [&] {
        if (g_active) reason = "the terminal is already in use";
        else if (!isatty(STDIN_FILENO)) reason = "standard input is not a terminal";
        else if (!isatty(STDOUT_FILENO)) reason = "standard output is not a terminal";
        else return true;
        return false;
    });
    // ncursesw draws blanks for Japanese text unless the character type is UTF-8.
    startup.Run("locale", [&] {
        const char* current = setlocale(LC_ALL, nullptr);
        undo.Push([saved = std::string(current ? current : "C")] { setlocale(LC_ALL, saved.c_str()); });
        setlocale(LC_ALL, "");
        if (!IsUtf8Codeset()) setlocale(LC_CTYPE, "C.UTF-8");
        return true;
    });
    // Asked first with an error return, so an unknown TERM never makes ncurses end the
    // process; the description is only looked at here.
    startup.Run("terminal type", [&] {
        term = std::getenv("TERM");
        if (!term || !*term) {
            reason = "TERM is not set";
            return false;
        }
        int setup_error = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK || setup_error != 1) {
            reason = std::string("unknown terminal type \"") + term + "\"";
            return false;
        }
        const bool addressable = HasCapability("cup");
        del_curterm(cur_term);
        if (!addressable) reason = std::string("terminal \"") + term + "\" cannot position the cursor";
        return addressable;
    });
    startup.Run("wake-up pipe", [&] {
        if (pipe2(impl.wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            reason = std::string("cannot create a pipe: ") + std::strerror(errno);
            return false;
        }
        undo.Push([&impl] {
            for (int& fd : impl.wake_pipe) {
                close(fd);
                fd = -1;
            }
        });
        return true;
    });
    startup.Run("termination handlers", [&] {
        const bool installed = TerminationHandlersInstalled();
        if (!InstallTerminationHandlers()) {
            reason = "cannot install the termination handlers";
            return false;
        }
        if (!installed) undo.Push(RemoveTerminationHandlers);
        return true;
    });
    startup.Run("tty modes", [&] {
        impl.have_saved_tty = tcgetattr(STDIN_FILENO, &impl.saved_tty) == 0;
        undo.Push([&impl] {
            if (impl.have_saved_tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &impl.saved_tty);
        });
        return true;
    });
    // The library installs handlers of its own (SIGTSTP, SIGWINCH) and keeps them after
    // it ends: they are given back with the screen.
    startup.Run("screen", [&] {
        auto before = std::make_shared<std::array<struct sigaction, std::size(kLibrarySignals)>>();
        for (std::size_t i = 0; i < before->size(); ++i) sigaction(kLibrarySignals[i], nullptr, &(*before)[i]);
        set_escdelay(kEscDelayMs);
        impl.screen = newterm(nullptr, stdout, stdin);
        if (!impl.screen) {
            reason = std::string("cannot start the terminal \"") + term + "\"";
            for (std::size_t i = 0; i < before->size(); ++i) sigaction(kLibrarySignals[i], &(*before)[i], nullptr);
            return false;
        }
        set_term(impl.screen);
        undo.Push([&self, &impl, before] {
            self.Restore();
            delscreen(impl.screen);
            impl.screen = nullptr;
            for (std::size_t i = 0; i < before->size(); ++i) sigaction(kLibrarySignals[i], &(*before)[i], nullptr);
        });
        return true;
    });
    // From here on a stop request, a hang-up and exit() give the terminal back.
    startup.Run("active", [&] {
        g_active = &self;
        // Every wait of the program, not only ours, ends when the terminal goes away.
        WatchForHangup(STDIN_FILENO);
        static bool at_exit_registered = false;  // once per process; it looks for g_active
        if (!at_exit_registered) at_exit_registered = std::atexit(RestoreAtExit) == 0;
        const int token = AddTerminationCleanup([] {
            if (g_active) g_active->Restore();
        });
        undo.Push([&self, token] {
            RemoveTerminationCleanup(token);
            WatchForHangup(-1);
            if (g_active == &self) g_active = nullptr;
        });
        return true;
    });
    // Given back by ending the screen and restoring the saved tty modes.
    startup.Run("input modes", [&] {
        // cbreak keeps ISIG, so Ctrl+C still arrives as SIGINT.
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(kEscDelayMs);
        // No XON/XOFF flow control: Ctrl+S would otherwise freeze the screen until
        // Ctrl+Q, and an ending program would block writing to it. No quit character
        // either: SIGQUIT would end the program without giving the terminal back.
        termios mode{};
        if (tcgetattr(STDIN_FILENO, &mode) == 0) {
            mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
            mode.c_cc[VQUIT] = _POSIX_VDISABLE;
            tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            def_prog_mode();
        }
        mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
        mouseinterval(0);  // presses and releases as they come; double clicks are ours
        // Drags (the scroll bar's thumb): the library asks an xterm-like terminal only
        // for presses and releases (mode 1000) and has no call for more, so button-event
        // tracking (mode 1002, motion while a button is held) is asked for here and
        // turned off again before the library ends the screen.
        if (has_mouse() && HasCapability("kmous")) {
            putp("\033[?1002h");
            std::fflush(stdout);  // putp writes through stdio, after what the library sent
            impl.button_tracking = true;
        }
        return true;
    });
    // Without colours when the user asked for none, as on a monochrome terminal.
    startup.Run("colours", [&] {
        if (!ColoursRefused(std::getenv("NO_COLOR")) && has_colors() && start_color() == OK) {
            self.depth_ = ColorDepthFor(COLORS);
            // Pair 0 is the terminal's default and cannot be changed.
            impl.pair_limit = std::min(COLOR_PAIRS - 1, 256);
            if (impl.pair_limit <= 0) self.depth_ = ColorDepth::Mono;
        }
        return true;
    });
    // Resizes must wake the poll even when the signal arrives just before it.
    startup.Run("resize signal", [&] {
        g_wake_write_fd = impl.wake_pipe[1];
        struct sigaction previous {};
        sigaction(SIGWINCH, nullptr, &previous);
        impl.ncurses_handles_winch = (previous.sa_flags & SA_SIGINFO)
                                         ? previous.sa_sigaction != nullptr
                                         : (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
        g_previous_winch = previous;
        struct sigaction action {};
        action.sa_sigaction = OnWindowChange;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigaction(SIGWINCH, &action, nullptr);
        undo.Push([] {
            sigaction(SIGWINCH, &g_previous_winch, nullptr);
            g_wake_write_fd = -1;
        });
        return true;
    });
    startup.Run("cursor", [&] {
        self.quadrants_ = HasQuadrantGlyphs(term);
        self.underline_ = ShowsUnderline(HasCapability("smul"), tigetnum(const_cast<char*>("ncv")),
                                         self.depth_ != ColorDepth::Mono);
        impl.cursor_state = 0;
        curs_set(0);
        self.columns_ = getmaxx(stdscr);
        self.rows_ = getmaxy(stdscr);
        return true;
    });
    if (startup.Failed()) return nullptr;  // the backend's undo stack unwinds what was done
    return backend;
}

// Everything start-up did, undone in reverse order.
TerminalBackend::~TerminalBackend() { impl_->undo.Unwind(); }

void TerminalBackend::Restore() {
    if (impl_->restored) return;
    impl_->restored = true;
    WatchForHangup(-1);
    if (impl_->cursor_state != 1) curs_set(1);
    if (impl_->button_tracking) {
        putp("\033[?1002l");
        std::fflush(stdout);
    }
    endwin();
    if (impl_->have_saved_tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &impl_->saved_tty);
}

short TerminalBackend::PairFor(Color fg, Color bg) {
    const int key = static_cast<int>(fg) * 16 + static_cast<int>(bg);
    short& pair = impl_->pairs[static_cast<std::size_t>(key)];
    if (pair == 0 && impl_->next_pair <= impl_->pair_limit) {
        const short number = static_cast<short>(impl_->next_pair++);
        if (init_pair(number, static_cast<short>(fg), static_cast<short>(bg)) == OK) pair = number;
    }
    return pair;  // 0 (the default colours) when the terminal has run out of pairs
}

// Whether row y of `screen` is as the last Present left it on a screen of this size.
bool TerminalBackend::RowUnchanged(const ScreenBuffer& screen, int y) const {
    if (presented_.Columns() != columns_ || presented_.Rows() != rows_ || screen.Columns() != columns_ ||
        screen.Rows() != rows_)
        return false;
    for (int x = 0; x < columns_; ++x) {
        if (!(screen.At(x, y) == presented_.At(x, y))) return false;
    }
    return true;
}

void TerminalBackend::Present(const ScreenBuffer& screen, Cursor cursor) {
    if (impl_->restored) return;
    static const Cell kBlank{};
    for (int y = 0; y < rows_; ++y) {
        // A row that changed is written whole, so a wide character that a narrow one
        // replaced can never leave half of itself on the screen; the others are as the
        // library already has them (a progress bar changes one row).
        if (RowUnchanged(screen, y)) continue;
        bool blank_next = false;
        for (int x = 0; x < columns_;) {
            const Cell& cell = screen.Contains(x, y) ? screen.At(x, y) : kBlank;
            wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
            int advance = 1;
            if (cell.ch == U'\0') {
                text[0] = L' ';  // a right half without its left half
            } else if (cell.ch < 0x20 || (cell.ch >= 0x7F && cell.ch < 0xA0)) {
                text[0] = L' ';
            } else {
                const int width = cell.ch <= 0x10FFFF ? wcwidth(static_cast<wchar_t>(cell.ch)) : -1;
                if (width == 2) {
                    // Drawn only when its right half is in the buffer and on the screen;
                    // otherwise it does not fit and a blank takes its place.
                    if (x + 1 < columns_ && screen.Contains(x + 1, y) && screen.At(x + 1, y).ch == U'\0') {
                        advance = 2;
                    } else {
                        text[0] = L' ';
                    }
                } else if (width != 1) {
                    text[0] = L'?';
                }
            }
            DrawStyle style = MapCellStyle(cell, depth_);
            // A cell whose text is the colour of its background shows only that
            // background: drawn as blanks in a pair that is in use anyway, so the pairs
            // of every other combination fit the terminal's (64 on an 8-colour one).
            if (depth_ != ColorDepth::Mono && style.fg == style.bg) {
                text[0] = L' ';
                style.fg = style.bg == Color::Black ? Color::Silver : Color::Black;
                if (advance == 2) {
                    advance = 1;
                    blank_next = true;
                }
            }
            attr_t attrs = A_NORMAL;
            if (style.bold) attrs |= A_BOLD;
            if (style.underline) attrs |= A_UNDERLINE;
            if (style.reverse) attrs |= A_REVERSE;
            const short pair = depth_ == ColorDepth::Mono ? 0 : PairFor(style.fg, style.bg);
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            mvwadd_wch(stdscr, y, x, &cc);  // ERR in the bottom-right corner is expected
            x += advance;
            if (blank_next) {
                mvwadd_wch(stdscr, y, x, &cc);  // the right half of a wide character
                ++x;
                blank_next = false;
            }
        }
    }
    const bool show = cursor.visible && cursor.x >= 0 && cursor.y >= 0 && cursor.x < columns_ &&
                      cursor.y < rows_;
    if (show) wmove(stdscr, cursor.y, cursor.x);
    const int state = show ? 1 : 0;
    if (state != impl_->cursor_state) {
        curs_set(state);
        impl_->cursor_state = state;
    }
    wrefresh(stdscr);
    presented_ = screen;
}

void TerminalBackend::Wake() {
    if (impl_->wake_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t ignored = write(impl_->wake_pipe[1], &kWakeByte, 1);
    }
}

void TerminalBackend::Beep() {
    if (!impl_->restored) beep();
}

void TerminalBackend::DiscardPendingInput() {
    if (!impl_->restored) flushinp();
    decoder_.Discard();
    std::erase_if(queue_, [](const InputEvent& e) {
        return e.kind == InputEvent::Kind::Key || e.kind == InputEvent::Kind::Mouse;
    });
}

}  // namespace qx
