// Touch and key handling of the fight scene: the Pause, Switch and Guard buttons, taps and flicks
// becoming control codes, the back key, and the buttons of the menus and result boards.
#pragma once

#include "eng/Input.h"
#include "eng/Types.h"

class SceneFighting;

class FightControls {
  public:
    explicit FightControls(SceneFighting& scene) : scene_(scene) {}

    // The touch listener's handlers. Every touch-down is claimed.
    bool onTouchBegan(const eng::Touch& touch);
    void onTouchMoved(const eng::Touch& touch);
    void onTouchEnded(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);

  private:
    // Each returns true when the touch hit one of its buttons (the touch is then used up).
    bool quitDialogButtons(const eng::Vec2& location);
    bool pauseMenuButtons(const eng::Vec2& location);
    bool fightInput(const eng::Vec2& location);
    void resultButtons(const eng::Vec2& location);
    bool loadErrorButton(const eng::Vec2& location);

    // Buttons on the base layer (which sits at the origin): their bounding box holds the location.
    bool baseButtonTouched(int tag, const eng::Vec2& location) const;
    // A board counts only while it exists and is visible; its button child is hit in the board's
    // own coordinates.
    bool boardShown(int boardTag) const;
    bool boardButtonTouched(int boardTag, int buttonTag, const eng::Vec2& location) const;
    void hideBoard(int boardTag);
    // The tutorial page beside the pause menu is shown and holds the location.
    bool overTutorial(const eng::Vec2& location) const;

    void send(int code);
    void endBothChains();
    void releaseGuard();
    void openQuitDialog();

    SceneFighting& scene_;
};
