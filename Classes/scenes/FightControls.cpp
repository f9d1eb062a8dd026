// Touch and key handling of the fight. Handlers only feed the gesture recogniser, queue the codes it
// gives, open and close menus and start the scene changes; the match step does the rest.
#include "FightControls.h"

#include "ChildLookup.h"
#include "GameManager.h"
#include "Roster.h"
#include "RunRecord.h"
#include "MatchClock.h"
#include "eng/Audio.h"
#include "eng/Clock.h"

namespace {

GameManager& gm() {
    return *GameManager::getInstance();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit tests

bool FightControls::baseButtonTouched(int tag, const eng::Vec2& location) const {
    // Only the box is tested, not visibility, so a hidden button still counts as touched. That is
    // why the guard button also needs the hasGuard test in pressGuard.
    const eng::Node* button = host_.controlsLayer()->getChildByTag(tag);
    return button && button->getBoundingBox().containsPoint(location);
}

bool FightControls::boardShown(int boardTag) const {
    const eng::Node* board = host_.controlsLayer()->getChildByTag(boardTag);
    return board && board->isVisible();
}

// A hidden board or a hidden button never takes a touch, so hiding a board is enough to disarm its
// buttons. Button boxes are relative to the board, hence the conversion of the touch point first.
bool FightControls::boardButtonTouched(int boardTag, int buttonTag, const eng::Vec2& location) const {
    const eng::Node* board = host_.controlsLayer()->getChildByTag(boardTag);
    if (!board || !board->isVisible()) return false;
    const eng::Node* button = board->getChildByTag(buttonTag);
    return button && button->isVisible() &&
           button->getBoundingBox().containsPoint(board->convertToNodeSpace(location));
}

bool FightControls::overTutorial(const eng::Vec2& location) const {
    const eng::Node* view = host_.tutorialPage();
    return view && view->isVisible() && view->getBoundingBox().containsPoint(location);
}

// Changes visibility and nothing else. For the quit dialog and the pause menu the caller must also
// clear the matching open flag, because the input checks read the flags, not the boards.
void FightControls::hideBoard(int boardTag) {
    if (eng::Node* board = host_.controlsLayer()->getChildByTag(boardTag)) board->setVisible(false);
}

// Lists the board buttons that can be used now, with the same priority as onTouchBegan: load
// error, quit dialog, pause menu, then the boards of a finished stage. The result keeps the order
// of the tags given, so the quit dialog yields button 3 before button 2. An empty list means no
// board is waiting for a choice.
std::vector<eng::Node*> FightControls::focusItems() const {
    std::vector<eng::Node*> items;
    const auto add = [&](int boardTag, std::initializer_list<int> buttonTags) {
        eng::Node* board = host_.controlsLayer()->getChildByTag(boardTag);
        if (board == nullptr || !board->isVisible()) return;
        for (const int tag : buttonTags) {
            eng::Node* button = board->getChildByTag(tag);
            if (button != nullptr && button->isVisible()) items.push_back(button);
        }
    };
    if (host_.fightLoadFailed()) {
        add(FightTags::kTagLoadErrorBoard, {2});
        return items;
    }
    const int phase = host_.fightMatch().fightPhase;
    if (phase >= FightPhase::kGetSet && host_.quitDialogOpen()) {
        add(FightTags::kTagQuitDialog, {3, 2});
    } else if (phase >= FightPhase::kGetSet && host_.pauseMenuOpen()) {
        add(FightTags::kTagPauseMenu, {2, 3, kPauseOptionsButton});
    } else if (phase == FightPhase::kStageOver) {
        // All four boards are tried, since add skips those that are absent or hidden.
        add(FightTags::kTagResultBoard, {2});
        add(FightTags::kTagClearSummary, {2});
        add(FightTags::kTagAccessBoard, {2});
        add(FightTags::kTagRetryDialog, {2, 3});
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Touch-down

bool FightControls::gesturesMayStart() const {
    const int phase = host_.fightMatch().fightPhase;
    return !host_.fightLoadFailed() && phase >= 1 && phase != 7 && !host_.quitDialogOpen() &&
           !host_.pauseMenuOpen();
}

// The same condition under which onTouchMoved and onTouchEnded act, for gestures and guards that
// end by a key or pad button.
bool FightControls::gesturesMayEnd() const {
    return !host_.fightLoadFailed() && host_.fightMatch().fightPhase > FightPhase::kReady &&
           !host_.pauseMenuOpen() && !host_.quitDialogOpen();
}

// Offers the touch to one group of buttons, chosen by the state of the fight, and returns true
// when the touch is claimed. The single false is for a touch on the tutorial page while the pause
// menu is open. Touches nobody used go on to resultButtons, which ignores them unless the stage is
// over.
bool FightControls::onTouchBegan(const eng::Touch& touch) {
    const eng::Vec2 location = touch.location;
    if (host_.fightLoadFailed()) {
        loadErrorButton(location);
        return true;
    }
    const int phase = host_.fightMatch().fightPhase;
    // An open dialog or menu is tested before the fight, so a touch that misses its buttons never
    // starts a gesture behind it.
    if (phase >= FightPhase::kGetSet && host_.quitDialogOpen()) {
        if (quitDialogButtons(location)) return true;
    } else if (phase >= FightPhase::kGetSet && host_.pauseMenuOpen()) {
        if (pauseMenuButtons(location)) return true;
        // The tutorial page lies over the right half like a window of its own: its touches are
        // its own (links, dragging the page), as on the phone.
        if (overTutorial(location)) return false;
    } else if (phase >= FightPhase::kGetSet && phase != FightPhase::kStageOver) {
        if (fightInput(location)) return true;
    }
    resultButtons(location);
    return true;
}

// Button 3 goes back to the fight and undoes openQuitDialog: board hidden, flag cleared, clock
// running. Button 2 leaves with no save here, unlike button 3 of the pause menu, which stores a
// single-player run first.
bool FightControls::quitDialogButtons(const eng::Vec2& location) {
    if (boardButtonTouched(FightTags::kTagQuitDialog, 3, location)) {
        hideBoard(FightTags::kTagQuitDialog);
        host_.quitDialogOpen() = false;
        gm().restartTimeAttack();
        host_.deleteTutorial();
        return true;
    }
    if (boardButtonTouched(FightTags::kTagQuitDialog, 2, location)) {
        host_.leaveFight();
        return true;
    }
    return false;
}

bool FightControls::pauseMenuButtons(const eng::Vec2& location) {
    if (boardButtonTouched(FightTags::kTagPauseMenu, 2, location)) {
        hideBoard(FightTags::kTagPauseMenu);
        host_.pauseMenuOpen() = false;
        gm().restartTimeAttack();
        host_.deleteTutorial();
        return true;
    }
    if (boardButtonTouched(FightTags::kTagPauseMenu, kPauseOptionsButton, location)) {
        host_.openOptions();
        return true;
    }
    if (boardButtonTouched(FightTags::kTagPauseMenu, 3, location)) {
        if (GameMode::isSingleRun(gm().gameMode)) {
            // A win still being announced is not kept: the stored stage is fought again, and its
            // counters will be counted when it is won then.
            if (host_.fightMatch().countersBeforeWin)
                restoreRunCounters(gm(), *host_.fightMatch().countersBeforeWin);
            // Must follow the restore. If a win had just raised countKo from 3 to 4, saving first
            // would keep the 4, and winning the stage again would count it twice.
            host_.saveScoresOnSingle();
        }
        host_.leaveFight();
        return true;
    }
    return false;
}

// Returns true when a button took the touch and false when it became the start of a gesture.
// Buttons are tested first, so a finger put down on one of them does not also begin a flick or
// tap.
bool FightControls::fightInput(const eng::Vec2& location) {
    if (baseButtonTouched(FightTags::kTagPauseButton, location)) {
        host_.openPauseMenu();
        return true;
    }
    // A refused guard falls through: for character 5, whose row has no guard, a touch on this spot
    // starts an ordinary gesture.
    if (baseButtonTouched(FightTags::kTagGuardButton, location) && pressGuard()) return true;
    if (baseButtonTouched(FightTags::kTagSwitchButton, location)) {
        pressSwitch();
        return true;
    }
    gestures_.press(location, matchclock::now());
    return false;
}

// Shared by the guard button and the bound key. It only marks the guard as held in the recogniser;
// releaseGuard tells both the recogniser and the match when it ends.
bool FightControls::pressGuard() {
    if (!roster::character(gm().playerChara).hasGuard) return false;
    gestures_.holdGuard();
    return true;
}

void FightControls::pressSwitch() {
    host_.fightMatch().switchControlSet();
    host_.resetControlVal();
    host_.changeMotionPicture_Plyer01();
    eng::audio().playEffect("sound/switch.mp3", false, 1.0f, 0.0f, 1.0f);
}

// Handles the boards after a stage. A win leads through the result board to the next stage, or
// after the last stage to the clear summary and then the access board; every other outcome uses
// the retry dialog.
void FightControls::resultButtons(const eng::Vec2& location) {
    if (host_.fightMatch().fightPhase != FightPhase::kStageOver) return;
    GameManager& g = gm();
    if (host_.fightMatch().stageOutcome == StageOutcome::kPlayerWon) {
        if (boardButtonTouched(FightTags::kTagResultBoard, 2, location)) {
            hideBoard(FightTags::kTagResultBoard);
            // Raised before anything is chosen or saved, because the next opponent and the stored
            // stage both depend on it. Winning stage 3 makes it 4, which gives character 1 as the
            // next enemy; winning stage 12 makes it 13, past kStages, and the run is complete.
            g.stageNum += 1;
            const bool singleRun = GameMode::isSingleRun(g.gameMode);
            if (g.stageNum <= roster::kStages) {
                if (singleRun) {
                    // The finished stage's scores are reset before the save, and the save comes
                    // before the scene change, so a run left during the next fight can continue
                    // from that stage.
                    host_.resetScoresOnOneGame();
                    g.enemyChara = roster::opponentForStage(g.stageNum);
                    host_.saveScoresOnSingle();
                    host_.back2FightingScene();
                } else if (g.gameMode == GameMode::kFreeFight || g.gameMode == GameMode::kPractice) {
                    host_.back2SelectScene();
                }
            } else if (singleRun) {
                host_.makeClearSummaryBoard();
            } else if (g.gameMode == GameMode::kFreeFight || g.gameMode == GameMode::kPractice) {
                // A free fight is no run: it has no summary, and the summary's OK would clear the
                // stored run of the single-player mode.
                host_.back2SelectScene();
            }
            return;
        }
        if (boardButtonTouched(FightTags::kTagClearSummary, 2, location)) {
            hideBoard(FightTags::kTagClearSummary);
            host_.sendScore();
            return;
        }
        // The final board of a completed run: the run's scores are reset before the title scene
        // returns, so the finished run is not offered again at its old stage.
        if (boardButtonTouched(FightTags::kTagAccessBoard, 2, location)) {
            hideBoard(FightTags::kTagAccessBoard);
            host_.resetScoresOnSingle();
            host_.backTitleScene();
        }
        return;
    }
    if (!boardShown(FightTags::kTagRetryDialog)) return;
    if (boardButtonTouched(FightTags::kTagRetryDialog, 2, location)) {
        hideBoard(FightTags::kTagRetryDialog);
        // Counted before the fight is started again. This is a per-stage field and has no settings
        // key of its own.
        g.stageRetry += 1;
        host_.retryGame();
    } else if (boardButtonTouched(FightTags::kTagRetryDialog, 3, location)) {
        declineRetry();
    }
}

// "No" at the retry dialog (or the Back key there): a run is stored to be continued, and the
// fight is left.
void FightControls::declineRetry() {
    if (GameMode::isSingleRun(gm().gameMode)) host_.saveScoresOnSingle();
    host_.leaveFight();
}

// onTouchBegan ignores the result and claims the touch either way, since nothing else may react
// once loading has failed.
bool FightControls::loadErrorButton(const eng::Vec2& location) {
    if (!boardButtonTouched(FightTags::kTagLoadErrorBoard, 2, location)) return false;
    hideBoard(FightTags::kTagLoadErrorBoard);
    host_.leaveFight();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moves and lifts

void FightControls::send(int code) {
    // The recogniser answers each move and lift with a code, and kNoCode means nothing was
    // recognised; it must not take up a place in the match's queue.
    if (code != ControlCode::kNoCode) host_.fightMatch().queueCode(code);
}

void FightControls::releaseGuard() {
    host_.fightMatch().releaseGuard();
    // Let go before the picture is refreshed, so the stance shows instead of the held guard.
    gestures_.releaseGuard();
    host_.changeMotionPicture_Plyer01();
}

void FightControls::onTouchMoved(const eng::Touch& touch) {
    if (host_.fightLoadFailed() || host_.fightMatch().fightPhase <= FightPhase::kReady ||
        host_.pauseMenuOpen() || host_.quitDialogOpen())
        return;
    const eng::Vec2 location = touch.location;
    // While the guard is held the finger is only watched for leaving the button, which ends the
    // guard just as lifting does. The return keeps these moves away from the recogniser, so
    // sliding off the button is not read as a flick.
    if (gestures_.guardHeld() && roster::character(gm().playerChara).hasGuard) {
        if (!baseButtonTouched(FightTags::kTagGuardButton, location)) releaseGuard();
        return;
    }
    send(gestures_.move(location, *host_.fightMatch().player, gm().matchTimeNow()));
}

void FightControls::onTouchEnded(const eng::Touch& /*touch*/) {
    if (host_.fightLoadFailed() || host_.fightMatch().fightPhase <= FightPhase::kReady ||
        host_.pauseMenuOpen() || host_.quitDialogOpen())
        return;
    // A lift that ends a guard is not passed on as a release, so it cannot also count as a tap.
    if (gestures_.guardHeld()) {
        releaseGuard();
        return;
    }
    send(gestures_.release(*host_.fightMatch().player, gm().matchTimeNow()));
}

// ---------------------------------------------------------------------------------------------
// Back key

void FightControls::openQuitDialog() {
    // Stops the clock for as long as the dialog is open. Each path that closes the dialog to
    // resume the fight has to call restartTimeAttack.
    gm().stopTimeAttack();
    childByTag(host_.controlsLayer(), FightTags::kTagQuitDialog).setVisible(true);
    host_.quitDialogOpen() = true;
}

// ---------------------------------------------------------------------------------------------
// Bound keys

namespace {

// Where a key's gesture is pressed: the screen's centre, clear of the fight's buttons. Only the
// move from it matters to the recogniser.
constexpr eng::Vec2 kKeyGesturePoint{400.0f, 240.0f};

// A press time this much earlier than `now`.
eng::WallTime earlier(eng::WallTime now, std::int64_t micros) {
    // Joins both parts into one 64-bit count so that the subtraction borrows correctly: 5 s 100 us
    // less 300 us is 4999800 us, split again into 4 s 999800 us. In 32 bits the product would
    // overflow after about 2147 seconds.
    const std::int64_t at = static_cast<std::int64_t>(now.sec) * 1000000 + now.usec - micros;
    return {static_cast<std::int32_t>(at / 1000000), static_cast<std::int32_t>(at % 1000000)};
}

bool isFlick(FightKeyAction action) {
    return action == FightKeyAction::FlickRight || action == FightKeyAction::FlickLeft ||
           action == FightKeyAction::FlickUp || action == FightKeyAction::FlickDown;
}

}  // namespace

void FightControls::onKeyPressed(eng::KeyCode key) {
    // The flag in BoundInput tells keyboard from pad, so a key and a pad button with the same
    // numeric value remain different inputs.
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(key))
        pressAction(*action, {false, static_cast<int>(key)});
}

void FightControls::onPadPressed(eng::PadButton button) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(button))
        pressAction(*action, {true, static_cast<int>(button)});
}

void FightControls::onPadReleased(eng::PadButton button) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(button))
        releaseAction(*action, {true, static_cast<int>(button)});
}

void FightControls::pressAction(FightKeyAction action, BoundInput input) {
    // Recorded before any check of menus or phase, so a charge key pressed while a menu is open
    // still counts for a flick made afterwards. Each held input has its own entry; with two charge
    // keys down, letting go of one keeps the charge.
    if (action == FightKeyAction::Charge) {
        chargeHeld_.push_back(input);
        return;
    }
    // The options board over the pause menu keeps the menu as it is.
    if (host_.optionsOpen()) return;
    if (action == FightKeyAction::Pause) {
        // Pause again closes the menu, as its "back to the fight" button does.
        if (host_.pauseMenuOpen() && !host_.quitDialogOpen()) {
            hideBoard(FightTags::kTagPauseMenu);
            host_.pauseMenuOpen() = false;
            gm().restartTimeAttack();
            host_.deleteTutorial();
        } else if (gesturesMayStart()) {
            host_.openPauseMenu();
        }
        return;
    }
    if (!gesturesMayStart()) return;
    switch (action) {
        case FightKeyAction::Guard:
            // A guard may not interrupt a gesture in progress. The flag is set only when the guard
            // was accepted, so letting go of the key later ends a guard that a key began, not one
            // held by a finger.
            if (!gestures_.tracking() && pressGuard()) guardByKey_ = true;
            break;
        case FightKeyAction::Switch:
            pressSwitch();
            break;
        default: {
            // One gesture at a time, as with one finger; none while the guard is held.
            if (gestureKey_ || gestures_.guardHeld()) return;
            // Remembers which input owns the gesture; until that same input is let go, other
            // gesture keys are ignored.
            gestureKey_ = input;
            // A charged press counts as held since just past the charge time, so the recogniser's
            // own rule makes it charged.
            gestureCharged_ =
                action == FightKeyAction::ChargedTap || (isFlick(action) && !chargeHeld_.empty());
            const eng::WallTime now = matchclock::now();
            gestures_.press(kKeyGesturePoint,
                            gestureCharged_ ? earlier(now, GestureRecogniser::kChargeMicros + 1) : now);
            break;
        }
    }
}

// Plays the end of a gesture the way a finger would. A flick becomes one jump from the press point
// to just beyond the flick distance, with y growing upwards; tap actions stay at the press point
// and end with a release.
void FightControls::endKeyGesture(FightKeyAction action) {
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
            send(gestures_.release(*host_.fightMatch().player, gm().matchTimeNow()));
            return;
    }
    send(gestures_.move(to, *host_.fightMatch().player, gm().matchTimeNow()));
}

// Uses the action bound to the input to undo what pressAction began. Inputs that were ignored when
// pressed match no branch, so their release has no effect.
void FightControls::releaseAction(FightKeyAction action, BoundInput input) {
    if (action == FightKeyAction::Charge) {
        std::erase(chargeHeld_, input);
    } else if (action == FightKeyAction::Guard && guardByKey_) {
        guardByKey_ = false;
        if (gestures_.guardHeld() && gesturesMayEnd()) releaseGuard();
    } else if (gestureKey_ == input) {
        // Cleared even when the gesture may not end now, for instance under an open menu;
        // otherwise pressAction would refuse every later gesture key.
        gestureKey_.reset();
        if (gestures_.tracking() && gesturesMayEnd()) {
            // The recogniser gets the current time first, so it can see that the charge time has
            // passed before endKeyGesture finishes the gesture.
            if (gestureCharged_) gestures_.holdTimer(matchclock::now());
            endKeyGesture(action);
        }
    }
}

// A binding comes first: if the Back key is bound to a fight action, its release serves that
// action and none of the menu handling below. Otherwise Back closes whatever lies on top, and with
// nothing open it asks whether to quit.
void FightControls::onKeyReleased(eng::KeyCode key) {
    if (const std::optional<FightKeyAction> action = bindings_.actionFor(key)) {
        releaseAction(*action, {false, static_cast<int>(key)});
        return;
    }
    if (key != eng::KeyCode::Back || host_.fightLoadFailed()) return;
    // Only the options board closes; the pause menu under it stays open until the next Back.
    if (host_.optionsOpen()) {
        host_.closeOptions();
        return;
    }
    const int phase = host_.fightMatch().fightPhase;
    // Tested before the phase range below, so Back can answer the retry dialog with "no" once the
    // stage is over.
    if (phase == FightPhase::kStageOver && boardShown(FightTags::kTagRetryDialog)) {
        declineRetry();
        return;
    }
    if (phase < FightPhase::kGo || phase > FightPhase::kKnockOutCalled) return;
    if (host_.quitDialogOpen()) {
        hideBoard(FightTags::kTagQuitDialog);
        host_.quitDialogOpen() = false;
        gm().restartTimeAttack();
    } else if (host_.pauseMenuOpen()) {
        // The pause menu is fully closed, flag and tutorial page included, before the dialog
        // replaces it. The clock started here is stopped again at once by openQuitDialog, so the
        // fight stays halted, and closing the dialog returns to the fight, not to the menu.
        hideBoard(FightTags::kTagPauseMenu);
        host_.pauseMenuOpen() = false;
        gm().restartTimeAttack();
        host_.deleteTutorial();
        openQuitDialog();
    } else {
        openQuitDialog();
    }
}
