// The record of a single-player run: one table of the run's fields and the stage's fields, with the
// settings key each run field is kept under. Saving, loading, clearing, the per-stage reset, the
// start of a new run, the counters a won stage advances and the run summary all walk this table.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "GameManager.h"

struct RunRecordField {
    enum class Kind {
        RunChoice,   // which run: the character and the stored stage; kept when a run starts anew
        RunScore,    // the running score
        RunCounter,  // advanced at the moment a stage is won
        Stage,       // belongs to the stage being fought; never stored
    };
    // Settings key (integer; a missing key reads as 0), nullptr for a stage field.
    const char* key;
    // The field the key is read into, and the one it is written from. They differ only for the
    // stage key, which is written from the current stage and read into scoreStage.
    int GameManager::*readInto;
    int GameManager::*writtenFrom;
    Kind kind;
    // The run summary: its line order (1 first, 0 not shown) and the text after the value.
    int summaryPlace;
    const char* summaryText;

    constexpr bool stored() const { return key != nullptr; }
};

namespace runrecord_rows {
using GM = GameManager;
using Kind = RunRecordField::Kind;
constexpr RunRecordField run(const char* key, int GM::*field, Kind kind, int place = 0,
                             const char* text = nullptr) {
    return {key, field, field, kind, place, text};
}
constexpr RunRecordField stage(int GM::*field) {
    return {nullptr, field, field, Kind::Stage, 0, nullptr};
}

// Stored fields first, in the order every operation writes and reads their keys. The keys keep
// their shipped spelling ("count_untouchble_saved"): saved runs depend on it.
inline constexpr auto kTable = std::to_array<RunRecordField>({
    run("score_character_saved", &GM::scoreCharacter, Kind::RunChoice),
    {"stage_num_saved", &GM::scoreStage, &GM::stageNum, Kind::RunChoice, 0, nullptr},
    run("score_sum_saved", &GM::scoreSum, Kind::RunScore),
    run("count_decision_saved", &GM::countDecision, Kind::RunCounter, 2, " Decision\n"),
    run("count_ko_saved", &GM::countKo, Kind::RunCounter, 1, " K.O./ "),
    run("count_counter_ko_saved", &GM::countCounterKo, Kind::RunCounter, 5, " Counter K.O./ "),
    run("count_impact_ko_saved", &GM::countImpactKo, Kind::RunCounter, 6, " Impact K.O.\n"),
    run("count_fulltime_ko_saved", &GM::countFulltimeKo, Kind::RunCounter, 4, " K.O. in last 10seconds\n"),
    run("count_shorttime_ko_saved", &GM::countShorttimeKo, Kind::RunCounter, 3, " Very short time K.O.\n"),
    run("count_retry_saved", &GM::countRetry, Kind::RunCounter, 13, " Retry\n"),
    run("count_scratcher_saved", &GM::countScratcher, Kind::RunCounter, 7, " Scratch K.O./ "),
    run("count_sweet_saved", &GM::countSweet, Kind::RunCounter, 8, " Sweet K.O.\n"),
    run("count_first_saved", &GM::countFirst, Kind::RunCounter, 9, " FirstShot/ "),
    run("count_first_c_saved", &GM::countFirstC, Kind::RunCounter, 10, " FirstShot(counter)\n"),
    run("count_untouchble_saved", &GM::countUntouchble, Kind::RunCounter, 11, " Untouchable\n"),
    run("count_head_shot_saved", &GM::countHeadShot, Kind::RunCounter, 12, " Head shot\n"),
    stage(&GM::thisStageScore),
    stage(&GM::winScore),
    stage(&GM::stageCounterKo),
    stage(&GM::stageImpactKo),
    stage(&GM::stageRetry),
    stage(&GM::stageScratcher),
    stage(&GM::stageSweet),
    stage(&GM::stageFirst),
    stage(&GM::stageFirstC),
    stage(&GM::stageDamaged),
    stage(&GM::stageHeadShot),
});
}  // namespace runrecord_rows

class RunRecord {
  public:
    // The table (see runrecord_rows::kTable).
    static constexpr const auto& kFields = runrecord_rows::kTable;

    static constexpr int count(RunRecordField::Kind kind) {
        int n = 0;
        for (const RunRecordField& f : kFields) n += f.kind == kind ? 1 : 0;
        return n;
    }

    // The keys of the stored fields, in table order.
    static std::vector<const char*> keys();

    // Writes the stored fields to the settings store (the stage key from stageNum).
    static void save(const GameManager& g);
    // Reads the stored fields back, a missing key as 0 (the stage key into scoreStage).
    static void load(GameManager& g);
    // Writes 0 to every key; the fields stay as they are.
    static void clear();
    // The per-stage fields (thisStageScore through stageHeadShot) back to 0.
    static void resetStage(GameManager& g);
    // A new run in memory: the running score, every run counter and every per-stage field at 0.
    static void startNewRun(GameManager& g);
    // Every run and stage field at 0.
    static void resetAll(GameManager& g);
    // The body of the "Clear!!" board shown after the twelfth stage.
    static std::string summaryText(const GameManager& g);
};

// The run counters a won stage advances (countDecision through countHeadShot), as they stood at one
// moment.
struct RunCounters {
    std::array<int, RunRecord::count(RunRecordField::Kind::RunCounter)> values{};
};
RunCounters captureRunCounters(const GameManager& g);
void restoreRunCounters(GameManager& g, const RunCounters& counters);
