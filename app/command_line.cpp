#include "app/command_line.h"

#include <getopt.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace qx {

namespace {

// Long options only; these values tell them apart in the parse.
enum : int {
    kHelp = 'h',
    kVersion = 'V',
    kShowTerms = 'S',
    kTarget = 'T',
    kPasswordFile = 'p',
    kAcceptTerms = 'a',
    kAllowNotNewer = 'n',
    kJson = 'j',
};
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"show-terms", no_argument, nullptr, kShowTerms},
    {"target", required_argument, nullptr, kTarget},
    {"password-file", required_argument, nullptr, kPasswordFile},
    {"accept-terms", no_argument, nullptr, kAcceptTerms},
    {"allow-not-newer", no_argument, nullptr, kAllowNotNewer},
    {"json", no_argument, nullptr, kJson},
    {nullptr, 0, nullptr, 0},
};

const char* LongName(int code) {
    for (const option* o = kOptions; o->name; ++o)
        if (o->val == code) return o->name;
    return "";
}

// '+': stop at the first operand instead of reordering; ':': a missing argument is
// told apart from an unknown option.
constexpr char kShortOptions[] = "+:";

// The usage error for the element getopt_long stopped at.
std::string OptionError(int code, const char* element) {
    if (std::strncmp(element, "--", 2) != 0) return std::string("invalid option '-") + static_cast<char>(optopt) + "'";
    const std::string name(element, std::strcspn(element, "="));
    if (code == ':') return "option '" + name + "' needs an argument";
    // The options this element abbreviates (getopt_long takes an exact name first).
    std::vector<const option*> meant;
    const std::string_view given = std::string_view(name).substr(2);
    for (const option* o = kOptions; o->name; ++o) {
        const std::string_view full(o->name);
        if (given.empty() || !full.starts_with(given)) continue;
        if (full == given) {
            meant = {o};
            break;
        }
        meant.push_back(o);
    }
    if (meant.size() > 1) return "option '" + name + "' is ambiguous";
    if (meant.size() == 1 && meant[0]->has_arg == no_argument)
        return "option '--" + std::string(meant[0]->name) + "' takes no argument";
    return "unrecognized option '" + name + "'";
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
    if (args.size() < 2) return {};
    // getopt_long wants writable pointers: it gets a copy of the array.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    bool help = false;
    bool version = false;
    bool showTerms = false;
    bool targetGiven = false;
    bool passwordGiven = false;
    int needsTarget = 0;  // the first option given that only the mode without dialogs takes
    UnattendedOptions mode;
    optind = 0;  // glibc: start afresh, whatever an earlier parse left behind
    opterr = 0;  // the errors are ours to word
    for (;;) {
        // The element being read: optind has not moved past it yet.
        const int at = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv.data(), kShortOptions, kOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case kHelp:
                help = true;
                break;
            case kVersion:
                version = true;
                break;
            case kShowTerms:
                showTerms = true;
                break;
            case kTarget:
                targetGiven = true;
                mode.target = optarg;
                break;
            case kPasswordFile:
                // Only by its full name: "--password secret" must not read a file
                // named after the password, nor show it in an error.
                if (std::strncmp(args[static_cast<std::size_t>(at)], "--password-file", 15) != 0) {
                    return {Command::Usage,
                            "no password on the command line: give --password-file with a file, or - for standard input",
                            {}};
                }
                passwordGiven = true;
                mode.passwordFile = optarg;
                break;
            case kAcceptTerms:
                mode.acceptTerms = true;
                break;
            case kAllowNotNewer:
                mode.allowNotNewer = true;
                break;
            case kJson:
                mode.json = true;
                break;
            default:  // '?' or ':'
                return {Command::Usage, OptionError(c, args[static_cast<std::size_t>(at)]), {}};
        }
        if (!needsTarget && c != kHelp && c != kVersion && c != kShowTerms && c != kTarget) needsTarget = c;
    }
    if (optind < argc)
        return {Command::Usage, std::string("unexpected argument '") + args[static_cast<std::size_t>(optind)] + "'", {}};
    if (help) return {Command::Help, {}, {}};
    if (version) return {Command::Version, {}, {}};
    if (showTerms) return {Command::ShowTerms, {}, {}};
    if (!targetGiven) {
        if (needsTarget) return {Command::Usage, std::string("option '--") + LongName(needsTarget) + "' needs --target", {}};
        return {};
    }
    if (mode.target.empty()) return {Command::Usage, "option '--target' needs a host name or IPv4 address", {}};
    if (!passwordGiven) return {Command::Usage, "option '--target' needs --password-file (a file, or - for standard input)", {}};
    if (mode.passwordFile.empty()) return {Command::Usage, "option '--password-file' needs a file name, or - for standard input", {}};
    return {Command::Unattended, {}, mode};
}

}  // namespace qx
