// The command line: getopt_long conventions, parsed by one pure function (arguments
// in, a command or a usage error out) so that it can be tested as a table.
//
// Without arguments the program is its dialog sequence. --help and --version print
// to standard output and end; anything else is a usage error.
#pragma once

#include <span>
#include <string>

namespace qx {

enum class Command {
    Dialogs,  // the dialog sequence
    Help,     // usage, keys and exit status on standard output
    Version,  // program and firmware version on standard output
    Usage,    // a usage error: `error` says what
};

struct CommandLine {
    Command command = Command::Dialogs;
    std::string error;  // one line without the program's name, for Command::Usage only
};

// `args` is argv as main receives it, program name first; it is not changed.
// Uses getopt_long's global state, so it is called from one thread at a time.
CommandLine ParseCommandLine(std::span<const char* const> args);

}  // namespace qx
