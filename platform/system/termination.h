// Ending the process on a stop request without leaving the terminal broken. A stop
// request is SIGINT, SIGTERM or SIGHUP, or the hang-up of the terminal (a closed
// terminal window does not always bring our process a SIGHUP). The signal handlers only
// write the signal number to a pipe, and a hang-up is recorded there as a SIGHUP. Every
// wait of the program (the UI loop's poll, socket waits, the pause) waits through
// PollOrStop, so a stop request ends it at once; then FinishTermination runs the
// registered cleanups in reverse order and ends the process by the same signal, or
// with the exit status a mode has chosen for a stop request (SetStopExitStatus).
#pragma once

#include <poll.h>

#include <functional>
#include <span>

namespace qx {

// Installs the handlers (idempotent). Returns false when the pipe cannot be made.
bool InstallTerminationHandlers();
bool TerminationHandlersInstalled();
// Gives SIGINT, SIGTERM and SIGHUP the dispositions they had before the handlers were
// installed and closes the pipe, dropping a stop request it holds.
void RemoveTerminationHandlers();

// The read end of the pipe, or -1 before InstallTerminationHandlers.
int TerminationFd();

// True when a stop request is pending in the pipe (does not consume it).
bool TerminationPending();

// Records a stop request as if `signal` had arrived (safe in a signal handler). Does
// nothing before InstallTerminationHandlers.
void RequestStop(int signal);

// The descriptor whose hang-up counts as a stop request, or -1 for none. The terminal
// backend names the terminal while it owns it. A thread of its own watches it and
// records the hang-up as SIGHUP, a moment later (the handlers must be installed).
void WatchForHangup(int fd);

// What PollOrStop returns when a stop request is pending.
inline constexpr int kStopRequested = -2;

// poll() over `fds` (which may be empty) and the stop sources together, for up to
// `timeout_ms` (-1: no limit). Returns kStopRequested when a stop request is pending
// (the watched terminal's hang-up among them); otherwise poll's result for `fds`
// alone: the number of ready entries, 0 on timeout, -1 with errno.
int PollOrStop(std::span<pollfd> fds, int timeout_ms);

// Cleanups run by FinishTermination, last added first.
// Returns a token for RemoveTerminationCleanup.
int AddTerminationCleanup(std::function<void()> cleanup);
void RemoveTerminationCleanup(int token);

// Makes FinishTermination end the process with `status` after its cleanups, instead of
// re-raising the signal: for a mode that reports a stop request as an outcome of its
// own (its cleanup says what was left undone). Standard streams are flushed first.
void SetStopExitStatus(int status);

// Reads the pending signal, runs every cleanup and re-raises the signal with its
// default disposition (or exits with the status SetStopExitStatus chose). Does not
// return.
[[noreturn]] void FinishTermination();

}  // namespace qx
