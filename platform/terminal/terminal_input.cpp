// The terminal backend's input: the wake-up pipe, the terminal's bytes through the
// key decoder, and the wait that sleeps in poll() until one of them or the deadline.
#define NCURSES_WIDECHAR 1

#include "platform/terminal/terminal_state.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "platform/system/clock.h"
#include "platform/system/termination.h"

namespace qx {

namespace {

// A partial UTF-8 or escape sequence can leave one read empty; this many in a row
// only happen at an end of file.
constexpr int kMaxEmptyReads = 16;

std::optional<TermKey> TermKeyFor(int code) {
    switch (code) {
        case KEY_ENTER: return TermKey::Enter;
        case KEY_BTAB: return TermKey::BackTab;
        case KEY_BACKSPACE: return TermKey::Backspace;
        case KEY_DC: return TermKey::Delete;
        case KEY_IC: return TermKey::Insert;
        case KEY_LEFT: return TermKey::Left;
        case KEY_RIGHT: return TermKey::Right;
        case KEY_UP: return TermKey::Up;
        case KEY_DOWN: return TermKey::Down;
        case KEY_HOME: return TermKey::Home;
        case KEY_END: return TermKey::End;
        case KEY_PPAGE: return TermKey::PageUp;
        case KEY_NPAGE: return TermKey::PageDown;
        case KEY_F(4): return TermKey::F4;
        case KEY_F(52): return TermKey::AltF4;  // F49-F60 are F1-F12 with Alt
        default: return std::nullopt;
    }
}

// What one ncurses mouse report holds, as presses and releases per button.
void FeedMouse(const MEVENT& event, std::uint64_t now, KeyDecoder& decoder,
               std::vector<InputEvent>& out) {
    struct ButtonBits {
        MouseButton button;
        mmask_t pressed, released, clicked, double_clicked;
    };
    static const ButtonBits kButtons[] = {
        {MouseButton::Left, BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, BUTTON1_DOUBLE_CLICKED},
        {MouseButton::Middle, BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, BUTTON2_DOUBLE_CLICKED},
        {MouseButton::Right, BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, BUTTON3_DOUBLE_CLICKED},
    };
    const auto feed = [&](MouseButton button, bool release) {
        decoder.Feed(TermInput::Mouse({event.x, event.y, button, release}), now, out);
    };
    // A drag comes as a position report: a move of the button held, not a press.
    if (event.bstate & REPORT_MOUSE_POSITION) {
        decoder.Feed(TermInput::Mouse({event.x, event.y, MouseButton::Left, false, true}), now, out);
        return;
    }
    for (const ButtonBits& b : kButtons) {
        // Clicks the library composed itself are unfolded into presses and releases;
        // the decoder makes the second press of a pair a double click.
        int presses = 0;
        if (event.bstate & b.double_clicked) presses = 2;
        else if (event.bstate & b.clicked) presses = 1;
        for (int i = 0; i < presses; ++i) {
            feed(b.button, false);
            feed(b.button, true);
        }
        if (event.bstate & b.pressed) feed(b.button, false);
        if (event.bstate & b.released) feed(b.button, true);
    }
    if (event.bstate & BUTTON4_PRESSED) feed(MouseButton::WheelUp, false);
#ifdef BUTTON5_PRESSED
    if (event.bstate & BUTTON5_PRESSED) feed(MouseButton::WheelDown, false);
#endif
}

}  // namespace

std::optional<InputEvent> TerminalBackend::Poll() {
    if (TerminationPending()) {
        InputEvent event;
        event.kind = InputEvent::Kind::Terminate;
        return event;
    }
    if (queue_.empty()) return std::nullopt;
    const InputEvent event = queue_.front();
    queue_.pop_front();
    return event;
}

void TerminalBackend::ReadWakePipe() {
    char bytes[64];
    bool woken = false;
    bool resized = false;
    for (;;) {
        const ssize_t got = read(impl_->wake_pipe[0], bytes, sizeof bytes);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            woken |= bytes[i] == kWakeByte;
            resized |= bytes[i] == kResizeByte;
        }
    }
    if (woken) {
        InputEvent event;
        event.kind = InputEvent::Kind::Wake;
        queue_.push_back(event);
    }
    if (resized) {
        if (impl_->ncurses_handles_winch) {
            DrainTerminal();  // ncurses reports it as KEY_RESIZE
        } else {
            winsize size{};
            if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
                resizeterm(size.ws_row, size.ws_col);
            }
            columns_ = getmaxx(stdscr);
            rows_ = getmaxy(stdscr);
            std::vector<InputEvent> events;
            decoder_.Feed(TermInput::Resized(), CurrentClock().NowMs(), events);
            queue_.insert(queue_.end(), events.begin(), events.end());
        }
    }
}

int TerminalBackend::DrainTerminal() {
    // Bytes, not wget_wch: ncurses holds on to an invalid UTF-8 sequence and then
    // returns nothing after it, so the decoder assembles characters itself.
    std::vector<InputEvent> events;
    int count = 0;
    for (;;) {
        const int code = wgetch(stdscr);
        if (code == ERR) break;
        ++count;
        const std::uint64_t now = CurrentClock().NowMs();
        if (code == KEY_RESIZE) {
            columns_ = getmaxx(stdscr);
            rows_ = getmaxy(stdscr);
            decoder_.Feed(TermInput::Resized(), now, events);
        } else if (code == KEY_MOUSE) {
            MEVENT mouse{};
            if (getmouse(&mouse) == OK) FeedMouse(mouse, now, decoder_, events);
        } else if (code >= 0 && code <= 0xFF) {
            decoder_.Feed(TermInput::Byte(static_cast<unsigned char>(code)), now, events);
        } else {
            const std::optional<TermKey> key = TermKeyFor(code);
            decoder_.Feed(TermInput::Named(key.value_or(TermKey::Other)), now, events);
        }
    }
    decoder_.EndOfRead(events);
    queue_.insert(queue_.end(), events.begin(), events.end());
    return count;
}

void TerminalBackend::OnTerminalHangup() {
    // The terminal is gone (its window closed): a stop request, as if SIGHUP had come,
    // which it often does not when we are not the session leader. Stop watching the
    // dead descriptor so nothing spins on it.
    impl_->terminal_open = false;
    RequestStop(SIGHUP);
}

InputEvent TerminalBackend::Wait(std::optional<std::uint64_t> deadline_ms) {
    Clock& clock = CurrentClock();
    for (;;) {
        if (std::optional<InputEvent> event = Poll()) return *event;

        std::uint64_t now = clock.NowMs();
        if (deadline_ms && now >= *deadline_ms) return InputEvent{};  // Timeout
        // The earlier of the deadline and a pending ESC's; "never" is the largest time.
        // (Comparing the optionals directly let the optimiser read the payload of an
        // empty one first: harmless, but valgrind reports it as uninitialised.)
        constexpr std::uint64_t kNever = UINT64_MAX;
        const std::uint64_t wake_at = std::min(deadline_ms.value_or(kNever), decoder_.Deadline().value_or(kNever));
        int timeout = -1;
        if (wake_at != kNever) {
            const std::uint64_t left = wake_at > now ? wake_at - now : 0;
            timeout = left > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
        }
        // A virtual clock only moves when we say so: look, and if nothing is there,
        // jump to the deadline instead of sleeping.
        const bool virtual_clock = clock.IsVirtual() && timeout > 0;

        pollfd fds[2] = {
            // After Restore a read would take the terminal back: leave it alone.
            {impl_->terminal_open && !impl_->restored ? STDIN_FILENO : -1, POLLIN, 0},
            {impl_->wake_pipe[0], POLLIN, 0},
        };
        const int ready = PollOrStop(fds, virtual_clock ? 0 : timeout);
        if (ready == kStopRequested) continue;  // reported at the top of the loop
        if (ready < 0) {
            if (errno == EINTR) continue;
            return InputEvent{};  // cannot wait at all: report the timeout, never spin
        }
        if (ready == 0) {
            if (virtual_clock) clock.SleepMs(static_cast<std::uint32_t>(std::min(timeout, INT_MAX)));
            std::vector<InputEvent> events;
            decoder_.Flush(clock.NowMs(), events);
            queue_.insert(queue_.end(), events.begin(), events.end());
            continue;
        }
        if (fds[1].revents & POLLIN) ReadWakePipe();
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            OnTerminalHangup();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            // Readable again and again with nothing to read is an end of file that
            // came without a hangup: stop there rather than spin.
            impl_->empty_reads = DrainTerminal() > 0 ? 0 : impl_->empty_reads + 1;
            if (impl_->empty_reads > kMaxEmptyReads) {
                OnTerminalHangup();
                continue;
            }
        }
        std::vector<InputEvent> events;
        decoder_.Flush(clock.NowMs(), events);
        queue_.insert(queue_.end(), events.begin(), events.end());
    }
}

}  // namespace qx
