// Stage scoring (the result board's text and the stage score), the run summary's text, and the
// single-player run record kept in the settings store.
#pragma once

#include <string>

class GameManager;

struct StageScore {
    std::string text;  // the result board's body
    int score = 0;     // the stage score, not yet added to the running score
};

// Scores the stage just won from the per-stage fields. The score is computed in single precision,
// step by step, and truncated toward zero.
StageScore scoreStage(const GameManager& g);

// The body of the "Clear!!" board shown after the twelfth stage.
std::string runSummaryText(const GameManager& g);

// The run counters a won stage advances (countDecision through countHeadShot), as they stood at one
// moment.
struct RunCounters {
    int values[13] = {};
};
RunCounters captureRunCounters(const GameManager& g);
void restoreRunCounters(GameManager& g, const RunCounters& counters);

// The per-stage fields (thisStageScore through stageHeadShot) back to 0.
void resetStageFields(GameManager& g);

// The sixteen keys of the run record, in the order they are written and read.
inline constexpr const char* kRunRecordKeys[16] = {
    "score_character_saved",    "stage_num_saved",        "score_sum_saved",        "count_decision_saved",
    "count_ko_saved",           "count_counter_ko_saved", "count_impact_ko_saved",  "count_fulltime_ko_saved",
    "count_shorttime_ko_saved", "count_retry_saved",      "count_scratcher_saved",  "count_sweet_saved",
    "count_first_saved",        "count_first_c_saved",    "count_untouchble_saved", "count_head_shot_saved",
};

// Writes the run from the fields (the stage key from the current stageNum).
void saveRunRecord(const GameManager& g);
// Writes 0 to every key of the run record; the fields stay as they are.
void clearRunRecord();
