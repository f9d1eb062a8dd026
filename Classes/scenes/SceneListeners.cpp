// Registration and removal of the front-end scenes' touch and key listeners.
#include "SceneListeners.h"

#include <utility>

#include "eng/Director.h"

namespace frontend {

namespace {
// Wraps one touch listener and one key listener around the handlers a scene passes in. add clears
// the previous set before it registers the new one, and the destructor ends in the same remove, so
// one object holds at most one set at a time.
constexpr int kTouchPriority = 100;
}

SceneListeners::~SceneListeners() {
    remove();
}

void SceneListeners::add(eng::Node* owner, Handlers handlers) {
    remove();
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    touch_ = eng::TouchListener::create();
    touch_->setSwallowTouches(true);
    touch_->onTouchBegan = std::move(handlers.touchBegan);
    if (handlers.touchMoved) {
        touch_->onTouchMoved = std::move(handlers.touchMoved);
    } else {
        // Without a move handler the slot still gets an empty function, like the two slots below.
        touch_->onTouchMoved = [](const eng::Touch&) {};
    }
    touch_->onTouchEnded = [](const eng::Touch&) {};
    touch_->onTouchCancelled = [](const eng::Touch&) {};
    dispatcher.addListenerWithFixedPriority(touch_, kTouchPriority);

    key_ = eng::KeyListener::create();
    key_->onKeyReleased = std::move(handlers.keyReleased);
    dispatcher.addListenerWithSceneGraphPriority(key_, owner);
    if (handlers.focusItems)
        focus_.add(owner, {std::move(handlers.focusItems), std::move(handlers.scrollArea)});
}

void SceneListeners::remove() {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    // Both pointers are null before the first add and after a remove, so a repeated remove leaves
    // the dispatcher alone.
    if (touch_) dispatcher.removeListener(touch_.get());
    if (key_) dispatcher.removeListener(key_.get());
    touch_.reset();
    key_.reset();
    focus_.remove();
}

}  // namespace frontend
