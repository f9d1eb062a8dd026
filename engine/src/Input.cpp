// The event dispatcher: orders touch, key, acceleration and scroll listeners (fixed priorities
// first, then scene-graph listeners front-most first), tracks which listeners claimed each touch,
// and tolerates listeners being added or removed from inside their own handlers.
#include "eng/Input.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Node.h"

namespace eng {
namespace {

// Numbers every node of the running scene in drawing order (children with negative z before their
// parent). Invisible subtrees are left out when only visible nodes may hear the event.
void numberInDrawOrder(const Node* node, bool visibleOnly,
                       std::unordered_map<const Node*, std::size_t>& out) {
    // Returns before the children are visited, so hiding a node silences its whole subtree,
    // including children that are visible themselves.
    if (visibleOnly && !node->isVisible()) return;
    const auto& children = node->getChildren();
    std::size_t i = 0;
    // Both loops share the index and so rely on the children being sorted by z. With children at
    // -1, 0 and 2, the numbers are 0 for the first, 1 for the parent, then 2 and 3.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        numberInDrawOrder(children[i].get(), visibleOnly, out);
    }
    // The size is taken before the insertion, so it is the next free number.
    out.emplace(node, out.size());
    for (; i < children.size(); ++i) numberInDrawOrder(children[i].get(), visibleOnly, out);
}

void collectSubtree(Node* node, std::vector<Node*>& out) {
    out.push_back(node);
    for (const auto& child : node->getChildren()) collectSubtree(child.get(), out);
}

// Indexed by the numeric value of KeyCode, so the order must follow the enum. An empty entry marks
// a code without a name here; the right shift and control keys are named in keyName.
constexpr const char* kNamedKeys[] = {"",      "back", "menu", "enter", "backspace", "left",
                                      "right", "up",   "down", "space", ""};
constexpr const char* kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};

// Indexed by the numeric value of PadButton. Inserting an enumerator means inserting its name at
// the same place, or the later names shift.
constexpr const char* kPadButtonNames[] = {"",
                                           "a",
                                           "b",
                                           "x",
                                           "y",
                                           "back",
                                           "guide",
                                           "start",
                                           "leftstick",
                                           "rightstick",
                                           "leftshoulder",
                                           "rightshoulder",
                                           "dpup",
                                           "dpdown",
                                           "dpleft",
                                           "dpright",
                                           "lefttrigger",
                                           "righttrigger",
                                           "stickleft",
                                           "stickright",
                                           "stickup",
                                           "stickdown"};
// Indexed by PadAxis. Entry 0 is a real axis, so there is no spare value for "unknown", and the
// lookup by name returns an optional instead.
constexpr const char* kPadAxisNames[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};

}  // namespace

const char* padButtonName(PadButton button) {
    const auto b = static_cast<std::size_t>(button);
    // A value beyond the table gives an empty name instead of a read past its end.
    return b < std::size(kPadButtonNames) ? kPadButtonNames[b] : "";
}

PadButton padButtonByName(const std::string& name) {
    // Starts at 1 because entry 0 is the empty name; an empty string therefore falls through to
    // Unknown.
    for (std::size_t b = 1; b < std::size(kPadButtonNames); ++b) {
        if (name == kPadButtonNames[b]) return static_cast<PadButton>(b);
    }
    return PadButton::Unknown;
}

const char* padAxisName(PadAxis axis) {
    const auto a = static_cast<std::size_t>(axis);
    return a < std::size(kPadAxisNames) ? kPadAxisNames[a] : "";
}

std::optional<PadAxis> padAxisByName(const std::string& name) {
    for (std::size_t a = 0; a < std::size(kPadAxisNames); ++a) {
        if (name == kPadAxisNames[a]) return static_cast<PadAxis>(a);
    }
    return std::nullopt;
}

const char* keyName(KeyCode key) {
    const int k = static_cast<int>(key);
    // Relies on A to Z being consecutive in the enum: for C the offset is 2, which picks "c".
    if (key >= KeyCode::A && key <= KeyCode::Z) return kLetters[k - static_cast<int>(KeyCode::A)];
    if (key == KeyCode::RightShift) return "rshift";
    if (key == KeyCode::RightCtrl) return "rctrl";
    return k >= 0 && k < static_cast<int>(std::size(kNamedKeys)) ? kNamedKeys[k] : "";
}

// The inverse of keyName, found by trying each code from Unknown to RightCtrl, so a code outside
// that range could not be found by name. The empty string is refused first, since it would match
// the first code that has no name.
KeyCode keyByName(const std::string& name) {
    if (name.empty()) return KeyCode::Unknown;
    for (int k = static_cast<int>(KeyCode::Unknown); k <= static_cast<int>(KeyCode::RightCtrl); ++k) {
        if (name == keyName(static_cast<KeyCode>(k))) return static_cast<KeyCode>(k);
    }
    return KeyCode::Unknown;
}

// Common end of both public ways to register. A target marks a scene-graph listener, and null
// marks one with a fixed priority. The rising order number settles ties in ordered.
void EventDispatcher::add(std::shared_ptr<EventListener> listener, int priority, Node* target) {
    if (!listener) {
        log(LogLevel::Error, "EventDispatcher: refused a null listener");
        return;
    }
    // A second entry would deliver each event twice, and removeListener would take out only one of
    // them.
    if (listener->registered_) {
        log(LogLevel::Error, "EventDispatcher: the listener is registered already; remove it first");
        return;
    }
    listener->fixedPriority_ = priority;
    listener->target_ = target;
    listener->order_ = nextOrder_++;
    listener->registered_ = true;
    listeners_.push_back(std::move(listener));
}

void EventDispatcher::addListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority) {
    // Negative priorities are allowed and come before positive ones. All fixed listeners, even
    // those with a positive priority, are asked before the scene-graph ones.
    if (priority == 0) {
        log(LogLevel::Error, "EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    add(std::move(listener), priority, nullptr);
}

// The target is kept as a bare pointer that does not keep the node alive, so the listeners of a
// node must be removed before the node is destroyed.
void EventDispatcher::addListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener,
                                                        Node* target) {
    if (target == nullptr) {
        log(LogLevel::Error, "EventDispatcher: a scene-graph listener needs a node");
        return;
    }
    add(std::move(listener), 0, target);
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (listener == nullptr || !listener->registered_) return;
    // Cleared first, because a dispatch in progress walks its own copy of the list and learns only
    // from this flag that the listener is gone.
    listener->registered_ = false;
    // Touches claimed earlier forget the listener too, so it gets neither their end nor a cancel.
    for (auto& t : touches_) {
        std::erase_if(t.claimers, [listener](const auto& c) { return c.get() == listener; });
    }
    // Erasing may drop the last reference; the caller's handler may still be running, so the
    // listener object is released only after this function is done with it.
    std::shared_ptr<EventListener> keep;
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [listener](const auto& l) { return l.get() == listener; });
    if (it != listeners_.end()) {
        keep = *it;
        listeners_.erase(it);
    }
}

void EventDispatcher::removeListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr || listeners_.empty()) return;
    std::vector<Node*> nodes{target};
    if (recursive) {
        nodes.clear();
        collectSubtree(target, nodes);
    }
    // Collected first, since removeListener erases from listeners_ and would upset a loop running
    // over it.
    std::vector<EventListener*> doomed;
    for (const auto& l : listeners_) {
        if (l->target_ != nullptr && std::find(nodes.begin(), nodes.end(), l->target_) != nodes.end()) {
            doomed.push_back(l.get());
        }
    }
    for (EventListener* l : doomed) removeListener(l);
}

void EventDispatcher::removeAllListeners() {
    // Works on a copy for the same reason. Held touches and buttons are then forgotten without any
    // cancel or release call.
    const auto all = listeners_;
    for (const auto& l : all) removeListener(l.get());
    touches_.clear();
    padHeld_.clear();
}

std::size_t EventDispatcher::listenerCount() const {
    return listeners_.size();
}

// Returns the enabled listeners of one type in the order they are to be asked. The result is a
// copy that shares ownership, so handlers may add or remove listeners while it is walked. A
// listener added meanwhile is not in it, and one removed meanwhile still is, which is why callers
// test registered_ again.
template <class T>
std::vector<std::shared_ptr<T>> EventDispatcher::ordered(bool visibleOnly) const {
    std::vector<std::shared_ptr<T>> fixed;
    std::vector<std::pair<std::size_t, std::shared_ptr<T>>> graph;
    std::unordered_map<const Node*, std::size_t> drawIndex;
    bool numbered = false;
    for (const auto& l : listeners_) {
        auto typed = std::dynamic_pointer_cast<T>(l);
        if (!typed || !l->enabled_) continue;
        if (l->target_ == nullptr) {
            fixed.push_back(std::move(typed));
            continue;
        }
        // The scene is walked once at most, and not at all when there are no scene-graph listeners
        // of this type.
        if (!numbered) {
            if (const Scene* scene = Director::getInstance().getRunningScene()) {
                numberInDrawOrder(scene, visibleOnly, drawIndex);
            }
            numbered = true;
        }
        // The lookup compares addresses only, and the target is read after it has been found in
        // the running scene. Without a running scene the map is empty and these listeners are left
        // out.
        const auto it = drawIndex.find(l->target_);
        if (it == drawIndex.end() || !l->target_->isRunning()) continue;
        graph.emplace_back(it->second, std::move(typed));
    }
    std::stable_sort(fixed.begin(), fixed.end(), [](const auto& a, const auto& b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->order_ < b->order_;
    });
    // Front-most first; listeners of one node in the order registered.
    std::stable_sort(graph.begin(), graph.end(), [](const auto& a, const auto& b) {
        // A higher number is drawn later and so lies in front. Of two overlapping buttons numbered
        // 4 and 7, the one with 7 is asked first.
        return a.first != b.first ? a.first > b.first : a.second->order_ < b.second->order_;
    });
    for (auto& g : graph) fixed.push_back(std::move(g.second));
    return fixed;
}

// The pointer leads into touches_, so it must not be used after a handler has run, as that may add
// or remove touches.
EventDispatcher::TouchState* EventDispatcher::findTouch(int id) {
    for (auto& t : touches_) {
        if (t.touch.id == id) return &t;
    }
    return nullptr;
}

// Offers the touch to the listeners in order. Each one that returns true becomes a claimer and
// gets the later moves and the end; a claimer that swallows stops the search. Listeners behind it
// never learn of the touch.
void EventDispatcher::touchDown(int id, const Vec2& location) {
    if (Director::getInstance().isInputBlocked()) return;
    // A second down for a touch that never went up: the first one is cancelled.
    if (findTouch(id) != nullptr) finishTouch(id, location, true);
    TouchState state;
    state.touch = Touch{id, location, location, location};
    for (const auto& l : ordered<TouchListener>(true)) {
        if (!l->registered_ || !l->enabled_ || !l->onTouchBegan) continue;
        if (!l->onTouchBegan(state.touch)) continue;
        if (!l->registered_) continue;  // removed itself while claiming
        state.claimers.push_back(l);
        if (l->isSwallowTouches()) break;
    }
    // A later listener may have removed an earlier claimer. removeListener could not strip it from
    // this record, because the record is not yet in touches_.
    std::erase_if(state.claimers, [](const auto& c) { return !c->registered_; });
    // A touch that nobody claimed is not stored, so its moves and its end find no record and do
    // nothing.
    if (!state.claimers.empty()) touches_.push_back(std::move(state));
}

void EventDispatcher::touchMove(int id, const Vec2& location) {
    if (Director::getInstance().isInputBlocked()) return;
    TouchState* state = findTouch(id);
    if (state == nullptr) return;
    state->touch.previousLocation = state->touch.location;
    state->touch.location = location;
    // Each claimer gets the same values, even if a handler changes touches_ and leaves the state
    // pointer dangling.
    const Touch touch = state->touch;
    const auto claimers = state->claimers;  // a handler may end or cancel the touch
    for (const auto& l : claimers) {
        if (l->registered_ && l->enabled_ && l->onTouchMoved) l->onTouchMoved(touch);
    }
}

void EventDispatcher::finishTouch(int id, const Vec2& location, bool cancelled) {
    const auto it =
        std::find_if(touches_.begin(), touches_.end(), [id](const auto& t) { return t.touch.id == id; });
    if (it == touches_.end()) return;
    TouchState state = std::move(*it);
    // Taken out before any handler runs, so a handler that cancels the same touch finds nothing
    // and no claimer hears the end twice.
    touches_.erase(it);
    state.touch.previousLocation = state.touch.location;
    state.touch.location = location;
    for (const auto& l : state.claimers) {
        if (!l->registered_ || !l->enabled_) continue;
        const auto& handler = cancelled ? l->onTouchCancelled : l->onTouchEnded;
        if (handler) handler(state.touch);
    }
}

void EventDispatcher::touchUp(int id, const Vec2& location) {
    if (Director::getInstance().isInputBlocked()) return;
    finishTouch(id, location, false);
}

void EventDispatcher::touchCancel(int id, const Vec2& location) {
    if (Director::getInstance().isInputBlocked()) return;
    finishTouch(id, location, true);
}

// Unlike touchCancel, this works while input is blocked, so claimers can still drop their pressed
// state.
void EventDispatcher::cancelAllTouches() {
    while (!touches_.empty()) {
        // Copied because finishTouch erases the entry. That happens before the handlers run, so
        // each round removes one touch.
        const Touch t = touches_.front().touch;
        finishTouch(t.id, t.location, true);
    }
}

void EventDispatcher::keyDown(KeyCode key) {
    if (Director::getInstance().isInputBlocked()) return;
    // Keys also reach listeners on invisible nodes, as long as the node is in the running scene.
    // No listener can swallow a key; each one is told.
    for (const auto& l : ordered<KeyListener>(false)) {
        if (l->registered_ && l->enabled_ && l->onKeyPressed) l->onKeyPressed(key);
    }
}

void EventDispatcher::keyUp(KeyCode key) {
    if (Director::getInstance().isInputBlocked()) return;
    for (const auto& l : ordered<KeyListener>(false)) {
        if (l->registered_ && l->enabled_ && l->onKeyReleased) l->onKeyReleased(key);
    }
}

bool EventDispatcher::padButtonHeld(PadButton button) const {
    return std::any_of(padHeld_.begin(), padHeld_.end(),
                       [button](const auto& h) { return h.second == button; });
}

// Keeps one entry per controller and button and ignores a repeated press. onControllerPressed is
// called for each controller, onButtonPressed only when no other controller holds the button. If
// controllers 0 and 1 both press A, the second press brings only the controller call.
void EventDispatcher::padButtonDown(PadButton button, int controller) {
    const std::pair<int, PadButton> held{controller, button};
    if (button == PadButton::Unknown || std::find(padHeld_.begin(), padHeld_.end(), held) != padHeld_.end())
        return;
    // Has to be asked before the entry is added, or the button would always count as held.
    const bool first = !padButtonHeld(button);
    // Recorded even while input is blocked, so the state still matches the pad when the block
    // ends.
    padHeld_.push_back(held);
    if (Director::getInstance().isInputBlocked()) return;
    for (const auto& l : ordered<PadListener>(false)) {
        if (!l->registered_ || !l->enabled_) continue;
        if (first && l->onButtonPressed) l->onButtonPressed(button);
        if (l->onControllerPressed) l->onControllerPressed(controller, button);
    }
}

void EventDispatcher::padButtonUp(PadButton button, int controller) {
    const std::pair<int, PadButton> held{controller, button};
    const auto it = std::find(padHeld_.begin(), padHeld_.end(), held);
    // A release without a recorded press is ignored, so listeners never get an unmatched one.
    if (it == padHeld_.end()) return;
    padHeld_.erase(it);
    // Asked after the erase. If controllers 0 and 1 hold A and 0 lets go, this is false, and
    // onButtonReleased waits for controller 1.
    const bool last = !padButtonHeld(button);
    if (Director::getInstance().isInputBlocked()) return;
    for (const auto& l : ordered<PadListener>(false)) {
        if (!l->registered_ || !l->enabled_) continue;
        if (last && l->onButtonReleased) l->onButtonReleased(button);
        if (l->onControllerReleased) l->onControllerReleased(controller, button);
    }
}

// Turns the left stick and the triggers into button presses, so listeners handle them like
// ordinary buttons. The other axes return without effect.
void EventDispatcher::padAxis(PadAxis axis, float value, int controller) {
    // The button on the axis's negative and positive side (Unknown where the side has none).
    PadButton negative = PadButton::Unknown, positive = PadButton::Unknown;
    switch (axis) {
        case PadAxis::LeftX:
            negative = PadButton::StickLeft;
            positive = PadButton::StickRight;
            break;
        case PadAxis::LeftY:
            negative = PadButton::StickUp;
            positive = PadButton::StickDown;
            break;
        case PadAxis::TriggerLeft:
            positive = PadButton::LeftTrigger;
            break;
        case PadAxis::TriggerRight:
            positive = PadButton::RightTrigger;
            break;
        default:
            return;
    }
    // Separate thresholds for press and release keep a stick resting near one value from
    // flickering, provided the release value is the lower one. Between them neither call is made
    // and the button stays as it was. Repeated reports are harmless, since padButtonDown and
    // padButtonUp ignore a state they already have.
    const auto follow = [this, controller](PadButton button, float pushed) {
        if (button == PadButton::Unknown) return;
        if (pushed >= kPadPressAt) padButtonDown(button, controller);
        if (pushed < kPadReleaseAt) padButtonUp(button, controller);
    };
    // The sign is turned so that both sides measure a push as positive. At -1.0 on the left x
    // axis, StickLeft sees 1.0 and StickRight sees -1.0.
    follow(negative, -value);
    follow(positive, value);
}

// Each call erases its entry even while input is blocked, so the loop moves on; in that case the
// listeners are not told of the releases.
void EventDispatcher::releaseAllPadButtons() {
    while (!padHeld_.empty()) padButtonUp(padHeld_.back().second, padHeld_.back().first);
}

void EventDispatcher::acceleration(const Acceleration& a) {
    if (Director::getInstance().isInputBlocked()) return;
    for (const auto& l : ordered<AccelerationListener>(false)) {
        if (l->registered_ && l->enabled_ && l->onAcceleration) l->onAcceleration(a);
    }
}

void EventDispatcher::scroll(const Vec2& location, float dy) {
    if (Director::getInstance().isInputBlocked()) return;
    for (const auto& l : ordered<ScrollListener>(true)) {
        // The first handler that returns true uses up the scroll, so the front-most listener can
        // keep it from those behind. One that returns false passes it on.
        if (l->registered_ && l->enabled_ && l->onScroll && l->onScroll(location, dy)) return;
    }
}

}  // namespace eng
