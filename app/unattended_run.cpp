#include "app/unattended_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/download_job.h"
#include "app/exit_status.h"
#include "app/outcome_text.h"
#include "app/password_source.h"
#include "app/progress_printer.h"
#include "app/result_codes.h"
#include "app/unattended_report.h"
#include "app/usage_text.h"
#include "platform/sockets/resolver.h"
#include "platform/sockets/winsock.h"
#include "platform/strings/cp932.h"
#include "platform/strings/cstring.h"
#include "platform/strings/format.h"
#include "platform/system/clock.h"
#include "platform/system/router_lock.h"
#include "platform/system/termination.h"
#include "protocol/download_attempt.h"
#include "protocol/download_mode.h"
#include "protocol/tftp_wire.h"
#include "protocol/tftp_write.h"
#include "res/resource_ids.h"

namespace qx {

namespace {

// A name that has not resolved by then is an unknown address.
constexpr std::uint32_t kLookupLimitMs = 30000;
// Longest target accepted, in CP932 bytes: any host name (at most 253) fits the job.
constexpr std::size_t kTargetLimit = 255;
static_assert(kTargetLimit < kJobTextCapacity && kTargetLimit < kJobNameCapacity);

// One line on standard error, after the program's name.
void Say(std::string_view utf8) {
    std::fprintf(stderr, "%s: %.*s\n", kProgramName, static_cast<int>(utf8.size()), utf8.data());
    std::fflush(stderr);
}

void SayText(const CString& cp932) { Say(Cp932ToUtf8(cp932.View())); }

CString Loaded(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

CString Formatted(UINT id, const char* arg) {
    CString text;
    AfxFormatString1(text, id, arg);
    return text;
}

// One word per result code, for scripts and summaries.
const char* OutcomeWord(std::int32_t result) {
    switch (result) {
        case DL_OK: return "written";
        case IDS_DL_REFUSED: return "refused";
        case IDS_NOT_TARGET_MODEL: return "not_target_model";
        case IDS_DL_TIMEOUT: return "timeout";
        case IDS_IN_DOWNLOAD_MODE: return "not_newer";
        case IDS_CHECK_CONNECTION: return "check_connection";
        case IDS_NO_IMAGE: return "no_image";
        case DL_E_TFTP_ERROR: return "tftp_error";
        case DL_E_SOCKET: return "socket_error";
        default: return "failed";
    }
}

// The target as the job holds it: CP932, without control characters, not too long.
std::optional<std::string> TargetText(const std::string& utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    std::optional<std::string> cp932 = Utf8ToCp932(utf8);
    if (!cp932 || cp932->size() > kTargetLimit) return std::nullopt;
    return cp932;
}

class UnattendedRun {
public:
    explicit UnattendedRun(const UnattendedOptions& options) : options_(options) {
        std::memset(&job_, 0, sizeof job_);
        report_.target = options.target;
        report_.imageVersion = Cp932ToUtf8(Loaded(IDS_FIRMWARE_VERSION).View());
    }
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

    // The whole run, a stop request included.
    int Go();

private:
    // The checks of the command line's target and password, then the attempt.
    int Run();
    // Ends the run: the report's counts, the JSON, the status.
    int End(ExitStatus status, const char* outcome, std::string message);
    // An end before the attempt, told in one English line.
    int Refuse(ExitStatus status, const char* outcome, const std::string& why) {
        Say(why);
        return End(status, outcome, why);
    }
    // An end told by a catalogue text.
    int EndWithText(ExitStatus status, const char* outcome, const CString& text) {
        SayText(text);
        return End(status, outcome, Cp932ToUtf8(text.View()));
    }
    int Attempt();
    bool AnswerNotNewer(const char* routerVersion, const char* imageVersion);
    void ShowProgress();
    void OnStopRequest();
    void SayLeftInDownloadMode();

    const UnattendedOptions& options_;
    const std::uint64_t startMs_ = CurrentClock().NowMs();
    UnattendedReport report_;
    DownloadJob job_;
    SOCKET sock_ = INVALID_SOCKET;
    sockaddr_in peer_{};
    ModeExchange exchange_;
    TransferCounters counters_;
    ProgressPrinter progress_{stderr, isatty(STDERR_FILENO) == 1};
};

int UnattendedRun::Go() {
    // From here on a stop request is this run's own outcome: cancelled.
    InstallTerminationHandlers();
    const int cleanup = AddTerminationCleanup([this] { OnStopRequest(); });
    SetStopExitStatus(ToInt(ExitStatus::Cancelled));
    const int status = Run();
    RemoveTerminationCleanup(cleanup);
    return status;
}

int UnattendedRun::Run() {
    if (!options_.acceptTerms) {
        Say(std::string("the terms of use were not accepted: read them with '") + kProgramName +
            " --show-terms' and give --accept-terms to accept them");
        return EndWithText(ExitStatus::Cancelled, "declined", Loaded(IDS_DL_CANCELLED));
    }
    const std::optional<std::string> target = TargetText(options_.target);
    if (!target) {
        return Refuse(ExitStatus::UsageError, "target_refused",
                      "the target must be a host name or IPv4 address of at most 255 bytes, without control "
                      "characters, in characters that CP932 can hold");
    }
    const PasswordOutcome password = ReadPasswordFile(options_.passwordFile);
    if (!password.ok) return Refuse(ExitStatus::UsageError, "password_refused", password.error);
    CopyText(job_.name, *target);
    CopyText(job_.host, *target);
    CopyText(job_.password, password.cp932);
    return Attempt();
}

int UnattendedRun::Attempt() {
    WSADATA wsa{};
    if (WSAStartup(MAKEWORD(1, 1), &wsa) != 0) {
        report_.result = DL_E_SOCKET_INIT;
        return EndWithText(ExitStatus::DownloadFailed, "failed", OutcomeMessage(DL_E_SOCKET_INIT, job_.name));
    }

    job_.address = inet_addr(job_.host);
    if (job_.address == INADDR_NONE) {  // not a dotted address: a host name
        std::uint32_t found = 0;
        if (ResolveWithin(job_.host, kLookupLimitMs, found) != 0)
            return EndWithText(ExitStatus::DownloadFailed, "address_unknown", Formatted(IDS_ADDRESS_UNKNOWN, job_.name));
        job_.address = found;
    }
    report_.address = job_.address;

    // Held from before the first datagram to the end: no other download on this
    // machine writes the router meanwhile.
    const RouterLock lock(job_.address);
    if (!lock.Held()) return EndWithText(ExitStatus::RouterBusy, "busy", Formatted(IDS_ROUTER_BUSY, job_.name));

    SayText(Loaded(IDS_PREPARING));
    const auto answer = [this](const char* router, const char* image) { return AnswerNotNewer(router, image); };
    bool writing = OpenDownloadSocket(job_, sock_, peer_) &&
                   RequestDownloadMode(job_, sock_, peer_, answer, &exchange_);
    if (exchange_.accepted) report_.routerVersion = exchange_.routerVersion;
    if (writing) {
        SayText(Formatted(IDS_DL_WRITING, job_.host));
        writing = StartFirmwareTransfer(job_, peer_);
    }
    while (writing) {
        const SliceOutcome outcome = TftpWriteSlice(job_, sock_, peer_, counters_);
        if (outcome == SLICE_FAILED) break;
        ShowProgress();
        if (outcome == SLICE_FINISHED) {
            job_.result = DL_OK;
            break;
        }
    }
    CloseDownloadSocket(sock_);
    progress_.End();

    report_.result = job_.result;
    if (job_.result == IDS_IN_DOWNLOAD_MODE) {
        Say("the router runs firmware " + PrintableVersion(exchange_.routerVersion) + ", not older than the image's " +
            report_.imageVersion + ": --allow-not-newer writes it anyway");
    }
    const CString message = OutcomeMessage(job_.result, job_.name);
    SayText(message);
    // The outcome's own text says so for 59163; after any other failure the router,
    // once it answered OK, waits in download mode too.
    if (exchange_.accepted && job_.result != DL_OK && job_.result != IDS_IN_DOWNLOAD_MODE) SayLeftInDownloadMode();
    const ExitStatus status = job_.result == DL_OK ? ExitStatus::Written : ExitStatus::DownloadFailed;
    return End(status, OutcomeWord(job_.result), Cp932ToUtf8(message.View()));
}

bool UnattendedRun::AnswerNotNewer(const char* routerVersion, const char* imageVersion) {
    if (options_.allowNotNewer) {
        Say("the router runs firmware " + PrintableVersion(routerVersion) + ", not older than the image's " +
            PrintableVersion(imageVersion) + ": writing it anyway (--allow-not-newer)");
    }
    return options_.allowNotNewer;
}

void UnattendedRun::ShowProgress() {
    const std::uint64_t total = TftpBlockCount(job_.imageSize);
    progress_.Show(job_.blockNumber > 0 ? job_.blockNumber - 1 : 0, total);
}

void UnattendedRun::SayLeftInDownloadMode() { SayText(Formatted(IDS_IN_DOWNLOAD_MODE, job_.name)); }

// Runs inside FinishTermination, on this thread, from whichever wait saw the request;
// nothing more is sent. The process then ends with the "cancelled" status.
void UnattendedRun::OnStopRequest() {
    CloseDownloadSocket(sock_);
    progress_.End();
    if (exchange_.accepted) report_.routerVersion = exchange_.routerVersion;
    const CString cancelled = Loaded(IDS_DL_CANCELLED);
    SayText(cancelled);
    if (exchange_.accepted) SayLeftInDownloadMode();
    End(ExitStatus::Cancelled, "cancelled", Cp932ToUtf8(cancelled.View()));
}

int UnattendedRun::End(ExitStatus status, const char* outcome, std::string message) {
    report_.outcome = outcome;
    report_.message = std::move(message);
    report_.inDownloadMode = exchange_.accepted;
    if (job_.blockNumber > 0) {
        report_.blocks = job_.blockNumber - 1;
        report_.bytes = std::min<std::uint64_t>(report_.blocks * kTftpBlockSize, job_.imageSize);
    }
    report_.resends = counters_.resends;
    report_.durationSeconds = static_cast<double>(CurrentClock().NowMs() - startMs_) / 1000.0;
    report_.exitStatus = ToInt(status);
    if (options_.json) {
        std::fputs(ReportJson(report_).c_str(), stdout);
        std::fflush(stdout);
    }
    return ToInt(status);
}

}  // namespace

int RunUnattended(const UnattendedOptions& options) {
    UnattendedRun run(options);
    return run.Go();
}

}  // namespace qx
