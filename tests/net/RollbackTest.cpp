// The rollback layer between two sides over an in-process lossy link, each side running its own
// copy of a tiny deterministic game with scripted inputs: both sides confirm the same inputs, their
// confirmed states equal a local replay of them, rollbacks stay within the limit, time keeping,
// desync detection and the faults (silence, leaving, broken and impossible packets).
#include "RollbackSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "CaseNames.h"
#include "LossyLink.h"
#include "TinyGame.h"

namespace {

using net::RollbackSession;
using net::SessionEnd;
using net::StepInput;
using nettest::LinkProfile;
using nettest::LossyLink;
using nettest::TinyGame;

// About a sixtieth of a second, so a run of 40 seconds gives each side 2400 ticks, at 0 to 2399
// times this length.
constexpr std::int64_t kTickUs = 16'667;

// A player's script: now and then a code, the guard held in stretches, a switch once in a while.
class ScriptedPlayer {
  public:
    // A fixed seed makes the script repeatable. The draws in next() share one generator, so adding
    // or reordering one changes everything that follows it.
    explicit ScriptedPlayer(std::uint32_t seed) : random_(seed) {}
    StepInput next() {
        StepInput in;
        // A code comes on about one tick in eight. The guard changes on one in fifty, so a stretch
        // lasts about fifty ticks, and a switch comes on one in two hundred.
        if (chance(0.12)) in.code = std::uniform_int_distribution<int>(0, StepInput::kCodeCount - 1)(random_);
        if (chance(0.02)) guard_ = !guard_;
        in.guardHeld = guard_;
        in.switchSet = chance(0.005);
        return in;
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    std::mt19937 random_;
    bool guard_ = false;
};

// Two sides joined by a lossy link, each ticking on its own clock.
struct Versus {
    // The seed drives the link's losses and, spread out, the players' scripts: 7 gives the players
    // 7 * 31 + side, that is 217 and 218. Each session works on this object's games and link,
    // which are declared before the sessions and so are built first and destroyed last.
    Versus(LinkProfile profile, int inputDelay, std::uint32_t seed = 7) : link(profile, seed) {
        for (int side = 0; side < 2; ++side) {
            net::SessionConfig config;
            config.localSide = side;
            config.inputDelay = inputDelay;
            sessions[side] = std::make_unique<RollbackSession>(games[side], link.end(side), config);
            players[side] = std::make_unique<ScriptedPlayer>(seed * 31 + static_cast<std::uint32_t>(side));
        }
    }

    // Runs until `untilUs`; side 1 starts `lateUs` later and its tick lasts `tickUs[1]`.
    void run(std::int64_t untilUs) {
        // Simulated time jumps to whichever side's tick is due first, with side 0 going first on a
        // tie, and nothing sleeps. The due times stay in the object, so a later call carries on
        // where this one stopped.
        while (true) {
            const int side = nextTickUs[0] <= nextTickUs[1] ? 0 : 1;
            const std::int64_t now = nextTickUs[side];
            if (now > untilUs) return;
            // The link must know the time before the tick, because it stamps packets and decides
            // which have arrived by this clock.
            link.setNow(now);
            const std::uint32_t before = sessions[side]->currentStep();
            // The counter is compared across the tick so that the step at which a clock-keeping
            // wait happened can be noted.
            const long syncWaitsBefore = sessions[side]->stats().syncWaits;
            if (!stopped[side]) sessions[side]->tick(players[side]->next(), now);
            const std::uint32_t after = sessions[side]->currentStep();
            maxStepsPerTick = std::max(maxStepsPerTick, after - before);
            if (sessions[side]->stats().syncWaits != syncWaitsBefore) syncWaitSteps[side].push_back(after);
            // The smaller value is subtracted because these are unsigned: with 10 steps played and
            // 12 confirmed the result is 0 instead of a huge number.
            const std::uint32_t predicted = after - std::min(after, sessions[side]->confirmedSteps());
            maxPredicted = std::max(maxPredicted, predicted);
            // Calling an empty std::function throws, and most tests set none.
            if (afterTick) afterTick(side, now);
            // A stopped side's clock moves on too. Otherwise its old due time would stay the
            // earliest and the loop would never get back to the other side.
            nextTickUs[side] += tickUs[side];
        }
    }

    RollbackSession& side(int s) { return *sessions[s]; }

    LossyLink link;
    TinyGame games[2];
    std::unique_ptr<RollbackSession> sessions[2];
    std::unique_ptr<ScriptedPlayer> players[2];
    // Tests change these before running: a later first tick makes a late starter, and a shorter
    // tick length below makes a fast clock.
    std::int64_t nextTickUs[2] = {0, 0};
    std::int64_t tickUs[2] = {kTickUs, kTickUs};
    bool stopped[2] = {false, false};
    std::function<void(int, std::int64_t)> afterTick;
    std::uint32_t maxStepsPerTick = 0;
    std::uint32_t maxPredicted = 0;
    std::vector<std::uint32_t> syncWaitSteps[2];
};

// Both sides confirmed the same inputs, and a fresh game stepped with them has each confirmed
// checksum either side computed. The number of checksums compared.
int expectSameAsLocalReplay(Versus& v) {
    // The replay goes no further than both sides have confirmed, since later steps may still rest
    // on predictions.
    const std::uint32_t steps = std::min(v.side(0).confirmedSteps(), v.side(1).confirmedSteps());
    TinyGame replay;
    int compared = 0;
    for (std::uint32_t step = 0; step < steps; ++step) {
        const auto inputs = v.side(0).confirmedInputs(step);
        EXPECT_EQ(inputs, v.side(1).confirmedInputs(step)) << "step " << step;
        // After the first differing input the replay no longer stands for either side, so going on
        // would just add failures.
        if (inputs != v.side(1).confirmedInputs(step)) return compared;
        for (int s = 0; s < 2; ++s) {
            const auto& sums = v.side(s).confirmedChecksums();
            const auto found = sums.find(step);
            if (found == sums.end()) continue;
            // The comparison comes before the replay takes this step, so the checksum of step n is
            // that of the state before the inputs of step n. Stepping first would put every
            // comparison one step off.
            EXPECT_EQ(found->second, replay.checksum()) << "side " << s << " step " << step;
            ++compared;
        }
        replay.step(inputs[0], inputs[1]);
    }
    // Callers demand a minimum count, because a run with no confirmed checksums would otherwise
    // pass without comparing a state.
    return compared;
}

struct ProfileCase {
    std::string name;
    LinkProfile profile;
    bool expectRollbacks;
};
void PrintTo(const ProfileCase& c, std::ostream* os) {
    *os << c.name;
}

class RollbackOverLinkTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(RollbackOverLinkTest, BothSidesConfirmTheSameMatchAsALocalReplay) {
    const ProfileCase& c = GetParam();
    // The profile has the one-way delay in microseconds and the function wants the round trip in
    // milliseconds: 60,000 becomes 120 and gives three steps.
    const int delay = net::chooseInputDelay(2.0 * c.profile.delayUs / 1000.0);
    Versus v(c.profile, delay);
    v.run(40'000'000);

    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(v.side(s).ended(), SessionEnd::None) << v.side(s).endMessage();
        EXPECT_GT(v.side(s).confirmedSteps(), 2200u);
        EXPECT_EQ(v.side(s).stats().badPackets, 0);
        for (const int depth : v.side(s).stats().rollbackDepths) EXPECT_LE(depth, 8);
    }
    // Checksums fall on every thirtieth step, so 2200 steps hold 73 of them from step 30 on, or
    // 146 for the two sides.
    EXPECT_GT(expectSameAsLocalReplay(v), 140);
    EXPECT_LE(v.maxPredicted, 8u);
    // A side that has fallen behind must not catch up by playing two steps in one tick; the side
    // ahead waits instead.
    EXPECT_LE(v.maxStepsPerTick, 1u);
    const long rollbacks = v.side(0).stats().rollbacks + v.side(1).stats().rollbacks;
    // When false this asks for nothing, so a rollback on a good link is no failure. When true, the
    // games must also have loaded an earlier state, which shows that the rollback reached them.
    if (c.expectRollbacks) {
        EXPECT_GT(rollbacks, 0);
        EXPECT_GT(v.games[0].loads + v.games[1].loads, 0);
    }
}

// A profile lists drop rate, one-way delay and jitter. The 120 ms link has an input delay of three
// steps, about 50 ms, but its packets take 40 to 80 ms. Some inputs therefore arrive after their
// step was predicted, which is why rollbacks are expected there.
INSTANTIATE_TEST_SUITE_P(
    Links, RollbackOverLinkTest,
    ::testing::Values(ProfileCase{"a perfect link", {0, 0, 0}, false},
                      ProfileCase{"a 60 ms round trip", {0, 30'000, 0}, false},
                      ProfileCase{"120 ms with jitter and 2 percent loss", {0.02, 60'000, 20'000}, true},
                      ProfileCase{
                          "150 ms one way with jitter and 10 percent loss", {0.10, 150'000, 40'000}, true}),
    casenames::ByName{});

TEST(RollbackTest, OneLostPacketCostsNothingBecauseEachCarriesTheUnacknowledgedInputs) {
    // Every other packet lost in both directions: the next one brings the lost one's inputs, in
    // time for their steps, so nothing is ever mispredicted.
    LinkProfile everyOther;
    // The link counts each direction by itself and loses packets 2, 4, 6 and so on. The following
    // packet leaves one tick later, well inside the three steps of input delay.
    everyOther.dropEvery = 2;
    Versus v(everyOther, 3);
    v.run(20'000'000);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(v.side(s).ended(), SessionEnd::None);
        EXPECT_GT(v.side(s).confirmedSteps(), 1150u);
        EXPECT_EQ(v.side(s).stats().rollbacks, 0) << "side " << s;
    }
    // Each direction rounds its loss down, so this equality needs at least one direction to have
    // sent an even number: 7 and 7 would lose 3 and 3, not 7.
    EXPECT_EQ(v.link.dropped, v.link.sent / 2);
    EXPECT_GT(expectSameAsLocalReplay(v), 60);
}

TEST(RollbackTest, TheSideAheadWaitsRatherThanRollBackMoreThanEightSteps) {
    // 250 ms each way with one step of input delay: far more than 8 steps of prediction would be
    // needed, so both sides wait for the other's inputs.
    Versus v({0, 250'000, 0}, 1);
    // 250 ms is 15 steps, and one step of input delay leaves about 14 to predict, well over the
    // limit of 8. The run lasts 600 ticks, and more than 100 of them must be spent waiting.
    v.run(10'000'000);
    EXPECT_LE(v.maxPredicted, 8u);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(v.side(s).ended(), SessionEnd::None);
        EXPECT_GT(v.side(s).stats().framesWaited, 100);
        for (const int depth : v.side(s).stats().rollbackDepths) EXPECT_LE(depth, 8);
    }
    EXPECT_GT(expectSameAsLocalReplay(v), 10);
}

TEST(RollbackTest, TheSideWhoseClockRunsFastWaitsAStepAtMostOnceInThirty) {
    Versus v({0, 30'000, 5'000}, 2);
    // Whole-number division gives 16,333 microseconds. In 60 seconds side 1 ticks 3674 times
    // against 3600, so it has some 74 ticks to give up to stay level.
    v.tickUs[1] = kTickUs * 98 / 100;  // side 1's clock 2 % fast
    v.run(60'000'000);
    EXPECT_GT(v.syncWaitSteps[1].size(), 20u);
    EXPECT_LT(v.syncWaitSteps[0].size(), v.syncWaitSteps[1].size() / 4);
    for (int s = 0; s < 2; ++s) {
        const auto& waits = v.syncWaitSteps[s];
        // The distance is counted in steps played, not in ticks. Starting at 1 lets a list with no
        // wait or a single one pass.
        for (std::size_t i = 1; i < waits.size(); ++i)
            EXPECT_GE(waits[i] - waits[i - 1], 30u) << "side " << s;
        EXPECT_EQ(v.side(s).ended(), SessionEnd::None);
    }
    // Step numbers are unsigned, so they are widened before subtracting; otherwise side 1 being
    // one step behind would look like an enormous lead.
    const auto gap = static_cast<long>(v.side(1).currentStep()) - static_cast<long>(v.side(0).currentStep());
    EXPECT_LE(std::abs(gap), 3);
    EXPECT_LE(v.maxStepsPerTick, 1u);
    EXPECT_GT(expectSameAsLocalReplay(v), 100);
}

TEST(RollbackTest, ALateStarterIsCaughtUpByTheOtherSideWaiting) {
    Versus v({0, 20'000, 0}, 2);
    // Half a second is 30 ticks that side 0 has to itself. It can play few of them before it
    // reaches the prediction limit, and waits out the rest, hence more than 20 waited frames.
    v.nextTickUs[1] = 500'000;  // side 1 starts half a second late
    v.run(20'000'000);
    const auto gap = static_cast<long>(v.side(1).currentStep()) - static_cast<long>(v.side(0).currentStep());
    EXPECT_LE(std::abs(gap), 3);
    EXPECT_GT(v.side(0).stats().framesWaited, 20);
    EXPECT_GT(expectSameAsLocalReplay(v), 40);
}

TEST(RollbackTest, DifferentGamesEndTheMatchOnBothSidesAtTheFirstConfirmedChecksumAfter) {
    Versus v({0.02, 40'000, 10'000}, 2);
    // Side 1's game goes wrong at step 100. The check at step 90 still agrees, and the next one,
    // at step 120, is the first that can show the difference.
    v.games[1].goWrongAtStep = 100;
    v.run(10'000'000);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(v.side(s).ended(), SessionEnd::Desync) << "side " << s;
        EXPECT_EQ(v.side(s).desyncStep(), 120u);
        EXPECT_EQ(v.side(s).endMessage(), "Desync at step 120: the match ends");
        // The run has time for 600 ticks, so stopping below step 200 shows that the match ended
        // soon after the checksum was confirmed and had crossed the link.
        EXPECT_LT(v.side(s).currentStep(), 200u);
    }
    // The steps checked before it agreed.
    for (const std::uint32_t step : {30u, 60u, 90u}) {
        // Looking up a missing step with at() throws, so this also demands that both sides really
        // confirmed these three checksums.
        EXPECT_EQ(v.side(0).confirmedChecksums().at(step), v.side(1).confirmedChecksums().at(step));
    }
}

TEST(RollbackTest, APredictedStepIsNeverComparedSoRollbacksRaiseNoFalseDesync) {
    // Heavy loss and jitter force many rollbacks across checksum steps.
    Versus v({0.10, 100'000, 40'000}, 1, 23);
    v.run(30'000'000);
    EXPECT_GT(v.side(0).stats().rollbacks + v.side(1).stats().rollbacks, 100);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(v.side(s).ended(), SessionEnd::None) << v.side(s).endMessage();
    EXPECT_GT(expectSameAsLocalReplay(v), 80);
}

TEST(RollbackTest, APeerSilentForThreeSecondsHasLeft) {
    Versus v({0, 10'000, 0}, 2);
    std::int64_t endedAt = -1;
    // The hook notes the time of the first tick after which side 0 has ended, and the test on
    // endedAt keeps later ticks from overwriting it.
    v.afterTick = [&](int side, std::int64_t now) {
        if (side == 0 && endedAt < 0 && v.side(0).ended() != SessionEnd::None) endedAt = now;
    };
    v.run(5'000'000);
    // Side 1 goes on ticking, but its packets vanish. Its last one before this leaves at 4,983,433
    // and is picked up by side 0 at 5,000,100, so three seconds of silence cannot be complete
    // before the 8,000,000 checked below.
    v.link.silence(1);
    v.run(10'000'000);
    EXPECT_EQ(v.side(0).ended(), SessionEnd::OpponentLeft);
    EXPECT_EQ(v.side(0).endMessage(), "Opponent left");
    EXPECT_GE(endedAt, 5'000'000 + 3'000'000);
    EXPECT_LE(endedAt, 5'000'000 + 3'100'000);
}

TEST(RollbackTest, APeerThatLeavesEndsTheMatchAtOnce) {
    Versus v({0, 30'000, 0}, 2);
    v.run(3'000'000);
    v.side(1).leave();
    // Side 1 must not tick again after leaving. The 200 ms that follow are enough for its message
    // to cross in 30 ms and far too short for the three-second silence rule, so the ending must
    // come from the message.
    v.stopped[1] = true;
    v.run(3'200'000);
    EXPECT_EQ(v.side(1).ended(), SessionEnd::Left);
    EXPECT_EQ(v.side(0).ended(), SessionEnd::OpponentLeft);
    EXPECT_EQ(v.side(0).endMessage(), "Opponent left");
}

// What a broken or hostile peer might send, made when the match has run a while.
struct HostileCase {
    std::string name;
    // The packet is built from the target when it is injected, because the bad values are set
    // relative to the steps that the target has reached.
    std::function<std::vector<std::uint8_t>(const RollbackSession& target)> make;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// A plausible packet with no inputs, placed at the target's own step. The cases below each spoil
// one aspect of it, so the refusal can be traced to that.
net::InputPacket honestLooking(const RollbackSession& target) {
    net::InputPacket p;
    p.step = target.currentStep();
    p.ack = target.currentStep();
    p.firstInput = target.confirmedSteps();
    return p;
}

class HostilePacketTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePacketTest, IsIgnoredAndTheMatchGoesOn) {
    Versus v({0, 20'000, 0}, 2);
    v.run(5'000'000);
    // No tick passes between the five, so they are built from the same state and wait together for
    // side 0's next tick.
    for (int i = 0; i < 5; ++i) v.link.inject(0, GetParam().make(v.side(0)));
    v.run(10'000'000);
    // Exactly five means that each injected packet was counted once and no genuine one was. It
    // also stays below the twenty that end a match.
    EXPECT_EQ(v.side(0).stats().badPackets, 5);
    for (int s = 0; s < 2; ++s) EXPECT_EQ(v.side(s).ended(), SessionEnd::None) << v.side(s).endMessage();
    EXPECT_GT(expectSameAsLocalReplay(v), 30);
}

INSTANTIATE_TEST_SUITE_P(Faults, HostilePacketTest,
                         ::testing::Values(HostileCase{"random bytes",
                                                       [](const RollbackSession&) {
                                                           return std::vector<std::uint8_t>{1, 2, 3, 4, 5};
                                                       }},
                                           HostileCase{"an oversized datagram",
                                                       [](const RollbackSession& t) {
                                                           auto bytes = net::encodePacket(honestLooking(t));
                                                           bytes.resize(500, 0);
                                                           return bytes;
                                                       }},
                                           HostileCase{"a step far ahead of the rollback window",
                                                       [](const RollbackSession& t) {
                                                           auto p = honestLooking(t);
                                                           // A peer can be ahead by a few steps, since neither
                                                           // side predicts more than 8; 1000 is out of reach.
                                                           p.step += 1000;
                                                           return net::encodePacket(p);
                                                       }},
                                           HostileCase{"inputs past the sender's own step",
                                                       [](const RollbackSession& t) {
                                                           auto p = honestLooking(t);
                                                           // The three inputs would belong to steps 5 to 7
                                                           // beyond the step that the packet itself claims to
                                                           // be at.
                                                           p.firstInput = p.step + 5;
                                                           p.inputs.assign(3, StepInput{});
                                                           return net::encodePacket(p);
                                                       }},
                                           HostileCase{"an acknowledgement of inputs never sent",
                                                       [](const RollbackSession& t) {
                                                           auto p = honestLooking(t);
                                                           // The target has sent inputs for little more than
                                                           // its current step, so acknowledging 500 further
                                                           // ones cannot be true.
                                                           p.ack += 500;
                                                           return net::encodePacket(p);
                                                       }},
                                           HostileCase{"a confirmed input changed afterwards",
                                                       [](const RollbackSession& t) {
                                                           auto p = honestLooking(t);
                                                           p.firstInput = 10;
                                                           // Index 1 is the peer's input, as the target is side
                                                           // 0. Step 10 was confirmed long before the five
                                                           // seconds were up, and flipping the guard makes sure
                                                           // that the new input differs from the recorded one.
                                                           auto changed = t.confirmedInputs(10)[1];
                                                           changed.guardHeld = !changed.guardHeld;
                                                           p.inputs = {changed};
                                                           return net::encodePacket(p);
                                                       }},
                                           HostileCase{"a checksum report of a step that is not checked",
                                                       [](const RollbackSession& t) {
                                                           auto p = honestLooking(t);
                                                           // Checksums are taken at multiples of 30, so a
                                                           // report for step 31 matches no check.
                                                           p.report = net::ChecksumReport{31, 5};
                                                           return net::encodePacket(p);
                                                       }}),
                         casenames::ByName{});

TEST(RollbackTest, APeerThatKeepsSendingBrokenPacketsIsDropped) {
    Versus v({0, 20'000, 0}, 2);
    v.run(2'000'000);
    // Twenty-five are queued but the count stops at 20, since the session ends there and leaves
    // the last five uncounted. Side 1 learns of it within half a second, well before the
    // three-second silence rule could apply.
    for (int i = 0; i < 25; ++i) v.link.inject(0, {0x5A, 0x56, 1, 1, 0});
    v.run(2'500'000);
    EXPECT_EQ(v.side(0).ended(), SessionEnd::PeerDropped);
    EXPECT_EQ(v.side(0).endMessage(), "Opponent dropped: too many broken packets");
    EXPECT_EQ(v.side(0).stats().badPackets, 20);
    EXPECT_EQ(v.side(1).ended(), SessionEnd::OpponentLeft);
}

struct DelayCase {
    double roundTripMs;
    int delay;
};

TEST(RollbackTest, TheInputDelayCoversTheOneWayTimeWithinOneToThreeSteps) {
    // Half the round trip is rounded up to whole steps of about 16.7 ms and kept between 1 and 3.
    // So 33 ms gives 16.5 and one step, 34 ms gives 17 and two, 120 ms would need four but stays
    // at three, and a negative time gives one.
    for (const DelayCase c :
         {DelayCase{0, 1}, DelayCase{30, 1}, DelayCase{33, 1}, DelayCase{34, 2}, DelayCase{60, 2},
          DelayCase{100, 3}, DelayCase{120, 3}, DelayCase{200, 3}, DelayCase{-5, 1}}) {
        EXPECT_EQ(net::chooseInputDelay(c.roundTripMs), c.delay) << c.roundTripMs;
    }
}

TEST(RollbackTest, TheRoundTripIsMeasuredFromThePackets) {
    Versus v({0, 45'000, 0}, 2);
    v.run(5'000'000);
    for (int s = 0; s < 2; ++s) {
        // Packets are picked up at ticks, so one that takes 45 ms is read at the third tick, about
        // 50 ms after it was sent. The margin of 20 ms allows for that in both directions.
        EXPECT_NEAR(v.side(s).stats().roundTripMs, 90, 20) << "side " << s;
    }
}

}  // namespace
