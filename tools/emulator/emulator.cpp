/*
 * Emulates a router's download mode: a command socket that checks a password and answers, and a
 * TFTP server that takes only write requests for the file firm, each served on its own transfer
 * socket. Run drives one poll loop over a signalfd, the command, server and optional stray sockets
 * and every transfer socket; after each round it sends the delayed datagrams that are due, expires
 * idle transfers and erases finished ones. Answer injects the configured faults into
 * acknowledgements, and several of them fire once per block, tracked in each transfer's used sets,
 * which a restarted transfer inherits. Pending sends point back at their transfer only through a
 * closes pointer that EndTransfer and restarts clear. SetUp must succeed before the loop runs.
 */
#include "tools/emulator/emulator.h"

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <strings.h>

#include "tools/emulator/tftp_wire.h"

namespace qx::emulator {
namespace {

// The router's download-mode command word, followed by a zero byte and the password.
constexpr std::string_view kCommandWord{"launch472\0", 10};
// Receive buffers: larger than any legal datagram, so an oversized one is recognised.
constexpr std::size_t kReceiveBuffer = 1024;

// Keeps the log short and readable: only the first 40 bytes are shown, printable ASCII as is and
// anything else, backslash included, as an escape, so the bytes N, G, 0 read "NG\x00" and a
// literal backslash can't be confused with an escape.
std::string Describe(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 40))) {
        if (b >= 0x20 && b < 0x7F && b != '\\') text += static_cast<char>(b);
        else {
            // Four characters for the escape plus snprintf's terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            text += hex;
        }
    }
    // The ellipsis marks that bytes past the 40th were left out.
    if (bytes.size() > 40) text += "...";
    return text;
}

}  // namespace

// The generator is seeded from the options and is drawn on only by the random ACK drops in Answer.
Emulator::Emulator(EmulatorOptions options) : opts_(std::move(options)), random_(opts_.seed) {}

// Steady clock: only differences between readings are used, for log stamps, deadlines and
// timeouts.
std::uint64_t Emulator::NowMs() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t Emulator::NowUs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The transfer's time on the wire as the router sees it, for benchmarks.
void Emulator::WriteTiming(const Transfer& t) const {
    // No timing file configured: nothing is recorded.
    if (opts_.timing.empty()) return;
    // Appends one line per successful transfer, the microseconds from the write request to the
    // end; a file that can't be opened is skipped without notice.
    if (std::FILE* f = std::fopen(opts_.timing.c_str(), "a")) {
        std::fprintf(f, "%llu\n", static_cast<unsigned long long>(NowUs() - t.requestAtUs));
        std::fclose(f);
    }
}

void Emulator::Log(const std::string& line) const {
    if (!opts_.verbose) return;
    // Time since SetUp, printed as seconds and milliseconds: 12345 ms reads "12.345".
    std::uint64_t ms = NowMs() - startMs_;
    std::printf("%llu.%03llu %s\n", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000), line.c_str());
    // Flushed at once so the log keeps up with events when stdout is a pipe or file.
    std::fflush(stdout);
}

bool Emulator::SetUp() {
    startMs_ = NowMs();
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    // The signals are blocked first so they arrive only through the signalfd, as a readable
    // descriptor that Run polls, instead of stopping the process at an arbitrary point.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    signalFd_ = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd_ < 0) {
        std::fprintf(stderr, "qx210-emulator: signalfd: %s\n", std::strerror(errno));
        return false;
    }
    // All sockets are bound in one loop; the stray socket asks for port 0 and takes its own
    // address when one is given, else the main one.
    struct Need { UdpEndpoint* socket; std::string address; std::uint16_t port; const char* what; };
    std::vector<Need> needs = {{command_.get(), opts_.address, opts_.commandPort, "command"},
                               {&server_, opts_.address, opts_.tftpPort, "tftp"}};
    if (!opts_.stray.empty()) {
        stray_ = std::make_shared<UdpEndpoint>();
        needs.push_back({stray_.get(), opts_.strayAddress.empty() ? opts_.address : opts_.strayAddress,
                         0, "stray"});
    }
    // The first failed bind stops set-up and Run returns 1.
    for (const Need& n : needs) {
        if (!n.socket->Bind(n.address, n.port)) {
            std::fprintf(stderr, "qx210-emulator: cannot bind the %s socket to %s:%u: %s\n", n.what,
                         n.address.c_str(), n.port, std::strerror(errno));
            return false;
        }
    }
    // Ports are read back from the sockets, so the stray socket's bound port is what gets logged.
    Log("listening command " + opts_.address + ":" + std::to_string(command_->LocalPort()) +
        " tftp " + opts_.address + ":" + std::to_string(server_.LocalPort()) +
        (stray_ ? " stray port " + std::to_string(stray_->LocalPort()) : ""));
    return true;
}

int Emulator::Run() {
    if (!SetUp()) return 1;
    std::vector<pollfd> fds;
    while (!done_) {
        // The set is rebuilt every round because transfers are added and erased between rounds.
        fds.clear();
        fds.push_back({signalFd_, POLLIN, 0});
        fds.push_back({command_->Fd(), POLLIN, 0});
        fds.push_back({server_.Fd(), POLLIN, 0});
        // Slot 3 is always present, with -1 when there is no stray socket, which poll ignores, so
        // transfer i always sits at index 4 + i.
        fds.push_back({stray_ ? stray_->Fd() : -1, POLLIN, 0});
        for (const auto& t : transfers_) fds.push_back({t->socket->Fd(), POLLIN, 0});

        // The timeout wakes the loop for the earliest delayed send or transfer expiry; see
        // PollTimeoutMs.
        int ready = poll(fds.data(), fds.size(), PollTimeoutMs());
        // An interrupted poll is not an error: it falls through to the housekeeping below with
        // nothing ready.
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "qx210-emulator: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (ready > 0) {
            // Any of the blocked signals ends the run with status 0 at once, whether or not its
            // details could be read; delayed sends still queued are not sent.
            if (fds[0].revents & POLLIN) {
                signalfd_siginfo info{};
                if (read(signalFd_, &info, sizeof info) > 0)
                    Log(std::string("signal ") + strsignal(static_cast<int>(info.ssi_signo)) +
                        ": exiting");
                return 0;
            }
            // POLLERR too: a pending socket error is cleared only by a receive; left
            // alone it would make every poll return at once.
            auto due = [&](std::size_t i) { return (fds[i].revents & (POLLIN | POLLERR)) != 0; };
            if (due(1)) OnCommandDatagram();
            if (due(2)) OnServerDatagram();
            if (due(3)) OnStrayDatagram(*stray_);
            // Only the transfers that were polled; a new one waits for the next round.
            std::size_t polled = fds.size() - 4;
            // StartTransfer may append while the handlers run, but nothing is erased until the end
            // of the round, so the first polled entries still match their slots.
            for (std::size_t i = 0; i < polled && i < transfers_.size(); ++i)
                if (due(4 + i)) OnTransferDatagram(*transfers_[i]);
        }
        // Due sends go first because they may end a transfer; then idle ones expire; only then are
        // finished transfers erased, after every close hook pointing at them has been cleared.
        RunDueSends();
        ExpireTransfers();
        std::erase_if(transfers_, [](const auto& t) { return t->finished; });
    }
    return exitStatus_;
}

int Emulator::PollTimeoutMs() const {
    std::uint64_t now = NowMs();
    std::uint64_t next = UINT64_MAX;
    // The loop must wake for the earliest of any delayed send and any transfer's idle deadline.
    for (const PendingSend& p : pending_) next = std::min(next, p.dueMs);
    for (const auto& t : transfers_)
        next = std::min(next, t->lastActivityMs + std::uint64_t{opts_.timeoutSeconds} * 1000);
    // Nothing to wait for: poll blocks until a datagram or signal arrives.
    if (next == UINT64_MAX) return -1;
    // A deadline already past gives 0; waits are capped at 60 s. With a 5 s timeout, last activity
    // at 1000 and now 3000, the deadline is 6000 and the wait 3000 ms.
    return next <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(next - now, 60000));
}

void Emulator::OnCommandDatagram() {
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    sockaddr_in from{};
    long n = command_->Receive(buffer, from);
    if (n < 0) return;
    // The received length is clamped to the buffer, so the span never reaches past it.
    auto bytes = std::span<const std::uint8_t>(buffer).first(std::min<std::size_t>(n, buffer.size()));
    std::string who = FormatAddress(from);
    // The command word includes its zero byte, so a datagram must start with all ten bytes to
    // count.
    if (bytes.size() < kCommandWord.size() ||
        !std::equal(kCommandWord.begin(), kCommandWord.end(), bytes.begin())) {
        Log("command from " + who + ": not a download-mode command (" + Describe(bytes) + "), ignored");
        return;
    }
    auto rest = bytes.subspan(kCommandWord.size());
    // The password runs to the next zero byte or, lacking one, to the end of the datagram.
    auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    std::string password(rest.begin(), end);
    bool passwordOk = password == opts_.password;

    std::string reply;
    // The reply shape comes from the options; a silent emulator returns before the password result
    // is used.
    switch (opts_.reply) {
        case ReplyKind::Silent:
            Log("command from " + who + ": silent, no reply");
            return;
        case ReplyKind::Ng: reply = std::string("NG\0", 3); break;
        case ReplyKind::Ok: reply = std::string("OK\0", 3) + opts_.version + std::string(1, '\0'); break;
        case ReplyKind::Bare: reply = "OK"; break;
        case ReplyKind::Other: reply = opts_.replyText + std::string(1, '\0'); break;
    }
    // A wrong password turns every reply kind except silence into the three bytes "NG\0".
    if (!passwordOk) reply = std::string("NG\0", 3);
    Log("command from " + who + ": password " + (passwordOk ? "right" : "wrong") + ", reply " +
        Describe({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()}) +
        (opts_.replyDelayMs ? " in " + std::to_string(opts_.replyDelayMs) + " ms" : ""));
    // The reply may be held back by replyDelayMs; it closes no transfer.
    SendOrSchedule(command_, from, std::vector<std::uint8_t>(reply.begin(), reply.end()), opts_.replyDelayMs, nullptr,
                   "command reply to " + who + " sent");
}

void Emulator::OnServerDatagram() {
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    sockaddr_in from{};
    long n = server_.Receive(buffer, from);
    if (n < 0) return;
    auto bytes = std::span<const std::uint8_t>(buffer).first(std::min<std::size_t>(n, buffer.size()));
    std::string who = FormatAddress(from);
    // Refusals log the request and send a TFTP ERROR from the server socket itself, not from a
    // transfer port.
    auto refuse = [&](ErrorCode code, const std::string& text) {
        Log("request from " + who + " (" + Describe(bytes) + "): " + text);
        server_.Send(from, MakeError(code, text));
    };
    // Fewer than two bytes hold no opcode.
    if (bytes.size() < 2) return refuse(ErrorCode::IllegalOperation, "malformed request");
    auto op = static_cast<Opcode>(Get16(bytes, 0));
    if (op == Opcode::Rrq) return refuse(ErrorCode::AccessViolation, "only writes are served");
    if (op != Opcode::Wrq) return refuse(ErrorCode::IllegalOperation, "not a write request");

    // File name and mode, each zero-terminated; what follows (options, padding) is ignored.
    auto rest = bytes.subspan(2);
    // The name and the mode must both end in a zero byte; a request with an unterminated mode is
    // refused as malformed.
    auto nameEnd = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (nameEnd == rest.end()) return refuse(ErrorCode::IllegalOperation, "malformed request");
    auto modeEnd = std::find(nameEnd + 1, rest.end(), std::uint8_t{0});
    if (modeEnd == rest.end()) return refuse(ErrorCode::IllegalOperation, "malformed request");
    std::string name(rest.begin(), nameEnd), mode(nameEnd + 1, modeEnd);
    // The file name must match exactly, while the mode is compared without case, so "OCTET" is
    // accepted.
    if (name != "firm") return refuse(ErrorCode::AccessViolation, "only the file firm is accepted");
    if (strcasecmp(mode.c_str(), "octet") != 0)
        return refuse(ErrorCode::IllegalOperation, "only octet mode is accepted");

    // previous stays valid until the end of the round, since finished transfers are erased only in
    // Run, so StartTransfer can copy its used sets.
    const Transfer* previous = nullptr;
    for (auto& t : transfers_) {
        if (!t->finished && SameAddress(t->client, from)) {
            // The client did not hear our acknowledgement and asks again: start over
            // from a new port, as a forking server would. The faults already injected
            // stay spent, or a dropped ACK 0 would be dropped for ever.
            Log("repeated write request from " + who + ": transfer restarted");
            t->finished = true;
            // Clearing the close hooks stops a late final ACK of the abandoned transfer from
            // ending anything.
            for (PendingSend& p : pending_)
                if (p.closes == t.get()) p.closes = nullptr;
            previous = t.get();
        }
    }
    // Counted after restarted transfers are marked finished, so a repeated request never counts
    // against itself.
    std::size_t active = std::count_if(transfers_.begin(), transfers_.end(),
                                       [](const auto& t) { return !t->finished; });
    if (active >= kMaxTransfers) return refuse(ErrorCode::NotDefined, "busy");
    Log("write request from " + who + " (" + std::to_string(bytes.size()) + " bytes)");
    StartTransfer(from, previous);
}

void Emulator::StartTransfer(const sockaddr_in& client, const Transfer* previous) {
    auto t = std::make_unique<Transfer>();
    // Inheriting the used sets keeps once-only faults spent across restarts.
    if (previous) {
        t->usedDrop = previous->usedDrop;
        t->usedDuplicate = previous->usedDuplicate;
        t->usedLate = previous->usedLate;
        t->usedBadOpcode = previous->usedBadOpcode;
        t->usedStray = previous->usedStray;
    }
    // Port 0: each transfer gets a fresh port of its own, which the client learns from ACK 0.
    t->socket = std::make_shared<UdpEndpoint>();
    if (!t->socket->Bind(opts_.address, 0)) {
        std::fprintf(stderr, "qx210-emulator: cannot bind a transfer socket: %s\n", std::strerror(errno));
        // With no transfer socket the error goes from the server socket, and no transfer is
        // recorded.
        server_.Send(client, MakeError(ErrorCode::NotDefined, "no transfer socket"));
        return;
    }
    t->client = client;
    t->lastActivityMs = NowMs();
    t->requestAtUs = NowUs();
    Log("transfer port " + std::to_string(t->socket->LocalPort()) + " for " + FormatAddress(client));
    transfers_.push_back(std::move(t));
    // ACK 0 goes through Answer, so faults configured for block 0 apply to the request's
    // acknowledgement too.
    Answer(*transfers_.back(), 0);
}

void Emulator::OnTransferDatagram(Transfer& t) {
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    sockaddr_in from{};
    long n = t.socket->Receive(buffer, from);
    // The datagram is read even for a finished transfer, which clears its descriptor's readiness,
    // and is then ignored.
    if (n < 0 || t.finished) return;
    auto bytes = std::span<const std::uint8_t>(buffer).first(std::min<std::size_t>(n, buffer.size()));
    std::string where = "port " + std::to_string(t.socket->LocalPort());
    if (!SameAddress(from, t.client)) {
        // Like real servers: a datagram from another port or address does not disturb
        // the transfer and gets no answer.
        Log(where + ": datagram from " + FormatAddress(from) + " is not from the client, ignored");
        return;
    }
    // Two bytes are needed for the opcode.
    if (bytes.size() < 2) {
        Log(where + ": runt datagram (" + std::to_string(bytes.size()) + " bytes), ignored");
        return;
    }
    switch (static_cast<Opcode>(Get16(bytes, 0))) {
        case Opcode::Data:
            // Counted before any check, so malformed and oversized DATA show up in the total at
            // the end.
            ++t.dataReceived;
            if (bytes.size() < 4) {
                Log(where + ": DATA without a block number, ignored");
                return;
            }
            // The length received is checked, not the clamped span, against the largest legal DATA
            // datagram; the transfer then ends as failed.
            if (static_cast<std::size_t>(n) > kMaxDataPacket) {
                Log(where + ": DATA of " + std::to_string(n) + " bytes is too long");
                t.socket->Send(t.client, MakeError(ErrorCode::IllegalOperation, "DATA longer than 516 bytes"));
                EndTransfer(t, false, "oversized DATA");
                return;
            }
            AcceptData(t, Get16(bytes, 2), bytes.subspan(4));
            return;
        case Opcode::Wrq:
            // The acknowledgement of the request came through (the client learnt this
            // port) but was not taken: the client repeats its request here.
            if (t.nextBlock == 1) {
                // nextBlock of 1 means no DATA has been accepted yet, so ACK 0 is still the right
                // answer.
                Log(where + ": write request repeated to the transfer port, ACK 0 again");
                t.lastActivityMs = NowMs();
                Answer(t, 0);
            } else {
                Log(where + ": write request in the middle of a transfer, ignored");
            }
            return;
        // An ERROR from the client ends the transfer as failed, with no reply.
        case Opcode::Error:
            EndTransfer(t, false, "client sent ERROR (" + Describe(bytes) + ")");
            return;
        default:
            Log(where + ": unexpected opcode " + std::to_string(Get16(bytes, 0)) + ", ignored");
            return;
    }
}

void Emulator::AcceptData(Transfer& t, std::uint16_t block, std::span<const std::uint8_t> payload) {
    const std::string where = opts_.verbose ? "port " + std::to_string(t.socket->LocalPort()) : "";
    // nextBlock counts upward, while wire block numbers are 16 bits, so both are compared by their
    // low 16 bits: nextBlock 65536 expects block 0.
    const auto expected = static_cast<std::uint16_t>(t.nextBlock & 0xFFFF);
    const auto previous = static_cast<std::uint16_t>((t.nextBlock - 1) & 0xFFFF);
    // After completion every DATA lands here, so a repeated last block is acknowledged again.
    if (t.complete || block != expected) {
        // The nextBlock check keeps a block 0 from being answered while block 1 is awaited, since
        // previous is then 0.
        if (t.nextBlock > 1 && block == previous) {
            Log(where + ": DATA " + std::to_string(block) + " again, ACK again");
            t.lastActivityMs = NowMs();
            AckOutcome out = Answer(t, t.nextBlock - 1);
            // A repeated last block whose ACK went out now also closes the transfer as successful.
            if (t.complete && out == AckOutcome::Sent) EndTransfer(t, true, "final ACK sent");
        } else {
            Log(where + ": DATA " + std::to_string(block) + " out of order (expecting " +
                std::to_string(expected) + "), ignored");
        }
        return;
    }
    t.lastActivityMs = NowMs();
    // The size limit is checked before appending, so the image never grows past kMaxImageBytes.
    if (t.image.size() + payload.size() > kMaxImageBytes) {
        t.socket->Send(t.client, MakeError(ErrorCode::DiskFull, "image larger than 65535 blocks"));
        EndTransfer(t, false, "image too large");
        return;
    }
    t.image.insert(t.image.end(), payload.begin(), payload.end());
    // number is the block just taken; nextBlock moves on to the next one.
    const std::uint32_t number = t.nextBlock++;
    // A payload shorter than kDataPayload, empty included, ends the image, so an image that is an
    // exact multiple of kDataPayload ends with an empty block.
    const bool last = payload.size() < kDataPayload;
    if (opts_.verbose)
        Log(where + ": DATA " + std::to_string(number) + " (" + std::to_string(payload.size()) + " bytes)" +
            (last ? ", last" : ""));
    if (last) {
        // The image is stored before its last ACK, so the client hears success only once it is on
        // disk.
        if (!StoreImage(t.image)) {
            t.socket->Send(t.client, MakeError(ErrorCode::DiskFull, "cannot store the image"));
            EndTransfer(t, false, "storing the image failed");
            return;
        }
        t.complete = true;
        Log(where + ": image complete, " + std::to_string(t.image.size()) + " bytes in " +
            std::to_string(number) + " blocks" + (opts_.output.empty() ? "" : ", stored in " + opts_.output));
    }
    AckOutcome out = Answer(t, number);
    // Only an ACK already sent ends the transfer here; a scheduled one ends it through
    // RunDueSends.
    if (last && out == AckOutcome::Sent) EndTransfer(t, true, "final ACK sent");
}

Emulator::AckOutcome Emulator::Answer(Transfer& t, std::uint32_t block) {
    // Fault lookups use the full block number, while the wire carries its low 16 bits.
    const auto wire = static_cast<std::uint16_t>(block & 0xFFFF);
    // Built only for the log: this runs once per block.
    const std::string where = opts_.verbose ? "port " + std::to_string(t.socket->LocalPort()) : "";
    const std::string what = opts_.verbose ? "ACK " + std::to_string(block) : "";
    // True only when the block is configured for the fault and not yet used in this transfer or
    // the ones it restarted; the insert marks it used.
    auto firstTime = [block](const std::set<std::uint32_t>& wanted, std::set<std::uint32_t>& used) {
        return wanted.count(block) != 0 && used.insert(block).second;
    };

    // An injected error replaces the ACK and ends the transfer as failed.
    if (opts_.errorAt && *opts_.errorAt == block) {
        t.socket->Send(t.client, MakeError(opts_.errorCode, opts_.errorText));
        EndTransfer(t, false, "ERROR " + std::to_string(opts_.errorCode) + " sent instead of " + what);
        return AckOutcome::Failed;
    }
    // A datagram with an unknown opcode replaces the ACK, which is withheld.
    if (firstTime(opts_.badOpcode, t.usedBadOpcode)) {
        std::vector<std::uint8_t> odd;
        Put16(odd, kUnknownOpcode);
        Put16(odd, wire);
        t.socket->Send(t.client, odd);
        Log(where + ": opcode " + std::to_string(kUnknownOpcode) + " sent instead of " + what);
        return AckOutcome::Withheld;
    }
    // The stray ACK comes from another port in addition to the real one, not instead of it.
    if (stray_ && firstTime(opts_.stray, t.usedStray)) {
        stray_->Send(t.client, MakeAck(wire));
        Log("stray " + what + " sent from port " + std::to_string(stray_->LocalPort()));
    }
    // A configured drop fires once per block; the random drops below apply only when that did not.
    bool drop = firstTime(opts_.dropAck, t.usedDrop);
    if (!drop && opts_.dropShare > 0.0) {
        // dropRun counts consecutive random drops of the same block and restarts when the block
        // changes.
        if (t.dropRunBlock != block) {
            t.dropRunBlock = block;
            t.dropRun = 0;
        }
        // Never the same ACK more than twice in a row, so the client's six sends of a
        // block always get through.
        if (std::bernoulli_distribution(opts_.dropShare)(random_) && t.dropRun < 2) {
            drop = true;
            ++t.dropRun;
        } else {
            t.dropRun = 0;
        }
    }
    // A dropped ACK is not sent and leaves the transfer waiting for the client's retransmission.
    if (drop) {
        Log(where + ": " + what + " dropped");
        return AckOutcome::Withheld;
    }
    // Every ACK waits ackDelayMs unless a late ACK for this block overrides it, once.
    unsigned delay = opts_.ackDelayMs;
    std::string note;  // only the exceptional late ACKs are logged once they go out
    if (auto late = opts_.lateAckMs.find(block);
        late != opts_.lateAckMs.end() && t.usedLate.insert(block).second) {
        delay = late->second;
        Log(where + ": " + what + " held back " + std::to_string(delay) + " ms");
        if (opts_.verbose) note = where + ": late " + what + " sent";
    }
    // Duplicates go either for every ACK or once for the configured blocks.
    const bool twice = opts_.duplicateEveryAck || firstTime(opts_.duplicateAck, t.usedDuplicate);
    // The last ACK of a complete image closes the transfer once it is out.
    const bool closes = t.complete && delay > 0;
    // Only a delayed final ACK carries the close hook; a final ACK sent now is closed by the
    // caller on seeing Sent.
    if (!SendOrSchedule(t.socket, t.client, MakeAck(wire), delay, closes ? &t : nullptr, note)) {
        delay = 0;  // no room to hold it back: it goes now
        t.socket->Send(t.client, MakeAck(wire));
    }
    // The duplicate and the unknown opcode follow with the same delay as the ACK.
    if (twice) SendOrSchedule(t.socket, t.client, MakeAck(wire), delay, nullptr);
    if (opts_.unexpectedAfterAck) {
        std::vector<std::uint8_t> odd;
        Put16(odd, kUnknownOpcode);
        Put16(odd, wire);
        SendOrSchedule(t.socket, t.client, odd, delay, nullptr);
    }
    const std::string how = delay > 0 ? " held back" : " sent";
    // Besides duplicates only ACK 0 is logged, to keep one line per block off the log.
    if (twice) Log(where + ": " + what + how + ", twice");
    else if (block == 0) Log(where + ": " + what + how);
    // Sent only when the ACK left now; a scheduled final ACK marks the transfer so ExpireTransfers
    // waits for it.
    if (delay == 0) return AckOutcome::Sent;
    if (closes) t.closeWhenSent = true;
    return AckOutcome::Scheduled;
}

bool Emulator::SendOrSchedule(const std::shared_ptr<UdpEndpoint>& socket, const sockaddr_in& to,
                              std::vector<std::uint8_t> bytes, unsigned delayMs, Transfer* closes,
                              std::string note) {
    // Zero delay: sent at once and the note logged with it.
    if (delayMs == 0) {
        socket->Send(to, bytes);
        if (!note.empty()) Log(note);
        return true;
    }
    // The queue is bounded by kMaxPending; false tells the caller nothing was queued.
    if (pending_.size() >= kMaxPending) return false;
    // The queued entry shares the socket, so it can still send after its transfer is erased.
    pending_.push_back({NowMs() + delayMs, socket, to, std::move(bytes), closes, std::move(note)});
    return true;
}

void Emulator::RunDueSends() {
    std::uint64_t now = NowMs();
    std::vector<PendingSend> due;
    // Due entries are moved out first because EndTransfer, reached from here, reads and drains
    // pending_ itself.
    std::erase_if(pending_, [&](PendingSend& p) {
        if (p.dueMs > now) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (PendingSend& p : due) {
        p.socket->Send(p.to, p.bytes);
        if (!p.note.empty()) Log(p.note);
        // The transfer is found by pointer among the live ones and ended only if still unfinished,
        // so a closes pointer is never followed on its own.
        if (p.closes) {
            for (auto& t : transfers_)
                if (t.get() == p.closes && !t->finished) EndTransfer(*t, true, "final ACK sent");
        }
    }
}

void Emulator::ExpireTransfers() {
    std::uint64_t now = NowMs();
    for (auto& t : transfers_) {
        // Finished transfers are skipped, and so are those waiting for a scheduled final ACK to
        // close them.
        if (t->finished || t->closeWhenSent) continue;
        // Idle past the timeout: a complete image counts as success, anything else as failure.
        if (now >= t->lastActivityMs + std::uint64_t{opts_.timeoutSeconds} * 1000)
            EndTransfer(*t, t->complete, t->complete ? "no more datagrams after the image"
                                                     : "timed out waiting for DATA");
    }
}

void Emulator::EndTransfer(Transfer& t, bool succeeded, const std::string& why) {
    // Marked finished first, so Run erases it at the end of the round and it takes no more
    // datagrams.
    t.finished = true;
    // Only successful transfers are timed.
    if (succeeded) WriteTiming(t);
    // Delayed sends of an ended transfer still go out; only the close hook is dropped.
    for (PendingSend& p : pending_)
        if (p.closes == &t) p.closes = nullptr;
    Log("port " + std::to_string(t.socket->LocalPort()) + ": transfer " +
        (succeeded ? "complete" : "failed") + ": " + why + " (" + std::to_string(t.dataReceived) +
        " DATA datagrams received)");
    // In once mode the first transfer to end decides the exit status and stops the loop.
    if (opts_.once) {
        exitStatus_ = succeeded ? 0 : 1;
        done_ = true;
        // Let a late ACK already promised still go out before exiting.
        while (!pending_.empty()) {
            // pending_ is not empty here, so the wait is never -1.
            int wait = PollTimeoutMs();
            // poll with no descriptors only sleeps until the next send is due.
            if (wait > 0) poll(nullptr, 0, wait);
            RunDueSends();
        }
    }
}

bool Emulator::StoreImage(const std::vector<std::uint8_t>& image) {
    // With no output path the image counts as stored.
    if (opts_.output.empty()) return true;
    namespace fs = std::filesystem;
    fs::path target(opts_.output);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file is made beside the target so the final rename stays within one directory
    // and replaces the target in one step.
    std::string pattern = (dir / (target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp fills in the six X characters and creates the file with owner-only permissions,
    // widened to 0644 below.
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "qx210-emulator: cannot create %s: %s\n", name.data(), std::strerror(errno));
        return false;
    }
    std::size_t written = 0;
    // An error or a zero-byte write stops the loop, and the short count then fails the store.
    while (written < image.size()) {
        ssize_t w = write(fd, image.data() + written, image.size() - written);
        if (w <= 0) break;
        written += static_cast<std::size_t>(w);
    }
    // The file is always closed, and a failed close also fails the store.
    bool ok = written == image.size() && fchmod(fd, 0644) == 0;
    ok = (close(fd) == 0) && ok;
    // Renaming only after a complete write means the target never holds a partial image.
    if (ok && std::rename(name.data(), target.c_str()) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "qx210-emulator: cannot store %s: %s\n", target.c_str(), std::strerror(errno));
        unlink(name.data());
    }
    return ok;
}

void Emulator::OnStrayDatagram(const UdpEndpoint& socket) {
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    sockaddr_in from{};
    // The datagram is read only to take it off the socket, so poll does not report it again, and
    // is logged.
    long n = socket.Receive(buffer, from);
    if (n < 0) return;
    Log("stray port " + std::to_string(socket.LocalPort()) + ": datagram of " + std::to_string(n) +
        " bytes from " + FormatAddress(from) + ", ignored");
}

}  // namespace qx::emulator
