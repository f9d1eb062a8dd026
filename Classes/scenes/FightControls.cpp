// Touch and key handling of the fight scene. Handlers only record gestures, queue control codes,
// open and close menus and start the scene changes; the match loop does the rest.
#include "FightControls.h"

#include "GameManager.h"
#include "Roster.h"
#include "SceneFighting.h"
#include "eng/Audio.h"
#include "eng/Clock.h"

namespace {

GameManager& gm() {
    return *GameManager::getInstance();
}

// Control codes the gestures send.
enum Code {
    kTap01 = 1,
    kTap02 = 2,
    kTap03 = 3,
    kTapCharge = 4,
    kRightFlick01 = 5,
    kRightFlick02 = 6,
    kRightFlickCharge = 7,
    kLeftFlick = 8,
    kLeftFlickCharge = 9,
    kUpFlick = 10,
    kUpFlickCharge = 11,
    kDownFlick = 12,
    kDownFlickCharge = 13,
};

enum class Flick { None, Right, Left, Up, Down };

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit tests

bool FightControls::baseButtonTouched(int tag, const eng::Vec2& location) const {
    const eng::Node* button = scene_.baseLayer->getChildByTag(tag);
    return button && button->getBoundingBox().containsPoint(location);
}

bool FightControls::boardShown(int boardTag) const {
    const eng::Node* board = scene_.baseLayer->getChildByTag(boardTag);
    return board && board->isVisible();
}

bool FightControls::boardButtonTouched(int boardTag, int buttonTag, const eng::Vec2& location) const {
    const eng::Node* board = scene_.baseLayer->getChildByTag(boardTag);
    if (!board || !board->isVisible()) return false;
    const eng::Node* button = board->getChildByTag(buttonTag);
    return button && button->isVisible() &&
           button->getBoundingBox().containsPoint(board->convertToNodeSpace(location));
}

bool FightControls::overTutorial(const eng::Vec2& location) const {
    const eng::Node* view = scene_.getChildByTag(SceneFighting::kTagTutorial);
    return view && view->isVisible() && view->getBoundingBox().containsPoint(location);
}

void FightControls::hideBoard(int boardTag) {
    if (eng::Node* board = scene_.baseLayer->getChildByTag(boardTag)) board->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Touch-down

bool FightControls::onTouchBegan(const eng::Touch& touch) {
    const eng::Vec2 location = touch.location;
    if (scene_.loadFailed) {
        loadErrorButton(location);
        return true;
    }
    const int phase = scene_.fightPhase;
    if (phase >= 1 && scene_.quitDialogShown) {
        if (quitDialogButtons(location)) return true;
    } else if (phase >= 1 && scene_.pauseMenuShown) {
        if (pauseMenuButtons(location)) return true;
        // The tutorial page lies over the right half like a window of its own: its touches are
        // its own (links, dragging the page), as on the phone.
        if (overTutorial(location)) return false;
    } else if (phase >= 1 && phase != 7) {
        if (fightInput(location)) return true;
    }
    resultButtons(location);
    return true;
}

bool FightControls::quitDialogButtons(const eng::Vec2& location) {
    if (boardButtonTouched(SceneFighting::kTagQuitDialog, 3, location)) {
        hideBoard(SceneFighting::kTagQuitDialog);
        scene_.quitDialogShown = false;
        gm().restartTimeAttack();
        scene_.deleteTutorial();
        return true;
    }
    if (boardButtonTouched(SceneFighting::kTagQuitDialog, 2, location)) {
        scene_.leaveFight();
        return true;
    }
    return false;
}

bool FightControls::pauseMenuButtons(const eng::Vec2& location) {
    if (boardButtonTouched(SceneFighting::kTagPauseMenu, 2, location)) {
        hideBoard(SceneFighting::kTagPauseMenu);
        scene_.pauseMenuShown = false;
        gm().restartTimeAttack();
        scene_.deleteTutorial();
        return true;
    }
    if (boardButtonTouched(SceneFighting::kTagPauseMenu, 3, location)) {
        if (gm().gameMode < 2) {
            // A win still being announced is not kept: the stored stage is fought again, and its
            // counters will be counted when it is won then.
            if (scene_.match.countersBeforeWin) restoreRunCounters(gm(), *scene_.match.countersBeforeWin);
            scene_.saveScoresOnSingle();
        }
        scene_.leaveFight();
        return true;
    }
    return false;
}

bool FightControls::fightInput(const eng::Vec2& location) {
    GameManager& g = gm();
    Fighter& player = *scene_.player;
    if (baseButtonTouched(SceneFighting::kTagPauseButton, location)) {
        scene_.openPauseMenu();
        return true;
    }
    if (roster::character(g.playerChara).hasGuard &&
        baseButtonTouched(SceneFighting::kTagGuardButton, location)) {
        scene_.guardHeld = true;
        return true;
    }
    if (baseButtonTouched(SceneFighting::kTagSwitchButton, location)) {
        player.ctrlSet = player.ctrlSet == 0 ? 1 : 0;
        player.changeMotion(100 * (player.ctrlSet + 1), false);
        scene_.resetControlVal();
        scene_.changeMotionPicture_Plyer01();
        eng::audio().playEffect("sound/switch.mp3", false, 1.0f, 0.0f, 1.0f);
        return true;
    }
    // A second finger while a gesture is tracked keeps the first start point and time.
    if (!scene_.flickTracking) {
        scene_.flickTracking = true;
        scene_.touchStart = location;
        scene_.touchDownTime = eng::clock().now();
    }
    return false;
}

void FightControls::resultButtons(const eng::Vec2& location) {
    if (scene_.fightPhase != 7) return;
    GameManager& g = gm();
    if (scene_.stageOutcome == 1) {
        if (boardButtonTouched(SceneFighting::kTagResultBoard, 2, location)) {
            hideBoard(SceneFighting::kTagResultBoard);
            g.stageNum += 1;
            const bool singleRun = g.gameMode == 0 || g.gameMode == 1;
            if (g.stageNum <= roster::kStages) {
                if (singleRun) {
                    scene_.resetScoresOnOneGame();
                    g.enemyChara = roster::opponentForStage(g.stageNum);
                    scene_.saveScoresOnSingle();
                    scene_.back2FightingScene();
                } else if (g.gameMode == 2 || g.gameMode == 3) {
                    scene_.back2SelectScene();
                }
            } else if (singleRun) {
                scene_.makeClearSummaryBoard();
            } else if (g.gameMode == 2 || g.gameMode == 3) {
                // A free fight is no run: it has no summary, and the summary's OK would clear the
                // stored run of the single-player mode.
                scene_.back2SelectScene();
            }
            return;
        }
        if (boardButtonTouched(SceneFighting::kTagClearSummary, 2, location)) {
            // Until scores can be sent to the online ranking, acknowledging the summary ends the
            // run the way acknowledging the sent score does.
            hideBoard(SceneFighting::kTagClearSummary);
            scene_.resetScoresOnSingle();
            scene_.backTitleScene();
            return;
        }
        if (boardButtonTouched(SceneFighting::kTagAccessBoard, 2, location)) {
            hideBoard(SceneFighting::kTagAccessBoard);
            scene_.resetScoresOnSingle();
            scene_.backTitleScene();
        }
        return;
    }
    if (!boardShown(SceneFighting::kTagRetryDialog)) return;
    if (boardButtonTouched(SceneFighting::kTagRetryDialog, 2, location)) {
        hideBoard(SceneFighting::kTagRetryDialog);
        g.stageRetry += 1;
        scene_.retryGame();
    } else if (boardButtonTouched(SceneFighting::kTagRetryDialog, 3, location)) {
        if (g.gameMode < 2) scene_.saveScoresOnSingle();
        scene_.leaveFight();
    }
}

bool FightControls::loadErrorButton(const eng::Vec2& location) {
    if (!boardButtonTouched(SceneFighting::kTagLoadErrorBoard, 2, location)) return false;
    hideBoard(SceneFighting::kTagLoadErrorBoard);
    scene_.leaveFight();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moves and lifts

void FightControls::send(int code) {
    scene_.player->insertControlSeaquence(code);
}

void FightControls::endBothChains() {
    Fighter& p = *scene_.player;
    p.tapCount = 0;
    p.flickCount = 0;
    p.tapChainStart = -1.0;
    p.flickChainStart = -1.0;
}

void FightControls::releaseGuard() {
    Fighter& p = *scene_.player;
    p.changeMotion(100 * (p.ctrlSet + 1), false);
    scene_.changeMotionPicture_Plyer01();
    scene_.guardHeld = false;
}

void FightControls::onTouchMoved(const eng::Touch& touch) {
    if (scene_.loadFailed || scene_.fightPhase <= 2 || scene_.pauseMenuShown || scene_.quitDialogShown)
        return;
    const eng::Vec2 location = touch.location;
    if (scene_.guardHeld && roster::character(gm().playerChara).hasGuard) {
        if (!baseButtonTouched(SceneFighting::kTagGuardButton, location)) releaseGuard();
        return;
    }
    if (!scene_.flickTracking) return;
    const float dx = location.x - scene_.touchStart.x;
    const float dy = location.y - scene_.touchStart.y;
    const float d = scene_.flickDistance;
    Flick flick = Flick::None;
    if (dx >= d) {
        flick = Flick::Right;
    } else if (dx <= -d) {
        flick = Flick::Left;
    } else if (dy >= d) {
        flick = Flick::Up;
    } else if (dy <= -d) {
        flick = Flick::Down;
    }
    if (flick == Flick::None) return;

    scene_.flickTracking = false;
    Fighter& p = *scene_.player;
    if (scene_.charged) {
        scene_.charged = false;
        const int codes[] = {0, kRightFlickCharge, kLeftFlickCharge, kUpFlickCharge, kDownFlickCharge};
        send(codes[static_cast<int>(flick)]);
        endBothChains();
        return;
    }
    if (flick != Flick::Right) {
        const int codes[] = {0, 0, kLeftFlick, kUpFlick, kDownFlick};
        send(codes[static_cast<int>(flick)]);
        endBothChains();
        return;
    }
    send(p.flickCount == 1 ? kRightFlick02 : kRightFlick01);
    p.flickCount += 1;
    if (p.flickCount == 1) p.flickChainStart = gm().matchTimeNow();
    if (p.flickCount == p.flickChainMax[p.ctrlSet]) {
        p.flickCount = 0;
        p.flickChainStart = -1.0;
    }
    p.tapCount = 0;
    p.tapChainStart = -1.0;
}

void FightControls::onTouchEnded(const eng::Touch& /*touch*/) {
    if (scene_.loadFailed || scene_.fightPhase <= 2 || scene_.pauseMenuShown || scene_.quitDialogShown)
        return;
    if (scene_.guardHeld) {
        releaseGuard();
        return;
    }
    if (!scene_.flickTracking) return;
    scene_.flickTracking = false;
    Fighter& p = *scene_.player;
    if (scene_.charged) {
        scene_.charged = false;
        send(kTapCharge);
        endBothChains();
        return;
    }
    send(p.tapCount == 1 ? kTap02 : (p.tapCount == 2 ? kTap03 : kTap01));
    p.tapCount += 1;
    if (p.tapCount == 1) p.tapChainStart = gm().matchTimeNow();
    if (p.tapCount == p.tapChainMax[p.ctrlSet]) {
        p.tapCount = 0;
        p.tapChainStart = -1.0;
    }
    p.flickCount = 0;
    p.flickChainStart = -1.0;
}

// ---------------------------------------------------------------------------------------------
// Back key

void FightControls::openQuitDialog() {
    gm().stopTimeAttack();
    scene_.baseLayer->getChildByTag(SceneFighting::kTagQuitDialog)->setVisible(true);
    scene_.quitDialogShown = true;
}

void FightControls::onKeyReleased(eng::KeyCode key) {
    if (key != eng::KeyCode::Back || scene_.loadFailed) return;
    const int phase = scene_.fightPhase;
    if (phase < 3 || phase > 5) return;
    if (scene_.quitDialogShown) {
        hideBoard(SceneFighting::kTagQuitDialog);
        scene_.quitDialogShown = false;
        gm().restartTimeAttack();
    } else if (scene_.pauseMenuShown) {
        hideBoard(SceneFighting::kTagPauseMenu);
        scene_.pauseMenuShown = false;
        gm().restartTimeAttack();
        scene_.deleteTutorial();
        openQuitDialog();
    } else {
        openQuitDialog();
    }
}
