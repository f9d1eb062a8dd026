// The gesture recogniser: flick directions and charge; and the rule of the tap and flick chains,
// whose state the match keeps on each fighter (a chain's next blow within its window, up to the
// character's chain length).
#include "GestureRecogniser.h"

#include "Fighter.h"

namespace {

// Turns presses, holds, moves and lifts into one control code per gesture, then fits that code
// into a fighter's chains. A press opens the gesture and holdTimer may mark it charged; a move
// past the flick distance or a lift, whichever comes first, closes it through ended, which records
// the reading. Once closed, moves and lifts give kNoCode until the next press. The recogniser
// itself knows no chains: it sends the first blow's code, and GestureChains::apply raises it from
// the counts on the fighter.
enum class Flick { None, Right, Left, Up, Down };

// Indexed by the value of Flick, so both must keep the same order. The Tap in the slot of None is
// a filler: move returns before the lookup when there is no flick.
constexpr GestureReading::Kind kFlickKinds[] = {
    GestureReading::Kind::Tap, GestureReading::Kind::FlickRight, GestureReading::Kind::FlickLeft,
    GestureReading::Kind::FlickUp, GestureReading::Kind::FlickDown};

bool isCharged(int code) {
    return code == ControlCode::kTapCharge || code == ControlCode::kRightFlickCharge ||
           code == ControlCode::kLeftFlickCharge || code == ControlCode::kUpFlickCharge ||
           code == ControlCode::kDownFlickCharge;
}

}  // namespace

void GestureRecogniser::reset(eng::WallTime now) {
    charged_ = false;
    touchDownTime_ = now;
    flickTracking_ = false;
    guardHeld_ = false;
    touchStart_ = {0, 0};
    flickDistance_ = kFlickDistance;
}

void GestureRecogniser::clear() {
    flickTracking_ = false;
    guardHeld_ = false;
    charged_ = false;
}

void GestureRecogniser::press(const eng::Vec2& at, eng::WallTime now) {
    // Told even when a gesture is tracked already: the press came with a clock reading, which a
    // replay hands back in the same order.
    tell(GestureInput::Kind::Press, at, now);
    if (flickTracking_) return;
    // charged_ needs no reset here, because each place that drops flickTracking_ clears it too.
    flickTracking_ = true;
    touchStart_ = at;
    touchDownTime_ = now;
    lastMove_ = {0, 0};
    heldMicros_ = 0;
}

void GestureRecogniser::holdTimer(eng::WallTime now) {
    tell(GestureInput::Kind::HoldCheck, {}, now);
    if (!flickTracking_) return;
    // The microsecond difference may be negative and is made good by the seconds: from 10 s 950000
    // to 11 s 50000 is 1000000 - 900000 = 100000, which is charged.
    const std::int64_t held = (static_cast<std::int64_t>(now.sec) - touchDownTime_.sec) * 1000000 +
                              (static_cast<std::int64_t>(now.usec) - touchDownTime_.usec);
    heldMicros_ = held;
    // Only a hold check sets the charge, so a lift before the next check stays plain however long
    // the hold. Exactly 90000 is not charged yet.
    if (held > kChargeMicros) charged_ = true;
}

int GestureRecogniser::ended(GestureReading::Kind kind, int code) {
    reading_ = {};
    reading_.kind = kind;
    reading_.code = code;
    reading_.charged = isCharged(code);
    reading_.dx = lastMove_.x;
    reading_.dy = lastMove_.y;
    reading_.heldMicros = heldMicros_;
    return code;
}

int GestureRecogniser::move(const eng::Vec2& at) {
    if (!flickTracking_) return ControlCode::kNoCode;
    tell(GestureInput::Kind::Move, at, {});
    // Mirroring touches x alone, and only after the observer was told the raw place. Pressed at x
    // 300 and moved to 250, a mirrored pointer has dx 50: a right flick.
    const float dx = mirrored_ ? touchStart_.x - at.x : at.x - touchStart_.x;
    const float dy = at.y - touchStart_.y;
    lastMove_ = {dx, dy};
    const float d = flickDistance_;
    Flick flick = Flick::None;
    // The first test that passes wins, not the longer axis: a move of (40, 90) is a right flick.
    if (dx >= d) {
        flick = Flick::Right;
    } else if (dx <= -d) {
        flick = Flick::Left;
    } else if (dy >= d) {
        flick = Flick::Up;
    } else if (dy <= -d) {
        flick = Flick::Down;
    }
    if (flick == Flick::None) return ControlCode::kNoCode;

    flickTracking_ = false;
    constexpr int kCharged[] = {ControlCode::kNoCode, ControlCode::kRightFlickCharge,
                                ControlCode::kLeftFlickCharge, ControlCode::kUpFlickCharge,
                                ControlCode::kDownFlickCharge};
    constexpr int kPlain[] = {ControlCode::kNoCode, ControlCode::kRightFlick01, ControlCode::kLeftFlick,
                              ControlCode::kUpFlick, ControlCode::kDownFlick};
    const bool charged = charged_;
    charged_ = false;
    const int index = static_cast<int>(flick);
    return ended(kFlickKinds[index], charged ? kCharged[index] : kPlain[index]);
}

int GestureRecogniser::release() {
    if (!flickTracking_) return ControlCode::kNoCode;
    tell(GestureInput::Kind::Release, {}, {});
    flickTracking_ = false;
    const bool charged = charged_;
    charged_ = false;
    return ended(GestureReading::Kind::Tap, charged ? ControlCode::kTapCharge : ControlCode::kTap01);
}

// ---------------------------------------------------------------------------------------------
// Chains

namespace GestureChains {

namespace {

void endTapChain(Fighter& f) {
    f.tapCount = 0;
    f.tapChainStart = -1.0;
}

void endFlickChain(Fighter& f) {
    f.flickCount = 0;
    f.flickChainStart = -1.0;
}

}  // namespace

int apply(Fighter& f, int code, double matchTime) {
    if (code == ControlCode::kTap01) {
        // Taps chain up to three blows within the window.
        code = f.tapCount == 1 ? ControlCode::kTap02
                               : (f.tapCount == 2 ? ControlCode::kTap03 : ControlCode::kTap01);
        // The code was chosen from the count before this tap, so counts 0, 1 and 2 give blows 1, 2
        // and 3.
        f.tapCount += 1;
        if (f.tapCount == 1) f.tapChainStart = matchTime;
        // With a chain length of 2, the second tap sends kTap02 and empties the chain, so a third
        // starts again at kTap01.
        if (f.tapCount == f.tapChainMax[f.ctrlSet]) endTapChain(f);
        endFlickChain(f);
    } else if (code == ControlCode::kRightFlick01) {
        // Right flicks chain: the second within the window is the chain's second blow.
        code = f.flickCount == 1 ? ControlCode::kRightFlick02 : ControlCode::kRightFlick01;
        f.flickCount += 1;
        if (f.flickCount == 1) f.flickChainStart = matchTime;
        if (f.flickCount == f.flickChainMax[f.ctrlSet]) endFlickChain(f);
        endTapChain(f);
    } else {
        // Charged taps and charged right flicks land here too, so they break both chains.
        endTapChain(f);
        endFlickChain(f);
    }
    return code;
}

void expire(Fighter& f, double matchTime) {
    // The window runs from the chain's first blow and later blows do not extend it. apply does not
    // check the time, so a late blow would still chain if this had not run before it.
    if (f.tapCount > 0 && f.tapChainStart != -1.0 && matchTime - f.tapChainStart > 1.0) endTapChain(f);
    if (f.flickCount > 0 && f.flickChainStart != -1.0 && matchTime - f.flickChainStart > 1.0)
        endFlickChain(f);
}

int blowOf(int code) {
    if (code == ControlCode::kTap02 || code == ControlCode::kRightFlick02) return 2;
    return code == ControlCode::kTap03 ? 3 : 1;
}

}  // namespace GestureChains
