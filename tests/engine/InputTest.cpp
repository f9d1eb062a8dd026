// Touch, key and scroll dispatch: priorities, claiming, swallowing, visibility and removal at any time.
#include "Probe.h"
#include "eng/Input.h"

namespace enginetest {
namespace {

// Feeds touches, keys, scrolls and pad input by hand into the director's dispatcher and compares
// what the listeners did with an expected list of words. A case starts a scene, registers
// listeners, sends events, then checks the journal. Handlers append to the one journal inherited
// from the fixture, so a single comparison shows who was called, in what order, and who stayed
// silent.
class InputTest : public EngineTest {
  protected:
    // A touch listener that writes "<name> <event>" into the journal and claims when told to.
    std::shared_ptr<eng::TouchListener> recorder(const std::string& name, bool claims,
                                                 bool swallows = false) {
        // `name` and `claims` are captured by value because the handlers run long after this call
        // has returned. The journal is reached through `this`, so a listener must not be called
        // once the fixture is gone.
        auto l = eng::TouchListener::create();
        l->setSwallowTouches(swallows);
        l->onTouchBegan = [this, name, claims](const eng::Touch&) {
            journal.push_back(name + " began");
            return claims;
        };
        l->onTouchMoved = [this, name](const eng::Touch&) { journal.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](const eng::Touch&) { journal.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](const eng::Touch&) { journal.push_back(name + " cancelled"); };
        return l;
    }
    // The scene becomes an owner as well, so the returned pointer is a second reference; a case
    // that wants the node destroyed has to let go of both.
    std::shared_ptr<eng::Node> nodeAt(eng::Scene& scene, int z) {
        auto n = eng::Node::create();
        scene.addChild(n, z);
        return n;
    }
    // All three calls use id 0, which is what ties them together as one touch.
    void tap() {
        dispatcher().touchDown(0, {10, 10});
        dispatcher().touchMove(0, {20, 10});
        dispatcher().touchUp(0, {20, 10});
    }
};

TEST_F(InputTest, FixedPrioritiesComeFirstLowestNumberFirstThenTheFrontMostNode) {
    auto scene = runScene();
    auto back = nodeAt(*scene, 1);
    auto front = nodeAt(*scene, 2);
    auto child = eng::Node::create();
    back->addChild(child);  // drawn after `back`, before `front`
    // Registration is deliberately out of order, so the expected order cannot come from insertion.
    // Only the two listeners at priority 3 are equal, and they keep the order they were added in.
    // The nodes are drawn back, child, front and so are asked front, child, back.
    dispatcher().addListenerWithSceneGraphPriority(recorder("back", false), back.get());
    dispatcher().addListenerWithFixedPriority(recorder("fixed 3", false), 3);
    dispatcher().addListenerWithSceneGraphPriority(recorder("front", false), front.get());
    dispatcher().addListenerWithFixedPriority(recorder("fixed -5", false), -5);
    dispatcher().addListenerWithSceneGraphPriority(recorder("child", false), child.get());
    dispatcher().addListenerWithFixedPriority(recorder("fixed 3 later", false), 3);
    // Every recorder here declines, so nothing ends the round early and all six appear.
    dispatcher().touchDown(0, {1, 1});
    EXPECT_EQ(journal, (Journal{"fixed -5 began", "fixed 3 began", "fixed 3 later began", "front began",
                                "child began", "back began"}));
}

TEST_F(InputTest, OnlyClaimersHearMovesAndUpsAndASwallowerStopsTheRest) {
    auto scene = runScene();
    // Began travels up the priorities 1, 2, 3 and ends there: "claims" takes the touch but lets it
    // pass, "swallows" takes it and stops it, so "never" is not asked. The move and the up then go
    // to the two claimers, giving 3 + 2 + 2 entries.
    dispatcher().addListenerWithFixedPriority(recorder("declines", false), 1);
    dispatcher().addListenerWithFixedPriority(recorder("claims", true), 2);
    dispatcher().addListenerWithFixedPriority(recorder("swallows", true, true), 3);
    dispatcher().addListenerWithFixedPriority(recorder("never", true), 4);
    tap();
    EXPECT_EQ(journal, (Journal{"declines began", "claims began", "swallows began", "claims moved",
                                "swallows moved", "claims ended", "swallows ended"}));
}

TEST_F(InputTest, TouchCarriesItsStartAndPreviousLocations) {
    auto scene = runScene();
    auto l = eng::TouchListener::create();
    eng::Touch last;
    // Must return true: a listener that declines the down hears no move or up, and `last` would
    // stay as it was constructed.
    l->onTouchBegan = [](const eng::Touch&) { return true; };
    l->onTouchMoved = [&](const eng::Touch& t) { last = t; };
    l->onTouchEnded = [&](const eng::Touch& t) { last = t; };
    dispatcher().addListenerWithFixedPriority(l, 1);
    dispatcher().touchDown(3, {100, 50});
    dispatcher().touchMove(3, {110, 55});
    EXPECT_EQ(last.startLocation, (eng::Vec2{100, 50}));
    // After a single move the previous location is still the start. The two part at the next
    // event: the up at (130, 60) reports (110, 55), where the move had ended.
    EXPECT_EQ(last.previousLocation, (eng::Vec2{100, 50}));
    dispatcher().touchUp(3, {130, 60});
    EXPECT_EQ(last.id, 3);
    EXPECT_EQ(last.location, (eng::Vec2{130, 60}));
    EXPECT_EQ(last.previousLocation, (eng::Vec2{110, 55}));
}

TEST_F(InputTest, ListenersMayBeRemovedInsideAHandler) {
    auto scene = runScene();
    auto later = recorder("later", true);
    auto self = recorder("self", true);
    auto first = eng::TouchListener::create();
    // Taken before `later` is reset below, because the handler runs when that pointer is already
    // empty.
    eng::EventListener* laterRaw = later.get();
    first->onTouchBegan = [&](const eng::Touch&) {
        journal.push_back("first began");
        // Removes a listener whose turn in this same dispatch is still to come; it must not hear
        // the down. Returning false afterwards lets the touch go on to "self".
        dispatcher().removeListener(laterRaw);
        return false;
    };
    // Replaces only the recorder's move handler. Its ended handler stays in place, so the missing
    // "self ended" shows that removal also ends the claim on the touch.
    self->onTouchMoved = [&](const eng::Touch&) {
        journal.push_back("self moved");
        // The local `self` still owns the listener, so the running handler is not destroyed by its
        // own removal.
        dispatcher().removeListener(self.get());
    };
    dispatcher().addListenerWithFixedPriority(first, 1);
    dispatcher().addListenerWithFixedPriority(self, 2);
    dispatcher().addListenerWithFixedPriority(later, 3);
    later.reset();  // the dispatcher held the last reference
    tap();
    EXPECT_EQ(journal, (Journal{"first began", "self began", "self moved"}));
    // Of three registered listeners two removed themselves or were removed, which leaves "first".
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

TEST_F(InputTest, InvisibleOrRemovedNodesHearNoTouches) {
    auto scene = runScene();
    auto hiddenParent = nodeAt(*scene, 1);
    auto hiddenChild = eng::Node::create();
    hiddenParent->addChild(hiddenChild);
    auto removed = nodeAt(*scene, 2);
    auto shown = nodeAt(*scene, 3);
    // All three would claim and none swallows, so a silent listener was not blocked by another
    // one; its node's state kept the touch away.
    dispatcher().addListenerWithSceneGraphPriority(recorder("hidden", true), hiddenChild.get());
    dispatcher().addListenerWithSceneGraphPriority(recorder("removed", true), removed.get());
    dispatcher().addListenerWithSceneGraphPriority(recorder("shown", true), shown.get());
    // The listener sits on the child while the parent is hidden, so the check has to look at the
    // ancestors too.
    hiddenParent->setVisible(false);
    removed->removeFromParent(false);  // kept, not cleaned up: still registered but not running
    dispatcher().touchDown(0, {0, 0});
    EXPECT_EQ(journal, (Journal{"shown began"}));
    EXPECT_EQ(dispatcher().listenerCount(), 3u);
    shown->removeFromParent();  // with cleanup: its listener goes
    EXPECT_EQ(dispatcher().listenerCount(), 2u);
}

TEST_F(InputTest, ADestroyedNodeTakesItsListenersWithIt) {
    auto scene = runScene();
    {
        // The inner block matters: `n` is the second owner, and the node dies only when the block
        // ends. Since the children are removed without cleanup, it is the destruction that has to
        // take the listener away.
        auto n = nodeAt(*scene, 1);
        dispatcher().addListenerWithSceneGraphPriority(recorder("gone", true), n.get());
        scene->removeAllChildren(false);
    }
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    dispatcher().touchDown(0, {0, 0});
    EXPECT_TRUE(journal.empty());
}

TEST_F(InputTest, ARepeatedDownCancelsTheTouchItReplaces) {
    auto scene = runScene();
    dispatcher().addListenerWithFixedPriority(recorder("a", true), 1);
    dispatcher().touchDown(0, {0, 0});
    // Id 0 is still down here, so the first touch is cancelled before the second begins. The
    // explicit cancel then ends the second, and the up finds nothing.
    dispatcher().touchDown(0, {5, 5});
    dispatcher().touchCancel(0, {5, 5});
    dispatcher().touchUp(0, {5, 5});  // nothing is down any more
    EXPECT_EQ(journal, (Journal{"a began", "a cancelled", "a began", "a cancelled"}));
}

TEST_F(InputTest, DisabledListenersAndPriorityZeroAreSkipped) {
    auto scene = runScene();
    auto off = recorder("off", true);
    off->setEnabled(false);
    dispatcher().addListenerWithFixedPriority(off, 1);
    dispatcher().addListenerWithFixedPriority(recorder("zero", true), 0);  // refused
    // Were the second registration accepted, "twice began" would appear twice. The final count of
    // 2 is this listener plus "off", which stays registered while disabled.
    auto twice = recorder("twice", false);
    dispatcher().addListenerWithFixedPriority(twice, 2);
    dispatcher().addListenerWithFixedPriority(twice, 3);  // refused: registered already
    dispatcher().touchDown(0, {0, 0});
    EXPECT_EQ(journal, (Journal{"twice began"}));
    EXPECT_EQ(dispatcher().listenerCount(), 2u);
}

TEST_F(InputTest, KeysReachEveryKeyListenerAndScrollStopsAtTheFirstTaker) {
    auto scene = runScene();
    auto node = nodeAt(*scene, 1);
    auto keys = eng::KeyListener::create();
    keys->onKeyPressed = [&](eng::KeyCode k) {
        journal.push_back(k == eng::KeyCode::Back ? "node back" : "node other");
    };
    // `fixedKeys` sets no release handler, so the key up yields one entry only. Key handlers
    // return nothing and therefore cannot keep a key from the next listener.
    keys->onKeyReleased = [&](eng::KeyCode) { journal.push_back("node released"); };
    auto fixedKeys = eng::KeyListener::create();
    fixedKeys->onKeyPressed = [&](eng::KeyCode k) {
        journal.push_back(k == eng::KeyCode::Menu ? "fixed menu" : "fixed other");
    };
    dispatcher().addListenerWithSceneGraphPriority(keys, node.get());
    dispatcher().addListenerWithFixedPriority(fixedKeys, 1);
    dispatcher().keyDown(eng::KeyCode::Back);
    dispatcher().keyDown(eng::KeyCode::Menu);
    dispatcher().keyUp(eng::KeyCode::Menu);

    for (int i = 0; i < 2; ++i) {
        auto s = eng::ScrollListener::create();
        // `i` is captured by value as the loop variable is gone when the scroll arrives. Returning
        // true takes the scroll, so the listener at priority 11 stays silent.
        s->onScroll = [this, i](const eng::Vec2&, float dy) {
            journal.push_back("scroll " + std::to_string(i) + " " + std::to_string(static_cast<int>(dy)));
            return true;
        };
        dispatcher().addListenerWithFixedPriority(s, 10 + i);
    }
    dispatcher().scroll({5, 5}, 3);
    EXPECT_EQ(journal, (Journal{"fixed other", "node back", "fixed menu", "node other", "node released",
                                "scroll 0 3"}));
}

// The analogue inputs become buttons with a gap between press and release, so a stick resting near
// half way does not chatter; doubled presses are dropped and an unplug releases what is held.
TEST_F(InputTest, ControllerAxesPressAndReleaseTheirButtonsOnceEach) {
    auto scene = runScene();
    auto node = nodeAt(*scene, 1);
    auto pad = eng::PadListener::create();
    pad->onButtonPressed = [&](eng::PadButton b) {
        journal.push_back(std::string("down ") + eng::padButtonName(b));
    };
    pad->onButtonReleased = [&](eng::PadButton b) {
        journal.push_back(std::string("up ") + eng::padButtonName(b));
    };
    dispatcher().addListenerWithSceneGraphPriority(pad, node.get());
    // Traced for LeftX: 0.4 does nothing, 0.6 presses right, 0.35 keeps it held, 0.9 adds nothing,
    // and -0.7 presses left before releasing right. LeftY at -0.5 presses up, RightX gives no
    // button, and the trigger goes down at 0.8 and up at 0.2.
    const std::pair<eng::PadAxis, float> moves[] = {
        {eng::PadAxis::LeftX, 0.4f},  {eng::PadAxis::LeftX, 0.6f},        {eng::PadAxis::LeftX, 0.35f},
        {eng::PadAxis::LeftX, 0.9f},  {eng::PadAxis::LeftX, -0.7f},       {eng::PadAxis::LeftY, -0.5f},
        {eng::PadAxis::RightX, 1.0f}, {eng::PadAxis::TriggerRight, 0.8f}, {eng::PadAxis::TriggerRight, 0.2f},
    };
    for (const auto& [axis, value] : moves) dispatcher().padAxis(axis, value);
    dispatcher().padButtonDown(eng::PadButton::A);
    dispatcher().padButtonDown(eng::PadButton::A);
    // B was never pressed, so its release leaves no entry.
    dispatcher().padButtonUp(eng::PadButton::B);
    EXPECT_TRUE(dispatcher().padButtonHeld(eng::PadButton::StickUp));
    // Lets go of A, stick up and stick left, the three still held, in the order the journal
    // expects.
    dispatcher().releaseAllPadButtons();
    EXPECT_FALSE(dispatcher().padButtonHeld(eng::PadButton::A));
    EXPECT_EQ(journal, (Journal{"down stickright", "down stickleft", "up stickright", "down stickup",
                                "down righttrigger", "up righttrigger", "down a", "up a", "up stickup",
                                "up stickleft"}));
}

// Two people with a controller each: the per-controller handlers tell them apart, while the
// merged ones see one button pressed by the first and released with the last.
TEST_F(InputTest, EachControllerIsToldApartAndTheMergedButtonLastsUntilTheLastRelease) {
    auto scene = runScene();
    auto node = nodeAt(*scene, 1);
    auto pad = eng::PadListener::create();
    pad->onButtonPressed = [&](eng::PadButton b) {
        journal.push_back(std::string("down ") + eng::padButtonName(b));
    };
    pad->onButtonReleased = [&](eng::PadButton b) {
        journal.push_back(std::string("up ") + eng::padButtonName(b));
    };
    // When one event triggers both kinds of handler, the merged one comes first: "down a", then "0
    // down a". The second controller's press changes nothing for the merged button and gives only
    // "1 down a".
    pad->onControllerPressed = [&](int c, eng::PadButton b) {
        journal.push_back(std::to_string(c) + " down " + eng::padButtonName(b));
    };
    pad->onControllerReleased = [&](int c, eng::PadButton b) {
        journal.push_back(std::to_string(c) + " up " + eng::padButtonName(b));
    };
    dispatcher().addListenerWithSceneGraphPriority(pad, node.get());
    dispatcher().padButtonDown(eng::PadButton::A, 0);
    dispatcher().padButtonDown(eng::PadButton::A, 1);
    dispatcher().padButtonDown(eng::PadButton::A, 1);  // held already by that controller: dropped
    dispatcher().padButtonUp(eng::PadButton::A, 0);
    EXPECT_TRUE(dispatcher().padButtonHeld(eng::PadButton::A)) << "the second still holds it";
    dispatcher().padButtonUp(eng::PadButton::A, 1);
    dispatcher().padAxis(eng::PadAxis::LeftX, 0.9f, 1);
    // A is up on both controllers by now, so only the stick of controller 1 is released, once
    // merged and once by its number.
    dispatcher().releaseAllPadButtons();
    EXPECT_EQ(journal, (Journal{"down a", "0 down a", "1 down a", "0 up a", "up a", "1 up a",
                                "down stickright", "1 down stickright", "up stickright", "1 up stickright"}));
}

}  // namespace
}  // namespace enginetest
