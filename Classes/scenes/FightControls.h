// Touch and key handling of the fight: the Pause, Switch and Guard buttons, gestures becoming
// control codes through the gesture recogniser, the back key, and the buttons of the menus and
// result boards. The controls know the fight only through FightControlsHost.
#pragma once

#include "FightMatch.h"
#include "GestureRecogniser.h"
#include "KeyBindings.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

#include <optional>
#include <vector>

// Tags of the fight's scene tree (a node's z-order equals its tag).
struct FightTags {
    enum Tag {
        kTagBaseLayer = 1,
        kTagRing = 2,
        kTagOpponentSprite = 3,
        kTagPlayerSprite = 4,
        kTagGaugePlayer = 3000,
        kTagGaugeOpponent = 3001,
        kTagClock = 4000,
        kTagClockRunLine = 4001,  // single-player run: stage and running score under the clock
        kTagMessage = 5000,
        kTagCounterPlayer = 5001,
        kTagHeadShotPlayer = 5002,
        kTagOverHeatPlayer = 5003,
        kTagCounterOpponent = 5004,
        kTagHeadShotOpponent = 5005,
        kTagOverHeatOpponent = 5006,
        kTagNamePlayer = 5007,
        kTagNameOpponent = 5008,
        kTagSparksOnOpponent = 5009,
        kTagSparksOnPlayer = 5010,
        kTagLimitSparksPlayer = 5011,
        kTagLimitSparksOpponent = 5012,
        kTagGuardButton = 5013,
        kTagSwitchButton = 5014,
        kTagPauseButton = 5015,
        kTagArenaLeft = 5016,  // on the ring, behind it
        kTagArenaRight = 5017,
        kTagChargeGlow = 5018,    // the glow at a touch that became charged
        kTagRingWingLeft = 5019,  // on the ring: the cage's ends beyond the rules' ring
        kTagRingWingRight = 5020,
        kTagCurtain = 10000,
        kTagOpeningPlayerName = 10001,
        kTagOpeningVs = 10002,
        kTagOpeningOpponentName = 10003,
        kTagBanner = 10004,
        kTagPauseMenu = 10005,
        kTagRetryDialog = 10006,
        kTagResultBoard = 10007,
        kTagClearSummary = 10008,
        kTagQuitDialog = 10009,
        kTagLoadErrorBoard = 10010,
        kTagOpeningRunLine = 10011,  // single-player run: stage and running score on the VS screen
        kTagAccessBoard = 30004,
        kTagFlash = 50000,
        kTagTutorial = 60000,
        kTagReplayOverlay = 70000,  // a replayed fight's mark and controls, over everything
    };
};

// What the controls read and start in the fight they steer. The fight scene provides it, with the
// names it has always had for these operations.
class FightControlsHost {
  public:
    // The layer that holds the buttons and boards; it sits at the origin.
    virtual eng::Node* controlsLayer() = 0;
    // The tutorial page beside the pause menu, or nullptr.
    virtual eng::Node* tutorialPage() = 0;
    virtual FightMatch& fightMatch() = 0;
    // A character file was refused: only the error board's OK does anything.
    virtual bool fightLoadFailed() const = 0;
    // Which menu is open; the controls open and close them.
    virtual bool& pauseMenuOpen() = 0;
    virtual bool& quitDialogOpen() = 0;

    virtual void openPauseMenu() = 0;
    virtual void deleteTutorial() = 0;
    virtual void resetControlVal() = 0;
    virtual void changeMotionPicture_Plyer01() = 0;
    virtual void makeClearSummaryBoard() = 0;
    // The clear-summary board's OK: the score goes to the web service.
    virtual void sendScore() = 0;
    virtual void resetScoresOnOneGame() = 0;
    virtual void saveScoresOnSingle() = 0;
    virtual void resetScoresOnSingle() = 0;
    virtual void retryGame() = 0;
    virtual void back2FightingScene() = 0;
    virtual void back2SelectScene() = 0;
    virtual void backTitleScene() = 0;
    virtual void leaveFight() = 0;
    // The options board over the pause menu.
    virtual void openOptions() = 0;
    virtual bool optionsOpen() const = 0;
    virtual void closeOptions() = 0;

  protected:
    ~FightControlsHost() = default;
};

class FightControls {
  public:
    // The pause menu's "Options" button (its other buttons are 2 and 3).
    static constexpr int kPauseOptionsButton = 4;

    explicit FightControls(FightControlsHost& host) : host_(host) {}

    // The touch listener's handlers. Every touch-down is claimed.
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onTouchEnded(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    // A bound key pressed: a tap or flick key starts a gesture (its release ends it, as a lift or a
    // flick-long move would), Guard holds the guard until its release, Switch and Pause press their
    // buttons. Gated like the touches they stand for.
    void onKeyPressed(eng::KeyCode key);
    // A controller button, through its binding, exactly as a bound key.
    void onPadPressed(eng::PadButton button);
    void onPadReleased(eng::PadButton button);

    // The buttons a touch could press now, for the mouse-free focus (frontend::MenuFocus): those of
    // the open menu or board, the safe answer first; none while the fight is played.
    std::vector<eng::Node*> focusItems() const;

    void setKeyBindings(KeyBindings bindings) { bindings_ = std::move(bindings); }
    const KeyBindings& keyBindings() const { return bindings_; }

    // The recogniser the gestures go through; the match step reads its Guard and drives its hold
    // timer, and a reset of the controls clears it.
    GestureRecogniser& gestures() { return gestures_; }
    const GestureRecogniser& gestures() const { return gestures_; }

  private:
    // Each returns true when the touch hit one of its buttons (the touch is then used up).
    bool quitDialogButtons(const eng::Vec2& location);
    bool pauseMenuButtons(const eng::Vec2& location);
    bool fightInput(const eng::Vec2& location);
    void resultButtons(const eng::Vec2& location);
    bool loadErrorButton(const eng::Vec2& location);
    void declineRetry();

    // Buttons on the controls layer (which sits at the origin): their bounding box holds the
    // location.
    bool baseButtonTouched(int tag, const eng::Vec2& location) const;
    // A board counts only while it exists and is visible; its button child is hit in the board's
    // own coordinates.
    bool boardShown(int boardTag) const;
    bool boardButtonTouched(int boardTag, int buttonTag, const eng::Vec2& location) const;
    void hideBoard(int boardTag);
    // The tutorial page beside the pause menu is shown and holds the location.
    bool overTutorial(const eng::Vec2& location) const;

    void send(int code);
    void releaseGuard();
    void openQuitDialog();
    // The buttons' actions, shared by their touches and their keys.
    bool pressGuard();
    void pressSwitch();
    // Touches and keys may start a gesture (a press) / move or end one.
    bool gesturesMayStart() const;
    bool gesturesMayEnd() const;
    // A key's gesture: released with its action, which decides the move that ends it.
    void endKeyGesture(FightKeyAction action);

    // A bound key or controller button, to tell which one started a gesture.
    struct BoundInput {
        bool pad = false;
        int code = 0;
        bool operator==(const BoundInput&) const = default;
    };
    void pressAction(FightKeyAction action, BoundInput input);
    void releaseAction(FightKeyAction action, BoundInput input);

    FightControlsHost& host_;
    GestureRecogniser gestures_;
    KeyBindings bindings_ = KeyBindings::defaults();
    // The tap or flick key (or button) whose gesture is tracked, if one started it, and whether
    // it was pressed as charged (chargedTap, or a flick with Charge held).
    std::optional<BoundInput> gestureKey_;
    bool gestureCharged_ = false;
    bool guardByKey_ = false;
    // Charge keys and buttons held now.
    std::vector<BoundInput> chargeHeld_;
};
