// The program's entry point. The one application object is built before main runs;
// main reads the command line, lets the application take its single-instance guard,
// gives it the terminal and the program's resources, runs its start-up sequence and
// gives the terminal back. Without a usable terminal nothing is started and nothing
// is sent. A target on the command line runs the mode without dialogs instead, which
// takes neither the guard nor the terminal. The exit status is the table of
// app/exit_status.h.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/downloader_app.h"
#include "app/exit_status.h"
#include "app/terms_text.h"
#include "app/unattended_run.h"
#include "app/usage_text.h"
#include "platform/system/resources.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/windows/backend.h"
#include "res/build_facts.h"
#include "res/program_resources.h"

namespace {

qx::CDownloaderApp theApp;

int Print(std::FILE* to, const std::string& text, int status) {
    std::fputs(text.c_str(), to);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const qx::CommandLine line = qx::ParseCommandLine({argv, static_cast<std::size_t>(argc)});
    switch (line.command) {
        case qx::Command::Help:
            return Print(stdout, qx::HelpText(qx::kBuildFacts), qx::ToInt(qx::ExitStatus::Written));
        case qx::Command::Version:
            return Print(stdout, qx::VersionText(qx::kBuildFacts), qx::ToInt(qx::ExitStatus::Written));
        case qx::Command::Usage:
            return Print(stderr, std::string(qx::kProgramName) + ": " + line.error + "\n" + qx::UsageHint(),
                         qx::ToInt(qx::ExitStatus::UsageError));
        case qx::Command::ShowTerms: {
            qx::SetResourceDirectory(qx::ProgramResources());
            const std::optional<std::string> terms = qx::TermsOfUseUtf8();
            if (!terms) return Print(stderr, std::string(qx::kProgramName) + ": the program carries no terms of use\n",
                                  qx::ToInt(qx::ExitStatus::DownloadFailed));
            return Print(stdout, *terms, qx::ToInt(qx::ExitStatus::Written));
        }
        case qx::Command::Unattended:
            qx::SetResourceDirectory(qx::ProgramResources());
            return qx::RunUnattended(line.unattended);
        case qx::Command::Dialogs:
            break;
    }

    qx::CWinApp* app = qx::AfxGetApp();
    if (!app->InitApplication()) return app->ExitInstance();

    std::string reason;
    std::unique_ptr<qx::TerminalBackend> terminal = qx::TerminalBackend::Open(reason);
    if (!terminal) {
        std::fprintf(stderr, "%s: %s\n", qx::kProgramName, reason.c_str());
        return qx::ToInt(qx::ExitStatus::NoTerminal);
    }
    qx::SetBackend(terminal.get());
    qx::SetResourceDirectory(qx::ProgramResources());

    app->InitInstance();
    const int status = app->ExitInstance();

    qx::SetBackend(nullptr);
    terminal.reset();  // the terminal as it was before
    return status;
}
