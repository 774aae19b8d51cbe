/*
 * Drives TftpWriteSlice, which advances a DownloadJob through a TFTP write one slice per call. It
 * runs against ScriptedNetwork scripts or a flooding fake, all on a virtual clock, so timeouts
 * cost no real time. The fixture sets up an image and a peer address. Each case then checks four
 * things: the last slice's outcome, job_.result, the virtual time at the end, and the peer the
 * slice leaves behind. It also checks the datagrams sent and any script problems. The cases cover
 * retry and resend counting, block sizes and slicing, floods, the 16-bit block-number wrap and
 * which replies are heeded.
 */
#include "protocol/tftp_write.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "app/result_codes.h"
#include "platform/system/clock.h"
#include "protocol/router_wait.h"
#include "tests/protocol/tftp_test_support.h"

namespace qx {
namespace {

using namespace testing_support;

class TftpWriteTest : public ::testing::Test {
protected:
    VirtualClock clock_;
    // The scoped clock makes the functions under test read clock_ for as long as the fixture
    // lives. Cases that need time 0 install their own clock.
    ScopedClock scoped_clock_{clock_};
    DownloadJob job_{};
    std::vector<BYTE> image_;
    // Every transfer starts by addressing the router; the slice overwrites peer_ once the transfer
    // port is known.
    sockaddr_in peer_ = ToSockaddr(kRouter);

    // An image whose byte i is i mod 251, so misplaced blocks show.
    void SetImage(std::size_t size) {
        image_.resize(size);
        // Because 251 does not divide 512, blocks sent in the wrong order or place carry visibly
        // different bytes.
        for (std::size_t i = 0; i < size; ++i) image_[i] = static_cast<BYTE>(i % 251);
        job_.imageSize = size;
        job_.imageCursor = image_.data();
        // These zero counters mean the write request has not yet been sent.
        job_.bytesSent = 0;
        job_.blockNumber = 0;
    }
    // As after an acknowledged write request: the transfer port is the peer.
    void StartDataPhase(std::size_t size) {
        SetImage(size);
        // Block number 1 means the next block to send is the first DATA block.
        job_.blockNumber = 1;
        peer_ = ToSockaddr(kTransfer);
    }
    // Runs slices until one does not return SLICE_MORE; returns the outcomes.
    std::vector<SliceOutcome> RunAll(ScriptedNetwork& network) {
        // The scripted network stays installed only while the slices run, so sockets opened here
        // go to it.
        ScopedNetwork scoped(network);
        const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
        std::vector<SliceOutcome> outcomes;
        do outcomes.push_back(TftpWriteSlice(job_, sock, peer_));
        while (outcomes.back() == SLICE_MORE && outcomes.size() < 5000);
        closesocket(sock);
        return outcomes;
    }
};

// Each row: a script for the scripted router, and what the last slice must leave.
struct RetryCase {
    const char* name;
    bool data_phase;  // start with block 1 acknowledged (image of 1 byte), else with the write request
    std::vector<ScriptRow> rows;
    SliceOutcome outcome;
    // Cases that do not fail expect job_.result to stay at the -1 placed before the slice.
    std::int32_t result;  // when the outcome is SLICE_FAILED
    // This is the virtual clock's reading after the slice. For example, six write requests 5 s
    // apart end at 25000 + 5000 = 30000.
    std::uint64_t end_ms;
    Endpoint peer_after;
};

TEST_F(TftpWriteTest, RetryRules) {
    const Bytes d1 = Data(1, 1);
    const RetryCase cases[] = {
        {"no server: six write requests 5 s apart, then 59159",
         false,
         {OutAt(0, WriteRequest(), kRouter), OutAt(5000, WriteRequest(), kRouter), OutAt(10000, WriteRequest(), kRouter),
          OutAt(15000, WriteRequest(), kRouter), OutAt(20000, WriteRequest(), kRouter),
          OutAt(25000, WriteRequest(), kRouter)},
         SLICE_FAILED, IDS_DL_TIMEOUT, 30000, kRouter},
        {"write request acknowledged from the transfer port",
         false,
         {Out(WriteRequest(), kRouter), InAfter(30, Ack(0), kTransfer)},
         SLICE_MORE, 0, 30, kTransfer},
        {"write request answered with ACK 1 three times: 10002 after the third",
         false,
         {Out(WriteRequest(), kRouter), In(Ack(1), kTransfer), Out(WriteRequest(), kTransfer), In(Ack(1), kTransfer),
          Out(WriteRequest(), kTransfer), In(Ack(1), kTransfer)},
         SLICE_FAILED, IDS_CHECK_CONNECTION, 0, kTransfer},
        {"ACK of another block after two timeouts: 10002 at once",
         false,
         {OutAt(0, WriteRequest(), kRouter), OutAt(5000, WriteRequest(), kRouter), OutAt(10000, WriteRequest(), kRouter),
          InAfter(100, Ack(7), kTransfer)},
         SLICE_FAILED, IDS_CHECK_CONNECTION, 10100, kTransfer},
        {"ERROR in reply to the write request",
         false,
         {Out(WriteRequest(), kRouter), In(ErrorPacket(), kTransfer)},
         SLICE_FAILED, DL_E_TFTP_ERROR, 0, kTransfer},
        {"a 2-byte reply holding only the ACK opcode acknowledges block 0",
         false,
         {Out(WriteRequest(), kRouter), In(ToBytes({0, 4}), kTransfer)},
         SLICE_MORE, 0, 0, kTransfer},
        {"unexpected opcode: the write request goes out again at once, uncounted",
         false,
         {Out(WriteRequest(), kRouter), InAfter(10, Unexpected(), kTransfer), OutAt(10, WriteRequest(), kTransfer),
          InAfter(10, Ack(0), kTransfer)},
         SLICE_MORE, 0, 20, kTransfer},
        {"stray datagrams from another host during the write request: ignored, deadline kept",
         false,
         {OutAt(0, WriteRequest(), kRouter), InAfter(4000, Ack(0), kOtherHost), InAfter(4500, ErrorPacket(), kOtherHost),
          OutAt(5000, WriteRequest(), kRouter), InAfter(1, Ack(0), kRouter)},
         SLICE_MORE, 0, 5001, kRouter},
        {"lost ACK: the block goes out again after 5 s and the late ACK is taken",
         true,
         {OutAt(0, d1, kTransfer), OutAt(5000, d1, kTransfer), InAfter(200, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 5200, kTransfer},
        {"no ACK for a block: six sends, then 59159",
         true,
         {OutAt(0, d1, kTransfer), OutAt(5000, d1, kTransfer), OutAt(10000, d1, kTransfer), OutAt(15000, d1, kTransfer),
          OutAt(20000, d1, kTransfer), OutAt(25000, d1, kTransfer)},
         SLICE_FAILED, IDS_DL_TIMEOUT, 30000, kTransfer},
        {"a duplicate ACK of the previous block is dropped: no resend, the awaited ACK is taken",
         true,
         {OutAt(0, d1, kTransfer), InAfter(10, Ack(0), kTransfer), InAfter(20, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 20, kTransfer},
        {"ACKs of other blocks and unexpected opcodes neither resend nor count: six sends 5 s apart",
         true,
         {OutAt(0, d1, kTransfer), InAfter(100, Ack(0), kTransfer), InAfter(200, Unexpected(), kTransfer),
          InAfter(300, Ack(2), kTransfer), InAfter(400, ToBytes({0, 4}), kTransfer), OutAt(5000, d1, kTransfer),
          InAfter(4999, Ack(0), kTransfer), OutAt(10000, d1, kTransfer), OutAt(15000, d1, kTransfer),
          OutAt(20000, d1, kTransfer), OutAt(25000, d1, kTransfer)},
         SLICE_FAILED, IDS_DL_TIMEOUT, 30000, kTransfer},
        {"an ACK queued behind a stray at the deadline of a DATA wait is taken",
         true,
         {OutAt(0, d1, kTransfer), InAt(5000, Ack(1), kOtherPort), InAt(5000, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 5000, kTransfer},
        {"an ACK queued behind a stray at the deadline of the write request's wait is taken",
         false,
         {OutAt(0, WriteRequest(), kRouter), InAt(5000, Ack(0), kOtherHost), InAt(5000, Ack(0), kTransfer)},
         SLICE_MORE, 0, 5000, kTransfer},
        {"ERROR in reply to a DATA block",
         true,
         {Out(d1, kTransfer), In(ErrorPacket(), kTransfer)},
         SLICE_FAILED, DL_E_TFTP_ERROR, 0, kTransfer},
        {"a datagram from another port in the data phase is ignored, deadline kept",
         true,
         {OutAt(0, d1, kTransfer), InAfter(3000, Ack(1), kOtherPort), InAfter(3000, ErrorPacket(), kRouter),
          OutAt(5000, d1, kTransfer), InAfter(1, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 5001, kTransfer},
        {"a datagram from another host in the data phase is ignored",
         true,
         {OutAt(0, d1, kTransfer), InAfter(10, ErrorPacket(), kOtherHost), InAfter(20, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 20, kTransfer},
        {"a receive that fails after a DATA block is dropped like an unexpected datagram",
         true,
         {Out(d1, kTransfer), InFailure(40), InAfter(50, Ack(1), kTransfer)},
         SLICE_FINISHED, 0, 50, kTransfer},
        {"a receive that fails after the write request sends it again at once, uncounted",
         false,
         {Out(WriteRequest(), kRouter), InFailure(40), OutAt(40, WriteRequest(), kRouter), InAfter(5, Ack(0), kTransfer)},
         SLICE_MORE, 0, 45, kTransfer},
    };
    // Every case runs exactly one slice, so the write-request cases stop at SLICE_MORE. The
    // data-phase cases finish because their 1-byte image fits in one block.
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;  // each case starts at virtual time 0
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh, c.rows);
        if (c.data_phase) StartDataPhase(1); else { SetImage(1); peer_ = ToSockaddr(kRouter); }
        // -1 marks the result as untouched, so only a failing slice may change it.
        job_.result = -1;
        const std::vector<SliceOutcome> outcomes = [&] {
            ScopedNetwork scoped_network(network);
            const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
            std::vector<SliceOutcome> got{TftpWriteSlice(job_, sock, peer_)};
            closesocket(sock);
            return got;
        }();
        EXPECT_EQ(outcomes.back(), c.outcome);
        EXPECT_EQ(job_.result, c.outcome == SLICE_FAILED ? c.result : -1);
        EXPECT_EQ(fresh.NowMs(), c.end_ms);
        // Peers are compared as strings so that a mismatch prints readable endpoints.
        EXPECT_EQ(ToString(ToEndpoint(peer_)), ToString(c.peer_after));
        // The scripted network records every send or wait that strayed from its rows, and each one
        // is reported here.
        for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
    }
}

// The count of packets sent again, for the caller's report: every repeated write
// request and DATA block, and nothing else. The scripts check that the packets sent
// are the ones the retry rules send without a count.
TEST_F(TftpWriteTest, CountsEveryPacketSentAgain) {
    const Bytes d1 = Data(1, 1);
    struct Case {
        const char* name;
        std::vector<ScriptRow> rows;
        SliceOutcome outcome;
        std::uint64_t resends;
    };
    const Case cases[] = {
        {"every packet answered at once",
         {Out(WriteRequest(), kRouter), In(Ack(0), kTransfer), Out(d1, kTransfer), In(Ack(1), kTransfer)},
         SLICE_FINISHED, 0},
        {"two lost replies to the write request and one lost ACK",
         {OutAt(0, WriteRequest(), kRouter), OutAt(5000, WriteRequest(), kRouter),
          OutAt(10000, WriteRequest(), kRouter), InAfter(1, Ack(0), kTransfer), OutAt(10001, d1, kTransfer),
          OutAt(15001, d1, kTransfer), InAfter(1, Ack(1), kTransfer)},
         SLICE_FINISHED, 3},
        {"an unexpected reply resends the write request; a duplicate ACK resends nothing",
         {Out(WriteRequest(), kRouter), In(Unexpected(), kTransfer), Out(WriteRequest(), kTransfer),
          In(Ack(0), kTransfer), Out(d1, kTransfer), In(Ack(0), kTransfer), In(Ack(1), kTransfer)},
         SLICE_FINISHED, 1},
        {"no server: the five repeats of the write request",
         {OutAt(0, WriteRequest(), kRouter), OutAt(5000, WriteRequest(), kRouter),
          OutAt(10000, WriteRequest(), kRouter), OutAt(15000, WriteRequest(), kRouter),
          OutAt(20000, WriteRequest(), kRouter), OutAt(25000, WriteRequest(), kRouter)},
         SLICE_FAILED, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh, c.rows);
        SetImage(1);
        peer_ = ToSockaddr(kRouter);
        // The counter overload of TftpWriteSlice adds to the same counters across every slice of
        // the transfer.
        TransferCounters counters;
        SliceOutcome outcome = SLICE_MORE;
        {
            ScopedNetwork scoped_network(network);
            const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
            while (outcome == SLICE_MORE) outcome = TftpWriteSlice(job_, sock, peer_, counters);
            closesocket(sock);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(counters.resends, c.resends);
        for (const std::string& problem : network.Problems()) ADD_FAILURE() << problem;
    }
}

// Every DATA block acknowledged at once from the transfer port.
void AcknowledgeEverything(const SentDatagram& sent, ScriptedNetwork& network) {
    const auto* b = reinterpret_cast<const unsigned char*>(sent.bytes.data());
    // A DATA datagram (opcode 3) is answered with its own block number. Anything else, which here
    // means the write request, is answered with ACK 0.
    const std::uint32_t block = b[1] == 3 ? (b[2] << 8 | b[3]) : 0;
    network.Deliver(Ack(block), kTransfer, 1);
}

TEST_F(TftpWriteTest, ImagesOfEverySizeArriveWhole) {
    struct Case {
        std::size_t size;
        std::size_t blocks;
        std::size_t slices;  // the write request's slice included
        std::size_t last_payload;
    };
    // Sizes are chosen around the 512-byte block and the 50-block slice. 512 bytes need an empty
    // second block to end. 25600 = 50 * 512 gives 51 blocks in 3 slices. 783578 = 1530 * 512 + 218
    // gives 1531 blocks in 1 + 31 = 32 slices.
    const Case cases[] = {
        {1, 1, 2, 1},          {511, 1, 2, 511},        {512, 2, 2, 0},           {513, 2, 2, 1},
        {25600, 51, 3, 0},     {25599, 50, 2, 511},     {783578, 1531, 32, 218},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("image of " + std::to_string(c.size) + " bytes");
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh);
        network.SetResponder(AcknowledgeEverything);
        SetImage(c.size);
        peer_ = ToSockaddr(kRouter);
        job_.result = -1;
        const std::vector<SliceOutcome> outcomes = RunAll(network);

        EXPECT_EQ(outcomes.size(), c.slices);
        EXPECT_EQ(outcomes.back(), SLICE_FINISHED);
        EXPECT_EQ(job_.result, -1);  // a finished transfer leaves the result to the caller
        EXPECT_EQ(job_.bytesSent, c.size);
        EXPECT_EQ(job_.imageCursor, image_.data() + c.size);
        // After the last acknowledged block the counter sits one past it.
        EXPECT_EQ(job_.blockNumber, c.blocks + 1);

        const std::vector<SentDatagram>& sent = network.Sent();
        // The write request is sent once, plus exactly one DATA datagram per block, so nothing is
        // repeated.
        ASSERT_EQ(sent.size(), c.blocks + 1);
        EXPECT_EQ(sent[0].bytes, WriteRequest());
        EXPECT_EQ(ToString(sent[0].to), ToString(kRouter));
        std::vector<BYTE> received;
        for (std::size_t k = 1; k < sent.size(); ++k) {
            const Bytes& packet = sent[k].bytes;
            // Data(k, 0) supplies just the 4-byte header expected for block k.
            ASSERT_EQ(Bytes(packet.begin(), packet.begin() + 4), Data(k, 0)) << "block " << k;
            // Every block but the last carries a full 512 bytes; the last carries the remainder,
            // possibly 0.
            ASSERT_EQ(packet.size(), k < c.blocks ? 516u : 4 + c.last_payload) << "block " << k;
            ASSERT_EQ(ToString(sent[k].to), ToString(kTransfer));
            for (std::size_t i = 4; i < packet.size(); ++i) received.push_back(static_cast<BYTE>(packet[i]));
        }
        // Concatenating the payloads in send order must rebuild the image byte for byte.
        EXPECT_EQ(received, image_);
        EXPECT_TRUE(network.Problems().empty());
    }
}

TEST_F(TftpWriteTest, SlicesStopAtFiftyBlocksAndTheFirstSendsNoData) {
    ScriptedNetwork network(clock_);
    network.SetResponder(AcknowledgeEverything);
    ScopedNetwork scoped(network);
    const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
    SetImage(25600);
    // The first slice sends only the write request and takes its ACK, leaving block 1 next and no
    // bytes sent.
    EXPECT_EQ(TftpWriteSlice(job_, sock, peer_), SLICE_MORE);
    EXPECT_EQ(network.Sent().size(), 1u);
    EXPECT_EQ(job_.blockNumber, 1u);
    EXPECT_EQ(job_.bytesSent, 0u);
    // This slice sends 50 full blocks, all 25600 bytes, yet the empty 51st block is still owed.
    EXPECT_EQ(TftpWriteSlice(job_, sock, peer_), SLICE_MORE);
    EXPECT_EQ(network.Sent().size(), 51u);
    EXPECT_EQ(job_.bytesSent, 25600u);
    // The third slice sends only the empty block 51, which ends the transfer.
    EXPECT_EQ(TftpWriteSlice(job_, sock, peer_), SLICE_FINISHED);
    EXPECT_EQ(network.Sent().back().bytes, Data(51, 0));
    EXPECT_EQ(TftpWriteSlice(job_, sock, peer_), SLICE_FINISHED);  // complete: nothing more is sent
    EXPECT_EQ(network.Sent().size(), 52u);
    closesocket(sock);
}

// A server that never gives a usable answer: the write request is sent again at once
// for each such answer, at most 50 times, and the transfer then gives up as unanswered;
// a DATA block is sent once per 5-second wait whatever arrives, six times in all.
TEST_F(TftpWriteTest, AServerThatNeverAnswersUsablyEndsTheTransfer) {
    struct Case {
        const char* name;
        bool data_phase;
        bool failing_receive;
        std::size_t sends;
        std::uint64_t end_ms;
    };
    const Case cases[] = {
        {"unexpected opcode to the write request", false, false, 1u + kMaxUncountedResends, 0},
        {"failing receive after the write request", false, true, 1u + kMaxUncountedResends, 0},
        {"unexpected opcode to a DATA block", true, false, 1u + kDataRetryLimit, 30000},
        {"failing receive after a DATA block", true, true, 1u + kDataRetryLimit, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh);
        // Every datagram sent is answered with the same unusable reply, so no answer ever counts.
        network.SetResponder([&](const SentDatagram&, ScriptedNetwork& net) {
            if (c.failing_receive) net.DeliverFailure(); else net.Deliver(Unexpected(), kTransfer);
        });
        if (c.data_phase) StartDataPhase(1); else { SetImage(1); peer_ = ToSockaddr(kRouter); }
        const std::vector<SliceOutcome> outcomes = RunAll(network);
        EXPECT_EQ(outcomes.back(), SLICE_FAILED);
        EXPECT_EQ(job_.result, IDS_DL_TIMEOUT);
        EXPECT_EQ(network.Sent().size(), c.sends);
        EXPECT_EQ(fresh.NowMs(), c.end_ms);
    }
}

// Duplicated ACKs (a network that duplicates, or a server that resends its ACK when it
// waits too long) and unexpected datagrams never put a second copy of a block in
// flight: the whole image goes out with exactly one DATA datagram per block.
TEST_F(TftpWriteTest, DuplicatesAndUnexpectedDatagramsNeverMultiplyTheBlocksSent) {
    struct Case {
        const char* name;
        ScriptedNetwork::Responder respond;
    };
    // Non-DATA datagrams map to block 0, which the write request is acknowledged with.
    const auto block_of = [](const SentDatagram& sent) {
        const auto* b = reinterpret_cast<const unsigned char*>(sent.bytes.data());
        return b[1] == 3 ? static_cast<std::uint32_t>(b[2] << 8 | b[3]) : 0u;
    };
    const Case cases[] = {
        {"every ACK twice",
         [](const SentDatagram& sent, ScriptedNetwork& net) {
             AcknowledgeEverything(sent, net);
             AcknowledgeEverything(sent, net);
         }},
        {"ACKs of blocks 100, 300, ..., 1300 twice",
         [&](const SentDatagram& sent, ScriptedNetwork& net) {
             AcknowledgeEverything(sent, net);
             // The duplicated ACKs fall on every block whose number leaves 100 when divided by
             // 200, from 100 up to 1300.
             if (block_of(sent) % 200 == 100 && block_of(sent) <= 1300) AcknowledgeEverything(sent, net);
         }},
        {"an unexpected datagram after every ACK",
         [](const SentDatagram& sent, ScriptedNetwork& net) {
             AcknowledgeEverything(sent, net);
             net.Deliver(Unexpected(), kTransfer, 1);
         }},
        {"the previous block's ACK again after every ACK",
         [&](const SentDatagram& sent, ScriptedNetwork& net) {
             AcknowledgeEverything(sent, net);
             // The previous block's ACK is already stale when it arrives, and it must be dropped
             // without a resend.
             if (block_of(sent) > 0) net.Deliver(Ack(block_of(sent) - 1), kTransfer, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh);
        network.SetResponder(c.respond);
        SetImage(783578);
        peer_ = ToSockaddr(kRouter);
        EXPECT_EQ(RunAll(network).back(), SLICE_FINISHED);
        // Whatever the extra traffic, 1531 blocks plus the write request are sent, so no block
        // goes out twice.
        EXPECT_EQ(network.Sent().size(), 1u + 1531u);  // the write request and each block once
        const Bytes& last = network.Sent().back().bytes;
        EXPECT_EQ(Bytes(last.begin(), last.begin() + 4), Data(1531, 0));
        EXPECT_EQ(last.size(), 4u + 218u);
    }
}

// A peer that floods the socket faster than it is read: every wait finds a datagram
// (one more millisecond passes with each), never one that counts.
class FloodingNetwork final : public Network {
public:
    // Every wait reports readable, and every read costs one virtual millisecond. Time therefore
    // reaches the deadline only through reads.
    FloodingNetwork(VirtualClock& clock, Bytes datagram, Endpoint from)
        : clock_(clock), datagram_(std::move(datagram)), from_(from) {}
    // This counts every datagram the slice sends, including resends.
    int sends = 0;

    int Socket() override { return 3; }
    int SendTo(int, std::span<const std::byte> d, const Endpoint&) override {
        ++sends;
        return static_cast<int>(d.size());
    }
    WaitResult WaitReadable(int, std::uint64_t) override { return WaitResult::Readable; }
    ReceiveResult RecvFrom(int, std::span<std::byte> buffer) override {
        clock_.Advance(1);
        // The test's datagrams are small enough to fit the slice's receive buffer.
        std::copy(datagram_.begin(), datagram_.end(), buffer.begin());
        return ReceiveResult{static_cast<int>(datagram_.size()), false, from_};
    }
    bool Close(int) override { return true; }

private:
    VirtualClock& clock_;
    Bytes datagram_;
    Endpoint from_;
};

// Such a flood cannot hold a wait past its deadline: at the deadline the wait reads at
// most kMaxTakenAtDeadline more, then counts a timeout, in either phase.
TEST_F(TftpWriteTest, AFloodCannotHoldAWaitPastItsDeadline) {
    struct Case {
        const char* name;
        bool data_phase;
        Bytes datagram;
        Endpoint from;
    };
    const Case cases[] = {
        {"unexpected opcodes from the transfer port in the data phase", true, Unexpected(), kTransfer},
        {"ACKs of another block in the data phase", true, Ack(0), kTransfer},
        {"strays from another host during the write request", false, Ack(0), kOtherHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        FloodingNetwork network(fresh, c.datagram, c.from);
        ScopedNetwork scoped_network(network);
        if (c.data_phase) StartDataPhase(1); else { SetImage(1); peer_ = ToSockaddr(kRouter); }
        // Socket number 3 is the value this fake's Socket returns.
        EXPECT_EQ(TftpWriteSlice(job_, 3, peer_), SLICE_FAILED);
        EXPECT_EQ(job_.result, IDS_DL_TIMEOUT);
        EXPECT_EQ(network.sends, 6);
        // Six waits each run to kReplyWaitMs and then read kMaxTakenAtDeadline more datagrams at
        // one millisecond apiece.
        EXPECT_EQ(fresh.NowMs(), 6u * (kReplyWaitMs + kMaxTakenAtDeadline));
    }
}

// Block numbers are 16 bits: block 65,536 travels as 0, no ACK can match it, and the
// transfer fails there after six sends instead of reporting success.
TEST_F(TftpWriteTest, The65536thBlockCannotBeAcknowledged) {
    ScriptedNetwork network(clock_);
    network.SetResponder(AcknowledgeEverything);
    image_.assign(512, BYTE{7});
    // 65535 * 512 bytes fill 65535 full blocks, so an empty block 65536 must follow to end the
    // transfer.
    job_.imageSize = 65535ull * 512;  // needs 65,536 blocks, the last one empty
    // With 65534 blocks counted as sent, only block 65535 remains full, and it is taken from the
    // start of image_.
    job_.bytesSent = 65534ull * 512;
    job_.imageCursor = image_.data();
    job_.blockNumber = 65535;
    peer_ = ToSockaddr(kTransfer);
    EXPECT_EQ(RunAll(network).back(), SLICE_FAILED);
    EXPECT_EQ(job_.result, IDS_DL_TIMEOUT);
    const std::vector<SentDatagram>& sent = network.Sent();
    ASSERT_EQ(sent.size(), 7u);  // block 65,535 once, then block "0" six times
    EXPECT_EQ(sent[0].bytes.size(), 516u);
    // Byte 2 is the high byte of block number 65535 on the wire.
    EXPECT_EQ(sent[0].bytes[2], std::byte{0xFF});
    // Block 65536 wraps to 0 on the wire and carries no payload, so every resend is the same
    // 4-byte header.
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].bytes, Data(0, 0));
    // The job's counter is wider than 16 bits, so it keeps counting past the wrapped wire number.
    EXPECT_EQ(job_.blockNumber, 65536u);
}

// Whatever answers a DATA block, through the filter and the judgement the transfer
// uses: only the awaited ACK from the transfer port goes on and only an ERROR from it
// ends the transfer; anything else is dropped without sending the block again, and the
// ACK that follows it is taken.
TEST_F(TftpWriteTest, EveryReplyToADataBlock) {
    struct Case {
        const char* name;
        Bytes datagram;
        Endpoint sender;
        SliceOutcome outcome;
    };
    // Each row's datagram arrives 10 ms after block 1 goes out. Only an ERROR from the transfer
    // port fails; every other row ends with the ACK 1 that follows 20 ms later.
    const Case cases[] = {
        {"the awaited ACK", Ack(1), kTransfer, SLICE_FINISHED},
        {"an ACK of another block", Ack(2), kTransfer, SLICE_FINISHED},
        {"the awaited ACK from another port", Ack(1), kOtherPort, SLICE_FINISHED},
        {"the awaited ACK from another host", Ack(1), kOtherHost, SLICE_FINISHED},
        {"an ERROR", ErrorPacket(), kTransfer, SLICE_FAILED},
        {"an ERROR from another port", ErrorPacket(), kOtherPort, SLICE_FINISHED},
        {"an ERROR from another host", ErrorPacket(), kOtherHost, SLICE_FINISHED},
        {"one byte", ToBytes({0}), kTransfer, SLICE_FINISHED},
        {"an empty datagram", Bytes{}, kTransfer, SLICE_FINISHED},
        {"a DATA packet", ToBytes({0, 3, 0, 1}), kTransfer, SLICE_FINISHED},
        {"opcode 0x0104 with the block's number", ToBytes({1, 4, 0, 1}), kTransfer, SLICE_FINISHED},
        {"70,000 bytes", Bytes(70000, std::byte{4}), kTransfer, SLICE_FINISHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        // Block 1 goes out; the datagram comes; then the awaited ACK, unless it was that.
        ScriptedNetwork network(fresh, {OutAt(0, Data(1, 1), kTransfer), InAfter(10, c.datagram, c.sender),
                                        InAfter(20, Ack(1), kTransfer)});
        StartDataPhase(1);
        job_.result = -1;
        EXPECT_EQ(RunAll(network).back(), c.outcome);
        EXPECT_EQ(job_.result, c.outcome == SLICE_FAILED ? DL_E_TFTP_ERROR : -1);
        // No reply, whatever it is, triggers a resend of block 1 within the first wait.
        EXPECT_EQ(network.Sent().size(), 1u);  // never sent again
        // Datagrams from other ports or hosts never change the peer during the data phase.
        EXPECT_EQ(ToString(ToEndpoint(peer_)), ToString(kTransfer));
    }
}

// The write request's answer may come from any port of the router, which becomes the
// transfer port; a two-byte ACK opcode acknowledges it; another host is not heard.
TEST_F(TftpWriteTest, TheWriteRequestsAnswerNamesTheTransferPort) {
    struct Case {
        const char* name;
        Bytes datagram;
        Endpoint sender;
        std::size_t sends;  // the write request, once more after a 5-second wait
        Endpoint peer_after;
    };
    const Case cases[] = {
        {"ACK 0 from a new port", Ack(0), kOtherPort, 1, kOtherPort},
        {"the ACK opcode alone", ToBytes({0, 4}), kTransfer, 1, kTransfer},
        {"ACK 0 from another host", Ack(0), kOtherHost, 2, kRouter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock fresh;
        ScopedClock scoped(fresh);
        ScriptedNetwork network(fresh, {OutAt(0, WriteRequest(), kRouter), InAfter(10, c.datagram, c.sender)});
        // The responder answers each write request with ACK 0 from the router's own port. This is
        // heard only after a resend, as in the other-host case, where the peer ends up as kRouter.
        network.SetResponder([](const SentDatagram&, ScriptedNetwork& net) { net.Deliver(Ack(0), kRouter, 1); });
        SetImage(1);
        peer_ = ToSockaddr(kRouter);
        ScopedNetwork scoped_network(network);
        const SOCKET sock = socket(AF_INET, SOCK_DGRAM, 0);
        // Only the write request's slice runs, so it returns SLICE_MORE once the answer fixes the
        // transfer port.
        EXPECT_EQ(TftpWriteSlice(job_, sock, peer_), SLICE_MORE);
        closesocket(sock);
        EXPECT_EQ(network.Sent().size(), c.sends);
        EXPECT_EQ(ToString(ToEndpoint(peer_)), ToString(c.peer_after));
    }
}

}  // namespace
}  // namespace qx
