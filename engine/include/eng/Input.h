// Input: one-touch-at-a-time touch listeners, key listeners (the device's back and menu keys),
// an accelerometer listener, and the dispatcher that orders them.
//
// Dispatch order of a touch-down: listeners with a fixed priority first, lower number first (equal
// numbers in the order registered); then scene-graph listeners, the front-most node first (the node
// drawn last). A scene-graph listener only hears touches while its node is running and visible in
// the tree. A listener whose onTouchBegan returns true claims the touch: its moves, ups and cancels
// go to that listener only, and when it swallows, no later listener sees the touch-down. Listeners
// may be added or removed at any time, inside a handler too; a removed listener hears nothing more.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eng/Types.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;       // design units, the running scene's coordinates
    Vec2 startLocation;  // where this touch went down
    Vec2 previousLocation;
};

// The device's back and menu keys, the keys a text field and a menu need, and the letter keys,
// which a fight may bind to its gestures and buttons (the host sends letters only while no text
// field is open; M stays the menu key).
enum class KeyCode {
    Unknown,
    Back,
    Menu,
    Enter,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Space,
    Other,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    // After the letters, so that the numbers of the keys before them stay as recordings keep them.
    RightShift,
    RightCtrl,
};

// The key's lower-case name as input files and key bindings write it ("back", "enter", "j",
// "rshift", "rctrl"), or
// "" for Unknown and Other; keyByName is its inverse (Unknown for a name it does not know).
const char* keyName(KeyCode key);
KeyCode keyByName(const std::string& name);

// A game controller's buttons, in SDL's game-controller layout (A at the bottom of the four face
// buttons, B to its right). The last six are the analogue inputs turned into buttons by the
// dispatcher: the triggers pulled past half way, and the left stick pushed past half way in one of
// its four directions.
enum class PadButton {
    Unknown,
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftTrigger,
    RightTrigger,
    StickLeft,
    StickRight,
    StickUp,
    StickDown,
};

// A controller's analogue axes, each from -1 to 1 (triggers 0 to 1). As in SDL, y grows downwards:
// a stick pushed up reads a negative LeftY.
enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

// Lower-case names as input files and controls.conf write them ("a", "dpleft", "stickup",
// "righttrigger"), "" for Unknown; the ByName look-ups are their inverse (Unknown / nullopt).
const char* padButtonName(PadButton button);
PadButton padButtonByName(const std::string& name);
const char* padAxisName(PadAxis axis);
std::optional<PadAxis> padAxisByName(const std::string& name);

struct Acceleration {
    double x = 0, y = 0, z = 0, timestamp = 0;
};

class EventListener {
  public:
    virtual ~EventListener() = default;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

  private:
    friend class EventDispatcher;
    bool enabled_ = true;
    bool registered_ = false;
    int fixedPriority_ = 0;  // 0 = scene-graph priority
    Node* target_ = nullptr;
    std::uint64_t order_ = 0;
};

class TouchListener : public EventListener {
  public:
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
    void setSwallowTouches(bool s) { swallow_ = s; }
    bool isSwallowTouches() const { return swallow_; }
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;

  private:
    bool swallow_ = false;
};

class KeyListener : public EventListener {
  public:
    static std::shared_ptr<KeyListener> create() { return std::make_shared<KeyListener>(); }
    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;
};

// Game controller buttons, the analogue ones included (see PadButton). For onButtonPressed and
// onButtonReleased all controllers count as one: a button is pressed when the first controller
// presses it and released with the last. onControllerPressed and onControllerReleased tell each
// controller apart (0 the first connected, 1 the second...), for two people with a controller each.
class PadListener : public EventListener {
  public:
    static std::shared_ptr<PadListener> create() { return std::make_shared<PadListener>(); }
    std::function<void(PadButton)> onButtonPressed;
    std::function<void(PadButton)> onButtonReleased;
    std::function<void(int controller, PadButton)> onControllerPressed;
    std::function<void(int controller, PadButton)> onControllerReleased;
};

class AccelerationListener : public EventListener {
  public:
    static std::shared_ptr<AccelerationListener> create() { return std::make_shared<AccelerationListener>(); }
    std::function<void(const Acceleration&)> onAcceleration;
};

// Receives typed text while a text-entry widget has focus (the host starts SDL text input while a
// sink is installed and forwards committed text, composition text, Backspace and Return).
class TextInputSink {
  public:
    virtual ~TextInputSink() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void setComposition(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnPressed() = 0;
};

// Mouse-wheel scrolling at a point (design units); dy > 0 scrolls the content up (wheel away from
// the user). Dispatched like touch-downs; the first listener that returns true takes it.
class ScrollListener : public EventListener {
  public:
    static std::shared_ptr<ScrollListener> create() { return std::make_shared<ScrollListener>(); }
    std::function<bool(const Vec2& location, float dy)> onScroll;
};

class EventDispatcher {
  public:
    // `priority` must not be 0 (0 is the scene-graph band).
    void addListenerWithFixedPriority(std::shared_ptr<EventListener> listener, int priority);
    void addListenerWithSceneGraphPriority(std::shared_ptr<EventListener> listener, Node* target);
    void removeListener(EventListener* listener);
    void removeListenersForTarget(Node* target, bool recursive = false);
    void removeAllListeners();
    std::size_t listenerCount() const;

    // Called by the host (and by tests) with design coordinates.
    void touchDown(int id, const Vec2& location);
    void touchMove(int id, const Vec2& location);
    void touchUp(int id, const Vec2& location);
    void touchCancel(int id, const Vec2& location);
    void keyDown(KeyCode key);
    void keyUp(KeyCode key);
    void acceleration(const Acceleration& a);
    // Controller `controller`'s button; a press of a button that controller already holds, or a
    // release of one it does not, is dropped.
    void padButtonDown(PadButton button, int controller = 0);
    void padButtonUp(PadButton button, int controller = 0);
    // A controller's axis moved: past kPadPressAt the matching analogue button (stick direction,
    // trigger) is pressed, back under kPadReleaseAt it is released.
    void padAxis(PadAxis axis, float value, int controller = 0);
    // Every held controller button released (a controller was unplugged).
    void releaseAllPadButtons();
    // Held by any controller.
    bool padButtonHeld(PadButton button) const;
    static constexpr float kPadPressAt = 0.5f;
    static constexpr float kPadReleaseAt = 0.3f;
    void scroll(const Vec2& location, float dy);

    // At most one sink; nullptr removes it. The host polls textInputSink() each frame.
    void setTextInputSink(TextInputSink* sink) { textSink_ = sink; }
    TextInputSink* textInputSink() const { return textSink_; }

    // Forgets every touch in progress; claimers that are still registered hear a cancel. The director
    // calls it when the scene changes.
    void cancelAllTouches();

  private:
    struct TouchState {
        Touch touch;
        // Every listener that claimed the touch (several when none of them swallows), in claim order.
        std::vector<std::shared_ptr<TouchListener>> claimers;
    };
    void add(std::shared_ptr<EventListener> listener, int priority, Node* target);
    // Registered, enabled listeners of type T in dispatch order (a snapshot).
    template <class T>
    std::vector<std::shared_ptr<T>> ordered(bool visibleOnly) const;
    TouchState* findTouch(int id);
    void finishTouch(int id, const Vec2& location, bool cancelled);

    std::vector<std::shared_ptr<EventListener>> listeners_;
    std::vector<TouchState> touches_;
    std::uint64_t nextOrder_ = 1;
    TextInputSink* textSink_ = nullptr;
    // Who holds what: (controller, button).
    std::vector<std::pair<int, PadButton>> padHeld_;
};

}  // namespace eng
