// Between the fight controls' commands and the per-step input the rollback layer carries. A side
// folds the commands its controls gave during a step into that step's input; each side's match is
// then told the commands that input stands for, in one fixed order, so both games (the local side's
// too) see exactly the same commands at the same step.
#pragma once

#include <vector>

#include "FightCommand.h"
#include "StepInput.h"

namespace net {

// `input` with one more command of the same step: a gesture's code (the step's last one counts), the
// Guard held or let go, the control set switched.
StepInput foldCommand(StepInput input, const FightCommand& command);

// The commands that turn the step before (`previous`) into `input`, in this order: the set switch,
// the Guard's change, the gesture.
std::vector<FightCommand> commandsOf(const StepInput& input, const StepInput& previous);

}  // namespace net
