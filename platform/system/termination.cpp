#include "platform/system/termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qx {

namespace {

int g_pipe[2] = {-1, -1};
// Set after a request is written to the pipe, so that asking whether one is pending
// costs no system call while none is: the transfer asks before every datagram.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from signal handlers");
std::mutex g_mutex;
std::vector<std::pair<int, std::function<void()>>> g_cleanups;
int g_next_token = 1;
std::atomic<int> g_stop_exit_status{-1};  // -1: re-raise the signal

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)] {};  // the dispositions before ours
// Most descriptors a caller of PollOrStop passes; the stop sources come on top.
constexpr std::size_t kMaxPolled = 6;

extern "C" void OnTerminationSignal(int signal) { RequestStop(signal); }

bool HungUp(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

}  // namespace

bool InstallTerminationHandlers() {
    std::lock_guard lock(g_mutex);
    if (g_pipe[0] >= 0) return true;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    return true;
}

bool TerminationHandlersInstalled() {
    std::lock_guard lock(g_mutex);
    return g_pipe[0] >= 0;
}

void RemoveTerminationHandlers() {
    std::lock_guard lock(g_mutex);
    if (g_pipe[0] < 0) return;
    // The old dispositions first, so no handler of ours writes to a closed pipe.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    const int read_end = g_pipe[0], write_end = g_pipe[1];
    g_pipe[0] = g_pipe[1] = -1;
    g_requested.store(false);
    close(read_end);
    close(write_end);
}

int TerminationFd() { return g_pipe[0]; }

namespace {

bool PipeHoldsARequest() {
    if (g_pipe[0] < 0) return false;
    pollfd fd{g_pipe[0], POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

}  // namespace

bool TerminationPending() {
    if (!g_requested.load()) return false;
    if (PipeHoldsARequest()) return true;
    // Someone read the request (a test that takes it back): clear the flag, then look
    // again for a request that came meanwhile, which set the flag after its byte.
    g_requested.store(false);
    if (!PipeHoldsARequest()) return false;
    g_requested.store(true);
    return true;
}

void RequestStop(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t ignored = write(g_pipe[1], &byte, 1);
        g_requested.store(true);
    }
    errno = saved;
}

namespace {

// The watched terminal has a thread of its own, asleep in poll() until the terminal
// hangs up or the watch ends. The waits then need not poll the terminal too: the
// transfer waits once per block, and a poll of a terminal waits for its input to be
// processed first. Never destroyed: exit() may come while a watch runs.
struct HangupWatch {
    std::mutex mutex;
    pthread_t thread{};
    bool running = false;
    int fd = -1;
    int stop[2] = {-1, -1};  // written to end the watch
};

HangupWatch& Watch() {
    static HangupWatch* watch = [] {
        // A forked child has no watch thread: it starts with none.
        pthread_atfork(nullptr, nullptr, [] {
            HangupWatch& w = *watch;
            new (&w.mutex) std::mutex;
            if (!w.running) return;
            w.running = false;
            for (int& end : w.stop) {
                close(end);
                end = -1;
            }
        });
        return new HangupWatch;
    }();
    return *watch;
}

void* WatchTerminal(void* arg) {
    HangupWatch& w = *static_cast<HangupWatch*>(arg);
    pollfd fds[2] = {{w.fd, 0, 0}, {w.stop[0], POLLIN, 0}};  // no events asked: a hang-up is always reported
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return nullptr;
        }
        if (fds[1].revents != 0) return nullptr;
        if (HungUp(fds[0].revents)) {
            RequestStop(SIGHUP);  // once is enough: the request stays pending until the process ends
            return nullptr;
        }
    }
}

void EndWatch(HangupWatch& w) {
    if (!w.running) return;
    const char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(w.stop[1], &byte, 1);
    pthread_join(w.thread, nullptr);
    w.running = false;
    for (int& end : w.stop) {
        close(end);
        end = -1;
    }
}

}  // namespace

void WatchForHangup(int fd) {
    HangupWatch& w = Watch();
    std::lock_guard lock(w.mutex);
    EndWatch(w);
    if (fd < 0 || pipe2(w.stop, O_CLOEXEC) != 0) return;
    w.fd = fd;
    // Signals go to the other threads: the stop pipe reaches every wait anyway.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    w.running = pthread_create(&w.thread, nullptr, WatchTerminal, &w) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!w.running) {
        for (int& end : w.stop) {
            close(end);
            end = -1;
        }
    }
}

int PollOrStop(std::span<pollfd> fds, int timeout_ms) {
    if (fds.size() > kMaxPolled) {
        errno = EINVAL;
        return -1;
    }
    pollfd all[kMaxPolled + 1];
    std::size_t n = 0;
    for (const pollfd& fd : fds) all[n++] = fd;
    const std::size_t stop_at = n;
    all[n++] = {g_pipe[0], POLLIN, 0};  // signals and the terminal's hang-up write here
    const int ready = poll(all, n, timeout_ms);
    if (ready < 0) return -1;
    if (all[stop_at].revents & POLLIN) return kStopRequested;
    int count = 0;
    for (std::size_t i = 0; i < stop_at; ++i) {
        fds[i].revents = all[i].revents;
        if (all[i].revents != 0) ++count;
    }
    return count;
}

int AddTerminationCleanup(std::function<void()> cleanup) {
    std::lock_guard lock(g_mutex);
    g_cleanups.emplace_back(g_next_token, std::move(cleanup));
    return g_next_token++;
}

void RemoveTerminationCleanup(int token) {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_cleanups, [token](const auto& entry) { return entry.first == token; });
}

void SetStopExitStatus(int status) { g_stop_exit_status.store(status); }

void FinishTermination() {
    unsigned char byte = SIGTERM;
    if (g_pipe[0] >= 0) {
        [[maybe_unused]] ssize_t got = read(g_pipe[0], &byte, 1);
    }
    std::vector<std::pair<int, std::function<void()>>> cleanups;
    {
        std::lock_guard lock(g_mutex);
        cleanups.swap(g_cleanups);
    }
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) it->second();
    if (const int status = g_stop_exit_status.load(); status >= 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    const int signal = byte;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace qx
