// One side of a network match with rollback: receive, correct, run, send, once a tick.
#include "RollbackSession.h"

#include <algorithm>
#include <cmath>

namespace net {
namespace {

// Runs the local game without waiting for the opponent's inputs: missing ones are guessed, and
// when a real one differs from the guess, the saved state of that step is loaded and the steps
// since are run again. tick() drives it in a fixed order: receive, correct, compare checksums,
// then wait or run one step, then send. localInputs_, remoteInputs_ and remoteUsed_ are indexed by
// step, and current_ is the next step to run. finish() sets end_, after which tick() does nothing
// more.
constexpr double kStepUs = 1'000'000.0 / 60.0;
constexpr double kStepMs = 1000.0 / 60.0;
// Copies of the leave packet sent: one may be lost.
constexpr int kLeaveCopies = 3;

// Wraps after 2^32 ms, about 49.7 days; users of the value take unsigned differences, which
// survive the wrap.
std::uint32_t millis(std::int64_t us) {
    return static_cast<std::uint32_t>(us / 1000);
}

}  // namespace

// Delays by the one-way trip, rounded up to whole steps: 80 ms is 40 ms one way, 2.4 steps, so 3
// before the clamp. The tiny subtraction keeps 100 ms, exactly 3 steps, from becoming 4 through
// floating-point error.
int chooseInputDelay(double roundTripMs) {
    const double oneWaySteps = std::max(0.0, roundTripMs) / 2.0 / kStepMs;
    const int delay = static_cast<int>(std::ceil(oneWaySteps - 1e-9));
    return std::clamp(delay, kMinInputDelay, kMaxInputDelay);
}

RollbackSession::RollbackSession(RollbackGame& game, Transport& link, SessionConfig config)
    : game_(game), link_(link), config_(config) {
    config_.inputDelay = std::clamp(config_.inputDelay, kMinInputDelay, kMaxInputDelay);
    config_.maxRollback = std::max(1, config_.maxRollback);
    config_.checksumInterval = std::max(1, config_.checksumInterval);
    // The first steps run on blank inputs, and this offset is what makes the delay: with 3 blanks,
    // the first real input lands at index 3 and is used at step 3.
    localInputs_.assign(static_cast<std::size_t>(config_.inputDelay), StepInput{});
    // A ring indexed by step modulo its size. A rollback goes back at most maxRollback steps, so
    // that state has not been overwritten yet: with 8 there are 10 slots, and step 12 replaces
    // step 2.
    saved_.resize(static_cast<std::size_t>(config_.maxRollback) + 2);
}

bool RollbackSession::tick(const StepInput& local, std::int64_t nowUs) {
    if (end_ != SessionEnd::None) return false;
    // A negative startUs_ marks the first tick; the silence limit counts from here until a packet
    // is heard.
    if (startUs_ < 0) {
        startUs_ = nowUs;
        lastHeardUs_ = nowUs;
    }
    ++stats_.ticks;
    // After a waiting tick the earlier input is still pending, so the new one is merged in rather
    // than replacing it.
    pending_ = hasPending_ ? pending_.mergedWith(local) : local;
    hasPending_ = true;

    receiveAll(nowUs);
    if (end_ != SessionEnd::None) return false;
    // Must come before a new step is run, which would otherwise build on a state from a wrong
    // guess, and before checksums are taken.
    correctMispredictions();
    reportConfirmedChecksums();
    if (end_ != SessionEnd::None) return false;
    if (nowUs - lastHeardUs_ > config_.silenceLimitUs) {
        finish(SessionEnd::OpponentLeft, "Opponent left", false);
        return false;
    }

    bool ran = false;
    if (mustWait(nowUs)) {
        ++stats_.framesWaited;
    } else {
        runStep();
        ran = true;
        // The step just run may have reached a checksum step whose inputs are all known; its sum
        // can then go out with this tick's packet.
        reportConfirmedChecksums();
        if (end_ != SessionEnd::None) return true;
    }
    // Sent on waiting ticks too: the opponent may itself be waiting for these inputs.
    sendInputs(nowUs);
    return ran;
}

void RollbackSession::leave() {
    if (end_ == SessionEnd::None) finish(SessionEnd::Left, "You left", true);
}

// Steps for which both sides' real inputs are known. Either list can be the shorter one.
std::uint32_t RollbackSession::confirmedSteps() const {
    return static_cast<std::uint32_t>(std::min(remoteInputs_.size(), localInputs_.size()));
}

std::array<StepInput, 2> RollbackSession::confirmedInputs(std::uint32_t step) const {
    if (step >= confirmedSteps()) return {};
    const StepInput& mine = localInputs_[step];
    const StepInput& theirs = remoteInputs_[step];
    return config_.localSide == 0 ? std::array<StepInput, 2>{mine, theirs}
                                  : std::array<StepInput, 2>{theirs, mine};
}

void RollbackSession::receiveAll(std::int64_t nowUs) {
    while (end_ == SessionEnd::None && link_.receive(packet_)) {
        ++stats_.packetsReceived;
        stats_.bytesReceived += static_cast<long>(packet_.size());
        const auto decoded = decodePacket(packet_.data(), packet_.size());
        if (!decoded) {
            badPacket();
            continue;
        }
        if (decoded->leave) {
            const LeavePacket& leave = *decoded->leave;
            if (leave.reason == LeavePacket::Desync) {
                finish(SessionEnd::Desync,
                       "Desync at step " + std::to_string(leave.step) + ": the match ends", false,
                       leave.step);
            } else {
                // Left and Dropped end the match alike here. No leave packet goes back, since the
                // sender has already finished.
                finish(SessionEnd::OpponentLeft, "Opponent left", false);
            }
            return;
        }
        if (!plausible(*decoded->input)) {
            badPacket();
            continue;
        }
        takeInputPacket(*decoded->input, nowUs);
    }
}

// An honest peer sends its inputs from the first one this side lacks (never past it), never more
// than its input delay past its own step, never runs further past this side's inputs than the
// rollback limit allows, acknowledges only inputs that were sent, never changes an input it sent
// before and reports checksums only of checksum steps.
bool RollbackSession::plausible(const InputPacket& p) const {
    const std::uint64_t known = remoteInputs_.size();
    // Added in 64 bits, so a firstInput near the 32-bit maximum cannot wrap round and pass the
    // checks.
    const std::uint64_t inputsEnd = std::uint64_t{p.firstInput} + p.inputs.size();
    if (p.firstInput > known) return false;
    if (inputsEnd > std::uint64_t{p.step} + kMaxInputDelay) return false;
    // The peer stops once it has guessed maxRollback steps: with 30 inputs here and a limit of 8,
    // it can be at step 38 at most.
    if (std::uint64_t{p.step} > localInputs_.size() + static_cast<std::uint64_t>(config_.maxRollback))
        return false;
    if (p.ack > localInputs_.size()) return false;
    for (std::size_t i = 0; i < p.inputs.size(); ++i) {
        const std::uint64_t step = std::uint64_t{p.firstInput} + i;
        if (step < known && !(remoteInputs_[step] == p.inputs[i])) return false;
    }
    if (p.report) {
        const auto interval = static_cast<std::uint32_t>(config_.checksumInterval);
        if (p.report->step == 0 || p.report->step % interval != 0 || p.report->step > p.step) return false;
    }
    return true;
}

void RollbackSession::takeInputPacket(const InputPacket& p, std::int64_t nowUs) {
    lastHeardUs_ = nowUs;
    // Packets can arrive out of order, and a late one must not move the peer back. An equal step
    // counts, because a waiting peer repeats its step with a fresh advantage.
    if (!heardPeer_ || p.step >= peerStep_) {
        peerStep_ = p.step;
        peerStepHeardUs_ = nowUs;
        peerAdvantage_ = p.advantage / 4.0;
    }
    // The signed difference orders clocks across the wrap: 5 after 0xFFFFFFFE gives 7, so it is
    // newer.
    if (!heardPeer_ || static_cast<std::int32_t>(p.sentMs - peerSentMs_) > 0) {
        peerSentMs_ = p.sentMs;
        peerSentHeardUs_ = nowUs;
    }
    heardPeer_ = true;
    peerAck_ = std::max(peerAck_, p.ack);

    if (p.hasEcho) {
        // The peer's holding time is taken out: now 5000, echo 4900, held 20 gives 80 ms. A
        // negative result wraps to a huge number and fails the limit below.
        const std::uint32_t sample = millis(nowUs) - p.echoMs - p.echoHoldMs;
        if (sample < 10'000) {
            // A negative average means no sample yet. Later samples count one eighth: 80 followed
            // by 120 gives 85.
            stats_.roundTripMs =
                stats_.roundTripMs < 0 ? sample : stats_.roundTripMs * 0.875 + sample * 0.125;
        }
    }

    for (std::size_t i = 0; i < p.inputs.size(); ++i) {
        const std::uint32_t step = p.firstInput + static_cast<std::uint32_t>(i);
        // Inputs are appended strictly in step order; the others here are repeats, which
        // plausible() has already compared.
        if (step != remoteInputs_.size()) continue;
        remoteInputs_.push_back(p.inputs[i]);
        // Only a step already run can have used a wrong guess. The earliest one is kept, since
        // replaying from there covers the later ones.
        if (step < current_ && !(remoteUsed_[step] == p.inputs[i])) {
            firstWrong_ = std::min(firstWrong_.value_or(step), step);
        }
    }

    if (p.report) {
        peerChecksums_[p.report->step] = p.report->sum;
        // Whichever sum comes second triggers the comparison: here if ours is already known, else
        // in reportConfirmedChecksums(). myChecksums_ holds sums of confirmed steps only, so a
        // guess cannot cause a false alarm.
        const auto mine = myChecksums_.find(p.report->step);
        if (mine != myChecksums_.end() && mine->second != p.report->sum) {
            finish(SessionEnd::Desync,
                   "Desync at step " + std::to_string(p.report->step) + ": the match ends", true,
                   p.report->step);
        }
    }
}

void RollbackSession::badPacket() {
    // Counts unreadable and implausible packets together over the whole session; good packets do
    // not reset it.
    ++stats_.badPackets;
    if (stats_.badPackets >= config_.badPacketLimit) {
        finish(SessionEnd::PeerDropped, "Opponent dropped: too many broken packets", true);
    }
}

void RollbackSession::correctMispredictions() {
    if (!firstWrong_) return;
    const std::uint32_t from = *firstWrong_;
    firstWrong_.reset();
    const SavedState& start = saved_[from % saved_.size()];
    if (start.step != from || !game_.load(start.bytes)) {
        // Cannot happen while the rollback limit holds; ending beats running on a wrong state.
        finish(SessionEnd::Desync, "Desync at step " + std::to_string(from) + ": the match ends", true, from);
        return;
    }
    const std::uint32_t depth = current_ - from;
    ++stats_.rollbacks;
    stats_.stepsReplayed += depth;
    stats_.rollbackDepths.push_back(static_cast<int>(depth));
    for (std::uint32_t step = from; step < current_; ++step) {
        // The state of `from` was just loaded and is still right; the later slots hold states from
        // the wrong guess and are rewritten. With current_ 20 and step 16 wrong, steps 16 to 19
        // run again and 17 to 19 are saved again.
        if (step != from) saveState(step);
        const StepInput remote = remoteInputFor(step);
        // Steps whose input is still missing get a new guess, and that is what the real input must
        // be compared with later.
        remoteUsed_[step] = remote;
        const StepInput& mine = localInputs_[step];
        if (config_.localSide == 0) {
            game_.step(mine, remote);
        } else {
            game_.step(remote, mine);
        }
    }
}

void RollbackSession::reportConfirmedChecksums() {
    const auto interval = static_cast<std::uint32_t>(config_.checksumInterval);
    // The state at the start of a step depends on the inputs before it, so `step` may equal the
    // limit. With checkedUpTo_ 120, interval 60 and limit 185, step 180 is taken and 240 is left
    // for later.
    const std::uint32_t limit = std::min(confirmedSteps(), current_);
    for (std::uint32_t step = checkedUpTo_ + interval; step <= limit; step += interval) {
        checkedUpTo_ = step;
        const SavedState& slot = saved_[step % saved_.size()];
        std::uint64_t sum = 0;
        // The state of current_ is not in the ring until runStep() saves it, so the sum comes from
        // the game itself.
        if (step == current_) {
            sum = game_.checksum();
        } else if (slot.step == step && slot.checksum) {
            sum = *slot.checksum;
        } else {
            continue;
        }
        myChecksums_[step] = sum;
        // Goes out with every input packet until a newer one replaces it, so a lost packet does
        // not lose the report.
        lastReport_ = ChecksumReport{step, sum};
        const auto theirs = peerChecksums_.find(step);
        if (theirs != peerChecksums_.end() && theirs->second != sum) {
            finish(SessionEnd::Desync, "Desync at step " + std::to_string(step) + ": the match ends", true,
                   step);
            return;
        }
    }
    // Reports of steps already compared are no longer needed.
    peerChecksums_.erase(peerChecksums_.begin(), peerChecksums_.upper_bound(checkedUpTo_));
}

double RollbackSession::localAdvantage(std::int64_t nowUs) const {
    if (!heardPeer_) return 0;
    const double oneWayUs = std::max(0.0, stats_.roundTripMs) * 500.0;
    // Moves the peer's last known step on by the time since: step 100 heard 10 ms ago with an 80
    // ms round trip is 50 ms, 3 steps, so 103. At current_ 105 the advantage is 2.
    const double peerNow = peerStep_ + (static_cast<double>(nowUs - peerStepHeardUs_) + oneWayUs) / kStepUs;
    return current_ - peerNow;
}

bool RollbackSession::mustWait(std::int64_t nowUs) {
    // The input delay can put the peer's inputs ahead of current_, where a plain unsigned
    // subtraction would wrap.
    const std::uint64_t predicted = current_ >= remoteInputs_.size() ? current_ - remoteInputs_.size() : 0;
    if (predicted >= static_cast<std::uint64_t>(config_.maxRollback)) return true;
    if (heardPeer_ && stepsSinceSyncWait_ >= static_cast<std::uint32_t>(config_.syncWaitSpacing)) {
        // Half the difference of the two sides' views, so an error in the one-way time that both
        // share cancels out: 3 here and -1 there gives 2, and this side skips a step.
        const double gap = (localAdvantage(nowUs) - peerAdvantage_) / 2.0;
        if (gap >= 1.0) {
            stepsSinceSyncWait_ = 0;
            ++stats_.syncWaits;
            return true;
        }
    }
    return false;
}

StepInput RollbackSession::remoteInputFor(std::uint32_t step) const {
    if (step < remoteInputs_.size()) return remoteInputs_[step];
    // However far ahead the step is, the guess starts from the last real input, not from an
    // earlier guess.
    return remoteInputs_.empty() ? StepInput{} : remoteInputs_.back().predictedNext();
}

void RollbackSession::saveState(std::uint32_t step) {
    SavedState& slot = saved_[step % saved_.size()];
    slot.step = step;
    game_.save(slot.bytes);
    if (step % static_cast<std::uint32_t>(config_.checksumInterval) == 0) {
        // May be the sum of a guessed state; a replay overwrites it, and it is read only once the
        // step is confirmed.
        slot.checksum = game_.checksum();
    } else {
        slot.checksum.reset();
    }
}

void RollbackSession::runStep() {
    // Pushed first so that localInputs_[current_] exists whatever the delay. With delay 3 at step
    // 10 this becomes the input of step 13.
    localInputs_.push_back(pending_);
    pending_ = StepInput{};
    hasPending_ = false;
    // The slot must hold the state before the step, since a rollback runs this step again.
    saveState(current_);
    const StepInput remote = remoteInputFor(current_);
    remoteUsed_.push_back(remote);
    const StepInput& mine = localInputs_[current_];
    if (config_.localSide == 0) {
        game_.step(mine, remote);
    } else {
        game_.step(remote, mine);
    }
    ++current_;
    ++stepsSinceSyncWait_;
}

void RollbackSession::sendInputs(std::int64_t nowUs) {
    InputPacket p;
    p.step = current_;
    // Quarter steps in a signed byte: 1.5 steps is sent as 6, and the clamp caps it at 31.75 steps
    // either way.
    p.advantage = static_cast<std::int8_t>(std::clamp(std::lround(localAdvantage(nowUs) * 4.0), -127L, 127L));
    p.ack = static_cast<std::uint32_t>(remoteInputs_.size());
    const std::size_t first = std::min<std::size_t>(peerAck_, localInputs_.size());
    // Starts at the oldest unacknowledged input, so with 40 waiting the first 32 go now and the
    // rest once the peer's acknowledgement moves on.
    const std::size_t count = std::min(localInputs_.size() - first, kMaxInputsPerPacket);
    p.firstInput = static_cast<std::uint32_t>(first);
    p.inputs.assign(localInputs_.begin() + static_cast<std::ptrdiff_t>(first),
                    localInputs_.begin() + static_cast<std::ptrdiff_t>(first + count));
    p.sentMs = millis(nowUs);
    if (heardPeer_) {
        p.hasEcho = true;
        p.echoMs = peerSentMs_;
        p.echoHoldMs =
            static_cast<std::uint16_t>(std::min<std::int64_t>(65535, (nowUs - peerSentHeardUs_) / 1000));
    }
    p.report = lastReport_;
    const auto bytes = encodePacket(p);
    link_.send(bytes);
    ++stats_.packetsSent;
    stats_.bytesSent += static_cast<long>(bytes.size());
}

void RollbackSession::finish(SessionEnd why, const std::string& message, bool tellPeer, std::uint32_t step) {
    end_ = why;
    endMessage_ = message;
    desyncStep_ = step;
    if (!tellPeer) return;
    LeavePacket leave;
    leave.reason = why == SessionEnd::Desync        ? LeavePacket::Desync
                   : why == SessionEnd::PeerDropped ? LeavePacket::Dropped
                                                    : LeavePacket::Left;
    leave.step = step;
    const auto bytes = encodePacket(leave);
    // Nothing acknowledges a leave packet, and tick() sends nothing after the end, so the copies
    // go out now.
    for (int i = 0; i < kLeaveCopies; ++i) {
        link_.send(bytes);
        ++stats_.packetsSent;
        stats_.bytesSent += static_cast<long>(bytes.size());
    }
}

}  // namespace net
