// Commands folded into a step's input and unfolded again.
#include "CommandInput.h"

namespace net {

// Works on a copy, so one step's commands are folded by feeding each result into the next call; a
// later gesture replaces an earlier one.
StepInput foldCommand(StepInput input, const FightCommand& command) {
    switch (command.type) {
        case FightCommand::Type::Gesture:
            // A code outside 0 to kCodeCount - 1 leaves the code already in the step unchanged.
            if (command.code >= 0 && command.code < StepInput::kCodeCount) input.code = command.code;
            break;
        case FightCommand::Type::HoldGuard:
            input.guardHeld = true;
            break;
        case FightCommand::Type::ReleaseGuard:
            input.guardHeld = false;
            break;
        case FightCommand::Type::SwitchSet:
            input.switchSet = true;
            break;
        case FightCommand::Type::None:
            break;
    }
    return input;
}

std::vector<FightCommand> commandsOf(const StepInput& input, const StepInput& previous) {
    std::vector<FightCommand> commands;
    if (input.switchSet) commands.push_back(FightCommand::of(FightCommand::Type::SwitchSet));
    // The guard is a held state, so only a change from the previous step yields a command: false
    // then true gives HoldGuard, true then true gives nothing.
    if (input.guardHeld != previous.guardHeld) {
        commands.push_back(FightCommand::of(input.guardHeld ? FightCommand::Type::HoldGuard
                                                            : FightCommand::Type::ReleaseGuard));
    }
    if (input.code != StepInput::kNoCode) commands.push_back(FightCommand::gesture(input.code));
    return commands;
}

}  // namespace net
