// The fight's gesture recogniser: presses, moves, releases and a hold timer become control codes
// (taps and flicks in four directions, their charged forms, the tap and flick chains), and it
// keeps whether the Guard button is held. The touch controls feed it today; a keyboard, a gamepad
// or a replay can feed the same four inputs and get the same codes.
#pragma once

#include <cstdint>

#include "eng/Clock.h"
#include "eng/Types.h"

class Fighter;

// Control codes the gestures send (the character files' control tables name them).
namespace ControlCode {
// No gesture completed: nothing to queue.
inline constexpr int kNoCode = -1;
inline constexpr int kNone = 0;
inline constexpr int kTap01 = 1;
inline constexpr int kTap02 = 2;
inline constexpr int kTap03 = 3;
inline constexpr int kTapCharge = 4;
inline constexpr int kRightFlick01 = 5;
inline constexpr int kRightFlick02 = 6;
inline constexpr int kRightFlickCharge = 7;
inline constexpr int kLeftFlick = 8;
inline constexpr int kLeftFlickCharge = 9;
inline constexpr int kUpFlick = 10;
inline constexpr int kUpFlickCharge = 11;
inline constexpr int kDownFlick = 12;
inline constexpr int kDownFlickCharge = 13;
}  // namespace ControlCode

// What the recogniser measured when a gesture ended, and what it made of it: for a player who
// wants to learn why a flick became a tap.
struct GestureReading {
    enum class Kind { Tap, FlickRight, FlickLeft, FlickUp, FlickDown };
    Kind kind = Kind::Tap;
    int code = ControlCode::kNoCode;  // the code sent
    bool charged = false;
    int chainBlow = 1;  // 1; 2 or 3 for a chain's later blows (codes 2, 3 and 6)
    // The pointer's last move from the press (design units, y up); a tap's lift has no place of
    // its own, so a tap reports the last move before it.
    float dx = 0;
    float dy = 0;
    // The hold as the last hold check saw it: from the press to that step (what `charged` follows).
    std::int64_t heldMicros = 0;
};

// Told of every gesture the recogniser ends (the training lab's input display).
class GestureObserver {
  public:
    virtual ~GestureObserver() = default;
    virtual void gestureRecognised(const GestureReading& reading) = 0;
};

class GestureRecogniser {
  public:
    // A move this far from the press, along x first and then along y, is a flick.
    static constexpr float kFlickDistance = 40.0f;
    // A gesture held longer than this (in microseconds) before it ends is charged.
    static constexpr std::int64_t kChargeMicros = 90000;

    // The start of a fight or a retry: no gesture, Guard not held, the press time set to `now`.
    void reset(eng::WallTime now);
    // The gesture and the guard dropped, as when the control queues are cleared.
    void clear();

    // A press away from the buttons starts a gesture. A second press while one is tracked keeps
    // the first one's place and time.
    void press(const eng::Vec2& at, eng::WallTime now);
    // The pointer moved: once it is a flick, the flick's code (the gesture then ends), else kNoCode.
    // `player` keeps the chains; `matchTime` stamps a chain's start.
    int move(const eng::Vec2& at, Fighter& player, double matchTime);
    // The pointer was lifted: the tap's code when a gesture was tracked (the gesture ends), else
    // kNoCode.
    int release(Fighter& player, double matchTime);
    // Called once a step: a gesture held longer than kChargeMicros becomes charged.
    void holdTimer(eng::WallTime now);

    void holdGuard() { guardHeld_ = true; }
    void releaseGuard() { guardHeld_ = false; }

    bool guardHeld() const { return guardHeld_; }
    bool tracking() const { return flickTracking_; }
    bool charged() const { return charged_; }
    const eng::Vec2& touchStart() const { return touchStart_; }

    // nullptr (the default) tells no one.
    void setObserver(GestureObserver* observer) { observer_ = observer; }

  private:
    int tell(GestureReading::Kind kind, int code);

    GestureObserver* observer_ = nullptr;
    eng::Vec2 lastMove_;
    std::int64_t heldMicros_ = 0;
    bool charged_ = false;
    eng::WallTime touchDownTime_;
    bool flickTracking_ = false;
    bool guardHeld_ = false;
    eng::Vec2 touchStart_;
    float flickDistance_ = kFlickDistance;
};
