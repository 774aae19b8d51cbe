// The exit status of the program: what a script reads after a run. One table for
// every mode; --help, the manual page and the README show it from here (the README
// is checked against it by a test).
//
// The values are a promise to scripts: a value once given never changes its meaning.
// A new status takes the next free value and a row of its own below.
#pragma once

namespace qx {

enum class ExitStatus : int {
    Written = 0,          // the image was written into the router
    DownloadFailed = 1,   // an attempt ended with any result other than success
    UsageError = 2,       // the command line was not understood
    Cancelled = 3,        // the user cancelled or declined before anything was written
    AnotherInstance = 4,  // another downloader of this user is running
    NoTerminal = 5,       // no usable terminal to draw the dialogs on
    RouterBusy = 6,       // another download on this machine is writing the same router
};

struct ExitStatusRow {
    ExitStatus status;
    const char* meaning;  // one line, lower case, no final stop
};

inline constexpr ExitStatusRow kExitStatusTable[] = {
    {ExitStatus::Written, "the image was written into the router (and after --help, --version, --show-terms)"},
    {ExitStatus::DownloadFailed, "the download did not complete; the outcome message said why"},
    {ExitStatus::UsageError, "usage error: an unknown option or argument, or a refused target or password"},
    {ExitStatus::Cancelled, "cancelled or declined (terms, question, stop signal); the image was not written"},
    {ExitStatus::AnotherInstance, "another downloader with dialogs is running"},
    {ExitStatus::NoTerminal, "no usable terminal (standard input or output not a terminal, TERM unknown)"},
    {ExitStatus::RouterBusy, "the router is busy: another download on this machine is writing it"},
};

inline constexpr int ToInt(ExitStatus status) { return static_cast<int>(status); }

}  // namespace qx
