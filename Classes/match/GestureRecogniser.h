// The fight's gesture recogniser: presses, moves, releases and a hold timer become control codes
// (taps and flicks in four directions and their charged forms), and it keeps whether the Guard
// button is held. Touches, keys and controller buttons feed the same four inputs and get the same
// codes. The tap and flick chains' rule (GestureChains) is here too; the match applies it to the
// chain state it keeps on each fighter.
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

// Told of every gesture that reached the match (the training lab's input display).
class GestureObserver {
  public:
    virtual ~GestureObserver() = default;
    virtual void gestureRecognised(const GestureReading& reading) = 0;
};

// One input the recogniser is given (every press and hold check; a move or a lift while a gesture
// is tracked), with the place and the time it was given: what a recording of the fight keeps, so
// that a replay gives the recogniser the same inputs whatever the screen's layout.
struct GestureInput {
    enum class Kind { Press, Move, Release, HoldCheck };
    Kind kind = Kind::Press;
    eng::Vec2 at;        // press and move
    eng::WallTime time;  // press and hold check
};

// Told of every input the recogniser acts on.
class GestureInputObserver {
  public:
    virtual ~GestureInputObserver() = default;
    virtual void gestureInput(const GestureInput& input) = 0;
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
    // A right flick is kRightFlick01 here; the chain rule may make it the chain's second blow.
    int move(const eng::Vec2& at);
    // The pointer was lifted: the tap's code (kTap01 or kTapCharge) when a gesture was tracked (the
    // gesture ends), else kNoCode.
    int release();
    // Called once a step: a gesture held longer than kChargeMicros becomes charged.
    void holdTimer(eng::WallTime now);
    // What the gesture that ended last measured, with the code it gave.
    const GestureReading& lastReading() const { return reading_; }
    // Mirrored, a move to the left is a right flick and the reverse: the right-hand player's
    // "forward", toward the opponent, is to the left of the screen.
    void setMirrored(bool on) { mirrored_ = on; }

    void holdGuard() { guardHeld_ = true; }
    void releaseGuard() { guardHeld_ = false; }

    bool guardHeld() const { return guardHeld_; }
    bool tracking() const { return flickTracking_; }
    bool charged() const { return charged_; }
    const eng::Vec2& touchStart() const { return touchStart_; }

    // nullptr (the default) tells no one.
    void setInputObserver(GestureInputObserver* observer) { inputObserver_ = observer; }

  private:
    void tell(GestureInput::Kind kind, const eng::Vec2& at, eng::WallTime time) const {
        if (inputObserver_ != nullptr) inputObserver_->gestureInput({kind, at, time});
    }

    GestureInputObserver* inputObserver_ = nullptr;
    int ended(GestureReading::Kind kind, int code);

    GestureReading reading_;
    eng::Vec2 lastMove_;
    std::int64_t heldMicros_ = 0;
    bool charged_ = false;
    eng::WallTime touchDownTime_;
    bool flickTracking_ = false;
    bool guardHeld_ = false;
    eng::Vec2 touchStart_;
    float flickDistance_ = kFlickDistance;
    bool mirrored_ = false;
};

// The tap and flick chains: successive taps make a chain's blows 1, 2, 3 up to the character's
// tap chain length for the current set, successive right flicks 5, 6 up to its flick chain length;
// a chain ends when it is complete, when a blow of another kind comes, or one second of match time
// after it started. The state is the fighter's (tapCount, tapChainStart, flickCount,
// flickChainStart), so it is saved, restored and reset with the match.
namespace GestureChains {
// The code a recogniser's code becomes in `fighter`'s chains at `matchTime`, the chains moved on.
int apply(Fighter& fighter, int gestureCode, double matchTime);
// Chains whose window has passed at `matchTime` end (each fight step).
void expire(Fighter& fighter, double matchTime);
// 1 for a chain's first blow or a code outside the chains; 2 or 3 for the later blows.
int blowOf(int code);
}  // namespace GestureChains
