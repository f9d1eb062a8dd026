// Stage scoring: the result board's text and the stage score. The run record and its summary are
// RunRecord's.
#pragma once

#include <string>

#include "RunRecord.h"

struct StageScore {
    std::string text;  // the result board's body
    int score = 0;     // the stage score, not yet added to the running score
};

// Scores the stage just won from the per-stage fields. The score is computed in single precision,
// step by step, and truncated toward zero.
StageScore scoreStage(const GameManager& g);
