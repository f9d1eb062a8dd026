// The director: design resolution and show-all viewport, the running scene and its replacement,
// the fixed 60 Hz logic tick, drawing, and the engine's shared dispatcher and texture cache.
//
// One frame (mainLoop): the host has delivered input to the dispatcher; the director adds the
// elapsed wall time to an accumulator (clamped to 0.25 s after a stall), runs whole logic ticks of
// 1/60 s while the accumulator holds one, then draws once. One tick: apply a pending scene change,
// step the actions of running nodes, call the scheduled updates of running nodes (in the order they
// were scheduled), then tell the clock (Clock::onTick). Tests call tick() directly.
#pragma once

#include <functional>
#include <memory>

#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Sprite.h"
#include "eng/Types.h"

namespace eng {

enum class ResolutionPolicy { ShowAll };

class Director {
  public:
    static Director& getInstance();

    void setDesignResolution(float width, float height, ResolutionPolicy policy);
    // Called by the host when the output size changes (pixels).
    void setFrameSize(float widthPixels, float heightPixels);
    Size getDesignSize() const;
    // The design area shown (with show-all: the whole design size) and its origin.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Converts a point of the output (pixels, origin top left) to design units (origin lower left).
    Vec2 outputToDesign(float px, float py) const;
    // Output pixels per design unit (1 at design size; 1.5 in a 1200 x 720 window).
    float getOutputScale() const;

    void setAnimationInterval(double seconds);  // the logic tick stays 1/60 s; this is the draw pace
    double getAnimationInterval() const;
    // Shows frames per second and the tick count in the lower left corner.
    void setDisplayStats(bool on);
    bool isDisplayStats() const;

    // Scenes. runWithScene starts the first one. replaceScene swaps at the start of the next tick (so
    // a handler that calls it finishes first): the old scene leaves (onExit, cleanup of its tree),
    // then the new one enters, and the texture cache drops the pictures nothing uses any more.
    // replaceSceneWithFade does the same through a fade of `seconds` via black (the swap half way):
    // the old scene stops receiving input at once, the new one receives it when it enters.
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene);
    void replaceSceneWithFade(float seconds, std::shared_ptr<Scene> scene);
    Scene* getRunningScene() const;
    bool isSceneChangePending() const;
    // True while input must not reach any scene: a scene change is pending or a fade has not yet
    // reached the new scene. The dispatcher drops events meanwhile.
    bool isInputBlocked() const;
    // True while a fade between scenes is in progress.
    bool isInTransition() const;

    // One logic tick of 1/60 s (see the file comment); with a tick count set, that many (none while
    // it gives 0).
    void tick();
    // How many logic ticks each tick() runs, asked before each: a replay's 2x and 4x speed, its
    // pause and single steps. Empty: one. Reset clears it.
    void setTickCount(std::function<int()> count);
    // Called at the start of every tick, before anything of the tick runs: where the host has just
    // delivered live input, a recorded fight feeds its own. Empty: nothing is called.
    void setTickStartHook(std::function<void()> hook);
    // One frame of the host loop: ticks for the elapsed wall time, then draws.
    void mainLoop(double elapsedSeconds);
    // Draws the running scene with the installed renderer; nothing while drawing is off.
    void drawScene();
    // Off: the scene is never drawn, while ticks run as before (a replay checked as fast as the
    // machine allows). Reset turns it back on.
    void setDrawingEnabled(bool on);
    bool isDrawingEnabled() const;
    std::uint64_t getTotalTicks() const;

    // The frame loop: stopAnimation makes mainLoop do nothing until startAnimation.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const;
    // Asks the host to end the application after this frame.
    void end();
    bool isEnding() const;

    EventDispatcher& getEventDispatcher();
    TextureCache& getTextureCache();

    // Per-node scheduling, used by Node::scheduleUpdate and runAction.
    void scheduleUpdateFor(Node* node);
    void unscheduleUpdateFor(Node* node);
    void addActionFor(Node* node, std::shared_ptr<Action> action);
    void removeActionsFor(Node* node);
    void removeActionFor(Node* node, const Action* action);
    std::size_t actionCountFor(const Node* node) const;

    // Forgets every scene, listener, scheduled update, action, texture and web request in flight
    // (tests call it between cases).
    void reset();

  private:
    Director();
    void drawStats(Renderer& r);
    void runTick();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
