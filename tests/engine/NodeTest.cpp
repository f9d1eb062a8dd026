// The scene graph: geometry, lookup, drawing order, opacity, visibility and removal.
#include <cmath>

#include "Probe.h"
#include "eng/Actions.h"
#include "eng/Sprite.h"

namespace enginetest {
namespace {

using eng::Rect;
using eng::Vec2;

// Compares the lower-left corner and the size with a small tolerance, since scaling and turning
// leave rounding errors. A failure is reported at these lines, so a caller with several cases
// needs a trace to tell which one it was.
void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-3);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

// One setup of a node and the box it must give in its parent's space. The rotation is in degrees,
// and the expected box is x, y, width, height from the lower-left corner.
struct BoxCase {
    const char* what;
    Vec2 position, anchor;
    eng::Size size;
    float scaleX, scaleY, rotation;
    Rect expected;
};

TEST_F(EngineTest, BoundingBoxFollowsPositionAnchorScaleAndRotation) {
    // The corner is the position less anchor times scaled size: for the centred case 100 - 0.5 *
    // 40 = 80 and 50 - 0.5 * 20 = 40. The quarter turn swaps the sides to 20 by 40 around the same
    // point, giving 90 and 30. A negative scale must still give a positive width.
    const BoxCase cases[] = {
        {"centred anchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, {80, 40, 40, 20}},
        {"doubled", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 2, 0, {60, 30, 80, 40}},
        {"mirrored by negative scale", {100, 50}, {0.5f, 0.5f}, {40, 20}, -1, 1, 0, {80, 40, 40, 20}},
        {"quarter turn", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 90, {90, 30, 20, 40}},
        {"lower-left anchor, uneven scale", {10, 10}, {0, 0}, {40, 20}, 0.5f, 2, 0, {10, 10, 20, 40}},
        {"upper-right anchor", {10, 10}, {1, 1}, {40, 20}, 1, 1, 0, {-30, -10, 40, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto n = eng::Node::create();
        n->setPosition(c.position);
        n->setAnchorPoint(c.anchor);
        n->setContentSize(c.size);
        n->setScale(c.scaleX, c.scaleY);
        n->setRotation(c.rotation);
        expectRectNear(n->getBoundingBox(), c.expected);
    }
}

TEST_F(EngineTest, FlippedSpriteKeepsItsBoundingBox) {
    auto s = eng::Sprite::create();
    // Gives the sprite a size of 64 by 32 without loading a picture.
    s->setTextureRect(Rect(0, 0, 64, 32));
    s->setPosition(200, 100);
    const Rect before = s->getBoundingBox();
    s->setFlippedX(true);
    expectRectNear(s->getBoundingBox(), before);
    // Checks the starting box as well, since two equally wrong boxes would pass the comparison
    // above. The sprite's anchor is its centre: 200 - 32 = 168 and 100 - 16 = 84.
    expectRectNear(before, {168, 84, 64, 32});
}

TEST_F(EngineTest, PointsConvertBetweenWorldAndNodeSpaceThroughScaledParents) {
    auto parent = eng::Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto child = eng::Node::create();
    child->setPosition(10, 20);
    child->setContentSize({10, 10});
    parent->addChild(child);

    // Undoes the parent first and then the child: (130 - 100) / 2 - 10 = 5 and (150 - 100) / 2 -
    // 20 = 5. The next conversion goes the other way: 100 + 2 * 10 = 120 and 100 + 2 * 20 = 140.
    const Vec2 local = child->convertToNodeSpace({130, 150});
    EXPECT_NEAR(local.x, 5, 1e-4);
    EXPECT_NEAR(local.y, 5, 1e-4);
    const Vec2 world = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(world.x, 120, 1e-4);
    EXPECT_NEAR(world.y, 140, 1e-4);

    // Rotation and mirroring: converting there and back gives the point again.
    child->setRotation(30);
    child->setScaleX(-1.5f);
    const Vec2 p{37, -12};
    const Vec2 back = child->convertToNodeSpace(child->convertToWorldSpace(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
}

TEST_F(EngineTest, RotationIsClockwiseOnTheScreen) {
    auto n = eng::Node::create();
    n->setRotation(90);
    // The node's +x axis points down the screen (towards -y) after a clockwise quarter turn.
    const Vec2 p = n->nodeToParentTransform().apply({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST_F(EngineTest, ChildLookupByTagFindsTheFirstMatchOrNothing) {
    auto parent = eng::Node::create();
    auto a = eng::Node::create();
    auto b = eng::Node::create();
    parent->addChild(a, 0, 7);
    parent->addChild(b, 0, 7);
    EXPECT_EQ(parent->getChildByTag(7), a.get());
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    // Both children carry tag 7, and only the first match goes. The lookup after this must
    // therefore find b.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), b.get());
    parent->removeChildByTag(99);  // no such child: nothing happens
    EXPECT_EQ(parent->getChildren().size(), 1u);
}

TEST_F(EngineTest, ChildrenDrawInZOrderWithEqualZInInsertionOrder) {
    auto scene = runScene();
    auto root = make<ProbeNode>("root", &journal);
    scene->addChild(root);
    root->addChild(make<ProbeNode>("z2", &journal), 2);
    root->addChild(make<ProbeNode>("z0-first", &journal), 0);
    root->addChild(make<ProbeNode>("behind", &journal), -1);
    root->addChild(make<ProbeNode>("z0-second", &journal), 0);
    auto late = make<ProbeNode>("moved-front", &journal);
    root->addChild(late, 1);
    // Changes the order after the node was added: with its first z of 1 it would be drawn before
    // z2, with 5 it comes last.
    late->setLocalZOrder(5);
    journal.clear();
    director().drawScene();
    // The child with z -1 is drawn before its own parent, and those with z 0 or more after it.
    const Journal expected = {"draw behind 255",    "draw root 255", "draw z0-first 255",
                              "draw z0-second 255", "draw z2 255",   "draw moved-front 255"};
    EXPECT_EQ(journal, expected);
}

TEST_F(EngineTest, AddChildKeepsTheChildsOwnZUnlessGivenOne) {
    auto parent = eng::Node::create();
    auto a = eng::Node::create();
    a->setLocalZOrder(4);
    a->setTag(3);
    parent->addChild(a);
    EXPECT_EQ(a->getLocalZOrder(), 4);
    EXPECT_EQ(a->getTag(), 3);
    auto b = eng::Node::create();
    b->setLocalZOrder(4);
    // The values passed to addChild replace the node's own, so z goes from 4 to 1. The call
    // without them above leaves both z and tag alone.
    parent->addChild(b, 1, 9);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(b->getTag(), 9);
}

TEST_F(EngineTest, AChildWithAParentOrTheNodeItselfIsRefused) {
    auto p1 = eng::Node::create();
    auto p2 = eng::Node::create();
    auto child = eng::Node::create();
    p1->addChild(child);
    // Refused without a change on either side. To move a child it has to be removed from its old
    // parent first.
    p2->addChild(child);
    EXPECT_EQ(child->getParent(), p1.get());
    EXPECT_TRUE(p2->getChildren().empty());
    p1->addChild(p1);
    child->addChild(p1);  // an ancestor as child would make a cycle
    EXPECT_EQ(p1->getChildren().size(), 1u);
    EXPECT_EQ(p1->getParent(), nullptr);
}

TEST_F(EngineTest, OpacityCascadesToChildrenUnlessTheParentStopsIt) {
    auto scene = runScene();
    auto parent = make<ProbeNode>("parent", &journal);
    auto child = make<ProbeNode>("child", &journal);
    auto grandchild = make<ProbeNode>("grandchild", &journal);
    scene->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setOpacity(128);
    child->setOpacity(128);
    // Opacities multiply on a scale of 255: 128 * 128 / 255 is about 64. The grandchild set none
    // of its own and takes the 64 over unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    journal.clear();
    director().drawScene();
    EXPECT_EQ(journal, (Journal{"draw parent 128", "draw child 64", "draw grandchild 64"}));

    // Stops only what the parent passes down. It is still drawn at 128 itself, and the child still
    // passes its own 128 on to the grandchild.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    journal.clear();
    director().drawScene();
    EXPECT_EQ(journal, (Journal{"draw parent 128", "draw child 128", "draw grandchild 128"}));
}

TEST_F(EngineTest, AnInvisibleNodeAndItsChildrenAreNotDrawn) {
    auto scene = runScene();
    auto hidden = make<ProbeNode>("hidden", &journal);
    hidden->addChild(make<ProbeNode>("inside", &journal));
    scene->addChild(hidden);
    scene->addChild(make<ProbeNode>("shown", &journal));
    hidden->setVisible(false);
    // The inner node's own flag was not touched, so the answer has to come from looking at its
    // parent.
    EXPECT_FALSE(hidden->getChildren()[0]->isVisibleInTree());
    journal.clear();
    director().drawScene();
    EXPECT_EQ(journal, (Journal{"draw shown 255"}));
}

TEST_F(EngineTest, RemovalWithCleanupStopsActionsAndUpdatesWithoutCleanupKeepsThem) {
    auto scene = runScene();
    auto kept = eng::Node::create();
    auto cleaned = eng::Node::create();
    // The list holds copies of the shared pointers, so the loop works on the same two nodes and
    // they start out alike. Only the cleanup argument of removeChild then sets them apart.
    for (auto& n : {kept, cleaned}) {
        scene->addChild(n);
        n->runAction(eng::moveBy(1.0f, {60, 0}));
        n->scheduleUpdate();
    }
    scene->removeChild(kept.get(), false);
    scene->removeChild(cleaned.get(), true);
    EXPECT_FALSE(kept->isRunning());
    EXPECT_EQ(kept->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(cleaned->isUpdateScheduled());

    // Off the tree the kept action waits; back on the tree it goes on.
    ticks(30);
    EXPECT_FLOAT_EQ(kept->getPositionX(), 0);
    scene->addChild(kept);
    ticks(30);
    // The action moves 60 units in one second, so 30 ticks, half a second, make 30. A result of 60
    // would mean that the time off the tree had been counted.
    EXPECT_NEAR(kept->getPositionX(), 30, 1e-3);
    EXPECT_FLOAT_EQ(cleaned->getPositionX(), 0);
}

TEST_F(EngineTest, TheTreeMayChangeWhileItIsDrawn) {
    auto scene = runScene();
    auto first = make<ProbeNode>("first", &journal);
    auto second = make<ProbeNode>("second", &journal);
    scene->addChild(first, 1);
    scene->addChild(second, 2);
    // The first node removes its sibling and adds a new one while being drawn: this walk still
    // draws the old set, the next walk the new one.
    eng::Node* secondRaw = second.get();
    // The handler runs in both draws below. Without the flag the second one would remove and add
    // nodes again.
    bool changed = false;
    first->onDraw = [&] {
        if (changed) return;
        changed = true;
        scene->removeChild(secondRaw);
        scene->addChild(make<ProbeNode>("added", &journal), 3);
    };
    // From here on only the scene owns the node, so its removal during the draw would destroy it
    // unless the walk holds a reference of its own.
    second.reset();  // the scene held the only other reference
    journal.clear();
    director().drawScene();
    // The exit and enter lines come at once, in the middle of the walk, yet the removed node is
    // still drawn after them and the added one is not.
    EXPECT_EQ(journal, (Journal{"draw first 255", "exit second", "enter added", "draw second 255"}));
    journal.clear();
    director().drawScene();
    EXPECT_EQ(journal, (Journal{"draw first 255", "draw added 255"}));
}

TEST_F(EngineTest, EnteringAndLeavingTheRunningSceneReachesEveryDescendant) {
    auto scene = runScene();
    auto branch = make<ProbeNode>("branch", &journal);
    // The leaf is attached while the branch is outside the scene, so it must not be told that it
    // entered until the branch is added.
    branch->addChild(make<ProbeNode>("leaf", &journal));
    scene->addChild(branch);
    EXPECT_EQ(journal, (Journal{"enter branch", "enter leaf"}));
    EXPECT_TRUE(branch->getChildren()[0]->isRunning());
    journal.clear();
    branch->removeFromParent();
    // As on entering, the branch is told before its leaf. The leaf stays the branch's child after
    // the removal, and only its running state ends.
    EXPECT_EQ(journal, (Journal{"exit branch", "exit leaf"}));
    EXPECT_FALSE(branch->getChildren()[0]->isRunning());
}

}  // namespace
}  // namespace enginetest
