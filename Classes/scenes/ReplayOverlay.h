// What a fight shows while it plays a replay: a "REPLAY" mark and its controls, as small buttons
// along the bottom and as keys (Space pauses and resumes, Right steps one match step while paused,
// Up and Down change the speed between 1x, 2x and 4x, Back leaves). It sits over the fight layer on
// the fight's engine scene and never touches the match: the replay's own input drives the fight.
#pragma once

#include <functional>
#include <memory>

#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"

class ReplayOverlay : public eng::Node {
  public:
    // `leave` ends the replay (back to the list, or the program's end).
    static std::shared_ptr<ReplayOverlay> create(std::function<void()> leave);

    static constexpr int kMarkTag = 1;
    static constexpr int kPauseTag = 2;  // "Pause", or "Play" while paused
    static constexpr int kStepTag = 3;
    static constexpr int kSpeed1Tag = 4;
    static constexpr int kSpeed2Tag = 5;
    static constexpr int kSpeed4Tag = 6;
    static constexpr int kBackTag = 7;

    bool onTouchBegan(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    // The speed buttons' look follows the speed in use.
    void showSpeed();

  private:
    void setUp();
    void leave();
    std::function<void()> leave_;
    bool left_ = false;
    frontend::SceneListeners listeners_;
};
