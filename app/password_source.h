// The router's password for the mode without dialogs. It never comes from the command
// line (any user can read that with ps): it is read from a file that only its owner
// can read, or from standard input ("-"), as UTF-8 text. The rules are those of the
// target dialog's password box: at most 32 bytes in CP932, every character one that
// CP932 holds, no control characters; one line end (LF or CR LF) at the end is not
// part of it.
#pragma once

#include <string>
#include <string_view>

namespace qx {

// The password box's limit, in CP932 bytes.
inline constexpr std::size_t kPasswordLimit = 32;
// Bytes read from a password source at most; more is a password far too long.
inline constexpr std::size_t kPasswordReadLimit = 4096;

struct PasswordOutcome {
    bool ok = false;
    std::string cp932;  // the password as the router gets it, when ok
    std::string error;  // one line without the program's name, when not ok
};

// The rules above on the text as read (UTF-8, possibly ending in a line end).
PasswordOutcome CheckPasswordText(std::string_view utf8);

// Reads `path`, or standard input for "-", and applies the rules. A source that users
// other than its owner may read (group or others' read bit) is refused, and so is a
// terminal on standard input, which would show the password as it is typed. A stop
// request while the source keeps the read waiting ends it through FinishTermination.
PasswordOutcome ReadPasswordFile(const std::string& path);

}  // namespace qx
