// The controls' commands folded into a step's input and the commands that input stands for.
#include "CommandInput.h"

#include <gtest/gtest.h>

#include "CaseNames.h"

namespace {

using net::StepInput;
using Type = FightCommand::Type;

// The commands are folded one after another onto what previous predicts, and the result is
// compared with folded. The list in told can be shorter than commands or in another order, because
// one input holds a single code and no record of order.
struct FoldCase {
    std::string name;
    StepInput previous;
    std::vector<FightCommand> commands;
    StepInput folded;
    std::vector<FightCommand> told;  // what each match is told for the step
};
void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandInputTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(CommandInputTest, FoldsIntoOneInputAndUnfoldsInAFixedOrder) {
    const FoldCase& c = GetParam();
    // Starting from the prediction carries a held guard into the step, so the row with no commands
    // still expects guardHeld to be true.
    StepInput input = c.previous.predictedNext();
    for (const FightCommand& command : c.commands) input = net::foldCommand(input, command);
    EXPECT_EQ(input, c.folded);
    // The previous input is needed because the guard is told as a change: held before and held now
    // gives no command.
    EXPECT_EQ(net::commandsOf(input, c.previous), c.told);
    // What the other side is told folds back into the same input.
    StepInput again = c.previous.predictedNext();
    for (const FightCommand& command : net::commandsOf(input, c.previous))
        again = net::foldCommand(again, command);
    EXPECT_EQ(again, input);
}

const FightCommand kHold = FightCommand::of(Type::HoldGuard);
const FightCommand kRelease = FightCommand::of(Type::ReleaseGuard);
const FightCommand kSwitch = FightCommand::of(Type::SwitchSet);

// The braces of a StepInput are code, guardHeld and switchSet, and empty braces mean no code,
// guard down and no switch. Gestures 1 and then 5 leave 5, while gesture 40 leaves no code at all.
// In the flick row, {12, false, true} comes back as the switch and then gesture 12, although the
// gesture was made first.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandInputTest,
    ::testing::Values(
        FoldCase{"nothing happened", {}, {}, {}, {}},
        FoldCase{"a tap", {}, {FightCommand::gesture(1)}, {1, false, false}, {FightCommand::gesture(1)}},
        FoldCase{"the guard taken up", {}, {kHold}, {StepInput::kNoCode, true, false}, {kHold}},
        FoldCase{"the guard still held tells nothing new",
                 {StepInput::kNoCode, true, false},
                 {},
                 {StepInput::kNoCode, true, false},
                 {}},
        FoldCase{"the guard let go", {StepInput::kNoCode, true, false}, {kRelease}, {}, {kRelease}},
        FoldCase{"a flick then a switch is told switch first",
                 {},
                 {FightCommand::gesture(12), kSwitch},
                 {12, false, true},
                 {kSwitch, FightCommand::gesture(12)}},
        FoldCase{"the step's last gesture counts",
                 {},
                 {FightCommand::gesture(1), FightCommand::gesture(5)},
                 {5, false, false},
                 {FightCommand::gesture(5)}},
        FoldCase{"the guard held and let go in one step is no change", {}, {kHold, kRelease}, {}, {}},
        FoldCase{"a code outside the recogniser's is dropped", {}, {FightCommand::gesture(40)}, {}, {}}),
    casenames::ByName{});

}  // namespace
