// The command line: getopt_long conventions, parsed by one pure function (arguments
// in, a command or a usage error out) so that it can be tested as a table.
//
// Without arguments the program is its dialog sequence. --help, --version and
// --show-terms print to standard output and end. --target chooses the mode without
// dialogs, which needs --password-file; its other options need --target. Anything
// else is a usage error.
#pragma once

#include <span>
#include <string>

namespace qx {

enum class Command {
    Dialogs,     // the dialog sequence
    Help,        // usage, keys and exit status on standard output
    Version,     // program and firmware version on standard output
    ShowTerms,   // the terms of use, in UTF-8, on standard output
    Unattended,  // the mode without dialogs: `unattended` says what to do
    Usage,       // a usage error: `error` says what
};

// The mode without dialogs, as given. Nothing here has been checked beyond its
// presence: the target and the password file are judged when the mode runs.
struct UnattendedOptions {
    std::string target;        // host name or dotted IPv4 address
    std::string passwordFile;  // a path, or "-" for standard input
    bool acceptTerms = false;
    bool allowNotNewer = false;  // write even when the router runs the same or newer firmware
    bool json = false;           // one JSON object on standard output at the end
    friend bool operator==(const UnattendedOptions&, const UnattendedOptions&) = default;
};

struct CommandLine {
    Command command = Command::Dialogs;
    std::string error;              // one line without the program's name, for Command::Usage only
    UnattendedOptions unattended;   // for Command::Unattended only
};

// `args` is argv as main receives it, program name first; it is not changed.
// Uses getopt_long's global state, so it is called from one thread at a time.
CommandLine ParseCommandLine(std::span<const char* const> args);

}  // namespace qx
