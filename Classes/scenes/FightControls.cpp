// Touch and key handling of the fight. Handlers only feed the gesture recogniser and answer with
// the command of what was touched or pressed; the scene carries the commands out and the match step
// does the rest.
#include "FightControls.h"

#include "MatchClock.h"
#include "eng/Clock.h"

// Turns touches, bound keys and pad buttons into at most one command per event. The handlers ask
// view_ for the state of the fight, check whether the phase and open dialogs allow the input, and
// then test buttons or feed the recogniser gestures_. Touches and keys use that same recogniser,
// so a guard or gesture begun by one restricts the other. A press that starts a gesture returns an
// empty command; the code comes later, from a move or a lift. With an area set, touchId_ names the
// one finger followed on this side.
FightControls::FightControls(std::function<FightView()> view, ControlsSide side)
    : view_(std::move(view)), side_(side) {
    gestures_.setMirrored(side_.side == kOpponentSide);
}

// Without an area the answer is no. With one, a touch is taken only inside it and while a gesture
// may start.
bool FightControls::takesTouch(const eng::Touch& touch) const {
    if (!side_.area || !side_.area->containsPoint(touch.location)) return false;
    const FightView view = view_();
    return gesturesMayStart(view);
}

// A side without an area follows whatever touch comes. With an area, an empty touchId_ differs
// from every id, so moves and lifts are ignored until fightInput has taken a finger.
bool FightControls::followsOtherTouch(const eng::Touch& touch) const {
    return side_.area && touchId_ != touch.id;
}

// ---------------------------------------------------------------------------------------------
// Hit tests

// A button's box is its whole rectangle whatever its drawn scale: the held Guard button is drawn
// smaller, and a thumb near its edge must not drop the guard or start a gesture there.
bool FightControls::baseButtonTouched(const FightView& view, int tag, const eng::Vec2& location) {
    const eng::Node* button = view.layer->getChildByTag(tag);
    if (!button) return false;
    const eng::Size size = button->getContentSize();
    const eng::Vec2 anchor = button->getAnchorPoint();
    // Worked out from position, anchor and unscaled size: a 100 by 100 button placed at (60, 60)
    // with its anchor in the middle covers 10 to 110 on both axes.
    const eng::Rect box{button->getPositionX() - anchor.x * size.width,
                        button->getPositionY() - anchor.y * size.height, size.width, size.height};
    return box.containsPoint(location);
}

bool FightControls::boardShown(const FightView& view, int boardTag) {
    const eng::Node* board = view.layer->getChildByTag(boardTag);
    return board && board->isVisible();
}

bool FightControls::boardButtonTouched(const FightView& view, int boardTag, int buttonTag,
                                       const eng::Vec2& location) {
    const eng::Node* board = view.layer->getChildByTag(boardTag);
    // A hidden board has to be ruled out here, since its buttons can still be marked visible
    // themselves.
    if (!board || !board->isVisible()) return false;
    const eng::Node* button = board->getChildByTag(buttonTag);
    // The button's box is in the board's coordinates, so the touch is converted before the test.
    return button && button->isVisible() &&
           button->getBoundingBox().containsPoint(board->convertToNodeSpace(location));
}

bool FightControls::overTutorial(const FightView& view, const eng::Vec2& location) {
    const eng::Node* page = view.tutorialPage;
    return page && page->isVisible() && page->getBoundingBox().containsPoint(location);
}

// Collects the focusable buttons of the boards now visible, in the order written here. The phase
// and dialog branches mirror those of onTouchBegan and have to change with them.
std::vector<eng::Node*> FightControls::focusItems() const {
    std::vector<eng::Node*> items;
    if (!side_.menus) return items;
    const FightView view = view_();
    const auto add = [&](int boardTag, std::initializer_list<int> buttonTags) {
        const eng::Node* board = view.layer->getChildByTag(boardTag);
        if (board == nullptr || !board->isVisible()) return;
        for (const int tag : buttonTags) {
            // The focus frame moves over the scene's own buttons; the view only reads them.
            eng::Node* button = const_cast<eng::Node*>(board->getChildByTag(tag));
            if (button != nullptr && button->isVisible()) items.push_back(button);
        }
    };
    if (view.loadFailed) {
        add(FightTags::kTagLoadErrorBoard, {2});
        return items;
    }
    const int phase = view.match->fightPhase;
    // The quit dialog comes first, so it alone gets the focus when the pause menu's flag is set as
    // well.
    if (phase >= FightPhase::kGetSet && view.quitDialogOpen) {
        add(FightTags::kTagQuitDialog, {3, 2});
    } else if (phase >= FightPhase::kGetSet && view.pauseMenuOpen) {
        add(FightTags::kTagPauseMenu, {2, 3, kPauseOptionsButton});
    } else if (phase == FightPhase::kStageOver) {
        // Boards that are not visible are passed over by add(), so the list can name all the
        // candidates.
        add(FightTags::kTagVersusResult, {2, 3});
        add(FightTags::kTagResultBoard, {2});
        add(FightTags::kTagClearSummary, {2});
        add(FightTags::kTagAccessBoard, {2});
        add(FightTags::kTagRetryDialog, {2, 3});
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Touch-down

bool FightControls::gesturesMayStart(const FightView& view) {
    const int phase = view.match->fightPhase;
    return !view.loadFailed && phase >= 1 && phase != 7 && !view.quitDialogOpen && !view.pauseMenuOpen;
}

// Unlike gesturesMayStart this sets no upper limit on the phase, so input begun earlier can still
// be finished in phase 7, where none may begin.
bool FightControls::gesturesMayEnd(const FightView& view) {
    return !view.loadFailed && view.match->fightPhase > FightPhase::kReady && !view.pauseMenuOpen &&
           !view.quitDialogOpen;
}

ControlCommand FightControls::onTouchBegan(const eng::Touch& touch) {
    const FightView view = view_();
    const eng::Vec2 location = touch.location;
    // A side without menus gets fight input only; dialogs and result boards are left to the side
    // that has them.
    if (!side_.menus) return gesturesMayStart(view) ? fightInput(view, touch) : ControlCommand{};
    if (view.loadFailed) {
        if (boardButtonTouched(view, FightTags::kTagLoadErrorBoard, 2, location))
            return ControlCommand::of(MenuCommand::LoadErrorOk);
        return {};
    }
    const int phase = view.match->fightPhase;
    // While a dialog or the pause menu is open, a touch that misses its buttons never reaches
    // fightInput, so it cannot start a gesture behind the board.
    if (phase >= FightPhase::kGetSet && view.quitDialogOpen) {
        if (ControlCommand c = quitDialogButtons(view, location); !c.empty()) return c;
    } else if (phase >= FightPhase::kGetSet && view.pauseMenuOpen) {
        if (ControlCommand c = pauseMenuButtons(view, location); !c.empty()) return c;
        // The tutorial page lies over the right half like a window of its own: its touches are
        // its own (links, dragging the page), as on the phone.
        if (overTutorial(view, location)) {
            ControlCommand unclaimed;
            unclaimed.claimed = false;
            return unclaimed;
        }
    } else if (phase >= FightPhase::kGetSet && phase != FightPhase::kStageOver) {
        // An empty answer may mean that a gesture has just begun. Falling through is harmless
        // then, because resultButtons answers only in the kStageOver phase.
        if (ControlCommand c = fightInput(view, touch); !c.empty()) return c;
    }
    return resultButtons(view, location);
}

// Here button 3 stays in the fight and button 2 leaves; in the pause menu the two tags have the
// opposite roles.
ControlCommand FightControls::quitDialogButtons(const FightView& view, const eng::Vec2& location) const {
    if (boardButtonTouched(view, FightTags::kTagQuitDialog, 3, location))
        return ControlCommand::of(MenuCommand::CloseQuitDialog);
    if (boardButtonTouched(view, FightTags::kTagQuitDialog, 2, location))
        return ControlCommand::of(MenuCommand::Leave);
    return {};
}

ControlCommand FightControls::pauseMenuButtons(const FightView& view, const eng::Vec2& location) const {
    if (boardButtonTouched(view, FightTags::kTagPauseMenu, 2, location))
        return ControlCommand::of(MenuCommand::ClosePauseMenu);
    if (boardButtonTouched(view, FightTags::kTagPauseMenu, kPauseOptionsButton, location))
        return ControlCommand::of(MenuCommand::OpenOptions);
    if (boardButtonTouched(view, FightTags::kTagPauseMenu, 3, location))
        return ControlCommand::of(MenuCommand::LeaveFromPauseMenu);
    return {};
}

// Buttons are tried before gestures, so a touch on a working button does not also press the
// recogniser. Only what is left over, and inside this side's area if it has one, begins a gesture.
ControlCommand FightControls::fightInput(const FightView& view, const eng::Touch& touch) {
    const eng::Vec2 location = touch.location;
    if (side_.menus && baseButtonTouched(view, FightTags::kTagPauseButton, location))
        return ControlCommand::of(MenuCommand::OpenPauseMenu);
    if (baseButtonTouched(view, side_.guardTag, location)) {
        // Without a guard the answer is empty, and the touch goes on to the tests below as if the
        // button were not there.
        if (ControlCommand c = pressGuard(view); !c.empty()) {
            // The guard's finger replaces any finger followed so far, so that its own slide or
            // lift is what lets go.
            if (side_.area) touchId_ = touch.id;
            return c;
        }
    }
    if (baseButtonTouched(view, side_.switchTag, location))
        return ControlCommand::of(FightCommand::of(FightCommand::Type::SwitchSet));
    // In versus a touch beyond this side's half is the other person's.
    if (side_.area && !side_.area->containsPoint(location)) return {};
    // Tested before press(), while the recogniser still shows whether an earlier finger is at
    // work; a second finger must not take over touchId_ from it.
    if (side_.area && !gestures_.tracking() && !gestures_.guardHeld()) touchId_ = touch.id;
    gestures_.press(location, matchclock::now());
    return {};
}

// The empty command is how callers learn that there is no guard: fightInput then treats the touch
// as an ordinary one, and pressAction leaves guardByKey_ unset.
ControlCommand FightControls::pressGuard(const FightView& view) {
    if (!view.hasGuard) return {};
    gestures_.holdGuard();
    return ControlCommand::of(FightCommand::of(FightCommand::Type::HoldGuard));
}

ControlCommand FightControls::resultButtons(const FightView& view, const eng::Vec2& location) const {
    if (view.match->fightPhase != FightPhase::kStageOver) return {};
    // A visible versus board takes the touch even when both buttons are missed, so the
    // single-player boards below are not considered.
    if (boardShown(view, FightTags::kTagVersusResult)) {
        if (boardButtonTouched(view, FightTags::kTagVersusResult, 2, location))
            return ControlCommand::of(MenuCommand::Rematch);
        if (boardButtonTouched(view, FightTags::kTagVersusResult, 3, location))
            return ControlCommand::of(MenuCommand::BackToSelect);
        return {};
    }
    // The three boards are tried in this order, and boardButtonTouched skips the hidden ones, so
    // no separate record of which is showing is needed.
    if (view.match->stageOutcome == StageOutcome::kPlayerWon) {
        if (boardButtonTouched(view, FightTags::kTagResultBoard, 2, location))
            return ControlCommand::of(MenuCommand::ResultBoardOk);
        if (boardButtonTouched(view, FightTags::kTagClearSummary, 2, location))
            return ControlCommand::of(MenuCommand::ClearSummaryOk);
        if (boardButtonTouched(view, FightTags::kTagAccessBoard, 2, location))
            return ControlCommand::of(MenuCommand::AccessBoardOk);
        return {};
    }
    if (!boardShown(view, FightTags::kTagRetryDialog)) return {};
    if (boardButtonTouched(view, FightTags::kTagRetryDialog, 2, location))
        return ControlCommand::of(MenuCommand::Retry);
    if (boardButtonTouched(view, FightTags::kTagRetryDialog, 3, location))
        return ControlCommand::of(MenuCommand::DeclineRetry);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Moves and lifts

ControlCommand FightControls::gesture(int code) {
    if (code == ControlCode::kNoCode) return {};
    return ControlCommand::of(FightCommand::gesture(code));
}

// Callers check guardHeld() first, so a release command is sent only for a guard that was up.
ControlCommand FightControls::releaseGuard() {
    // Let go before the scene refreshes the picture, so the stance shows instead of the held guard.
    gestures_.releaseGuard();
    return ControlCommand::of(FightCommand::of(FightCommand::Type::ReleaseGuard));
}

ControlCommand FightControls::onTouchMoved(const eng::Touch& touch) {
    const FightView view = view_();
    if (!gesturesMayEnd(view) || followsOtherTouch(touch)) return {};
    const eng::Vec2 location = touch.location;
    // While the guard is held, moves do not reach the recogniser: staying on the button changes
    // nothing, and sliding off it lets go without waiting for the lift.
    if (gestures_.guardHeld() && view.hasGuard) {
        if (!baseButtonTouched(view, side_.guardTag, location)) return releaseGuard();
        return {};
    }
    const ControlCommand c = gesture(gestures_.move(location));
    // A move can complete the gesture. The finger is then forgotten, so with an area its further
    // moves and its lift are ignored and the next touch can be followed.
    if (!gestures_.tracking()) touchId_.reset();
    return c;
}

ControlCommand FightControls::onTouchEnded(const eng::Touch& touch) {
    if (!gesturesMayEnd(view_()) || followsOtherTouch(touch)) return {};
    touchId_.reset();
    // The guard is tested first, so lifting the finger that holds it is not handed to the
    // recogniser as the end of a gesture.
    if (gestures_.guardHeld()) return releaseGuard();
    return gesture(gestures_.release());
}

// ---------------------------------------------------------------------------------------------
// Bound keys

namespace {

// Where a key's gesture is pressed: the screen's centre, clear of the fight's buttons. Only the
// move from it matters to the recogniser.
constexpr eng::Vec2 kKeyGesturePoint{400.0f, 240.0f};

// A press time this much earlier than `now`.
eng::WallTime earlier(eng::WallTime now, std::int64_t micros) {
    // Subtracting in whole microseconds takes care of the borrow from the seconds: 10 s 200000 us
    // less 500000 us gives 9 s 700000 us. The result must not fall below zero, or the parts would
    // come out negative.
    const std::int64_t at = static_cast<std::int64_t>(now.sec) * 1000000 + now.usec - micros;
    return {static_cast<std::int32_t>(at / 1000000), static_cast<std::int32_t>(at % 1000000)};
}

bool isFlick(FightKeyAction action) {
    return action == FightKeyAction::FlickRight || action == FightKeyAction::FlickLeft ||
           action == FightKeyAction::FlickUp || action == FightKeyAction::FlickDown;
}

}  // namespace

ControlCommand FightControls::onKeyPressed(eng::KeyCode key) {
    // The flag in the input tells keys (false) from pad buttons (true), so equal numbers from the
    // two devices are not confused when a release is matched to its press.
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(key))
        return pressAction(*action, {false, static_cast<int>(key)});
    return {};
}

ControlCommand FightControls::onPadPressed(eng::PadButton button) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(button))
        return pressAction(*action, {true, static_cast<int>(button)});
    return {};
}

ControlCommand FightControls::onPadReleased(eng::PadButton button) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(button))
        return releaseAction(*action, {true, static_cast<int>(button)});
    return {};
}

ControlCommand FightControls::pressAction(FightKeyAction action, BoundInput input) {
    // Recorded before any check of the fight's state, so a Charge key already down when the fight
    // allows gestures counts for the next flick. Each input is kept separately: with two bound to
    // Charge, releasing one leaves the other in force.
    if (action == FightKeyAction::Charge) {
        chargeHeld_.push_back(input);
        return {};
    }
    const FightView view = view_();
    // The options board over the pause menu keeps the menu as it is.
    if (view.optionsOpen) return {};
    if (action == FightKeyAction::Pause) {
        // Pause again closes the menu, as its "back to the fight" button does.
        if (view.pauseMenuOpen && !view.quitDialogOpen)
            return ControlCommand::of(MenuCommand::ClosePauseMenu);
        // With the quit dialog open this test fails too, so Pause does nothing until that dialog
        // is closed.
        if (gesturesMayStart(view)) return ControlCommand::of(MenuCommand::OpenPauseMenu);
        return {};
    }
    if (!gesturesMayStart(view)) return {};
    switch (action) {
        case FightKeyAction::Guard: {
            // A gesture in progress, from a key or a finger, has to end before a key can raise the
            // guard.
            if (gestures_.tracking()) return {};
            ControlCommand c = pressGuard(view);
            // Remembers that a key raised the guard, so that releasing a Guard key does not drop
            // one held by a finger.
            if (!c.empty()) guardByKey_ = true;
            return c;
        }
        case FightKeyAction::Switch:
            return ControlCommand::of(FightCommand::of(FightCommand::Type::SwitchSet));
        default: {
            // One gesture at a time, as with one finger; none while the guard is held.
            if (gestureKey_ || gestures_.guardHeld()) return {};
            // Keeps the very key or button that began the gesture; only its own release ends it.
            gestureKey_ = input;
            // A charged press counts as held since just past the charge time, so the recogniser's
            // own rule makes it charged.
            gestureCharged_ =
                action == FightKeyAction::ChargedTap || (isFlick(action) && !chargeHeld_.empty());
            const eng::WallTime now = matchclock::now();
            gestures_.press(kKeyGesturePoint,
                            gestureCharged_ ? earlier(now, GestureRecogniser::kChargeMicros + 1) : now);
            return {};
        }
    }
}

// Plays the end of a finger's gesture. A flick moves one unit beyond the flick distance along one
// axis, with up as positive y, so a single move is enough; other actions release where they were
// pressed.
ControlCommand FightControls::endKeyGesture(FightKeyAction action) {
    constexpr float kPast = GestureRecogniser::kFlickDistance + 1.0f;
    eng::Vec2 to = kKeyGesturePoint;
    switch (action) {
        case FightKeyAction::FlickRight:
            to.x += kPast;
            break;
        case FightKeyAction::FlickLeft:
            to.x -= kPast;
            break;
        case FightKeyAction::FlickUp:
            to.y += kPast;
            break;
        case FightKeyAction::FlickDown:
            to.y -= kPast;
            break;
        default:
            return gesture(gestures_.release());
    }
    return gesture(gestures_.move(to));
}

ControlCommand FightControls::releaseAction(FightKeyAction action, BoundInput input) {
    if (action == FightKeyAction::Charge) {
        // Removes every entry equal to the input, so repeated presses of one key leave nothing
        // behind.
        std::erase(chargeHeld_, input);
    } else if (action == FightKeyAction::Guard && guardByKey_) {
        guardByKey_ = false;
        // A finger may already have let go of the guard; then no second release is sent.
        if (gestures_.guardHeld() && gesturesMayEnd(view_())) return releaseGuard();
    } else if (gestureKey_ == input) {
        // Cleared whether or not the gesture can still end, since pressAction refuses new gestures
        // for as long as this is set.
        gestureKey_.reset();
        if (gestures_.tracking() && gesturesMayEnd(view_())) {
            // The recogniser needs the time now, before the gesture ends, because neither move()
            // nor release() passes one.
            if (gestureCharged_) gestures_.holdTimer(matchclock::now());
            return endKeyGesture(action);
        }
    }
    return {};
}

// A bound key ends its action here and goes no further. Unbound, only Back has a meaning, and only
// on the side with menus: it answers the topmost board first and otherwise asks to leave the
// fight.
ControlCommand FightControls::onKeyReleased(eng::KeyCode key) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(key))
        return releaseAction(*action, {false, static_cast<int>(key)});
    const FightView view = view_();
    if (key != eng::KeyCode::Back || view.loadFailed || !side_.menus) return {};
    // The options lie over the pause menu, so they close first and leave that menu open.
    if (view.optionsOpen) return ControlCommand::of(MenuCommand::CloseOptions);
    const int phase = view.match->fightPhase;
    if (phase == FightPhase::kStageOver && boardShown(view, FightTags::kTagRetryDialog))
        return ControlCommand::of(MenuCommand::DeclineRetry);
    if (phase == FightPhase::kStageOver && boardShown(view, FightTags::kTagVersusResult))
        return ControlCommand::of(MenuCommand::BackToSelect);
    // Outside these phases Back does nothing, apart from the options, retry and versus boards
    // handled above.
    if (phase < FightPhase::kGo || phase > FightPhase::kKnockOutCalled) return {};
    if (view.quitDialogOpen) return ControlCommand::of(MenuCommand::CloseQuitDialog);
    // Back leads from the pause menu on to the quit dialog, whereas the Pause action closes the
    // menu.
    if (view.pauseMenuOpen) return ControlCommand::of(MenuCommand::PauseMenuToQuitDialog);
    return ControlCommand::of(MenuCommand::OpenQuitDialog);
}
