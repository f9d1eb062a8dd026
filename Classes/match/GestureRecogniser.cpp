// The gesture recogniser: flick directions, charge, and the tap and flick chains kept on the
// player's fighter (a chain's next blow within its window, up to the character's chain length).
#include "GestureRecogniser.h"

#include "Fighter.h"

namespace {

// Turns one tracked press at a time into at most one control code. press opens the gesture,
// holdTimer may mark it charged, and then either move, once the pointer has gone far enough, or
// release closes it; both return kNoCode while nothing is tracked. The chain counters live on the
// Fighter passed in, so they outlast a single gesture. A completed gesture either advances one
// chain and ends the other, or ends both.
enum class Flick { None, Right, Left, Up, Down };

// Indexed by the value of Flick, so the two orders must match. Tap only fills the slot of None,
// which move never looks up because it returns first.
constexpr GestureReading::Kind kFlickKinds[] = {
    GestureReading::Kind::Tap, GestureReading::Kind::FlickRight, GestureReading::Kind::FlickLeft,
    GestureReading::Kind::FlickUp, GestureReading::Kind::FlickDown};

void endBothChains(Fighter& p) {
    p.tapCount = 0;
    p.flickCount = 0;
    p.tapChainStart = -1.0;
    p.flickChainStart = -1.0;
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
    if (flickTracking_) return;
    flickTracking_ = true;
    touchStart_ = at;
    touchDownTime_ = now;
    lastMove_ = {0, 0};
    heldMicros_ = 0;
}

void GestureRecogniser::holdTimer(eng::WallTime now) {
    if (!flickTracking_) return;
    // The seconds are widened before the multiplication so it runs in 64 bits. The microsecond
    // part may be negative: from 1 s 950000 to 2 s 050000 gives 1000000 - 900000 = 100000, which
    // is over the limit and charges the gesture.
    const std::int64_t held = (static_cast<std::int64_t>(now.sec) - touchDownTime_.sec) * 1000000 +
                              (static_cast<std::int64_t>(now.usec) - touchDownTime_.usec);
    heldMicros_ = held;
    if (held > kChargeMicros) charged_ = true;
}

int GestureRecogniser::tell(GestureReading::Kind kind, int code) {
    if (observer_ == nullptr) return code;
    GestureReading r;
    r.kind = kind;
    r.code = code;
    r.charged = code == ControlCode::kTapCharge || code == ControlCode::kRightFlickCharge ||
                code == ControlCode::kLeftFlickCharge || code == ControlCode::kUpFlickCharge ||
                code == ControlCode::kDownFlickCharge;
    r.chainBlow = code == ControlCode::kTap02 || code == ControlCode::kRightFlick02 ? 2
                  : code == ControlCode::kTap03                                     ? 3
                                                                                    : 1;
    r.dx = lastMove_.x;
    r.dy = lastMove_.y;
    r.heldMicros = heldMicros_;
    observer_->gestureRecognised(r);
    return code;
}

int GestureRecogniser::move(const eng::Vec2& at, Fighter& p, double matchTime) {
    if (!flickTracking_) return ControlCode::kNoCode;
    const float dx = at.x - touchStart_.x;
    const float dy = at.y - touchStart_.y;
    lastMove_ = {dx, dy};
    const float d = flickDistance_;
    Flick flick = Flick::None;
    // With a distance of 40, a diagonal move of (45, -60) is a right flick, because x is tested
    // before y even when y went further.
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

    // Ending the gesture here makes the later release of the same pointer return kNoCode, so a
    // flick does not send a tap as well.
    flickTracking_ = false;
    if (charged_) {
        charged_ = false;
        constexpr int kCharged[] = {ControlCode::kNoCode, ControlCode::kRightFlickCharge,
                                    ControlCode::kLeftFlickCharge, ControlCode::kUpFlickCharge,
                                    ControlCode::kDownFlickCharge};
        endBothChains(p);
        return tell(kFlickKinds[static_cast<int>(flick)], kCharged[static_cast<int>(flick)]);
    }
    if (flick != Flick::Right) {
        constexpr int kPlain[] = {ControlCode::kNoCode, ControlCode::kNoCode, ControlCode::kLeftFlick,
                                  ControlCode::kUpFlick, ControlCode::kDownFlick};
        endBothChains(p);
        return tell(kFlickKinds[static_cast<int>(flick)], kPlain[static_cast<int>(flick)]);
    }
    // Right flicks chain: the second within the window is the chain's second blow.
    const int code = p.flickCount == 1 ? ControlCode::kRightFlick02 : ControlCode::kRightFlick01;
    p.flickCount += 1;
    if (p.flickCount == 1) p.flickChainStart = matchTime;
    // The code was picked from the count before this step. With a chain length of 2, the flicks
    // send codes 5, 6, 5, and so on; with a length of 1 the count drops back at once and code 6 is
    // not reached.
    if (p.flickCount == p.flickChainMax[p.ctrlSet]) {
        p.flickCount = 0;
        p.flickChainStart = -1.0;
    }
    p.tapCount = 0;
    p.tapChainStart = -1.0;
    return tell(GestureReading::Kind::FlickRight, code);
}

int GestureRecogniser::release(Fighter& p, double matchTime) {
    if (!flickTracking_) return ControlCode::kNoCode;
    flickTracking_ = false;
    if (charged_) {
        charged_ = false;
        endBothChains(p);
        return tell(GestureReading::Kind::Tap, ControlCode::kTapCharge);
    }
    // Taps chain up to three blows within the window.
    const int code =
        p.tapCount == 1 ? ControlCode::kTap02 : (p.tapCount == 2 ? ControlCode::kTap03 : ControlCode::kTap01);
    p.tapCount += 1;
    if (p.tapCount == 1) p.tapChainStart = matchTime;
    // With a chain length of 3 the taps send codes 1, 2, 3 and then 1 again; a length of 2 stops
    // the chain before kTap03.
    if (p.tapCount == p.tapChainMax[p.ctrlSet]) {
        p.tapCount = 0;
        p.tapChainStart = -1.0;
    }
    p.flickCount = 0;
    p.flickChainStart = -1.0;
    return tell(GestureReading::Kind::Tap, code);
}
