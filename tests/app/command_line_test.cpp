// The command line as a table of argument lists, and the texts that document it:
// --help and the README show the exit status table the program returns.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/usage_text.h"

namespace qx {
namespace {

struct LineCase {
    std::vector<const char*> args;  // after the program's name
    Command command;
    std::string error;
    UnattendedOptions mode{};  // for Command::Unattended
};

std::string Describe(const std::vector<const char*>& args) {
    std::string out = "args:";
    for (const char* a : args) out += std::string(" \"") + a + "\"";
    return out;
}

TEST(CommandLine, ParsesEveryFormOnce) {
    const LineCase cases[] = {
        {{}, Command::Dialogs, ""},
        {{"--"}, Command::Dialogs, ""},
        {{"--help"}, Command::Help, ""},
        {{"--he"}, Command::Help, ""},  // an unambiguous abbreviation, as getopt_long allows
        {{"--version"}, Command::Version, ""},
        {{"--version", "--help"}, Command::Help, ""},
        {{"--foo"}, Command::Usage, "unrecognized option '--foo'"},
        {{"--foo=1"}, Command::Usage, "unrecognized option '--foo'"},
        {{"--help=yes"}, Command::Usage, "option '--help' takes no argument"},
        {{"-h"}, Command::Usage, "invalid option '-h'"},
        {{"-xv"}, Command::Usage, "invalid option '-x'"},
        {{"router"}, Command::Usage, "unexpected argument 'router'"},
        {{"-"}, Command::Usage, "unexpected argument '-'"},
        {{"--version", "extra"}, Command::Usage, "unexpected argument 'extra'"},
        // An operand ends the options: what follows is not read as an option.
        {{"extra", "--help"}, Command::Usage, "unexpected argument 'extra'"},
        {{"--", "--help"}, Command::Usage, "unexpected argument '--help'"},
        {{"--show-terms"}, Command::ShowTerms, ""},
        {{"--show-terms", "--version"}, Command::Version, ""},
        // The mode without dialogs: a target and a password source; the rest is optional.
        {{"--target", "10.0.0.5", "--password-file", "pw"}, Command::Unattended, "", {"10.0.0.5", "pw"}},
        {{"--target=r1", "--password-file=-", "--accept-terms", "--allow-not-newer", "--json"},
         Command::Unattended, "", {"r1", "-", true, true, true}},
        {{"--json", "--password-file", "pw", "--target", "r1", "--target", "r2"},
         Command::Unattended, "", {"r2", "pw", false, false, true}},  // the last target counts
        {{"--target", "r1", "--password-file", "pw", "--help"}, Command::Help, ""},
        {{"--target", "r1"}, Command::Usage, "option '--target' needs --password-file (a file, or - for standard input)"},
        {{"--target", "", "--password-file", "pw"}, Command::Usage, "option '--target' needs a host name or IPv4 address"},
        {{"--target", "r1", "--password-file", ""}, Command::Usage,
         "option '--password-file' needs a file name, or - for standard input"},
        {{"--target"}, Command::Usage, "option '--target' needs an argument"},
        {{"--accept-terms"}, Command::Usage, "option '--accept-terms' needs --target"},
        {{"--password-file", "pw", "--json"}, Command::Usage, "option '--password-file' needs --target"},
        {{"--json=yes", "--target", "r1"}, Command::Usage, "option '--json' takes no argument"},
        {{"--a"}, Command::Usage, "option '--a' is ambiguous"},
        {{"--target", "r1", "--password-file", "pw", "extra"}, Command::Usage, "unexpected argument 'extra'"},
        // Never a password on the command line, not even as an abbreviation of the file's option.
        {{"--password", "secret"}, Command::Usage,
         "no password on the command line: give --password-file with a file, or - for standard input"},
        {{"--target", "r1", "--passw=secret"}, Command::Usage,
         "no password on the command line: give --password-file with a file, or - for standard input"},
    };
    for (const LineCase& c : cases) {
        std::vector<const char*> argv{"qx210-downloader"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const std::vector<const char*> before = argv;
        // Twice: a parse must not depend on what the one before left in getopt's state.
        for (int round = 0; round < 2; ++round) {
            const CommandLine line = ParseCommandLine(argv);
            EXPECT_EQ(line.command, c.command) << Describe(c.args);
            EXPECT_EQ(line.error, c.error) << Describe(c.args);
            EXPECT_TRUE(line.unattended == c.mode) << Describe(c.args);
        }
        EXPECT_EQ(argv, before) << Describe(c.args);
    }
}

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandLine, HelpAndReadmeShowTheExitStatusTable) {
    const BuildFacts facts{"1.02", "1.02", 783578, "00"};
    const std::string help = HelpText(facts);
    const std::string readme = ReadFile(QX_README_PATH);
    ASSERT_FALSE(readme.empty()) << QX_README_PATH;
    for (const ExitStatusRow& row : kExitStatusTable) {
        const std::string n = std::to_string(ToInt(row.status));
        EXPECT_NE(help.find("  " + n + "  " + row.meaning + "\n"), std::string::npos) << n;
        EXPECT_NE(readme.find("| " + n + " | " + row.meaning + " |"), std::string::npos) << "README lacks row " << n;
    }
}

TEST(CommandLine, VersionNamesProgramAndImage) {
    const BuildFacts facts{"1.02", "1.02", 783578, "e0c4"};
    EXPECT_EQ(VersionText(facts), "qx210-downloader 1.02\nfirmware 1.02, 783578 bytes, SHA-256 e0c4\n");
}

}  // namespace
}  // namespace qx
