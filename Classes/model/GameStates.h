// Names for the integer states the scenes hand each other and the match steps through: the game
// mode of the shared game state, and a fight's phase and outcome. They stay plain ints because the
// shared state and the stored run keep them as numbers.
#pragma once

// GameManager::gameMode.
namespace GameMode {
inline constexpr int kSingle = 0;           // a single-player run, started new
inline constexpr int kSingleContinued = 1;  // a single-player run, continued from the stored record
inline constexpr int kFreeFight = 2;
inline constexpr int kPractice = 3;  // no clock, no time-out, no knock-out

// The two modes of the single-player run, which keep the run record.
inline constexpr bool isSingleRun(int mode) {
    return mode == kSingle || mode == kSingleContinued;
}
}  // namespace GameMode

// FightMatch::fightPhase (and SceneFighting::fightPhase, the same value).
namespace FightPhase {
inline constexpr int kOpeningWait = 0;
inline constexpr int kGetSet = 1;
inline constexpr int kReady = 2;
inline constexpr int kGo = 3;
inline constexpr int kFight = 4;
inline constexpr int kKnockOutCalled = 5;
inline constexpr int kTimeOutCalled = 6;
inline constexpr int kStageOver = 7;
}  // namespace FightPhase

// FightMatch::stageOutcome.
namespace StageOutcome {
inline constexpr int kUndecided = 0;
inline constexpr int kPlayerWon = 1;
inline constexpr int kPlayerLost = 2;
}  // namespace StageOutcome
