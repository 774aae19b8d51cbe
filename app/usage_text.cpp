#include "app/usage_text.h"

#include <string_view>

#include "app/exit_status.h"

namespace qx {

namespace {

constexpr std::string_view kUsageLine = "Usage: qx210-downloader [--help | --version]\n";

constexpr std::string_view kAbout = R"( into a QX210-NODE ISDN router over UDP. Without options it
runs a sequence of dialogs in this terminal (their texts are Japanese): terms of
use, the router's host name or IPv4 address and password, a confirmation, then
the download: a download-mode command with the password to UDP port 7, a
5-second pause while the router restarts, and a TFTP write to UDP port 69.

Options:
  --help       show this help and exit
  --version    show the program and firmware versions and exit

Keys in the dialogs:
  Tab, Shift+Tab     next, previous field or button
  Enter              the focused or default button
  Esc                cancel, No or stop
  Space              the focused button
  Alt+letter         the field or button with that underlined letter
  PgUp, PgDn, arrows scroll the terms of use
  mouse              click fields and buttons

Exit status:
)";

}  // namespace

std::string HelpText(const BuildFacts& facts) {
    std::string text(kUsageLine);
    text += "\nWrites firmware ";
    text += facts.firmwareVersion;
    text += kAbout;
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
    std::string text = std::string(kProgramName) + " " + facts.programVersion + "\n";
    text += "firmware " + std::string(facts.firmwareVersion) + ", " + std::to_string(facts.firmwareSize) +
            " bytes, SHA-256 " + facts.firmwareSha256 + "\n";
    return text;
}

std::string UsageHint() { return "Try 'qx210-downloader --help' for more information.\n"; }

}  // namespace qx
