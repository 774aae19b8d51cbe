/*
 * Builds the help, version and usage-hint texts as plain strings from fixed text and the build
 * facts, for main to print. HelpText joins the usage lines, a sentence naming the carried firmware
 * version, the description of the modes and options, and one line per row of the exit status
 * table. VersionText gives two lines: the program version, then the firmware image's version, size
 * and digest.
 */
#include "app/usage_text.h"

#include <string_view>

#include "app/exit_status.h"

namespace qx {

namespace {

// Opens the help text; each of its three lines ends with a line feed, so the next text starts on a
// fresh line.
constexpr std::string_view kUsageLine =
    "Usage: qx210-downloader [--help | --version | --show-terms]\n"
    "       qx210-downloader --target HOST --password-file FILE --accept-terms\n"
    "                        [--allow-not-newer] [--json]\n";

// Starts with a space because it continues the sentence "Writes firmware <version>" begun in
// HelpText. It ends with the "Exit status:" heading, which the table rows fill.
constexpr std::string_view kAbout = R"( into a QX210-NODE ISDN router over UDP. Without options it
runs a sequence of dialogs in this terminal (their texts are Japanese): terms of
use, the router's host name or IPv4 address and password, a confirmation, then
the download: a download-mode command with the password to UDP port 7, a
5-second pause while the router restarts, and a TFTP write to UDP port 69.

With --target it runs the same steps without dialogs, for scripts and fleets:
progress and the outcome on standard error, the exit status below, and with
--json one JSON object on standard output at the end.

Options:
  --help               show this help and exit
  --version            show the program and firmware versions and exit
  --show-terms         show the terms of use (UTF-8) and exit
  --target HOST        the router's host name or IPv4 address: run without dialogs
  --password-file FILE the router's password, one line of at most 32 bytes in
                       CP932, from a file that only its owner can read, or from
                       standard input (-); never on the command line
  --accept-terms       accept the terms of use (required without dialogs)
  --allow-not-newer    write even when the router already runs the same or a
                       newer firmware (without it, such a router is left alone)
  --json               one JSON object on standard output when the run ends

Keys in the dialogs:
  Tab, Shift+Tab     next, previous field or button
  arrow keys         next, previous button of a group (Yes and No)
  Enter              the focused or default button
  Esc                cancel, No or stop
  Space              the focused button
  Alt+letter         the field or button with that underlined letter
  PgUp, PgDn         scroll the terms of use
  mouse              click fields and buttons, drag the scroll bar

Exit status:
)";

}  // namespace

std::string HelpText(const BuildFacts& facts) {
    std::string text(kUsageLine);
    text += "\nWrites firmware ";
    text += facts.firmwareVersion;
    text += kAbout;
    // Each row becomes one indented line; a row with status 3 and meaning M would read "  3  M".
    for (const ExitStatusRow& row : kExitStatusTable) {
        text += "  ";
        text += std::to_string(ToInt(row.status));
        text += "  ";
        text += row.meaning;
        text += '\n';
    }
    return text;
}

std::string VersionText(const BuildFacts& facts) {
    // For example, program version 1.0 gives "qx210-downloader 1.0", and the next line reads
    // "firmware <version>, <size> bytes, SHA-256 <digest>".
    std::string text = std::string(kProgramName) + " " + facts.programVersion + "\n";
    text += "firmware " + std::string(facts.firmwareVersion) + ", " + std::to_string(facts.firmwareSize) +
            " bytes, SHA-256 " + facts.firmwareSha256 + "\n";
    return text;
}

// Ends with a line feed like the other texts, so it can be printed as it is.
std::string UsageHint() { return "Try 'qx210-downloader --help' for more information.\n"; }

}  // namespace qx
