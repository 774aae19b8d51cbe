#include "app/command_line.h"

#include <getopt.h>

#include <cstring>
#include <vector>

namespace qx {

namespace {

// Long options only.
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// '+': stop at the first operand instead of reordering; ':': a missing argument is
// told apart from an unknown option.
constexpr char kShortOptions[] = "+:";

// The usage error for the element getopt_long stopped at.
std::string OptionError(int code, const char* element) {
    if (std::strncmp(element, "--", 2) != 0) return std::string("invalid option '-") + static_cast<char>(optopt) + "'";
    const std::string name(element, std::strcspn(element, "="));
    if (code == ':') return "option '" + name + "' needs an argument";
    for (const option* o = kOptions; o->name; ++o) {
        if (o->has_arg == no_argument && name.size() > 2 && std::strncmp(o->name, name.c_str() + 2, name.size() - 2) == 0)
            return "option '--" + std::string(o->name) + "' takes no argument";
    }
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
    optind = 0;  // glibc: start afresh, whatever an earlier parse left behind
    opterr = 0;  // the errors are ours to word
    for (;;) {
        // The element being read: optind has not moved past it yet.
        const int at = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv.data(), kShortOptions, kOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'h':
                help = true;
                break;
            case 'V':
                version = true;
                break;
            default:  // '?' or ':'
                return {Command::Usage, OptionError(c, args[static_cast<std::size_t>(at)])};
        }
    }
    if (optind < argc) return {Command::Usage, std::string("unexpected argument '") + args[static_cast<std::size_t>(optind)] + "'"};
    if (help) return {Command::Help, {}};
    if (version) return {Command::Version, {}};
    return {};
}

}  // namespace qx
