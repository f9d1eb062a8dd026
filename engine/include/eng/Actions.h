// Timed actions run on nodes: moves, scaling, fades, delays, easing, sequences, endless repeats and
// function calls. Times are seconds of frame time: each logic tick advances running actions by the
// tick's dt (1/60 s). An action of duration d run at tick 0 reaches its end value after ceil(d*60)
// ticks; an action of duration 0 ends at its first step.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "eng/Types.h"

namespace eng {

class Node;

class Action {
  public:
    virtual ~Action() = default;
    // Called once when the action starts on a node.
    virtual void start(Node* target);
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() { target_ = nullptr; }
    // A fresh copy that can run on another node (sequences and repeats need it).
    virtual std::shared_ptr<Action> clone() const = 0;
    Node* target() const { return target_; }

  protected:
    Node* target_ = nullptr;
};

// An action with a duration; update(t) gets the progress 0..1.
class IntervalAction : public Action {
  public:
    explicit IntervalAction(float duration);
    void start(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    virtual void update(float t) = 0;
    float duration() const { return duration_; }
    float elapsed() const { return static_cast<float>(elapsed_); }

  protected:
    float duration_;
    double elapsed_ = 0.0;  // double: long actions must not drift
};

using ActionPtr = std::shared_ptr<Action>;
using IntervalPtr = std::shared_ptr<IntervalAction>;

IntervalPtr moveBy(float duration, const Vec2& delta);
IntervalPtr moveTo(float duration, const Vec2& position);
IntervalPtr scaleTo(float duration, float scale);
IntervalPtr scaleTo(float duration, float scaleX, float scaleY);
IntervalPtr fadeIn(float duration);   // to opacity 255
IntervalPtr fadeOut(float duration);  // to opacity 0
IntervalPtr fadeTo(float duration, std::uint8_t opacity);
IntervalPtr delayTime(float duration);
// Easing of an inner action's progress: in t^rate, out t^(1/rate), in-out the two halves.
IntervalPtr easeIn(IntervalPtr inner, float rate);
IntervalPtr easeOut(IntervalPtr inner, float rate);
IntervalPtr easeInOut(IntervalPtr inner, float rate);
// Runs the actions one after the other; a step that ends one action carries its remaining time
// into the next.
IntervalPtr sequence(std::vector<IntervalPtr> actions);
// Calls the function once, when reached (an interval of duration 0, so it can stand in a sequence).
IntervalPtr callFunc(std::function<void()> fn);
// Repeats the inner action forever.
ActionPtr repeatForever(IntervalPtr inner);

}  // namespace eng
