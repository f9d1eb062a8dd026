// Timed actions: interval actions with a progress 0..1, easing wrappers, sequences with carried-over
// time, function calls and endless repeats. Every update checks its target: an action that was
// stopped inside a callback of the same step (stopAllActions, removal) must do nothing more.
#include "eng/Actions.h"

#include <algorithm>
#include <cmath>

#include "eng/Node.h"

namespace eng {
namespace {

// Below a millisecond of a tick, float frame times count as having reached the end.
constexpr double kEndTolerance = 1e-4;

// Moves by an offset relative to wherever the node is, so several of these can run on one node and
// their movements add up.
class MoveBy : public IntervalAction {
  public:
    MoveBy(float d, Vec2 delta) : IntervalAction(d), delta_(delta) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        // previous_ must equal the real position here, or the first update would take the
        // difference for a foreign move.
        start_ = previous_ = target->getPosition();
    }
    void update(float t) override {
        if (target_ == nullptr) return;
        // Moves made by others meanwhile (another action, the game) are kept.
        const Vec2 current = target_->getPosition();
        // Whatever moved the node since the last update shifts the starting point too. With delta
        // x = 100 and t = 0.5 the node stands at 50; if something pushes it to 60, start_ becomes
        // 10 and the update at t = 0.6 puts it at 70.
        start_ = start_ + (current - previous_);
        previous_ = start_ + delta_ * t;
        target_->setPosition(previous_);
    }
    ActionPtr clone() const override { return std::make_shared<MoveBy>(duration_, delta_); }

  private:
    Vec2 delta_, start_, previous_;
};

// Unlike MoveBy this writes absolute positions, so a move made by others during the run is
// overwritten at the next update.
class MoveTo : public IntervalAction {
  public:
    MoveTo(float d, Vec2 end) : IntervalAction(d), end_(end) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        start_ = target->getPosition();
    }
    void update(float t) override {
        if (target_ == nullptr) return;
        // The end value is assigned directly at t = 1, so float rounding in the interpolation
        // cannot leave the node slightly off.
        target_->setPosition(t >= 1.0f ? end_ : start_ + (end_ - start_) * t);
    }
    ActionPtr clone() const override { return std::make_shared<MoveTo>(duration_, end_); }

  private:
    Vec2 end_, start_;
};

class ScaleTo : public IntervalAction {
  public:
    ScaleTo(float d, float sx, float sy) : IntervalAction(d), endX_(sx), endY_(sy) {}
    // The starting scale is read at start and not at construction, because earlier actions of a
    // sequence may change it first.
    void start(Node* target) override {
        IntervalAction::start(target);
        startX_ = target->getScaleX();
        startY_ = target->getScaleY();
    }
    void update(float t) override {
        if (target_ == nullptr) return;
        if (t >= 1.0f) {
            target_->setScale(endX_, endY_);
        } else {
            target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
        }
    }
    ActionPtr clone() const override { return std::make_shared<ScaleTo>(duration_, endX_, endY_); }

  private:
    float endX_, endY_, startX_ = 1, startY_ = 1;
};

class FadeTo : public IntervalAction {
  public:
    FadeTo(float d, std::uint8_t to) : IntervalAction(d), to_(to) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        from_ = target->getOpacity();
    }
    void update(float t) override {
        if (target_ == nullptr) return;
        // The difference is taken in float since it is negative when fading out: from 255 to 0 at
        // t = 0.25 gives 191.25, which rounds to 191.
        const float v = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
        target_->setOpacity(t >= 1.0f ? to_
                                      : static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
    }
    ActionPtr clone() const override { return std::make_shared<FadeTo>(duration_, to_); }

  private:
    std::uint8_t to_, from_ = 255;
};

// Does nothing but use up time: the inherited step() still counts elapsed time, and that is what
// holds back the next action of a sequence.
class DelayTime : public IntervalAction {
  public:
    explicit DelayTime(float d) : IntervalAction(d) {}
    void update(float) override {}
    ActionPtr clone() const override { return std::make_shared<DelayTime>(duration_); }
};

enum class EaseMode { In, Out, InOut };

// Bends the progress of another action. The wrapper keeps the time itself and calls the inner
// update() directly, so the inner action's own elapsed time stays at zero and only the wrapper's
// isDone() tells when the pair has ended.
class Ease : public IntervalAction {
  public:
    Ease(IntervalPtr inner, float rate, EaseMode mode)
        : IntervalAction(inner ? inner->duration() : 0.0f),
          inner_(std::move(inner)),
          rate_(rate),
          mode_(mode) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        // The inner action needs its own start(): it records the starting values there, and its
        // update() ignores calls while its target is null.
        if (inner_) inner_->start(target);
    }
    void update(float t) override {
        if (target_ == nullptr || !inner_) return;
        inner_->update(ease(t));
    }
    void stop() override {
        if (inner_) inner_->stop();
        IntervalAction::stop();
    }
    ActionPtr clone() const override {
        // The inner action is cloned as well, because it holds the target and starting values of
        // one run and two wrappers must not share them.
        auto innerCopy = inner_ ? std::static_pointer_cast<IntervalAction>(inner_->clone()) : nullptr;
        return std::make_shared<Ease>(innerCopy, rate_, mode_);
    }

  private:
    // Maps 0..1 onto 0..1 with both ends exact, so the inner action still gets the 1.0 at which it
    // sets its end value. With rate 2 and t = 0.5, In gives 0.25 and Out about 0.71.
    float ease(float t) const {
        if (t >= 1.0f) return 1.0f;
        if (t <= 0.0f) return 0.0f;
        switch (mode_) {
            case EaseMode::In:
                return std::pow(t, rate_);
            case EaseMode::Out:
                return std::pow(t, 1.0f / rate_);
            case EaseMode::InOut: {
                // Each half is a curve of its own, the second mirrored from the first, and they
                // meet at 0.5. With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
                const float u = t * 2.0f;
                return u < 1.0f ? 0.5f * std::pow(u, rate_) : 1.0f - 0.5f * std::pow(2.0f - u, rate_);
            }
        }
        return t;
    }
    IntervalPtr inner_;
    float rate_;
    EaseMode mode_;
};

// Dereferences every entry, so the list must hold no nulls; sequence() removes them beforehand.
float sumOfDurations(const std::vector<IntervalPtr>& actions) {
    float total = 0.0f;
    for (const auto& a : actions) total += a->duration();
    return total;
}

// Runs its children one after another as a single interval action. Its progress is turned back
// into seconds and dealt out to the children, which lets a sequence be eased, nested or repeated
// like any other interval action.
class Sequence : public IntervalAction {
  public:
    explicit Sequence(std::vector<IntervalPtr> actions)
        : IntervalAction(sumOfDurations(actions)), actions_(std::move(actions)) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        index_ = 0;
        fed_ = 0.0;
        // Only the first child starts now. The others start when their turn comes, so they read
        // the position, scale or opacity their predecessors left behind.
        if (!actions_.empty()) actions_[0]->start(target);
    }
    void update(float t) override {
        if (target_ == nullptr) return;
        // Progress becomes sequence time, and only the part not yet handed out goes to the
        // children. For a 1 s move, a call and another 1 s move, t = 0.6 means 1.2 s: the first
        // move takes it and passes on 0.2 s, the call fires, and the second move begins with 0.2
        // s.
        const double goal = static_cast<double>(t) * duration_;
        // A goal behind fed_ counts as no new time, so children never run backwards.
        double delta = std::max(0.0, goal - fed_);
        fed_ = std::max(fed_, goal);
        const bool finish = t >= 1.0f;
        while (index_ < actions_.size()) {
            IntervalAction& current = *actions_[index_];
            double give = delta;
            // At the end every remaining action must reach its end value, whatever float sums say.
            if (finish)
                give = std::max(give, static_cast<double>(current.duration() - current.elapsed()) + 1e-3);
            // The step happens even with zero time left, so a zero-length action such as a
            // function call runs in the same tick in which its predecessor ends.
            current.step(static_cast<float>(give));
            if (target_ == nullptr) return;  // stopped by a callback of the step
            if (!current.isDone()) return;
            // The time past the end of this action goes to the next one.
            delta = std::max(0.0, static_cast<double>(current.elapsed()) - current.duration());
            ++index_;
            // The next child must be started before the loop steps it, because start() resets its
            // elapsed time and sets its target.
            if (index_ < actions_.size()) actions_[index_]->start(target_);
        }
    }
    void stop() override {
        // Only the current child needs stopping: later ones have not been started in this round,
        // and index_ equals the size once all are done.
        if (index_ < actions_.size()) actions_[index_]->stop();
        IntervalAction::stop();
    }
    ActionPtr clone() const override {
        std::vector<IntervalPtr> copies;
        copies.reserve(actions_.size());
        for (const auto& a : actions_) copies.push_back(std::static_pointer_cast<IntervalAction>(a->clone()));
        return std::make_shared<Sequence>(std::move(copies));
    }

  private:
    std::vector<IntervalPtr> actions_;
    std::size_t index_ = 0;
    double fed_ = 0.0;  // sequence time handed to the children so far
};

// Calls a function once per start. Having zero length, it is done at its first step, which passes
// t = 1.
class CallFunc : public IntervalAction {
  public:
    explicit CallFunc(std::function<void()> fn) : IntervalAction(0.0f), fn_(std::move(fn)) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        // Rearmed at each start, so a call inside a repeated sequence fires in every round.
        called_ = false;
    }
    void update(float t) override {
        if (target_ == nullptr || called_ || t < 1.0f) return;
        // Set before the call, so an update that arrives from within the function cannot call it a
        // second time.
        called_ = true;
        // A copy: the function may stop this very action and so destroy what it captured.
        const auto fn = fn_;
        if (fn) fn();
    }
    ActionPtr clone() const override { return std::make_shared<CallFunc>(fn_); }

  private:
    std::function<void()> fn_;
    bool called_ = false;
};

// Restarts the inner action whenever it ends. This is an Action and not an IntervalAction, as it
// has no duration, so it cannot be placed in a sequence or eased.
class RepeatForever : public Action {
  public:
    explicit RepeatForever(IntervalPtr inner) : inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        if (inner_) inner_->start(target);
    }
    void step(float dt) override {
        if (target_ == nullptr || !inner_) return;
        inner_->step(dt);
        // A long step may finish several rounds; a round of zero length runs once per step.
        while (target_ != nullptr && inner_->isDone()) {
            // Time past the end is carried into the next round to keep the rhythm steady. An inner
            // length of 0.5 s stepped by 1.2 s leaves 0.7, then 0.2, which starts the third round.
            const float leftover = inner_->elapsed() - inner_->duration();
            inner_->start(target_);
            // Without the zero-length test the leftover would never shrink and the loop would not
            // end.
            if (inner_->duration() <= 0.0f || leftover <= 0.0f) break;
            inner_->step(leftover);
        }
    }
    bool isDone() const override { return false; }
    void stop() override {
        if (inner_) inner_->stop();
        Action::stop();
    }
    ActionPtr clone() const override {
        return std::make_shared<RepeatForever>(
            inner_ ? std::static_pointer_cast<IntervalAction>(inner_->clone()) : nullptr);
    }

  private:
    IntervalPtr inner_;
};

}  // namespace

void Action::start(Node* target) {
    target_ = target;
}

// A negative duration becomes zero, meaning done at the first step.
IntervalAction::IntervalAction(float duration) : duration_(std::max(0.0f, duration)) {}

void IntervalAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
}

void IntervalAction::step(float dt) {
    // Elapsed time is not capped at the duration: the excess is what Sequence and RepeatForever
    // hand on.
    elapsed_ += dt;
    // Asking isDone() first gives exactly 1 at the end and also avoids dividing by a zero
    // duration.
    const double t = isDone() ? 1.0 : elapsed_ / duration_;
    update(static_cast<float>(std::clamp(t, 0.0, 1.0)));
}

bool IntervalAction::isDone() const {
    // With a duration of 1 s, an elapsed 0.99995 s already counts as done, so rounding does not
    // cost an extra tick.
    return elapsed_ + kEndTolerance >= duration_;
}

IntervalPtr moveBy(float duration, const Vec2& delta) {
    return std::make_shared<MoveBy>(duration, delta);
}
IntervalPtr moveTo(float duration, const Vec2& position) {
    return std::make_shared<MoveTo>(duration, position);
}
IntervalPtr scaleTo(float duration, float scale) {
    return std::make_shared<ScaleTo>(duration, scale, scale);
}
IntervalPtr scaleTo(float duration, float scaleX, float scaleY) {
    return std::make_shared<ScaleTo>(duration, scaleX, scaleY);
}
IntervalPtr fadeIn(float duration) {
    return std::make_shared<FadeTo>(duration, 255);
}
IntervalPtr fadeOut(float duration) {
    return std::make_shared<FadeTo>(duration, 0);
}
IntervalPtr fadeTo(float duration, std::uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}
IntervalPtr delayTime(float duration) {
    return std::make_shared<DelayTime>(duration);
}
IntervalPtr easeIn(IntervalPtr inner, float rate) {
    return std::make_shared<Ease>(std::move(inner), rate, EaseMode::In);
}
IntervalPtr easeOut(IntervalPtr inner, float rate) {
    return std::make_shared<Ease>(std::move(inner), rate, EaseMode::Out);
}
IntervalPtr easeInOut(IntervalPtr inner, float rate) {
    return std::make_shared<Ease>(std::move(inner), rate, EaseMode::InOut);
}
IntervalPtr sequence(std::vector<IntervalPtr> actions) {
    // Callers may leave null entries for optional steps; Sequence itself dereferences every entry.
    std::erase(actions, nullptr);
    return std::make_shared<Sequence>(std::move(actions));
}
IntervalPtr callFunc(std::function<void()> fn) {
    return std::make_shared<CallFunc>(std::move(fn));
}
ActionPtr repeatForever(IntervalPtr inner) {
    return std::make_shared<RepeatForever>(std::move(inner));
}

}  // namespace eng
