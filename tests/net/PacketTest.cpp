// The one-byte step input and the frame packets: what they carry comes back, and anything that is
// not exactly a packet of this version is refused.
#include "NetPacket.h"

#include <gtest/gtest.h>

#include "CaseNames.h"

namespace {

using net::InputPacket;
using net::StepInput;

TEST(StepInputTest, EveryInputComesBackFromItsByte) {
    for (int code = StepInput::kNoCode; code < StepInput::kCodeCount; ++code) {
        for (int flags = 0; flags < 4; ++flags) {
            // The counter's two low bits run through the four pairs of guard and switch; 3 sets
            // both. They are the test's own numbering and say nothing about the layout of the
            // byte.
            const StepInput in{code, (flags & 1) != 0, (flags & 2) != 0};
            const auto back = StepInput::decode(in.encode());
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, in);
        }
    }
}

TEST(StepInputTest, BytesNeverWrittenAreRefused) {
    // Decoding gives an empty optional for these instead of some nearby input, so a damaged byte
    // cannot turn into a move.
    for (const int byte : {0x0F, 0x40, 0x80, 0xFF, 0x2F}) {
        EXPECT_FALSE(StepInput::decode(static_cast<std::uint8_t>(byte)).has_value()) << byte;
    }
}

TEST(StepInputTest, ThePredictionKeepsTheGuardAndDropsCodesAndSwitches) {
    const StepInput last{5, true, true};
    // The guard is a state that lasts, while a code and a switch belong to one step; repeating
    // them in a prediction would carry them out again.
    EXPECT_EQ(last.predictedNext(), (StepInput{StepInput::kNoCode, true, false}));
    EXPECT_EQ((StepInput{3, false, false}).predictedNext(), StepInput{});
}

TEST(StepInputTest, AWaitedFrameKeepsItsCodeForTheNextStep) {
    const StepInput waited{4, true, true};
    // The later frame decides the guard. Its code wins if it has one, so 7 replaces 4 but an empty
    // frame leaves 4, and the waited frame's switch is kept in both cases.
    EXPECT_EQ(waited.mergedWith(StepInput{}), (StepInput{4, false, true}));
    EXPECT_EQ(waited.mergedWith(StepInput{7, true, false}), (StepInput{7, true, true}));
}

// Optional parts are filled in too, and the advantage is negative so that its sign is tested. The
// inputs stand for steps 3995 to 3997. The offsets of the broken cases below count on exactly
// three inputs: another number moves the fields behind them.
InputPacket samplePacket() {
    InputPacket p;
    p.step = 4000;
    p.advantage = -7;
    p.ack = 3990;
    p.firstInput = 3995;
    p.inputs = {StepInput{1, false, false}, StepInput{}, StepInput{13, true, true}};
    p.sentMs = 123456;
    p.hasEcho = true;
    p.echoMs = 123400;
    p.echoHoldMs = 12;
    p.report = net::ChecksumReport{3990, 0x0123456789ABCDEFull};
    return p;
}

TEST(PacketTest, InputAndLeavePacketsComeBackAsSent) {
    const InputPacket p = samplePacket();
    const auto bytes = net::encodePacket(p);
    const auto back = net::decodePacket(bytes.data(), bytes.size());
    // A decoded packet holds either an input part or a leave part, so the other one must be empty.
    ASSERT_TRUE(back && back->input);
    EXPECT_EQ(*back->input, p);
    EXPECT_FALSE(back->leave);

    const net::LeavePacket leave{net::LeavePacket::Desync, 120};
    const auto leaveBytes = net::encodePacket(leave);
    const auto leaveBack = net::decodePacket(leaveBytes.data(), leaveBytes.size());
    ASSERT_TRUE(leaveBack && leaveBack->leave);
    EXPECT_EQ(*leaveBack->leave, leave);
}

TEST(PacketTest, AFullPacketStaysUnderTheSizeLimit) {
    InputPacket p = samplePacket();
    // The sample already carries an echo and a checksum report, so filling the input list to its
    // limit measures an input packet with those parts present.
    p.inputs.assign(net::kMaxInputsPerPacket, StepInput{13, true, true});
    EXPECT_LE(net::encodePacket(p).size(), net::kMaxPacketBytes);
}

TEST(PacketTest, EveryCutOfAPacketIsRefused) {
    const auto bytes = net::encodePacket(samplePacket());
    // Lengths from zero to one byte short are tried. A cut inside the checksum report must not
    // pass as a packet without a report.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(net::decodePacket(bytes.data(), size).has_value()) << size;
    }
}

struct BrokenCase {
    std::string name;
    std::size_t at;  // the byte changed; past the end: one byte appended
    std::uint8_t value;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenPacketTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPacketTest, IsRefused) {
    // The sample decodes as it stands, so the refusal comes down to the one byte changed or added
    // here.
    auto bytes = net::encodePacket(samplePacket());
    const BrokenCase& c = GetParam();
    if (c.at < bytes.size()) {
        bytes[c.at] = c.value;
    } else {
        bytes.push_back(c.value);
    }
    EXPECT_FALSE(net::decodePacket(bytes.data(), bytes.size()).has_value());
}

// Offsets: header 0-3, step 4, advantage 8, ack 9, first 13, count 17, inputs 18-20, times 21-30,
// flags 31.
INSTANTIATE_TEST_SUITE_P(
    Packets, BrokenPacketTest,
    ::testing::Values(BrokenCase{"another magic", 0, 'X'}, BrokenCase{"another version", 2, 9},
                      BrokenCase{"an unknown type", 3, 7}, BrokenCase{"more inputs than the limit", 17, 33},
                      BrokenCase{"an input byte never written", 19, 0xFF},
                      BrokenCase{"unknown flags", 31, 0x83}, BrokenCase{"a byte after the end", 999, 0}),
    casenames::ByName{});

TEST(PacketTest, AnOversizedDatagramIsRefusedUnread) {
    // The buffer is one byte over the limit and begins with a valid packet, so a decoder that
    // looked just at the front would accept it.
    std::vector<std::uint8_t> big(net::kMaxPacketBytes + 1, 0);
    const auto head = net::encodePacket(samplePacket());
    std::copy(head.begin(), head.end(), big.begin());
    EXPECT_FALSE(net::decodePacket(big.data(), big.size()).has_value());
    // A null pointer with length zero has to be refused before any byte is read.
    EXPECT_FALSE(net::decodePacket(nullptr, 0).has_value());
}

}  // namespace
