/*
 * Reads and checks the router's password for the mode without dialogs. ReadPasswordFile opens the
 * path, or takes standard input for "-", and refuses a terminal or a source that group or others
 * may read. It then reads through ReadSome and hands the bytes to CheckPasswordText.
 * CheckPasswordText drops one line end, rejects control characters, converts to CP932 and applies
 * the 32-byte limit. Each refusal is a PasswordOutcome with ok false and one line of error text.
 */
#include "app/password_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/strings/cp932.h"
#include "platform/system/termination.h"

namespace qx {

namespace {

PasswordOutcome Refuse(std::string why) { return {false, {}, std::move(why)}; }

std::string Octal(mode_t mode) {
    char text[8];
    // Only the permission, set-id and sticky bits are printed, four octal digits wide: a file of
    // mode 0644 shows as "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Reads at most kPasswordReadLimit + 1 bytes, so that a longer source shows as such.
// A pipe may keep the read waiting: the wait watches for stop requests like every
// other wait of the program.
std::optional<std::string> ReadSome(int fd) {
    // One byte more than the limit: a full buffer of 4097 bytes lets CheckPasswordText refuse the
    // source as too long, without reading on.
    std::string bytes(kPasswordReadLimit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = PollOrStop({&ready, 1}, -1);
        if (polled == kStopRequested) FinishTermination();
        if (polled < 0 && errno == EINTR) continue;  // the signal's byte is seen next time
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        // End of input: a short file or a closed pipe stops here, and the buffer is cut to what
        // arrived.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace

PasswordOutcome CheckPasswordText(std::string_view utf8) {
    // This test is on the raw bytes, before the line end is dropped, so an oversized read is
    // refused without any conversion.
    if (utf8.size() > kPasswordReadLimit) return Refuse("the password is longer than 32 bytes");
    if (utf8.ends_with('\n')) {
        utf8.remove_suffix(1);
        if (utf8.ends_with('\r')) utf8.remove_suffix(1);  // a CR LF line end
    }
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Only one final line end was removed, so any LF left means a second line; this is tested
        // before the general control-character test so that the message names it.
        if (b == '\n') return Refuse("the password holds more than one line");
        if (b < 0x20 || b == 0x7F) return Refuse("the password holds a control character");
    }
    std::optional<std::string> cp932 = Utf8ToCp932(utf8);
    if (!cp932) return Refuse("the password is not UTF-8 text that CP932 (the router's character set) can hold");
    // The limit is on CP932 bytes, not on the UTF-8 that was read: twenty characters of two CP932
    // bytes each make 40 bytes and are refused.
    if (cp932->size() > kPasswordLimit) return Refuse("the password is longer than 32 bytes");
    return {true, std::move(*cp932), {}};
}

PasswordOutcome ReadPasswordFile(const std::string& path) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "standard input" : "the password file '" + path + "'";
    const int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Refuse("cannot open " + name + ": " + std::strerror(errno));
    PasswordOutcome outcome = [&] {
        // A terminal, as standard input or by its path (/dev/tty), echoes what is typed.
        if (isatty(fd)) {
            return Refuse(name + " is a terminal, which would show the password: give it through a pipe or a file");
        }
        struct stat info{};
        if (fstat(fd, &info) != 0) return Refuse("cannot read " + name + ": " + std::strerror(errno));
        if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
            return Refuse(name + " can be read by other users (mode " + Octal(info.st_mode) +
                          "): let only its owner read it (chmod 600)");
        }
        std::optional<std::string> bytes = ReadSome(fd);
        if (!bytes) return Refuse("cannot read " + name + ": " + std::strerror(errno));
        return CheckPasswordText(*bytes);
    }();
    // Standard input belongs to the process and stays open; the lambda lets every refusal path
    // reach this single close.
    if (!fromStdin) close(fd);
    return outcome;
}

}  // namespace qx
