// Two ENet links on 127.0.0.1 in one process: the handshake agrees terms or refuses a mismatch with
// a clear message on both sides, a second caller is turned away, and a match with rollback runs
// over the real link with both sides confirming the same steps.
#include "EnetLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "RollbackSession.h"
#include "TinyGame.h"

namespace {

using net::EnetLink;
using net::VersusTerms;

// Each hash is one character repeated 64 times, so a test makes two files differ by changing a
// letter. The letters must be hex digits, since decoding refuses others. The remaining fields are
// fixed, so two calls with the same letters give equal terms.
VersusTerms termsOf(char left, char right) {
    VersusTerms t;
    t.leftHash = std::string(64, left);
    t.rightHash = std::string(64, right);
    t.seed = 0x1234567890ull;
    t.clockStartUs = 1'700'000'000'000'000;
    t.inputDelay = 2;
    return t;
}

// A connected host and guest on one machine. Port 0 lets the system pick a free port, and the
// guest then asks the host which one it got, so tests running side by side do not collide.
struct Pair {
    Pair() {
        std::string error;
        host = EnetLink::listen("127.0.0.1", 0, error);
        EXPECT_TRUE(host) << error;
        guest = EnetLink::connect("127.0.0.1", host->port(), error);
        EXPECT_TRUE(guest) << error;
        // ENet makes progress on a connection while its host is being serviced, so both ends have
        // to wait at the same time. Waiting for one and then the other on this thread would let
        // the first run out its 3000 ms. The lambda has its own error string, so the two threads
        // share none.
        auto hosting = std::async(std::launch::async, [&] {
            std::string why;
            return host->waitForPeer(3000, why);
        });
        std::string why;
        EXPECT_TRUE(guest->waitForPeer(3000, why)) << why;
        EXPECT_TRUE(hosting.get());
    }
    std::unique_ptr<EnetLink> host, guest;
};

TEST(VersusTermsTest, TermsComeBackFromTheirBytesAndDamagedOnesAreRefused) {
    const VersusTerms t = termsOf('a', '0');
    EXPECT_EQ(net::decodeTerms(net::encodeTerms(t)), t);
    auto bytes = net::encodeTerms(t);
    bytes[10] = 'Z';  // not a hex digit
    EXPECT_FALSE(net::decodeTerms(bytes));
    // The bytes are encoded afresh, so the missing last byte is the sole damage in this check.
    bytes = net::encodeTerms(t);
    bytes.pop_back();
    EXPECT_FALSE(net::decodeTerms(bytes));
    EXPECT_EQ(net::decodeAnswer(net::encodeAnswer("")), "");
    // A line break in the refusal text comes back as a question mark, which keeps the message on
    // one line.
    EXPECT_EQ(net::decodeAnswer(net::encodeAnswer("no\nway")), "no?way");
    EXPECT_FALSE(net::decodeAnswer({'Z', 'V', 'H', 'A', 'x'}));
}

TEST(VersusTermsTest, TheJoinerRefusesAnotherProtocolOrOtherCharacterFiles) {
    const VersusTerms mine = termsOf('a', 'b');
    VersusTerms older = mine;
    // The number is one above this build's, despite the variable's name. The message gives the
    // other side's version first and then our own.
    older.protocol = net::kProtocolVersion + 1;
    EXPECT_EQ(net::refusalOf(older, mine), "Versus refused: the other game speaks version " +
                                               std::to_string(net::kProtocolVersion + 1) +
                                               ", this one version " + std::to_string(net::kProtocolVersion) +
                                               "; both players need the same build");
    EXPECT_EQ(
        net::refusalOf(termsOf('c', 'b'), mine),
        "Versus refused: the left-hand fighter's character file differs between the two games; both players "
        "need the same build");
    EXPECT_NE(net::refusalOf(termsOf('a', 'c'), mine).find("right-hand"), std::string::npos);
    // Seed and input delay may differ without a refusal, unlike the protocol and the two hashes.
    VersusTerms otherSeed = mine;
    otherSeed.seed = 5;
    otherSeed.inputDelay = 3;
    EXPECT_EQ(net::refusalOf(otherSeed, mine), "");
}

TEST(EnetLinkTest, TheHandshakeAgreesTheHostsSeedAndClock) {
    Pair p;
    VersusTerms offered = termsOf('a', 'b');
    // Offering and answering each wait for the other side, so the host's half runs on a second
    // thread.
    auto hosting = std::async(std::launch::async, [&] { return net::offerTerms(*p.host, offered, 3000); });
    VersusTerms mine = termsOf('a', 'b');
    // The guest starts with another seed, so finding the offered one in the agreed terms shows
    // that the host's value was taken over.
    mine.seed = 1;
    std::string refusal;
    const auto agreed = net::answerTerms(*p.guest, mine, 3000, refusal);
    EXPECT_EQ(hosting.get(), "");
    ASSERT_TRUE(agreed) << refusal;
    EXPECT_EQ(agreed->seed, offered.seed);
    EXPECT_EQ(agreed->clockStartUs, offered.clockStartUs);
}

TEST(EnetLinkTest, AMismatchIsRefusedWithTheSameMessageOnBothSides) {
    Pair p;
    auto hosting =
        std::async(std::launch::async, [&] { return net::offerTerms(*p.host, termsOf('a', 'b'), 3000); });
    std::string refusal;
    EXPECT_FALSE(net::answerTerms(*p.guest, termsOf('a', 'c'), 3000, refusal));
    EXPECT_NE(refusal.find("right-hand fighter's character file differs"), std::string::npos) << refusal;
    // The guest finds the mismatch and words the refusal; the host has to return that same text
    // from the answer it receives.
    EXPECT_EQ(hosting.get(), refusal);
}

TEST(EnetLinkTest, ASecondCallerIsTurnedAway) {
    Pair p;
    std::string error;
    auto intruder = EnetLink::connect("127.0.0.1", p.host->port(), error);
    ASSERT_TRUE(intruder);
    // The host must keep servicing its link for the second caller to get any reply. Waiting for a
    // reliable message does that for the same 1500 ms that the caller waits.
    auto hostPump = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> ignored;
        p.host->receiveReliable(ignored, 1500);
    });
    std::string why;
    const bool in = intruder->waitForPeer(1500, why) && intruder->connected();
    hostPump.get();
    std::vector<std::uint8_t> frame;
    // Being turned away may show as a failed wait or as a disconnect soon after connecting. This
    // receive gives the link a chance to notice the latter before the check, which accepts either.
    intruder->receive(frame);
    EXPECT_TRUE(!in || intruder->disconnected());
    EXPECT_TRUE(p.host->connected());
}

TEST(EnetLinkTest, AMatchWithRollbackRunsOverTheRealLink) {
    Pair p;
    nettest::TinyGame games[2];
    EnetLink* links[2] = {p.host.get(), p.guest.get()};
    std::vector<std::unique_ptr<net::RollbackSession>> sessions;
    for (int side = 0; side < 2; ++side) {
        net::SessionConfig config;
        config.localSide = side;
        sessions.push_back(std::make_unique<net::RollbackSession>(games[side], *links[side], config));
    }
    // Two seconds of real ticks, one thread a side as in two processes.
    auto play = [&](int side) {
        const auto start = std::chrono::steady_clock::now();
        for (int tick = 0; tick < 120; ++tick) {
            // Due times are counted from the common start, so a late wake-up does not delay the
            // ticks after it. Tick 119 is due at 1,983,373 microseconds.
            const auto due = start + std::chrono::microseconds(16'667 * tick);
            std::this_thread::sleep_until(due);
            net::StepInput in;
            // Side 0 sends a code every 7 ticks and side 1 every 8, so their codes mostly fall on
            // different ticks. At tick 21 side 0 sends 21 / 7 + 0 = 3. The guard changes every 20
            // ticks and is up on one side while it is down on the other.
            if (tick % (7 + side) == 0) in.code = (tick / 7 + side) % net::StepInput::kCodeCount;
            in.guardHeld = (tick / 20 + side) % 2 == 0;
            const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
            sessions[side]->tick(in, now);
        }
    };
    std::thread other(play, 1);
    play(0);
    // Both sessions are read below, so the second thread must have finished first.
    other.join();
    // The sides may have confirmed different numbers of steps, so the comparison stops at the
    // smaller. Of 120 ticks, more than 90 must be confirmed, which leaves room for start-up and
    // for inputs still under way.
    const std::uint32_t steps = std::min(sessions[0]->confirmedSteps(), sessions[1]->confirmedSteps());
    EXPECT_GT(steps, 90u);
    for (std::uint32_t s = 0; s < steps; ++s)
        ASSERT_EQ(sessions[0]->confirmedInputs(s), sessions[1]->confirmedInputs(s));
    for (const auto& [step, sum] : sessions[0]->confirmedChecksums()) {
        const auto& theirs = sessions[1]->confirmedChecksums();
        // A step whose checksum one side has not yet confirmed is passed over. The size check
        // below keeps the loop from succeeding on an empty map.
        if (theirs.count(step) != 0) {
            EXPECT_EQ(theirs.at(step), sum) << step;
        }
    }
    EXPECT_GE(sessions[0]->confirmedChecksums().size(), 3u);
    for (const auto& s : sessions) EXPECT_EQ(s->ended(), net::SessionEnd::None) << s->endMessage();
}

}  // namespace
