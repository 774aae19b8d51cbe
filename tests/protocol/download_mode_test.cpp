/*
 * Drives RequestDownloadMode through a scripted network and a virtual clock, checking how the
 * router's reply to the command datagram decides whether the download goes on. In each case the
 * command goes out at time 0, and the scripted replies follow it. The test then checks the
 * returned decision, the job's result code, the virtual time at the end and the peer address
 * afterwards. The fixture installs a one-entry string table with the image version. A reply
 * carrying a version is compared against it, and any question is recorded by QuestionRecorder.
 * Script problems reported by ScriptedNetwork become test failures.
 */
#include "protocol/download_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/result_codes.h"
#include "platform/system/clock.h"
#include "platform/system/resources.h"
#include "tests/protocol/tftp_test_support.h"

namespace qx {
namespace {

using namespace testing_support;

constexpr Endpoint kCommand = MakeEndpoint(192, 168, 0, 1, 7);

// A string table with only the image's version, which the exchange compares with
// the router's.
const char kImageVersion[] = "1.02";
// The length leaves out the terminating NUL of kImageVersion.
const ResourceEntry kStrings[] = {
    {RT_STRING, static_cast<WORD>(IDS_FIRMWARE_VERSION), reinterpret_cast<const std::byte*>(kImageVersion),
     sizeof kImageVersion - 1},
};

// None marks cases where no question is expected; like Cancel, it answers false.
enum class Answer { None, Ok, Cancel };

// Answers every question with `answer` and records what was asked, as
// "router <router's version> / image <image's version>".
class QuestionRecorder {
public:
    explicit QuestionRecorder(Answer answer) : answer_(answer) {}
    // The callback captures this, so the recorder must outlive every call made through it. Only
    // Answer::Ok gives consent.
    NotNewerQuestion Ask() {
        return [this](const char* router, const char* image) {
            asked_.push_back(std::string("router ") + router + " / image " + image);
            return answer_ == Answer::Ok;
        };
    }
    const std::vector<std::string>& Asked() const { return asked_; }

private:
    Answer answer_;
    std::vector<std::string> asked_;
};

// The expected command: the word, a NUL, the password bytes and a NUL. The word is 9 bytes, so an
// empty password gives 11 bytes, "secret" 17 and 32 characters 43.
Bytes Command(const std::string& password) {
    Bytes out = ToBytes("launch472");
    out.push_back(std::byte{0});
    for (char c : password) out.push_back(static_cast<std::byte>(c));
    out.push_back(std::byte{0});
    return out;
}

class DownloadModeTest : public ::testing::Test {
protected:
    VirtualClock clock_;
    // Declared after clock_ so that clock_ is constructed first and outlives the scope that
    // installs it.
    ScopedClock scoped_clock_{clock_};
    ScopedResourceDirectory strings_{kStrings};
    DownloadJob job_{};
    sockaddr_in peer_{};

    // The looping tests also call this by hand, so each case starts with a fresh password, result
    // and peer.
    void SetUp() override {
        std::strcpy(job_.password, "secret");
        job_.result = -1;
        peer_.sin_family = AF_INET;
        peer_.sin_addr.s_addr = htonl(kCommand.address);
        peer_.sin_port = htons(69);  // anything: the exchange sets port 7
    }
    bool Run(ScriptedNetwork& network, const NotNewerQuestion& ask = {}) {
        ScopedNetwork scoped(network);
        // The socket is opened while the scripted network is in scope and closed before it leaves,
        // so each run uses its own handle.
        const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
        const bool go_on = RequestDownloadMode(job_, sock, peer_, ask);
        closesocket(sock);
        return go_on;
    }
};

struct ReplyCase {
    const char* name;
    std::vector<ScriptRow> replies;  // after the command goes out at time 0
    Answer answer;                   // to the question, if one is expected
    const char* question;            // the question's text, or nullptr for none
    bool go_on;
    std::int32_t result;             // -1: untouched
    std::uint64_t end_ms;            // shows whether the 5-second pause was taken
    Endpoint peer_after;
};

// end_ms shows whether the pause was taken. An accepted reply at 10 ms ends at 5010, and a refusal
// ends when its reply came. Silence ends at the 5000 ms deadline, and the router's OK at 3000
// behind another host's NG ends at 8000.
TEST_F(DownloadModeTest, JudgesTheReply) {
    const Endpoint router_other_port = MakeEndpoint(192, 168, 0, 1, 4000);
    const ReplyCase cases[] = {
        {"bare OK: no question, pause", {InAfter(10, ToBytes("OK"), kCommand)}, Answer::None, nullptr, true, -1, 5010, kCommand},
        {"OK and NUL only", {InAfter(10, ToBytes("OK\0"), kCommand)}, Answer::None, nullptr, true, -1, 5010, kCommand},
        {"older router firmware", {InAfter(10, ToBytes("OK\0" "1.01"), kCommand)}, Answer::None, nullptr, true, -1, 5010, kCommand},
        {"same version, OK", {InAfter(10, ToBytes("OK\0" "1.02"), kCommand)}, Answer::Ok, "router 1.02 / image 1.02", true, -1, 5010, kCommand},
        {"same version, Cancel: no pause", {InAfter(10, ToBytes("OK\0" "1.02"), kCommand)}, Answer::Cancel, "router 1.02 / image 1.02", false, IDS_IN_DOWNLOAD_MODE, 10, kCommand},
        {"lowercase suffix ranks below none", {InAfter(10, ToBytes("OK\0" "1.02a"), kCommand)}, Answer::None, nullptr, true, -1, 5010, kCommand},
        {"newer router firmware shown normalised", {InAfter(10, ToBytes("OK\0" "1.02B3x"), kCommand)}, Answer::Ok, "router 1.02B3 / image 1.02", true, -1, 5010, kCommand},
        {"NG whatever follows", {In(ToBytes("NG\0" "1.01"), kCommand)}, Answer::None, nullptr, false, IDS_DL_REFUSED, 0, kCommand},
        {"NGX", {In(ToBytes("NGX"), kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"N", {In(ToBytes("N"), kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"1,000 bytes, cut at the reply buffer", {In(Bytes(1000, std::byte{'O'}), kCommand)}, Answer::None, nullptr,
         false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"lowercase ok", {In(ToBytes("ok\0" "1.01"), kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"OKAY", {In(ToBytes("OKAY"), kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"empty status", {In(ToBytes("\0OK"), kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"empty datagram", {In(Bytes{}, kCommand)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 0, kCommand},
        {"failed receive", {InFailure(20)}, Answer::None, nullptr, false, IDS_NOT_TARGET_MODEL, 20, kCommand},
        {"no reply", {}, Answer::None, nullptr, false, IDS_DL_TIMEOUT, 5000, kCommand},
        {"reply from another port of the router is taken",
         {InAfter(10, ToBytes("OK\0" "1.01"), router_other_port)}, Answer::None, nullptr, true, -1, 5010, router_other_port},
        {"another host's NG is ignored; the router's OK counts",
         {InAfter(1000, ToBytes("NG"), kOtherHost), InAfter(3000, ToBytes("OK\0" "1.01"), kCommand)},
         Answer::None, nullptr, true, -1, 8000, kCommand},
        {"another host's OK is ignored; the deadline is kept",
         {InAfter(4000, ToBytes("OK"), kOtherHost)}, Answer::None, nullptr, false, IDS_DL_TIMEOUT, 5000, kCommand},
        {"the router's reply queued behind another host's datagram at the deadline is taken",
         {InAt(5000, ToBytes("NG"), kOtherHost), InAt(5000, ToBytes("OK\0" "1.01"), kCommand)},
         Answer::None, nullptr, true, -1, 10000, kCommand},
    };
    // Each case gets its own virtual clock, so its times start at 0.
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        std::vector<ScriptRow> rows{OutAt(0, Command("secret"), kCommand)};
        rows.insert(rows.end(), c.replies.begin(), c.replies.end());
        ScriptedNetwork network(fresh, rows);
        // The fixture is shared across the loop, so SetUp runs again to reset job_ and peer_.
        SetUp();
        QuestionRecorder questions(c.answer);
        EXPECT_EQ(Run(network, questions.Ask()), c.go_on);
        EXPECT_EQ(job_.result, c.result);
        EXPECT_EQ(fresh.NowMs(), c.end_ms);
        // Compared as text so that a mismatch prints both endpoints; a reply from another port of
        // the router moves the peer there.
        EXPECT_EQ(ToString(ToEndpoint(peer_)), ToString(c.peer_after));
        // Where a question is expected, exactly one must be asked with the expected text.
        if (c.question == nullptr) {
            EXPECT_TRUE(questions.Asked().empty());
        } else if (questions.Asked().size() == 1) {
            EXPECT_EQ(questions.Asked()[0], c.question);
        } else {
            ADD_FAILURE() << questions.Asked().size() << " questions asked";
        }
        for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
    }
}

// Nobody to ask is no consent: the exchange ends as declined, without the pause.
TEST_F(DownloadModeTest, NobodyToAskIsNoConsent) {
    // No callback is given. With equal versions, 1.02 and 1.02, the exchange must decline and end
    // at 10 ms without the 5-second pause.
    ScriptedNetwork network(clock_, {OutAt(0, Command("secret"), kCommand),
                                     InAfter(10, ToBytes("OK\0" "1.02"), kCommand)});
    EXPECT_FALSE(Run(network));
    EXPECT_EQ(job_.result, IDS_IN_DOWNLOAD_MODE);
    EXPECT_EQ(clock_.NowMs(), 10u);
    for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
}

// A reply that fills all 256 bytes leaves a version text without a terminator; it is
// still read and shown only up to the end of the reply.
TEST_F(DownloadModeTest, UnterminatedVersionTextStaysInsideTheReply) {
    // The reply is cut at 256 bytes; after the 4 bytes of "OK", NUL and "V", that leaves 252 of
    // the x bytes.
    std::string reply = std::string("OK", 2) + '\0' + "V" + std::string(300, 'x');  // longer than 256: cut
    ScriptedNetwork network(clock_, {OutAny(kCommand), In(ToBytes(reply), kCommand)});
    QuestionRecorder questions(Answer::Cancel);
    EXPECT_FALSE(Run(network, questions.Ask()));
    EXPECT_EQ(job_.result, IDS_IN_DOWNLOAD_MODE);
    ASSERT_EQ(questions.Asked().size(), 1u);
    EXPECT_EQ(questions.Asked()[0], "router V" + std::string(252, 'x') + " / image 1.02");
}

// What the caller learns for its report: whether the router accepted (it is in
// download mode from then on, whatever the question's answer) and its version text as
// it came, before normalising.
TEST_F(DownloadModeTest, TheCallerLearnsWhatTheRouterAnswered) {
    struct Case {
        const char* name;
        Bytes reply;  // empty: none
        Answer answer;
        bool accepted;
        std::string version;
    };
    // The version comes back as it arrived, control bytes included, not in the normalised form
    // shown in the question.
    const Case cases[] = {
        {"OK with a version", ToBytes("OK\0" "1.02B3x"), Answer::Cancel, true, "1.02B3x"},
        {"bare OK", ToBytes("OK"), Answer::None, true, ""},
        {"a version of control bytes", ToBytes("OK\0" "\x1b[2J\x07"), Answer::None, true, "\x1b[2J\x07"},
        {"NG", ToBytes("NG\0" "1.01"), Answer::None, false, ""},
        {"no reply", {}, Answer::None, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        std::vector<ScriptRow> rows{OutAny(kCommand)};
        // An empty reply adds no In row, so the exchange times out.
        if (!c.reply.empty()) rows.push_back(In(c.reply, kCommand));
        ScriptedNetwork network(fresh, rows);
        SetUp();
        QuestionRecorder questions(c.answer);
        ModeExchange seen;
        ScopedNetwork scoped_network(network);
        const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
        // Passing &seen has the exchange fill in what the router answered; the return value is not
        // checked here.
        RequestDownloadMode(job_, sock, peer_, questions.Ask(), &seen);
        closesocket(sock);
        EXPECT_EQ(seen.accepted, c.accepted);
        EXPECT_EQ(seen.routerVersion, c.version);
    }
}

TEST_F(DownloadModeTest, CommandDatagramSizes) {
    struct Case {
        std::string password;
        std::size_t size;
    };
    // The last password is four bytes sent as they are: 9 + 1 + 4 + 1 = 15.
    const Case cases[] = {{"", 11}, {"secret", 17}, {std::string(32, 'p'), 43}, {"\x83\x70\x83\x58", 15}};
    for (const Case& c : cases) {
        std::strcpy(job_.password, c.password.c_str());
        ScriptedNetwork network(clock_, {Out(Command(c.password), kCommand)});
        EXPECT_FALSE(Run(network));  // no reply
        ASSERT_EQ(network.Sent().size(), 1u);  // sent once, never repeated
        EXPECT_EQ(network.Sent()[0].bytes.size(), c.size);
        for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
    }
    // A password field without a terminator is sent whole and never read past.
    std::memset(job_.password, 'a', sizeof job_.password);
    // The whole field of 'a' bytes, with no NUL, must match exactly; any other datagram shows up
    // among the script's problems.
    ScriptedNetwork network(clock_, {Out(Command(std::string(sizeof job_.password, 'a')), kCommand)});
    Run(network);
    for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
}

}  // namespace
}  // namespace qx
