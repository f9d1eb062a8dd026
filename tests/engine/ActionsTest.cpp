// Timed actions: end values and timing, easing curves, sequences, callbacks and repeats.
#include <cmath>
#include <functional>

#include "Probe.h"
#include "eng/Actions.h"

namespace enginetest {
namespace {

// Runs actions on nodes in a live scene, steps the director by fixed ticks and reads position,
// scale or opacity back in between. Where the tests differ only in the action or easing, they walk
// a table of factories and reset the director before each row; the others script their ticks by
// hand. Expected values follow from 60 ticks per second, so 30 ticks are half of a one-second
// action. The count of running actions shows whether an action has left its node.
struct EndCase {
    const char* what;
    // Called only after the row's director reset and node setup, so no action is shared between
    // rows.
    std::function<eng::IntervalPtr()> make;
    float duration;
    // Folds what the action changes into one number, so one comparison covers both axes: a node at
    // (40, 8) reads 40 * 1000 + 8 = 40008, and scales of 0.5 and 2 read 0.5 * 10 + 2 = 7.
    std::function<float(const eng::Node&)> read;
    float start, end;
};

// Each action reaches exactly its end value after ceil(duration * 60) ticks, not one tick earlier.
TEST_F(EngineTest, EachActionReachesItsEndValueOnTheLastTickOfItsDuration) {
    const EndCase cases[] = {
        {"move by",
         [] {
             return eng::moveBy(0.5f, {30, -12});
         },
         0.5f, [](const eng::Node& n) { return n.getPositionX() * 1000 + n.getPositionY(); }, 10 * 1000 + 20,
         40 * 1000 + 8},
        {"move to",
         [] {
             return eng::moveTo(1.0f, {-5, 70});
         },
         1.0f, [](const eng::Node& n) { return n.getPositionX() * 1000 + n.getPositionY(); }, 10 * 1000 + 20,
         -5 * 1000 + 70},
        {"scale to", [] { return eng::scaleTo(0.25f, 3.0f); }, 0.25f,
         [](const eng::Node& n) { return n.getScaleY(); }, 1, 3},
        {"scale to x and y", [] { return eng::scaleTo(0.3f, 0.5f, 2.0f); }, 0.3f,
         [](const eng::Node& n) { return n.getScaleX() * 10 + n.getScaleY(); }, 11, 7},
        {"fade out", [] { return eng::fadeOut(0.51f); }, 0.51f,
         [](const eng::Node& n) { return float(n.getOpacity()); }, 255, 0},
        {"fade to", [] { return eng::fadeTo(2.0f, 100); }, 2.0f,
         [](const eng::Node& n) { return float(n.getOpacity()); }, 255, 100},
        {"eased move",
         [] {
             // Easing bends the path but not its end: at full progress 1^3 is still 1, so x must
             // land on 110.
             return eng::easeIn(eng::moveTo(0.5f, {110, 20}), 3.0f);
         },
         0.5f, [](const eng::Node& n) { return n.getPositionX(); }, 10, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        director().reset();
        auto scene = runScene();
        auto node = eng::Node::create();
        // The start values of the move rows assume this position; the relative move ends at (10 +
        // 30, 20 - 12) = (40, 8).
        node->setPosition(10, 20);
        scene->addChild(node);
        node->runAction(c.make());
        // Starting an action must not touch the node before the first tick.
        EXPECT_FLOAT_EQ(c.read(*node), c.start);
        // The 1e-4 keeps a product that float rounding left just above a whole number from costing
        // an extra tick: 0.5 s gives 30 ticks, while 0.51 s is 30.6 and gives 31.
        const int total = static_cast<int>(std::ceil(c.duration * 60 - 1e-4));
        ticks(total - 1);
        // Opacity is a whole number, which leaves little room: the fade to 100 stands near 255 -
        // 155 * 119 / 120 = 101.3 one tick before its end.
        EXPECT_NE(c.read(*node), c.end) << "ended a tick early";
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
        ticks(1);
        EXPECT_FLOAT_EQ(c.read(*node), c.end);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(EngineTest, FadeInRisesFromTheCurrentOpacityTo255) {
    auto scene = runScene();
    auto node = eng::Node::create();
    node->setOpacity(55);
    scene->addChild(node);
    node->runAction(eng::fadeIn(1.0f));
    ticks(30);
    // Half of the way from 55 to 255 is 55 + 200 / 2 = 155; a fade that began at 0 would be near
    // 127 here.
    EXPECT_EQ(node->getOpacity(), 155);
    ticks(30);
    EXPECT_EQ(node->getOpacity(), 255);
}

struct EaseCase {
    const char* what;
    std::function<eng::IntervalPtr(eng::IntervalPtr)> ease;
    // Out of the 60 ticks of a one-second move over 100 units: tick 15 is t = 0.25, and expectedX
    // is 100 times the eased t.
    int tick;
    float expectedX;
};

TEST_F(EngineTest, EasingShapesTheProgressWithItsRate) {
    // In-out applies the rate to each half on its own: at t = 0.25 it gives (2 * 0.25)^2 / 2 =
    // 0.125, and at t = 0.75 the mirrored 1 - 0.125 = 0.875.
    const EaseCase cases[] = {
        {"in, half way: t^2", [](auto a) { return eng::easeIn(a, 2.0f); }, 30, 25.0f},
        {"out, half way: t^(1/2)", [](auto a) { return eng::easeOut(a, 2.0f); }, 30, 70.7107f},
        {"in-out, first quarter", [](auto a) { return eng::easeInOut(a, 2.0f); }, 15, 12.5f},
        {"in-out, half way", [](auto a) { return eng::easeInOut(a, 2.0f); }, 30, 50.0f},
        {"in-out, third quarter", [](auto a) { return eng::easeInOut(a, 2.0f); }, 45, 87.5f},
        {"in, rate 3, a quarter", [](auto a) { return eng::easeIn(a, 3.0f); }, 15, 1.5625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        director().reset();
        auto scene = runScene();
        auto node = eng::Node::create();
        scene->addChild(node);
        node->runAction(c.ease(eng::moveBy(1.0f, {100, 0})));
        ticks(c.tick);
        EXPECT_NEAR(node->getPositionX(), c.expectedX, 0.05);
    }
}

TEST_F(EngineTest, SequenceRunsItsActionsInTurnAndCallsFunctionsWhenReached) {
    auto scene = runScene();
    auto node = eng::Node::create();
    scene->addChild(node);
    std::vector<std::pair<std::string, std::uint64_t>> calls;
    // The callback holds calls and node by reference, so both must outlive the sequence.
    auto mark = [&](const char* name) {
        return eng::callFunc([&calls, &node, name, this] {
            calls.emplace_back(name, director().getTotalTicks());
            (void)node;
        });
    };
    node->runAction(eng::sequence({mark("start"), eng::delayTime(0.5f), mark("after delay"),
                                   eng::moveBy(0.5f, {60, 0}), mark("after move"), mark("same tick")}));
    ticks(1);
    ticks(29);
    // The delay fills ticks 0 to 29 exactly, so the second mark has run while no time is left for
    // the move.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    ticks(15);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    ticks(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 60);
    // Ticks are counted before the tick runs: the first tick is tick 0.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"start", 0}, {"after delay", 29}, {"after move", 59}, {"same tick", 59}};
    // Functions take no time: both marks after the move run in the tick that completes it, the
    // 60th, which has number 59.
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineTest, SequenceCarriesTheRestOfAStepIntoTheNextAction) {
    auto scene = runScene();
    auto node = eng::Node::create();
    scene->addChild(node);
    // 0.025 s is one and a half ticks: the move starts half a tick into the second tick.
    node->runAction(eng::sequence({eng::delayTime(0.025f), eng::moveBy(1.0f, {600, 0})}));
    ticks(2);
    // Two ticks are 0.0333 s, which leaves the move 0.0083 s and 600 * 0.0083 = 5 units. A move
    // that waited for the next tick would still be at 0.
    EXPECT_NEAR(node->getPositionX(), 600 * (2.0f / 60 - 0.025f), 0.01);
}

TEST_F(EngineTest, RepeatForeverStartsOverWithoutLosingTime) {
    auto scene = runScene();
    auto node = eng::Node::create();
    scene->addChild(node);
    int rounds = 0;
    node->runAction(eng::repeatForever(eng::sequence(
        {eng::moveBy(0.5f, {10, 0}), eng::moveBy(0.5f, {-10, 0}), eng::callFunc([&] { ++rounds; })})));
    ticks(60);
    EXPECT_NEAR(node->getPositionX(), 0, 1e-3);
    EXPECT_EQ(rounds, 1);
    ticks(30);
    // Time lost on starting over would show here: one missing tick gives 10 * 29 / 30 = 9.67.
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    ticks(600);
    // 690 ticks are eleven and a half rounds, and the callback counts only finished ones.
    EXPECT_EQ(rounds, 11);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(EngineTest, ActionsWaitUntilTheirNodeIsRunning) {
    auto node = eng::Node::create();
    node->runAction(eng::moveBy(0.5f, {30, 0}));
    // These ticks must neither move the node nor use up the action's time: the full 30 ticks are
    // still needed once the node is in the scene.
    ticks(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    auto scene = runScene();
    scene->addChild(node);
    ticks(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
}

TEST_F(EngineTest, ACallbackThatStopsAllActionsEndsTheRestOfItsSequence) {
    auto scene = runScene();
    auto node = eng::Node::create();
    scene->addChild(node);
    bool lateCall = false;
    // The stop comes from inside the sequence while it is being stepped, so the step must not go
    // on to the move or the last callback.
    node->runAction(eng::sequence({eng::callFunc([&] { node->stopAllActions(); }), eng::moveBy(0.1f, {50, 0}),
                                   eng::callFunc([&] { lateCall = true; })}));
    node->runAction(eng::moveBy(1.0f, {0, 60}));
    // Far more than the 6 ticks the move needs, so a sequence that survived would have reached x =
    // 50 and set lateCall.
    ticks(60);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    EXPECT_FALSE(lateCall);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(EngineTest, ACallbackMayRemoveAndDestroyItsOwnNode) {
    auto scene = runScene();
    int calls = 0;
    {
        auto node = eng::Node::create();
        scene->addChild(node);
        // A raw pointer, because a shared one held by the node's own action would keep the node
        // alive.
        eng::Node* raw = node.get();
        node->runAction(eng::sequence({eng::callFunc([raw, &calls] {
                                           ++calls;
                                           raw->removeFromParent();
                                       }),
                                       eng::moveBy(0.5f, {10, 0})}));
    }
    // The test's own reference ended with the block, so removeFromParent can destroy the node
    // while its sequence is being stepped.
    ticks(60);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(EngineTest, StoppingOneActionLeavesTheOthersRunning) {
    auto scene = runScene();
    auto node = eng::Node::create();
    scene->addChild(node);
    // Kept in a variable because stopAction picks out the action by its pointer.
    auto horizontal = eng::moveBy(1.0f, {60, 0});
    node->runAction(horizontal);
    node->runAction(eng::moveBy(1.0f, {0, 60}));
    ticks(30);
    node->stopAction(horizontal.get());
    ticks(30);
    // x stays where the stop left it, at 60 * 30 / 60 = 30, while y goes on to the end.
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 60, 1e-3);
}

TEST_F(EngineTest, AClonedActionRunsOnItsOwn) {
    auto scene = runScene();
    auto a = eng::Node::create();
    auto b = eng::Node::create();
    scene->addChild(a);
    scene->addChild(b);
    auto original = eng::sequence({eng::moveBy(0.5f, {20, 0}), eng::fadeTo(0.5f, 0)});
    a->runAction(original);
    ticks(30);
    // Cloned when the original has finished its move and is about to fade. The clone must begin
    // with the move, so 30 ticks later b is at x = 20 and still opaque, while a has faded out.
    b->runAction(original->clone());
    ticks(30);
    EXPECT_FLOAT_EQ(a->getPositionX(), 20);
    EXPECT_EQ(a->getOpacity(), 0);
    EXPECT_FLOAT_EQ(b->getPositionX(), 20);
    EXPECT_EQ(b->getOpacity(), 255);
}

}  // namespace
}  // namespace enginetest
