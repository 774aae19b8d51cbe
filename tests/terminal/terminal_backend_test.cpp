// The terminal backend on a pseudo-terminal of the test's own: standard input and
// output are pointed at the pty's slave side while a backend is open, and its output
// is read off the master side and thrown away. Results are checked after the real
// standard output is back, so failures print where they can be seen.
#include "platform/terminal/terminal_backend.h"

#include <curses.h>

#include "platform/terminal/color_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/termination.h"

namespace qx {
namespace {

class PtyTerminal {
public:
    PtyTerminal() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ok_ = openpty(&master_, &slave_, nullptr, nullptr, &size) == 0;
        if (!ok_) return;
        saved_in_ = dup(STDIN_FILENO);
        saved_out_ = dup(STDOUT_FILENO);
        const char* term = std::getenv("TERM");
        if (term) saved_term_ = term;
        had_term_ = term != nullptr;
        setenv("TERM", "xterm-256color", 1);
        std::fflush(stdout);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        drain_ = std::thread([this] {
            char buffer[4096];
            while (!stop_) {
                pollfd fd{master_, POLLIN, 0};
                if (poll(&fd, 1, 20) > 0 && read(master_, buffer, sizeof buffer) < 0) break;
            }
        });
    }

    ~PtyTerminal() {
        if (!ok_) return;
        std::fflush(stdout);
        dup2(saved_in_, STDIN_FILENO);
        dup2(saved_out_, STDOUT_FILENO);
        close(saved_in_);
        close(saved_out_);
        HangUp();
        close(slave_);
        if (had_term_) setenv("TERM", saved_term_.c_str(), 1);
        else unsetenv("TERM");
    }

    bool ok() const { return ok_; }
    // Closes the terminal's other side, as when its window is closed.
    void HangUp() {
        stop_ = true;
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    void Type(const std::string& bytes) const {
        [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
    }
    void Resize(int columns, int rows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
        // The pty is not our controlling terminal, so the kernel signals no one.
        raise(SIGWINCH);
    }

private:
    bool ok_ = false;
    int master_ = -1;
    int slave_ = -1;
    int saved_in_ = -1;
    int saved_out_ = -1;
    bool had_term_ = false;
    std::string saved_term_;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

std::string Describe(const InputEvent& event) { return DescribeEvent(event); }

TEST(TerminalBackend, WaitsForInputWakeResizeAndDeadline) {
    std::vector<std::string> seen;
    std::string reason;
    std::uint64_t clock_after_timeout = 0;
    int columns_after = 0;
    {
        PtyTerminal pty;
        ASSERT_TRUE(pty.ok());
        VirtualClock clock(1000);
        ScopedClock use(clock);
        auto terminal = TerminalBackend::Open(reason);
        if (terminal) {
            ScreenBuffer screen(terminal->Columns(), terminal->Rows());
            screen.Fill(Cell{U'x'});
            terminal->Present(screen, Cursor{true, 1, 1});

            // Nothing comes: a virtual clock jumps to the deadline instead of sleeping.
            seen.push_back(Describe(terminal->Wait(31000)));
            clock_after_timeout = clock.NowMs();

            pty.Type("\t");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            pty.Type("\x1b" "a");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            pty.Type("\x1b");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            pty.Type("\xe6\xbc\xa2");  // a kanji in UTF-8
            seen.push_back(Describe(terminal->Wait(std::nullopt)));

            // Bytes that are not UTF-8 are dropped without holding up what follows.
            pty.Type("\xff\xc3(z");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            seen.push_back(Describe(terminal->Wait(std::nullopt)));

            // Wakes from other threads coalesce into one event.
            std::thread([&] { terminal->Wake(); terminal->Wake(); }).join();
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            seen.push_back(Describe(terminal->Wait(clock.NowMs())));

            pty.Resize(100, 30);
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            columns_after = terminal->Columns();

            // Posted work and keys that are already waiting come out in order.
            pty.Type("b");
            terminal->Wake();
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
        }
    }
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_EQ(clock_after_timeout, 31000u);
    EXPECT_EQ(columns_after, 100);
    const std::vector<std::string> expected = {
        "timeout", "key Tab", "key Char a alt", "key Escape", "key Char 漢",
        "key Char (", "key Char z", "wake", "timeout", "resize", "wake", "key Char b",
    };
    EXPECT_EQ(seen, expected);
}

TEST(TerminalBackend, TerminationSignalEndsTheWait) {
    std::string reason;
    std::string first;
    std::string second;
    {
        PtyTerminal pty;
        ASSERT_TRUE(pty.ok());
        auto terminal = TerminalBackend::Open(reason);
        if (terminal) {
            pty.Type("k");
            raise(SIGTERM);  // caught: the handler only writes to the termination pipe
            first = Describe(terminal->Wait(std::nullopt));
            // Reported again until someone finishes the termination.
            second = Describe(terminal->Wait(std::nullopt));
            unsigned char byte = 0;
            [[maybe_unused]] ssize_t n = read(TerminationFd(), &byte, 1);
        }
    }
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_EQ(first, "terminate");
    EXPECT_EQ(second, "terminate");
}

TEST(TerminalBackend, ClosedTerminalEndsTheWait) {
    std::string reason;
    std::string seen;
    {
        PtyTerminal pty;
        ASSERT_TRUE(pty.ok());
        auto terminal = TerminalBackend::Open(reason);
        if (terminal) {
            pty.HangUp();
            seen = Describe(terminal->Wait(std::nullopt));
            unsigned char byte = 0;
            [[maybe_unused]] ssize_t n = read(TerminationFd(), &byte, 1);
            // Appended in two steps: `" " + std::to_string(...)` trips g++ 12's false
            // -Wrestrict report at -O3.
            seen += ' ';
            seen += std::to_string(byte);
        }
    }
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_EQ(seen, "terminate " + std::to_string(SIGHUP));
}

// Every combination of the 16 colours keeps its colours on a terminal with 8 colours
// and 64 colour pairs (TERM=screen): none falls back to the terminal's default pair
// because the pairs ran out.
TEST(TerminalBackend, EveryColourCombinationFitsTheTerminalsPairs) {
    std::string reason;
    std::vector<std::string> wrong;
    {
        PtyTerminal pty;
        ASSERT_TRUE(pty.ok());
        setenv("TERM", "screen", 1);
        auto terminal = TerminalBackend::Open(reason);
        ASSERT_TRUE(terminal) << reason;
        ASSERT_EQ(terminal->Depth(), ColorDepth::Eight);
        ScreenBuffer screen(terminal->Columns(), terminal->Rows());
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 16; ++bg) {
                screen.At(bg, fg) = Cell{U'x', static_cast<Color>(fg), static_cast<Color>(bg), kAttrNone};
            }
        }
        terminal->Present(screen, {});
        for (int fg = 0; fg < 16; ++fg) {
            for (int bg = 0; bg < 16; ++bg) {
                const DrawStyle want = MapCellStyle(screen.At(bg, fg), ColorDepth::Eight);
                cchar_t cc;
                wchar_t text[CCHARW_MAX + 1] = {};
                attr_t attrs = 0;
                short pair = 0, f = -1, b = -1;
                if (mvwin_wch(stdscr, fg, bg, &cc) == OK) getcchar(&cc, text, &attrs, &pair, nullptr);
                pair_content(pair, &f, &b);
                const bool solid = want.fg == want.bg;
                if (pair == 0 || b != static_cast<short>(want.bg) ||
                    (!solid && f != static_cast<short>(want.fg)) || (solid && text[0] != L' ')) {
                    wrong.push_back(std::to_string(fg) + " on " + std::to_string(bg));
                }
            }
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first " << wrong.front();
}

TEST(TerminalBackend, TellsWhatTheScreenCanShow) {
    struct Case {
        const char* term;
        ScreenCapabilities screen;
    };
    const Case cases[] = {
        {"xterm-256color", {ColorDepth::Sixteen, true}},
        {"xterm", {ColorDepth::Eight, true}},
        {"xterm-mono", {ColorDepth::Mono, true}},
        {"vt100", {ColorDepth::Mono, true}},
    };
    for (const Case& c : cases) {
        std::string reason;
        std::optional<ScreenCapabilities> screen;
        {
            PtyTerminal pty;
            ASSERT_TRUE(pty.ok());
            setenv("TERM", c.term, 1);
            if (auto terminal = TerminalBackend::Open(reason)) screen = terminal->Capabilities();
        }
        ASSERT_TRUE(screen) << c.term << ": " << reason;
        EXPECT_EQ(*screen, c.screen) << c.term;
    }
}

// The Linux console is not opened here: its mouse support (gpm, loaded by ncurses)
// leaks a few bytes that the leak checker would report.
TEST(TerminalBackend, OnlyTheLinuxConsoleLacksQuadrantGlyphs) {
    for (const char* term : {"linux", "linux-16color", "linux-basic"}) {
        EXPECT_FALSE(TerminalBackend::HasQuadrantGlyphs(term)) << term;
    }
    for (const char* term : {"xterm-256color", "tmux-256color", "screen", "vt100", "xterm-mono"}) {
        EXPECT_TRUE(TerminalBackend::HasQuadrantGlyphs(term)) << term;
    }
}

// The Linux console (ncv#18) cannot underline coloured text; without colours it can.
TEST(TerminalBackend, UnderlineShowsUnlessTheTerminalCannotMixItWithColour) {
    struct Case {
        bool smul;
        int ncv;
        bool colours;
        bool shows;
    };
    const Case cases[] = {
        {true, -1, true, true},    // xterm: no ncv
        {true, 18, true, false},   // linux
        {true, 18, false, true},   // linux with NO_COLOR
        {true, 16, true, true},    // only dim cannot mix
        {false, -1, false, false}, // no underline at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalBackend::ShowsUnderline(c.smul, c.ncv, c.colours), c.shows)
            << c.smul << " " << c.ncv << " " << c.colours;
    }
}

// Input typed ahead is dropped: keys already decoded but not handed out, bytes still
// in the tty (a partly sent escape sequence included). What is typed afterwards comes
// through whole.
TEST(TerminalBackend, DiscardDropsWhatWasTypedAhead) {
    std::string reason;
    std::vector<std::string> seen;
    bool queued = false;
    {
        PtyTerminal pty;
        ASSERT_TRUE(pty.ok());
        auto terminal = TerminalBackend::Open(reason);
        if (terminal) {
            pty.Type("ab");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));  // 'b' is decoded and kept back
            pty.Type("xy\x1b[");
            pollfd in{STDIN_FILENO, POLLIN, 0};
            queued = poll(&in, 1, 5000) == 1;  // the bytes have reached the tty
            terminal->DiscardPendingInput();
            pty.Type("z");
            seen.push_back(Describe(terminal->Wait(std::nullopt)));
        }
    }
    ASSERT_TRUE(reason.empty()) << reason;
    EXPECT_TRUE(queued);
    EXPECT_EQ(seen, (std::vector<std::string>{"key Char a", "key Char z"}));
}

// The terminal's hang-up is a stop request for every wait of the program, not only
// the backend's own: the router's restart pause ends at once and the terminal is
// given back, though no SIGHUP reaches the process.
TEST(TerminalBackendDeathTest, HangUpEndsThePauseAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PtyTerminal pty;
            std::string reason;
            auto terminal = TerminalBackend::Open(reason);
            if (!terminal) std::exit(3);
            AddTerminationCleanup([] { std::fputs("cleanups ran\n", stderr); });
            pty.HangUp();
            RealClock().SleepMs(60000);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGHUP), "cleanups ran");
}

// What start-up changes in the process and the terminal, to compare before and after.
struct ProcessState {
    std::string dispositions;  // handler and flags of each signal start-up may touch
    std::string tty;           // the terminal's modes, byte for byte
    std::string locale;
    int descriptors = 0;

    bool operator==(const ProcessState&) const = default;
};

// The C library marks every disposition it installs with its own restorer (the
// kernel's SA_RESTORER): not a difference a program can see.
constexpr int kLibraryRestorer = 0x04000000;

ProcessState StateNow() {
    ProcessState state;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        const void* handler = (action.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(action.sa_sigaction)
                                                              : reinterpret_cast<void*>(action.sa_handler);
        state.dispositions += std::to_string(signal) + "=" + std::to_string(reinterpret_cast<std::uintptr_t>(handler)) +
                              "/" + std::to_string(action.sa_flags & ~kLibraryRestorer) + " ";
    }
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) state.tty.assign(reinterpret_cast<const char*>(&modes), sizeof modes);
    const char* locale = std::setlocale(LC_ALL, nullptr);
    state.locale = locale ? locale : "";
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) ++state.descriptors;
        closedir(fds);
    }
    return state;
}

// A start-up that fails at any of its steps leaves the signal handlers, the terminal's
// modes, the locale and the open descriptors as they were (after a failed screen
// start the termination handlers used to stay installed); so does a backend that
// opened whole and closed again, and the next Open still succeeds.
TEST(TerminalBackend, AStartUpThatFailsAtAnyStepLeavesEverythingAsItWas) {
    std::vector<std::string_view> steps(TerminalBackend::StartupSteps().begin(), TerminalBackend::StartupSteps().end());
    ASSERT_GE(steps.size(), 10u);
    steps.push_back({});  // none: opens, then closes
    for (std::string_view step : steps) {
        SCOPED_TRACE(step.empty() ? "opened and closed" : std::string(step));
        ProcessState before, during, after;
        std::string reason;
        bool opened = false;
        {
            PtyTerminal pty;
            ASSERT_TRUE(pty.ok());
            before = StateNow();
            {
                auto terminal = TerminalBackend::Open(reason, step);
                opened = terminal != nullptr;
                during = StateNow();
            }
            after = StateNow();
        }
        EXPECT_EQ(opened, step.empty()) << reason;
        if (step.empty()) {
            EXPECT_NE(during.dispositions, before.dispositions);  // the handlers were ours meanwhile
        } else {
            EXPECT_NE(reason.find(step), std::string::npos) << reason;
        }
        EXPECT_EQ(after.dispositions, before.dispositions);
        EXPECT_TRUE(after.tty == before.tty);
        EXPECT_EQ(after.locale, before.locale);
        EXPECT_EQ(after.descriptors, before.descriptors);
    }
}

TEST(TerminalBackend, RefusesWhatIsNotATerminal) {
    struct Case {
        const char* name;
        const char* term;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown", "qx-no-such-terminal", "unknown terminal type"},
        {"no cursor addressing", "dumb", "cannot position the cursor"},
        {"empty", "", "TERM is not set"},
    };
    for (const Case& c : cases) {
        std::string reason;
        bool opened = false;
        {
            PtyTerminal pty;
            ASSERT_TRUE(pty.ok());
            setenv("TERM", c.term, 1);
            opened = TerminalBackend::Open(reason) != nullptr;
        }
        EXPECT_FALSE(opened) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    // Without a terminal on standard input (the test's own input is not one in CI,
    // and is made not to be here).
    const int saved = dup(STDIN_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    std::string reason;
    const bool opened = TerminalBackend::Open(reason) != nullptr;
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(null);
    EXPECT_FALSE(opened);
    EXPECT_EQ(reason, "standard input is not a terminal");
}

}  // namespace
}  // namespace qx
