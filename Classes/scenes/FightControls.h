// Touch and key handling of the fight: the Pause, Switch and Guard buttons, gestures becoming
// control codes through the gesture recogniser, the back key, and the buttons of the menus and
// result boards. The controls read the fight through a FightView and answer each input with a
// command that the scene carries out.
#pragma once

#include "FightCommand.h"
#include "FightMatch.h"
#include "GestureRecogniser.h"
#include "KeyBindings.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

#include <cstdint>
#include <functional>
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
        kTagChargeGlow = 5018,  // the glow at a touch that became charged
        // Versus: the right-hand person's buttons and glow.
        kTagGuardButtonRight = 5019,
        kTagSwitchButtonRight = 5020,
        kTagChargeGlowRight = 5021,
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
        kTagVersusResult = 10012,    // versus: who won and how, Rematch (2) and Select (3)
        kTagAccessBoard = 30004,
        kTagFlash = 50000,
        kTagTutorial = 60000,
        kTagReplayOverlay = 70000,  // a replayed fight's mark and controls, over everything
    };
};

// What the controls read of the fight they steer, as the scene has it now. Read only: the
// controls change the fight by the commands they return.
struct FightView {
    const FightMatch* match = nullptr;
    // The layer that holds the buttons and boards; it sits at the origin.
    const eng::Node* layer = nullptr;
    // The tutorial page beside the pause menu, or nullptr.
    const eng::Node* tutorialPage = nullptr;
    // A character file was refused: only the error board's OK does anything.
    bool loadFailed = false;
    bool pauseMenuOpen = false;
    bool quitDialogOpen = false;
    // The options board over the pause menu.
    bool optionsOpen = false;
    // The player's character has a Guard button (character 5 has none).
    bool hasGuard = true;
};

// What an input asks of the fight scene's menus, boards and scene changes.
enum class MenuCommand : std::uint8_t {
    None,
    OpenPauseMenu,
    ClosePauseMenu,  // back to the fight: the clock goes on, the tutorial page goes
    OpenOptions,
    CloseOptions,
    LeaveFromPauseMenu,  // the pause menu's way out (a single-player run is stored first)
    OpenQuitDialog,      // the clock stops
    CloseQuitDialog,     // the clock goes on
    PauseMenuToQuitDialog,
    Leave,           // the quit dialog's way out
    ResultBoardOk,   // a won stage's result: the next stage, the run's summary or the select scene
    ClearSummaryOk,  // the finished run's score goes to the web service
    AccessBoardOk,   // the run is over: back to the title
    Retry,           // the retry dialog's Yes
    DeclineRetry,    // its No (or the back key there)
    LoadErrorOk,
    Rematch,       // versus: the same two fighters again
    BackToSelect,  // versus: both choose again
};

// One input's answer: a command for the match, one for the scene, or neither.
struct ControlCommand {
    FightCommand fight;
    MenuCommand menu = MenuCommand::None;
    // Touch-down only: false leaves the touch to what lies under the fight (the tutorial page).
    bool claimed = true;

    static ControlCommand of(FightCommand command) { return {command, MenuCommand::None}; }
    static ControlCommand of(MenuCommand command) { return {{}, command}; }
    bool empty() const { return fight.empty() && menu == MenuCommand::None; }
    bool operator==(const ControlCommand&) const = default;
};

// Which fighter a set of controls steers, and with what. One set serves the whole screen in a
// fight against the computer; in versus each person has a set of its own.
struct ControlsSide {
    int side = kPlayerSide;
    // Versus: the half of the screen whose touch-downs are this side's (each touch is then
    // followed by its id, so two thumbs play at once); unset, the whole screen and any finger.
    std::optional<eng::Rect> area;
    int guardTag = FightTags::kTagGuardButton;
    int switchTag = FightTags::kTagSwitchButton;
    // This set answers the Pause button, the menus, the boards and the back key.
    bool menus = true;
};

class FightControls {
  public:
    // The pause menu's "Options" button (its other buttons are 2 and 3).
    static constexpr int kPauseOptionsButton = 4;

    // The right-hand side's gestures are mirrored, so that a flick toward the opponent is a right
    // flick for both.
    explicit FightControls(std::function<FightView()> view, ControlsSide side = {});

    // Versus: whether a touch-down there is this side's to play now (inside its area, in the fight,
    // no menu open).
    bool takesTouch(const eng::Touch& touch) const;
    const ControlsSide& side() const { return side_; }

    // The touch listener's handlers. Every touch-down is claimed but one over the tutorial page.
    ControlCommand onTouchBegan(const eng::Touch& touch);
    ControlCommand onTouchMoved(const eng::Touch& touch);
    ControlCommand onTouchEnded(const eng::Touch& touch);
    ControlCommand onKeyReleased(eng::KeyCode key);
    // A bound key pressed: a tap or flick key starts a gesture (its release ends it, as a lift or a
    // flick-long move would), Guard holds the guard until its release, Switch and Pause press their
    // buttons. Gated like the touches they stand for.
    ControlCommand onKeyPressed(eng::KeyCode key);
    // A controller button, through its binding, exactly as a bound key.
    ControlCommand onPadPressed(eng::PadButton button);
    ControlCommand onPadReleased(eng::PadButton button);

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
    // Each gives the command of the button the touch hit, or none.
    ControlCommand quitDialogButtons(const FightView& view, const eng::Vec2& location) const;
    ControlCommand pauseMenuButtons(const FightView& view, const eng::Vec2& location) const;
    ControlCommand fightInput(const FightView& view, const eng::Touch& touch);
    ControlCommand resultButtons(const FightView& view, const eng::Vec2& location) const;

    // Buttons on the controls layer (which sits at the origin): their bounding box holds the
    // location.
    static bool baseButtonTouched(const FightView& view, int tag, const eng::Vec2& location);
    // A board counts only while it exists and is visible; its button child is hit in the board's
    // own coordinates.
    static bool boardShown(const FightView& view, int boardTag);
    static bool boardButtonTouched(const FightView& view, int boardTag, int buttonTag,
                                   const eng::Vec2& location);
    // The tutorial page beside the pause menu is shown and holds the location.
    static bool overTutorial(const FightView& view, const eng::Vec2& location);

    // A gesture's code as a command (none when no gesture ended).
    static ControlCommand gesture(int code);
    ControlCommand releaseGuard();
    // The buttons' actions, shared by their touches and their keys.
    ControlCommand pressGuard(const FightView& view);
    // Touches and keys may start a gesture (a press) / move or end one.
    static bool gesturesMayStart(const FightView& view);
    static bool gesturesMayEnd(const FightView& view);
    // A key's gesture: released with its action, which decides the move that ends it.
    ControlCommand endKeyGesture(FightKeyAction action);

    // A bound key or controller button, to tell which one started a gesture.
    struct BoundInput {
        bool pad = false;
        int code = 0;
        bool operator==(const BoundInput&) const = default;
    };
    ControlCommand pressAction(FightKeyAction action, BoundInput input);
    ControlCommand releaseAction(FightKeyAction action, BoundInput input);

    // Versus: a touch followed by another set is not this one's.
    bool followsOtherTouch(const eng::Touch& touch) const;

    std::function<FightView()> view_;
    ControlsSide side_;
    // Versus: the touch whose gesture or guard this set follows.
    std::optional<int> touchId_;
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
