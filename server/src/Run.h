// A submitted single-player run: its parameters as the game sends them, and the checks that
// refuse what no twelve-stage run can give.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ranking {

// The numeric run parameters, in the order the game writes them.
enum RunField : std::size_t {
    ScoreSum,
    CountKo,
    CountDecision,
    CountShorttimeKo,
    CountFulltimeKo,
    CountCounterKo,
    CountImpactKo,
    CountScratcher,
    CountSweet,
    CountFirst,
    CountFirstC,
    CountUntouchble,
    CountHeadShot,
    CountRetry,
    CountFree01,
    CountFree02,
    CountFree03,
    CountFree04,
    RunFieldCount
};

// Query key (and ranking reply member) of each numeric field.
extern const std::array<const char*, RunFieldCount> runFieldNames;

struct SubmittedRun {
    std::string code01;  // the player's character name
    std::string code02;  // the run title
    std::array<std::int32_t, RunFieldCount> values{};
};

// Limits of one twelve-stage run, worked out from the stage scoring rules (see
// docs/ranking-service.md for the derivation).
namespace bounds {
inline constexpr int stages = 12;
// Steps of one stage attempt: a two-minute clock at 60 steps per second. The player lands at
// most one hit per step, so this also bounds the head hits of one attempt.
inline constexpr int stepsPerAttempt = 7200;
// Retries of a whole run. The game itself sets no limit; a run retried more often than this
// (each retry is a full fight) is taken as forged.
inline constexpr int maxRetries = 9999;
// Best stage score without head hits: 80 x 1.2 x 1.2 = 115 (truncated), +30 scratcher or
// sweet, +12 counter first shot (the untouchable +20 never comes with the 80 win).
inline constexpr int maxStageScoreWithoutHeadHits = 157;
// Worst stage wins without retries: a K.O. win scores at least 30, a win on decision 10.
inline constexpr int minKoWinScore = 30;
inline constexpr int minDecisionWinScore = 10;
inline constexpr int retryPenalty = 5;
inline constexpr std::size_t maxCharacterNameLength = 32;
}  // namespace bounds

// The title the game gives a run with these counters ("----" when no test holds).
std::string_view runTitle(const SubmittedRun& run);

// nullopt when the run is one a twelve-stage run can give; otherwise a short reason.
std::optional<std::string> checkRun(const SubmittedRun& run);

}  // namespace ranking
