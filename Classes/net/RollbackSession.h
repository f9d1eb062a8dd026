// One side of a network match with rollback. Each tick of the host's 60-per-second clock the side
// runs the next match step at once with its own input (delayed by a few steps) and a guess of the
// other side's: the same held state as its last known step, no code. When the other side's real
// input arrives and differs from the guess, the saved state of that step is loaded and the steps
// since are run again. The side never runs more than `maxRollback` steps past the other side's
// last known input: beyond that it waits. It also waits a step now and then when it runs ahead of
// the other side's clock, and never runs more than one step a tick.
//
// Every `checksumInterval` confirmed steps (both inputs known for every step before it, so no
// rollback can change it any more) the sides exchange the state's checksum; a mismatch ends the
// match on both sides. Silence for `silenceLimitUs` ends it as "Opponent left"; packets that do not
// decode or claim impossible steps are ignored and, past `badPacketLimit`, end it too.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NetPacket.h"
#include "RollbackGame.h"
#include "StepInput.h"
#include "Transport.h"

namespace net {

inline constexpr int kMinInputDelay = 1;
inline constexpr int kMaxInputDelay = 3;

// The input delay that lets most inputs arrive before their step is run: the one-way time in
// steps, rounded up, kept within 1-3.
int chooseInputDelay(double roundTripMs);

struct SessionConfig {
    int localSide = 0;  // 0: this side plays the left-hand fighter, 1: the right-hand one
    int inputDelay = 2;
    int maxRollback = 8;
    int checksumInterval = 30;
    // The time-keeping wait comes at most once in this many steps.
    int syncWaitSpacing = 30;
    std::int64_t silenceLimitUs = 3'000'000;
    int badPacketLimit = 20;
};

// Why a match ended: still running, the other side left or fell silent, this side left, the checks
// found the two games apart, or the other side sent too many broken packets.
enum class SessionEnd { None, OpponentLeft, Left, Desync, PeerDropped };

struct SessionStats {
    long ticks = 0;
    long framesWaited = 0;  // ticks without a new step (rollback limit or time keeping)
    long syncWaits = 0;     // of those, the waits for time keeping
    long rollbacks = 0;
    long stepsReplayed = 0;
    std::vector<int> rollbackDepths;  // one entry per rollback
    long packetsSent = 0, packetsReceived = 0;
    long bytesSent = 0, bytesReceived = 0;
    long badPackets = 0;
    double roundTripMs = -1;  // smoothed; -1 before the first measurement
};

class RollbackSession {
  public:
    RollbackSession(RollbackGame& game, Transport& link, SessionConfig config);

    // One tick at `nowUs` (any steady clock in microseconds): takes what has arrived, corrects
    // mispredicted steps, runs at most one new step with `local` and sends this side's packet. True
    // when a new step was run. Nothing happens once the match has ended.
    bool tick(const StepInput& local, std::int64_t nowUs);
    // This side leaves: the other side is told, and the match ends here.
    void leave();

    SessionEnd ended() const { return end_; }
    // What the player is told when the match ended ("" while it runs).
    const std::string& endMessage() const { return endMessage_; }
    // The confirmed step whose checksums differed (desync only).
    std::uint32_t desyncStep() const { return desyncStep_; }

    // Steps run so far: the game stands at the start of this step.
    std::uint32_t currentStep() const { return current_; }
    // Steps whose both inputs are known and final.
    std::uint32_t confirmedSteps() const;
    // Both sides' inputs (left, right) of a confirmed step: what a replay records.
    std::array<StepInput, 2> confirmedInputs(std::uint32_t step) const;
    // The checksums this side computed at confirmed steps, by step.
    const std::map<std::uint32_t, std::uint64_t>& confirmedChecksums() const { return myChecksums_; }

    const SessionConfig& config() const { return config_; }
    const SessionStats& stats() const { return stats_; }

  private:
    struct SavedState {
        std::uint32_t step = UINT32_MAX;
        std::vector<std::uint8_t> bytes;
        std::optional<std::uint64_t> checksum;  // at checksum steps only
    };

    void receiveAll(std::int64_t nowUs);
    void takeInputPacket(const InputPacket& p, std::int64_t nowUs);
    bool plausible(const InputPacket& p) const;
    void badPacket();
    void correctMispredictions();
    void reportConfirmedChecksums();
    bool mustWait(std::int64_t nowUs);
    void runStep();
    StepInput remoteInputFor(std::uint32_t step) const;
    void saveState(std::uint32_t step);
    void sendInputs(std::int64_t nowUs);
    void finish(SessionEnd why, const std::string& message, bool tellPeer, std::uint32_t step = 0);
    double localAdvantage(std::int64_t nowUs) const;

    RollbackGame& game_;
    Transport& link_;
    SessionConfig config_;
    SessionStats stats_;

    std::uint32_t current_ = 0;
    std::vector<StepInput> localInputs_;   // by step; the first inputDelay are empty
    std::vector<StepInput> remoteInputs_;  // confirmed, by step, without gaps
    std::vector<StepInput> remoteUsed_;    // what each run step used for the other side
    std::optional<std::uint32_t> firstWrong_;
    std::vector<SavedState> saved_;  // ring by step
    std::uint32_t peerAck_ = 0;      // the first of this side's inputs the peer lacks
    StepInput pending_;              // input of ticks that ran no step, not yet carried
    bool hasPending_ = false;

    std::map<std::uint32_t, std::uint64_t> myChecksums_;
    std::map<std::uint32_t, std::uint64_t> peerChecksums_;
    std::uint32_t checkedUpTo_ = 0;  // checksum steps up to here are in myChecksums_
    std::optional<ChecksumReport> lastReport_;

    std::int64_t startUs_ = -1;
    std::int64_t lastHeardUs_ = 0;
    std::uint32_t peerStep_ = 0;
    std::int64_t peerStepHeardUs_ = 0;
    double peerAdvantage_ = 0;
    bool heardPeer_ = false;
    std::uint32_t peerSentMs_ = 0;
    std::int64_t peerSentHeardUs_ = 0;
    std::uint32_t stepsSinceSyncWait_ = 0;

    SessionEnd end_ = SessionEnd::None;
    std::string endMessage_;
    std::uint32_t desyncStep_ = 0;
    std::vector<std::uint8_t> packet_;
};

}  // namespace net
