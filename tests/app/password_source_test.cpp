// The password rules of the mode without dialogs: the text as the password box would
// take it, and the source that only its owner may read.
#include "app/password_source.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/target_dlg.h"

namespace qx {
namespace {

// The mode without dialogs refuses what the password box would not hold.
static_assert(kPasswordLimit == kTargetTextLimit);

TEST(PasswordText, TheRulesOfThePasswordBox) {
    struct Case {
        std::string text;  // UTF-8 as read
        bool ok;
        std::string cp932;  // when ok
        std::string error;  // when not
    };
    const std::string tooLong = "the password is longer than 32 bytes";
    const std::string control = "the password holds a control character";
    const std::string charset = "the password is not UTF-8 text that CP932 (the router's character set) can hold";
    const Case cases[] = {
        {"secret", true, "secret", ""},
        {"secret\n", true, "secret", ""},                 // the line end is not part of it
        {"secret\r\n", true, "secret", ""},               // nor a CR LF one
        {"", true, "", ""},                               // an empty password is the router's business
        {"\n", true, "", ""},
        {" spaced out ", true, " spaced out ", ""},       // blanks are characters like any other
        {std::string(32, 'p') + "\n", true, std::string(32, 'p'), ""},
        {"パスワード", true, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68", ""},  // 10 bytes in CP932
        {"ﾊﾟｽ", true, "\xCA\xDF\xBD", ""},                // half-width katakana: one byte each
        {std::string(33, 'p'), false, "", tooLong},
        {"パスワードパスワードパスワード一二", false, "", tooLong},  // 17 characters, 34 bytes
        {std::string(5000, 'p'), false, "", tooLong},
        {"secret\n\n", false, "", "the password holds more than one line"},
        {"line one\nline two\n", false, "", "the password holds more than one line"},
        {"secret\r", false, "", control},
        {std::string("sec\0ret", 7), false, "", control},
        {"tab\there", false, "", control},
        {"del\x7f", false, "", control},
        {"\xEF\xBB\xBFsecret", false, "", charset},       // a byte-order mark
        {"emoji \xF0\x9F\x98\x80", false, "", charset},
        {"\xFF\xFE", false, "", charset},                 // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("password text \"" + c.text.substr(0, 40) + "\"");
        const PasswordOutcome got = CheckPasswordText(c.text);
        EXPECT_EQ(got.ok, c.ok);
        EXPECT_EQ(got.cp932, c.ok ? c.cp932 : "");
        EXPECT_EQ(got.error, c.error);
    }
}

class PasswordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/qx-password-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        unlink(Path().c_str());
        rmdir(dir_.c_str());
    }
    std::string Path() const { return dir_ + "/password"; }
    void Write(const std::string& text, mode_t mode) {
        const int fd = open(Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        ASSERT_EQ(chmod(Path().c_str(), mode), 0);
    }

    std::string dir_;
};

TEST_F(PasswordFileTest, OnlyItsOwnerMayReadIt) {
    struct Case {
        mode_t mode;
        bool ok;
    };
    const Case cases[] = {{0600, true}, {0400, true}, {0700, true}, {0620, true}, {0640, false}, {0604, false},
                          {0644, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        Write("secret\n", c.mode);
        const PasswordOutcome got = ReadPasswordFile(Path());
        EXPECT_EQ(got.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(got.cp932, "secret");
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(c.mode));
        if (!c.ok) {
            EXPECT_EQ(got.error, "the password file '" + Path() + "' can be read by other users (mode " + mode +
                                     "): let only its owner read it (chmod 600)");
        }
    }
}

TEST_F(PasswordFileTest, MissingUnreadableAndOversizedSources) {
    PasswordOutcome got = ReadPasswordFile(Path());
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "cannot open the password file '" + Path() + "': No such file or directory");
    got = ReadPasswordFile(dir_);  // a directory opens, but does not read
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error.rfind("cannot read the password file '" + dir_ + "': ", 0), 0u) << got.error;
    Write(std::string(1 << 20, 'p'), 0600);  // read only as far as shows it is too long
    EXPECT_EQ(ReadPasswordFile(Path()).error, "the password is longer than 32 bytes");
}

// "-" reads standard input: a pipe as a script would feed it.
TEST_F(PasswordFileTest, StandardInputThroughAPipe) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_EQ(write(pipeFds[1], "from a pipe\n", 12), 12);
    close(pipeFds[1]);
    dup2(pipeFds[0], STDIN_FILENO);
    close(pipeFds[0]);
    const PasswordOutcome got = ReadPasswordFile("-");
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.cp932, "from a pipe");
}

// A terminal echoes what is typed: refused as standard input and by its path alike,
// before anything is read from it (a read would wait for the user).
TEST_F(PasswordFileTest, ATerminalIsRefusedHoweverItIsNamed) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string path = ttyname(slave);
    const PasswordOutcome byPath = ReadPasswordFile(path);
    EXPECT_FALSE(byPath.ok);
    EXPECT_EQ(byPath.error, "the password file '" + path +
                                "' is a terminal, which would show the password: give it through a pipe or a file");
    const int savedStdin = dup(STDIN_FILENO);
    dup2(slave, STDIN_FILENO);
    const PasswordOutcome byStdin = ReadPasswordFile("-");
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_EQ(byStdin.error, "standard input is a terminal, which would show the password: give it through a pipe or a file");
    close(slave);
    close(master);
}

}  // namespace
}  // namespace qx
