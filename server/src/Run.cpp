// Checks of a submitted run against what a twelve-stage run can give.
#include "Run.h"

#include "Text.h"

namespace ranking {

const std::array<const char*, RunFieldCount> runFieldNames = {
    "score_sum",        "count_ko",         "count_decision",  "count_shorttime_ko", "count_fulltime_ko",
    "count_counter_ko", "count_impact_ko",  "count_scratcher", "count_sweet",        "count_first",
    "count_first_c",    "count_untouchble", "count_head_shot", "count_retry",        "count_free01",
    "count_free02",     "count_free03",     "count_free04"};

namespace {

struct TitleRule {
    RunField counter;
    std::int32_t threshold;
    const char* title;
};

// Tried in order; the first that holds names the run.
constexpr TitleRule titleRules[] = {
    {CountDecision, 7, "The Boredom"},    {CountShorttimeKo, 7, "The Lightning"},
    {CountFulltimeKo, 7, "The Tough"},    {CountUntouchble, 7, "The Untouchable"},
    {CountSweet, 6, "The Sugar"},         {CountImpactKo, 6, "The Rapture"},
    {CountScratcher, 6, "The Scratcher"}, {CountCounterKo, 6, "The Sniper"},
};

// Counters that only a K.O. win advances.
constexpr RunField koCounters[] = {CountShorttimeKo, CountFulltimeKo, CountCounterKo,
                                   CountImpactKo,    CountScratcher,  CountSweet,
                                   CountFirst,       CountFirstC,     CountUntouchble};

// Pairs that never both advance on the same K.O. win.
constexpr std::pair<RunField, RunField> exclusivePairs[] = {
    {CountShorttimeKo, CountFulltimeKo}, {CountScratcher, CountSweet}, {CountFirst, CountFirstC}};

}  // namespace

std::string_view runTitle(const SubmittedRun& run) {
    for (const TitleRule& rule : titleRules)
        if (run.values[rule.counter] >= rule.threshold) return rule.title;
    return "----";
}

std::optional<std::string> checkRun(const SubmittedRun& run) {
    using namespace bounds;
    const auto& v = run.values;
    const auto name = [](RunField f) { return std::string(runFieldNames[f]); };

    const auto nameLength = utf8Length(run.code01);
    if (!nameLength || *nameLength == 0 || *nameLength > maxCharacterNameLength ||
        hasControlCharacter(run.code01))
        return std::string("code01 is not a character name");

    for (std::size_t f = CountKo; f < RunFieldCount; ++f)
        if (v[f] < 0) return name(static_cast<RunField>(f)) + " is negative";
    for (const RunField f : {CountFree01, CountFree02, CountFree03, CountFree04})
        if (v[f] != 0) return name(f) + " must be 0";

    const std::int64_t ko = v[CountKo], decision = v[CountDecision], retry = v[CountRetry];
    // A run is submitted when its last stage is won: every one of the twelve was won once, by
    // K.O. or on decision. Fewer wins is a run left before its end.
    if (ko + decision != stages)
        return std::string("count_ko + count_decision is not 12 (a finished run wins all 12 stages)");
    for (const RunField f : koCounters)
        if (v[f] > ko) return name(f) + " exceeds count_ko";
    for (const auto& [a, b] : exclusivePairs)
        if (std::int64_t(v[a]) + v[b] > ko) return name(a) + " + " + name(b) + " exceeds count_ko";
    if (retry > maxRetries) return std::string("count_retry is out of range");
    // Head hits are counted over every attempt of the stages won by K.O.
    if (v[CountHeadShot] > std::int64_t(stepsPerAttempt) * (ko + retry))
        return std::string("count_head_shot is out of range");

    // Retries of stages won on decision are not counted in count_retry; they can only be
    // bounded by what is left of the run's retry limit.
    const std::int64_t decisionRetries = decision > 0 ? maxRetries - retry : 0;
    const std::int64_t highest = maxStageScoreWithoutHeadHits * (ko + decision) - retryPenalty * retry +
                                 v[CountHeadShot] +
                                 std::int64_t(stepsPerAttempt) * (decision + decisionRetries);
    const std::int64_t lowest =
        minKoWinScore * ko + minDecisionWinScore * decision - retryPenalty * (retry + decisionRetries);
    if (v[ScoreSum] > highest || v[ScoreSum] < lowest)
        return std::string("score_sum is impossible for these counters");

    if (run.code02 != runTitle(run)) return std::string("code02 does not match the counters");
    return std::nullopt;
}

}  // namespace ranking
