// The mode without dialogs: one download into the router named on the command line,
// for scripts and fleets. It runs the steps of the dialog sequence with the same code
// (the host lookup, RequestDownloadMode, the restart pause, TftpWriteSlice) and says
// the same outcome texts, in UTF-8 on standard error; with --json, one object on
// standard output tells a script what the run did (app/unattended_report.h).
//
// Nothing is sent before the terms are accepted (--accept-terms). The version question
// is answered by --allow-not-newer. The download runs under the router's lock, so a
// second download of the same router on this machine ends at once as busy. A stop
// request (SIGINT, SIGTERM, SIGHUP) ends the run at once with the socket closed and the
// "cancelled" status, and says whether the router was left in download mode. The mode
// takes no single-instance guard and needs no terminal: many run side by side.
#pragma once

#include "app/command_line.h"

namespace qx {

// Runs the mode and returns the exit status (app/exit_status.h). The program's
// resources must be registered.
int RunUnattended(const UnattendedOptions& options);

}  // namespace qx
