// The emulator's command line: every malformed option is refused with a message that
// names it, and the accepted forms set what they say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/emulator/emulator_options.h"

namespace qx::emulator {
namespace {

// Each case is a command line without the program name, passed to ParseEmulatorOptions just as it
// stands.
struct Case {
    std::vector<std::string> args;
    const char* error;  // a part of the message; nullptr: accepted
};

// A refused line must yield no options, and its error text must name the fault. The cases include
// a port of 0 and one of 65536, trailing garbage after a number, a missing value, a value given to
// a flag, an out-of-range share or delay, an overlong reply text and an unknown option. Both the
// separate form and the = form of a value are accepted.
TEST(EmulatorOptions, RefusesMalformedInput) {
    const Case cases[] = {
        {{}, nullptr},
        {{"--tftp-port=1069", "--command-port", "1007"}, nullptr},
        {{"--tftp-port", "0"}, "--tftp-port"},
        {{"--command-port", "65536"}, "--command-port"},
        {{"--tftp-port", "69x"}, "--tftp-port"},
        {{"--password"}, "--password"},
        {{"--reply", "maybe"}, "unknown kind"},
        {{"--address", "300.1.1.1"}, "--address"},
        {{"--stray-address", "localhost"}, "--stray-address"},
        {{"--drop-ack", "1,x"}, "--drop-ack"},
        {{"--drop-ack", "65536"}, "--drop-ack"},
        {{"--drop-ack", "3,"}, "--drop-ack"},
        {{"--drop-share", "1.5"}, "--drop-share"},
        {{"--drop-share", "nan"}, "--drop-share"},
        {{"--late-ack", "7:"}, "--late-ack"},
        {{"--late-ack", "7:600001"}, "--late-ack"},
        {{"--timeout", "0"}, "--timeout"},
        {{"--timing"}, "--timing"},
        {{"--ack-delay", "60001"}, "--ack-delay"},
        {{"--reply-delay"}, "--reply-delay"},
        {{"--duplicate-every-ack=1"}, "takes no value"},
        {{"--once=yes"}, "takes no value"},
        {{"--reply-text", std::string(255, 'x')}, "--reply-text"},
        {{"--frobnicate"}, "unknown option"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Only the first 20 characters of each argument go into the trace, so the 255-character
        // reply text does not swamp a failure message.
        for (const auto& a : c.args) shown += a.substr(0, 20) + " ";
        SCOPED_TRACE(shown);
        ParseResult r = ParseEmulatorOptions(c.args);
        if (c.error) {
            // A refusal must carry no options at all, not only an error text.
            EXPECT_FALSE(r.options.has_value());
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        } else {
            EXPECT_TRUE(r.options.has_value()) << r.error;
        }
    }
}

TEST(EmulatorOptions, AcceptedFormsSetTheirValues) {
    // Repeated list options accumulate: a comma list and a later --drop-ack=9 merge into one set.
    ParseResult r = ParseEmulatorOptions({"--drop-ack", "1,5", "--drop-ack=9", "--late-ack", "7", "--late-ack",
                                          "8:250", "--reply", "bare", "--error-at", "0", "--seed", "42"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->dropAck, (std::set<std::uint32_t>{1, 5, 9}));
    // A block given to --late-ack without a delay gets 6000 ms.
    EXPECT_EQ(r.options->lateAckMs.at(7), 6000u);  // late enough that the client resends
    // A delay after the colon replaces that value.
    EXPECT_EQ(r.options->lateAckMs.at(8), 250u);
    EXPECT_EQ(r.options->reply, ReplyKind::Bare);
    EXPECT_EQ(r.options->errorAt, 0u);
    EXPECT_EQ(r.options->seed, 42u);
    // Ports that are not given keep 7 for commands and 69 for TFTP.
    EXPECT_EQ(r.options->commandPort, 7);
    EXPECT_EQ(r.options->tftpPort, 69);
    // --help is reported through its own flag even with another option beside it.
    EXPECT_TRUE(ParseEmulatorOptions({"--verbose", "--help"}).help);
    r = ParseEmulatorOptions({"--ack-delay", "20", "--reply-delay=3000", "--duplicate-every-ack",
                              "--unexpected-after-ack"});
    ASSERT_TRUE(r.options) << r.error;
    // Value options take the = form too, and the bare flags set their booleans.
    EXPECT_EQ(r.options->ackDelayMs, 20u);
    EXPECT_EQ(r.options->replyDelayMs, 3000u);
    EXPECT_TRUE(r.options->duplicateEveryAck);
    EXPECT_TRUE(r.options->unexpectedAfterAck);
}

}  // namespace
}  // namespace qx::emulator
