// The replay's mark and controls over a replayed fight (see ReplayOverlay.h).
#include "ReplayOverlay.h"

#include "BoardBuilder.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "ReplayWatch.h"
#include "eng/Director.h"
#include "eng/Label.h"

using namespace frontend;

namespace {

// Draws a replay's mark and button row over the fight and turns touches and keys into calls on
// `replaywatch`, which holds the speed. The overlay stores no speed of its own: after each handled
// input `showSpeed` reads it back and updates the buttons. Leaving is one-way, since `left_` shuts
// out later input once the `leave_` callback has been started.
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 40;
constexpr int kRowLeft = 172;  // six buttons centred under the fight: 172 + 6 x 76 = 628
constexpr std::uint8_t kShown = 230;
constexpr std::uint8_t kDimmed = 120;

}  // namespace

std::shared_ptr<ReplayOverlay> ReplayOverlay::create(std::function<void()> leave) {
    auto overlay = eng::make<ReplayOverlay>();
    overlay->leave_ = std::move(leave);
    overlay->setUp();
    return overlay;
}

void ReplayOverlay::setUp() {
    const eng::Size vs = eng::Director::getInstance().getVisibleSize();
    auto mark = eng::Label::createWithTTF("REPLAY", kFont, 26);
    mark->setTextColor({255, 40, 40, 255});
    mark->enableShadow({0, 0, 0, 255}, {2, -2}, 0);
    mark->setPosition(vs.width / 2, vs.height - 28);
    addChild(mark, kMarkTag, kMarkTag);
    const struct {
        int tag;
        const char* text;
    } buttons[] = {{kPauseTag, "Pause"}, {kStepTag, "Step"}, {kSpeed1Tag, "1x"},
                   {kSpeed2Tag, "2x"},   {kSpeed4Tag, "4x"}, {kBackTag, "Back"}};
    int x = kRowLeft;
    for (const auto& b : buttons) {
        BoardBuilder::createMessageBoard(this, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 16,
                                         b.text, b.tag, b.tag, kShown, x, 2, kButtonWidth, kButtonHeight);
        x += kButtonWidth;
    }
    // Must follow the loop, because `showSpeed` finds the buttons by tag and skips those not yet
    // added.
    showSpeed();
    listeners_.add(this, {[this](const eng::Touch& t) { return onTouchBegan(t); }, nullptr,
                          [this](eng::KeyCode k) { onKeyReleased(k); }, nullptr, nullptr});
}

void ReplayOverlay::showSpeed() {
    const int speed = replaywatch::speed();
    if (auto* pause = getChildByTag(kPauseTag)) {
        if (auto* label = pause->getChildByTag<eng::Label>(1))
            label->setString(speed == 0 ? "Play" : "Pause");
    }
    const std::pair<int, int> speeds[] = {{kSpeed1Tag, 1}, {kSpeed2Tag, 2}, {kSpeed4Tag, 4}};
    // While paused the speed is 0 and matches no entry, so all three speed buttons are dimmed and
    // only Step is bright.
    for (const auto& [tag, value] : speeds) {
        if (auto* button = getChildByTag(tag)) button->setOpacity(speed == value ? kShown : kDimmed);
    }
    if (auto* step = getChildByTag(kStepTag)) step->setOpacity(speed == 0 ? kShown : kDimmed);
}

bool ReplayOverlay::onTouchBegan(const eng::Touch& touch) {
    if (left_) return false;
    const eng::Vec2 p = touch.location;
    const auto on = [&](int tag) { return hits(getChildByTag(tag), p); };
    if (on(kPauseTag)) {
        // Resuming goes to 1x, not to the speed before the pause: 4x, Pause, Play ends at 1x.
        replaywatch::setSpeed(replaywatch::speed() == 0 ? 1 : 0);
    } else if (on(kStepTag)) {
        replaywatch::stepOnce();
    } else if (on(kSpeed1Tag)) {
        replaywatch::setSpeed(1);
    } else if (on(kSpeed2Tag)) {
        replaywatch::setSpeed(2);
    } else if (on(kSpeed4Tag)) {
        replaywatch::setSpeed(4);
    } else if (on(kBackTag)) {
        leave();
        // Returns without `showSpeed`, so the overlay is not touched again after the callback has
        // run.
        return true;
    } else {
        // A touch outside the buttons is left unclaimed.
        return false;
    }
    showSpeed();
    return true;
}

void ReplayOverlay::onKeyReleased(eng::KeyCode key) {
    if (left_) return;
    const int speed = replaywatch::speed();
    switch (key) {
        case eng::KeyCode::Space:
            replaywatch::setSpeed(speed == 0 ? 1 : 0);
            break;
        case eng::KeyCode::Right:
            replaywatch::stepOnce();
            break;
        case eng::KeyCode::Up:
            // Climbs 0, 1, 2, 4 and stays at 4.
            replaywatch::setSpeed(speed == 0 ? 1 : speed >= 2 ? 4 : 2);
            break;
        case eng::KeyCode::Down:
            // Goes from 4 to 2 and from 2 to 1; from 0 it also gives 1, so Down resumes a paused
            // replay.
            replaywatch::setSpeed(speed >= 4 ? 2 : 1);
            break;
        case eng::KeyCode::Back:
            leave();
            return;
        default:
            return;
    }
    showSpeed();
}

void ReplayOverlay::leave() {
    if (left_) return;
    // Set before the callback, so input arriving while it runs cannot leave twice.
    left_ = true;
    // Also drops a pause or a waiting step, so the director has its own tick count back before the
    // callback runs.
    replaywatch::setSpeed(1);
    if (leave_) leave_();
}
