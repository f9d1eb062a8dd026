// The fight scene carrying out its controls' commands: the match's commands at one boundary
// (carryOut), and the menus, boards and scene changes the controls ask for.
#include "SceneFighting.h"

#include "ChildLookup.h"
#include "GameManager.h"
#include "MatchClock.h"
#include "Roster.h"
#include "RunRecord.h"
#include "TrainingLab.h"
#include "FightReplay.h"
#include "eng/Audio.h"

namespace {

GameManager& gm() {
    return *GameManager::getInstance();
}

}  // namespace

FightView SceneFighting::fightView(int side) const {
    FightView view;
    view.match = &match;
    view.layer = baseLayer;
    view.tutorialPage = getChildByTag(kTagTutorial);
    view.loadFailed = loadFailed;
    view.pauseMenuOpen = pauseMenuShown;
    view.quitDialogOpen = quitDialogShown;
    view.optionsOpen = options_.isOpen();
    view.hasGuard = roster::character(side == kOpponentSide ? gm().enemyChara : gm().playerChara).hasGuard;
    return view;
}

bool SceneFighting::carryOut(const ControlCommand& command, int side) {
    // A recording holds the player's side (versus is not recorded).
    if (side == kPlayerSide) {
        session_.command(command.fight);
        if (command.menu != MenuCommand::None) session_.menu(static_cast<int>(command.menu));
    }
    if (!command.fight.empty()) carryOut(side, command.fight);
    if (command.menu != MenuCommand::None) carryOut(command.menu);
    return command.claimed;
}

void SceneFighting::carryOut(int side, const FightCommand& command) {
    const int queued = match.carryOut(side, command);
    const auto refreshPicture = [&] {
        if (side == kOpponentSide) {
            changeMotionPicture_Plyer02();
        } else {
            changeMotionPicture_Plyer01();
        }
    };
    switch (command.type) {
        case FightCommand::Type::Gesture:
            if (lab_ && queued != ControlCode::kNoCode) {
                GestureReading reading = controls_->gestures().lastReading();
                reading.code = queued;
                reading.chainBlow = GestureChains::blowOf(queued);
                lab_->gestureRecognised(reading);
            }
            break;
        case FightCommand::Type::ReleaseGuard:
            refreshPicture();
            break;
        case FightCommand::Type::SwitchSet:
            clearGestures();
            refreshPicture();
            eng::audio().playEffect("sound/switch.mp3", false, 1.0f, 0.0f, 1.0f);
            break;
        case FightCommand::Type::HoldGuard:
        case FightCommand::Type::None:
            break;
    }
}

namespace {

// A time this many microseconds before `t`.
eng::WallTime before(eng::WallTime t, std::int64_t micros) {
    const std::int64_t at = static_cast<std::int64_t>(t.sec) * 1000000 + t.usec - micros;
    std::int64_t sec = at / 1000000, rest = at % 1000000;
    if (rest < 0) rest += 1000000, sec -= 1;
    return {static_cast<std::int32_t>(sec), static_cast<std::int32_t>(rest)};
}

}  // namespace

// A recorded event, given as the controls gave it: the recogniser's inputs take their clock
// readings as they did then, and the commands are carried out.
void SceneFighting::replayEvent(const ReplayEvent& e) {
    GestureRecogniser& gestures = controls_->gestures();
    const eng::Vec2 at{e.x, e.y};
    switch (e.kind) {
        case ReplayEvent::GesturePress:
            gestures.press(at, before(matchclock::now(), e.value));
            break;
        case ReplayEvent::GestureMove:
            // The code it may end with comes as a command of its own.
            gestures.move(at);
            break;
        case ReplayEvent::GestureRelease:
            gestures.release();
            break;
        case ReplayEvent::HoldCheck:
            gestures.holdTimer(before(matchclock::now(), e.value));
            break;
        case ReplayEvent::Command: {
            if (e.value < 0 || e.value > static_cast<int>(FightCommand::Type::SwitchSet)) break;
            const FightCommand command{static_cast<FightCommand::Type>(e.value),
                                       static_cast<std::int8_t>(e.x)};
            // The Guard is held in the recogniser, as the controls hold it with the command.
            if (command.type == FightCommand::Type::HoldGuard) gestures.holdGuard();
            if (command.type == FightCommand::Type::ReleaseGuard) gestures.releaseGuard();
            carryOut(kPlayerSide, command);
            break;
        }
        case ReplayEvent::Menu:
            if (e.value > 0 && e.value <= static_cast<int>(MenuCommand::LoadErrorOk))
                carryOut(static_cast<MenuCommand>(e.value));
            break;
        case ReplayEvent::Background:
            backgroundPause();
            break;
    }
}

void SceneFighting::hideBoard(int boardTag) {
    if (eng::Node* board = baseLayer->getChildByTag(boardTag)) board->setVisible(false);
}

void SceneFighting::closePauseMenu() {
    hideBoard(kTagPauseMenu);
    pauseMenuShown = false;
    gm().restartTimeAttack();
    deleteTutorial();
}

void SceneFighting::openQuitDialog() {
    gm().stopTimeAttack();
    childByTag(baseLayer, kTagQuitDialog).setVisible(true);
    quitDialogShown = true;
}

// "No" at the retry dialog (or the Back key there): a run is stored to be continued, and the
// fight is left.
void SceneFighting::declineRetry() {
    if (GameMode::isSingleRun(gm().gameMode)) saveScoresOnSingle();
    leaveFight();
}

// A won stage's OK: the next stage of a run, its summary after the twelfth, or the select scene
// after a free fight or practice.
void SceneFighting::resultBoardOk() {
    GameManager& g = gm();
    hideBoard(kTagResultBoard);
    g.stageNum += 1;
    const bool singleRun = GameMode::isSingleRun(g.gameMode);
    const bool freeOrPractice = g.gameMode == GameMode::kFreeFight || g.gameMode == GameMode::kPractice;
    if (g.stageNum <= roster::kStages) {
        if (singleRun) {
            resetScoresOnOneGame();
            g.enemyChara = roster::opponentForStage(g.stageNum);
            saveScoresOnSingle();
            back2FightingScene();
        } else if (freeOrPractice) {
            back2SelectScene();
        }
    } else if (singleRun) {
        makeClearSummaryBoard();
    } else if (freeOrPractice) {
        // A free fight is no run: it has no summary, and the summary's OK would clear the stored
        // run of the single-player mode.
        back2SelectScene();
    }
}

void SceneFighting::carryOut(MenuCommand command) {
    GameManager& g = gm();
    switch (command) {
        case MenuCommand::None:
            break;
        case MenuCommand::OpenPauseMenu:
            openPauseMenu();
            break;
        case MenuCommand::ClosePauseMenu:
            closePauseMenu();
            break;
        case MenuCommand::OpenOptions:
            openOptions();
            break;
        case MenuCommand::CloseOptions:
            closeOptions();
            break;
        case MenuCommand::LeaveFromPauseMenu:
            if (GameMode::isSingleRun(g.gameMode)) {
                // A win still being announced is not kept: the stored stage is fought again, and its
                // counters will be counted when it is won then.
                if (match.countersBeforeWin) restoreRunCounters(g, *match.countersBeforeWin);
                saveScoresOnSingle();
            }
            leaveFight();
            break;
        case MenuCommand::OpenQuitDialog:
            openQuitDialog();
            break;
        case MenuCommand::CloseQuitDialog:
            hideBoard(kTagQuitDialog);
            quitDialogShown = false;
            g.restartTimeAttack();
            deleteTutorial();
            break;
        case MenuCommand::PauseMenuToQuitDialog:
            closePauseMenu();
            openQuitDialog();
            break;
        case MenuCommand::Leave:
            leaveFight();
            break;
        case MenuCommand::ResultBoardOk:
            resultBoardOk();
            break;
        case MenuCommand::ClearSummaryOk:
            hideBoard(kTagClearSummary);
            sendScore();
            break;
        case MenuCommand::AccessBoardOk:
            hideBoard(kTagAccessBoard);
            resetScoresOnSingle();
            backTitleScene();
            break;
        case MenuCommand::Retry:
            hideBoard(kTagRetryDialog);
            g.stageRetry += 1;
            retryGame();
            break;
        case MenuCommand::DeclineRetry:
            declineRetry();
            break;
        case MenuCommand::LoadErrorOk:
            hideBoard(kTagLoadErrorBoard);
            leaveFight();
            break;
        case MenuCommand::Rematch:
            hideBoard(kTagVersusResult);
            retryGame();
            break;
        case MenuCommand::BackToSelect:
            back2SelectScene();
            break;
    }
}
