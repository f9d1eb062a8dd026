// The controls answer each input with a command and change nothing themselves: the scene carries
// the command out, and only then does the match (or the menu) change.
#include "CaseNames.h"
#include "SceneTestSupport.h"

#include "FightCommand.h"

namespace {

eng::Touch touchAt(const eng::Vec2& p) {
    eng::Touch t;
    t.location = t.startLocation = t.previousLocation = p;
    return t;
}

// The match's state that a command could change, to see that asking changed none of it.
struct PlayerControlState {
    std::vector<int> queue;
    int tapCount, flickCount, ctrlSet;
    bool operator==(const PlayerControlState&) const = default;
};

PlayerControlState stateOf(const Fighter& f) {
    return {{f.ctrlQueue.begin(), f.ctrlQueue.end()}, f.tapCount, f.flickCount, f.ctrlSet};
}

struct ButtonCase {
    const char* name;
    eng::Vec2 at;
    ControlCommand expected;
};
void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class ButtonCommands : public FightSceneTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonCommands, AreAnsweredWithoutChangingTheFight) {
    const ButtonCase& c = GetParam();
    SceneFighting* s = start(2);
    skipLeadIn();
    ticks(1);
    const PlayerControlState before = stateOf(*s->match.player);
    const ControlCommand answer = s->controls().onTouchBegan(touchAt(c.at));
    EXPECT_EQ(answer.fight, c.expected.fight);
    EXPECT_EQ(answer.menu, c.expected.menu);
    EXPECT_EQ(stateOf(*s->match.player), before) << "the controls only ask";
    EXPECT_FALSE(s->pauseMenuShown) << "the controls only ask";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonCommands,
    ::testing::Values(
        ButtonCase{"Pause", at::pause, ControlCommand::of(MenuCommand::OpenPauseMenu)},
        ButtonCase{"Guard", at::guard, ControlCommand::of(FightCommand::of(FightCommand::Type::HoldGuard))},
        ButtonCase{"Switch", at::switchButton,
                   ControlCommand::of(FightCommand::of(FightCommand::Type::SwitchSet))},
        ButtonCase{"an open spot starts a gesture and asks nothing yet", at::open, ControlCommand{}}),
    casenames::ByName());

TEST_F(FightSceneTest, GesturesBecomeCommandsThatTheMatchChainsWhenCarriedOut) {
    SceneFighting* s = start(2);
    skipLeadIn();
    ticks(1);
    FightControls& controls = s->controls();
    const auto rightFlick = [&] {
        controls.onTouchBegan(touchAt(at::open));
        return controls.onTouchMoved(touchAt(at::open + eng::Vec2{50, 0}));
    };
    // The recogniser's own code is the chain's first blow every time: the chain is the match's.
    const ControlCommand first = rightFlick();
    EXPECT_EQ(first.fight, FightCommand::gesture(ControlCode::kRightFlick01));
    EXPECT_TRUE(s->match.player->ctrlQueue.empty());
    EXPECT_EQ(s->match.player->flickCount, 0);
    s->carryOut(first);
    EXPECT_EQ(s->match.player->ctrlQueue.back(), ControlCode::kRightFlick01);

    const ControlCommand second = rightFlick();
    EXPECT_EQ(second, first) << "the same gesture asks the same";
    s->carryOut(second);
    EXPECT_EQ(s->match.player->ctrlQueue.back(), ControlCode::kRightFlick02) << "the chain's second blow";
}

TEST_F(FightSceneTest, AMatchCommandCarriedOutTwiceAtTheSameStateGivesTheSameCode) {
    // What a recording or a networked peer relies on: the command alone, given to the match in the
    // same state, queues the same code.
    SceneFighting* s = start(2);
    skipLeadIn();
    ticks(1);
    const FightCommand tap = FightCommand::gesture(ControlCode::kTap01);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) queued.push_back(s->match.carryOut(kPlayerSide, tap));
    const int chain = s->match.player->tapChainMax[s->match.player->ctrlSet];
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(1 + i % chain);
    EXPECT_EQ(queued, expected);
    EXPECT_EQ(s->match.carryOut(kPlayerSide, FightCommand{}), ControlCode::kNoCode) << "nothing asked";
}
