// The director: show-all viewport, the running scene and its replacement (immediate or through a
// fade via black), the fixed 60 Hz tick with its clamped accumulator, and the per-node registries of
// actions and updates. Registries are walked on snapshots, so handlers may change them freely.
#include "eng/Director.h"

#include <algorithm>
#include <cstdio>

#include "eng/Actions.h"
#include "eng/Clock.h"
#include "eng/Http.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Renderer.h"
#include "eng/Settings.h"

namespace eng {
namespace {
// The double drives the accumulator and the fades, where rounding errors add up; the float is the
// step handed to actions and updates.
constexpr double kTickSeconds = 1.0 / 60.0;
constexpr float kTickDt = 1.0f / 60.0f;
// Limits catching up after a stall: a two-second frame adds only 0.25 s, which is 15 ticks, and
// the rest is dropped.
constexpr double kMaxFrameSeconds = 0.25;
// Frame times are floating point: this much below a whole tick still counts as one.
constexpr double kTickTolerance = 1e-7;

// Entries are shared between the registry and the snapshot that runTick walks. Setting `removed`
// therefore reaches a walk already under way, even after the entry has left the registry.
struct ActionEntry {
    Node* node;
    std::weak_ptr<Node> weak;
    bool owned;  // the node is held by a shared_ptr, so `weak` tells whether it still exists
    ActionPtr action;
    bool removed = false;
};

// An entry whose node was not held by a shared_ptr when registered has `owned` false. Nothing can
// tell whether such a node still exists, so it must be unregistered before it dies.
struct UpdateEntry {
    Node* node;
    std::weak_ptr<Node> weak;
    bool owned;
    bool removed = false;
};

template <class Entry>
std::shared_ptr<Node> lockNode(Entry& e, bool& alive) {
    // The caller must hold the returned pointer while it uses the node. For a node that isn't
    // owned the pointer is null but `alive` is true, so test `alive`, not the pointer.
    auto strong = e.weak.lock();
    alive = !e.owned || strong != nullptr;
    return strong;
}

}  // namespace

struct Director::Impl {
    Size designSize{800, 480};
    Size frameSize{800, 480};
    float scale = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    double animationInterval = 1.0 / 60.0;
    bool displayStats = false;
    bool drawing = true;
    // Frames per second measured by mainLoop, shown in the lower left while the stats are on.
    std::shared_ptr<Label> statsLabel;
    double statsSeconds = 0.0;
    int statsFrames = 0;
    double framesPerSecond = 60.0;

    std::shared_ptr<Scene> running;
    std::shared_ptr<Scene> pending;
    float pendingFade = 0.0f;  // 0: immediate
    bool hasPending = false;

    // The fade in progress: the old scene darkens for the first half, the new one brightens after.
    std::shared_ptr<Scene> fadeIncoming;
    float fadeDuration = 0.0f;
    double fadeElapsed = 0.0;
    bool fading = false;
    bool fadeSwapped = false;

    // Time received but not yet spent on ticks; less than one tick remains after mainLoop.
    double accumulator = 0.0;
    std::uint64_t ticks = 0;
    bool animating = true;
    bool ending = false;
    std::function<void()> tickStartHook;
    std::function<int()> tickCount;

    EventDispatcher dispatcher;
    TextureCache textures;
    std::vector<std::shared_ptr<ActionEntry>> actions;
    std::vector<std::shared_ptr<UpdateEntry>> updates;

    // Fits the whole design area into the frame and centres it, leaving bars on the longer side. A
    // design of 800x480 in a 1920x1080 frame has ratios 2.4 and 2.25, so the scale is 2.25, the
    // picture is 1800 wide and offsetX is 60. An empty size falls back to scale 1, which keeps
    // outputToDesign from dividing by zero.
    void computeViewport() {
        if (designSize.width <= 0 || designSize.height <= 0 || frameSize.width <= 0 ||
            frameSize.height <= 0) {
            scale = 1.0f;
            offsetX = offsetY = 0.0f;
            return;
        }
        scale = std::min(frameSize.width / designSize.width, frameSize.height / designSize.height);
        offsetX = (frameSize.width - designSize.width * scale) / 2.0f;
        offsetY = (frameSize.height - designSize.height * scale) / 2.0f;
    }

    void swapTo(std::shared_ptr<Scene> next) {
        // The old scene leaves completely (its listeners go with its cleanup) before the new one
        // enters, so no input can reach the two at once.
        std::shared_ptr<Scene> old = std::move(running);
        if (old) {
            if (old->isRunning()) old->onExit();
            old->cleanup();
        }
        // Touches begun in the old scene end here and are not carried into the new one.
        dispatcher.cancelAllTouches();
        running = std::move(next);
        if (running && !running->isRunning()) running->onEnter();
        // The old scene is gone now (unless someone keeps it): so are the pictures only it used.
        old.reset();
        // Must follow old.reset(): while the old scene still holds its pictures they count as used
        // and would stay in the cache.
        textures.removeUnused();
    }
};

Director& Director::getInstance() {
    // Never destroyed: nodes that die during static destruction still reach a live director.
    static Director* instance = new Director();
    return *instance;
}

Director::Director() : impl_(std::make_unique<Impl>()) {}

void Director::setDesignResolution(float width, float height, ResolutionPolicy) {
    impl_->designSize = {width, height};
    impl_->computeViewport();
}

void Director::setFrameSize(float widthPixels, float heightPixels) {
    impl_->frameSize = {widthPixels, heightPixels};
    impl_->computeViewport();
}

Size Director::getDesignSize() const {
    return impl_->designSize;
}
Size Director::getVisibleSize() const {
    return impl_->designSize;
}
Vec2 Director::getVisibleOrigin() const {
    return {0, 0};
}

// Undoes the viewport and flips y, since output rows count down from the top and design
// coordinates count up from the bottom. With an 800x480 design in a 1920x1080 frame, pixel (960,
// 0) becomes (400, 480). A point on a side bar falls outside the design area, for example at a
// negative x.
Vec2 Director::outputToDesign(float px, float py) const {
    const Impl& d = *impl_;
    return {(px - d.offsetX) / d.scale, d.designSize.height - (py - d.offsetY) / d.scale};
}

float Director::getOutputScale() const {
    return impl_->scale;
}

// Values of zero or less are ignored. The interval is only stored for the getter; the length of a
// tick stays 1/60 s.
void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) impl_->animationInterval = seconds;
}
double Director::getAnimationInterval() const {
    return impl_->animationInterval;
}
bool Director::isDisplayStats() const {
    return impl_->displayStats;
}

void Director::setDisplayStats(bool on) {
    impl_->displayStats = on;
}

void Director::setDrawingEnabled(bool on) {
    impl_->drawing = on;
}
bool Director::isDrawingEnabled() const {
    return impl_->drawing;
}

// Only the first scene enters at once. With a scene already running the request is queued like any
// other replacement.
void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        log(LogLevel::Error, "Director::runWithScene: no scene");
        return;
    }
    if (impl_->running) {
        replaceScene(std::move(scene));
        return;
    }
    impl_->running = std::move(scene);
    impl_->running->onEnter();
}

// Only records the request; the swap happens at the start of the next tick, so a handler of the
// running scene can call this without the scene being torn down under it. A later request before
// that tick replaces this one, and the earlier scene never enters.
void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (!scene) {
        log(LogLevel::Error, "Director::replaceScene: no scene");
        return;
    }
    impl_->pending = std::move(scene);
    impl_->pendingFade = 0.0f;
    impl_->hasPending = true;
}

void Director::replaceSceneWithFade(float seconds, std::shared_ptr<Scene> scene) {
    if (!scene) {
        log(LogLevel::Error, "Director::replaceSceneWithFade: no scene");
        return;
    }
    impl_->pending = std::move(scene);
    // A negative duration becomes 0, which runTick treats as an immediate change.
    impl_->pendingFade = std::max(0.0f, seconds);
    impl_->hasPending = true;
}

Scene* Director::getRunningScene() const {
    return impl_->running.get();
}
bool Director::isSceneChangePending() const {
    return impl_->hasPending;
}
// Input is held back from the request until the swap. In the brightening half the new scene is
// already running and takes input.
bool Director::isInputBlocked() const {
    return impl_->hasPending || (impl_->fading && !impl_->fadeSwapped);
}
bool Director::isInTransition() const {
    return impl_->fading;
}

void Director::setTickStartHook(std::function<void()> hook) {
    impl_->tickStartHook = std::move(hook);
}

void Director::setTickCount(std::function<int()> count) {
    impl_->tickCount = std::move(count);
}

void Director::tick() {
    // Asked once per call; a count of zero or less runs no tick at all.
    const int count = impl_->tickCount ? impl_->tickCount() : 1;
    for (int i = 0; i < count; ++i) runTick();
}

// The order matters: scene changes come first, then actions, then updates, so update() sees what
// this tick's actions did.
void Director::runTick() {
    Impl& d = *impl_;
    if (d.tickStartHook) d.tickStartHook();
    // Web replies are handled between frames, before anything of this tick runs.
    deliverHttpResponses();
    if (d.hasPending) {
        // Cleared before the swap, so a new scene that asks for another change in its onEnter
        // keeps that request for the next tick.
        d.hasPending = false;
        auto next = std::move(d.pending);
        const float fade = d.pendingFade;
        // With no running scene there is nothing to darken, so the fade is skipped.
        if (fade <= 0.0f || !d.running) {
            // An immediate change also ends a fade in progress.
            d.fading = false;
            d.fadeIncoming.reset();
            d.swapTo(std::move(next));
        } else {
            // A fade requested during another starts over from zero. If the earlier one had not
            // swapped yet, its incoming scene is let go without entering.
            d.fading = true;
            d.fadeSwapped = false;
            d.fadeDuration = fade;
            d.fadeElapsed = 0.0;
            d.fadeIncoming = std::move(next);
        }
    }
    if (d.fading) {
        // The tick that starts a fade already counts towards it. A fade of 1 s swaps scenes on its
        // 30th tick and ends on its 60th; the tolerance keeps rounding in the sum from delaying
        // either by a tick.
        d.fadeElapsed += kTickSeconds;
        if (!d.fadeSwapped && d.fadeElapsed + kTickTolerance >= d.fadeDuration / 2.0) {
            d.fadeSwapped = true;
            d.swapTo(std::move(d.fadeIncoming));
        }
        if (d.fadeElapsed + kTickTolerance >= d.fadeDuration) d.fading = false;
    }

    // A copy of the shared entries: actions added during the walk wait for the next tick, and
    // those removed during it are skipped through their flag.
    const auto actionSnapshot = d.actions;
    for (const auto& e : actionSnapshot) {
        if (e->removed) continue;
        bool alive = false;
        const auto keep = lockNode(*e, alive);  // the node must outlive its own action's step
        if (!alive) {
            removeActionFor(e->node, e->action.get());
            continue;
        }
        // An action on a node that isn't running keeps its place and its progress, and goes on
        // when the node runs again.
        if (!e->node->isRunning()) continue;
        e->action->step(kTickDt);
        // The step may have removed this very entry through a handler, so the flag is checked
        // again before asking whether the action is done.
        if (!e->removed && e->action->isDone()) removeActionFor(e->node, e->action.get());
    }

    const auto updateSnapshot = d.updates;
    for (const auto& e : updateSnapshot) {
        if (e->removed) continue;
        bool alive = false;
        const auto keep = lockNode(*e, alive);
        // A dead node is only skipped here; its entry stays until unscheduleUpdateFor or reset
        // takes it out.
        if (!alive || !e->node->isRunning()) continue;
        e->node->update(kTickDt);
    }

    // Settings changed by this tick's handlers and updates reach the disk once, here.
    if (Settings* store = settingsIfOpen()) store->flushPending();
    // Pictures decoded ahead for a coming scene become textures one a tick, while the player waits.
    d.textures.uploadDecoded(1);

    ++d.ticks;
    // Counted last, so under a TickClock the handlers of this tick still read the time from before
    // it.
    clock().onTick();
}

// Turns real time into whole ticks and then draws once, even if no tick was due. While stopped it
// neither ticks nor draws, and the elapsed time is discarded.
void Director::mainLoop(double elapsedSeconds) {
    Impl& d = *impl_;
    if (!d.animating) return;
    // The frame rate uses the unclamped time, so a stall shows in the figure. It is refreshed
    // about every half second: 30 frames in 0.5 s read as 60.0.
    d.statsSeconds += std::max(0.0, elapsedSeconds);
    ++d.statsFrames;
    if (d.statsSeconds >= 0.5) {
        d.framesPerSecond = d.statsFrames / d.statsSeconds;
        d.statsSeconds = 0.0;
        d.statsFrames = 0;
    }
    d.accumulator += std::clamp(elapsedSeconds, 0.0, kMaxFrameSeconds);
    // With the tolerance a frame of 0.0166666 s still yields its tick. That can leave the
    // accumulator a hair below zero, which is reset after the loop so the error doesn't build up.
    while (d.accumulator + kTickTolerance >= kTickSeconds) {
        d.accumulator -= kTickSeconds;
        tick();
    }
    if (d.accumulator < 0.0) d.accumulator = 0.0;
    drawScene();
}

void Director::drawScene() {
    Impl& d = *impl_;
    if (!d.drawing) return;
    Renderer& r = renderer();
    const Size out = r.outputSizePixels();
    // Follows a resized output without being told. An empty output keeps the last size, so the
    // scale stays usable. This must precede setViewport, which passes on the scale and offsets
    // computed here.
    if (out.width > 0 && out.height > 0 && !(out == d.frameSize)) setFrameSize(out.width, out.height);
    r.setViewport(d.designSize, d.scale, d.offsetX, d.offsetY);
    r.beginFrame({0, 0, 0, 255});
    if (d.running) d.running->visit(r, Affine::identity(), 255);
    if (d.fading && d.fadeDuration > 0.0f) {
        const double half = d.fadeDuration / 2.0;
        // Rises from 0 to 1 in the first half and falls back in the second. For a 1 s fade, 0.25 s
        // gives 0.5 (alpha 128), 0.5 s gives full black and 0.75 s gives 0.5 again. The clamp
        // catches elapsed time that runs past either end.
        const double darkness = d.fadeSwapped ? 1.0 - (d.fadeElapsed - half) / half : d.fadeElapsed / half;
        const auto alpha = static_cast<std::uint8_t>(std::clamp(darkness, 0.0, 1.0) * 255.0 + 0.5);
        r.drawQuad(nullptr, Rect(), Affine::identity(), d.designSize, {0, 0, 0, alpha}, kBlendAlpha, false);
    }
    if (d.displayStats) drawStats(r);
    r.endFrame();
}

void Director::drawStats(Renderer& r) {
    Impl& d = *impl_;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f fps  tick %llu", d.framesPerSecond,
                  static_cast<unsigned long long>(d.ticks));
    // Made on first use and kept outside any scene, so it survives scene changes and has to be
    // drawn by a direct visit.
    if (!d.statsLabel) {
        d.statsLabel = Label::createWithSystemFont(text, "Arial", 14);
        d.statsLabel->setAnchorPoint({0, 0});
        d.statsLabel->setPosition(4, 2);
        d.statsLabel->enableShadow({0, 0, 0, 255}, {1, -1}, 0);
    }
    d.statsLabel->setString(text);
    d.statsLabel->visit(r, Affine::identity(), 255);
}

std::uint64_t Director::getTotalTicks() const {
    return impl_->ticks;
}

void Director::stopAnimation() {
    impl_->animating = false;
}
void Director::startAnimation() {
    if (!impl_->animating) impl_->accumulator = 0.0;  // the pause is not time to catch up on
    impl_->animating = true;
}
bool Director::isAnimating() const {
    return impl_->animating;
}
// Only sets the flag that isEnding reports; ticking goes on as long as the loop is called.
void Director::end() {
    impl_->ending = true;
}
bool Director::isEnding() const {
    return impl_->ending;
}

EventDispatcher& Director::getEventDispatcher() {
    return impl_->dispatcher;
}
TextureCache& Director::getTextureCache() {
    return impl_->textures;
}

void Director::scheduleUpdateFor(Node* node) {
    if (node == nullptr) return;
    // A node has at most one update entry, so scheduling it twice doesn't call update() twice a
    // tick.
    for (const auto& e : impl_->updates) {
        if (e->node == node && !e->removed) return;
    }
    auto weak = node->weak_from_this();
    // An expired weak pointer means no shared_ptr holds the node at this moment, which is also the
    // case while its constructor runs.
    const bool owned = !weak.expired();
    impl_->updates.push_back(std::make_shared<UpdateEntry>(UpdateEntry{node, std::move(weak), owned}));
}

void Director::unscheduleUpdateFor(Node* node) {
    auto& list = impl_->updates;
    for (const auto& e : list) {
        if (e->node == node) e->removed = true;
    }
    std::erase_if(list, [](const auto& e) { return e->removed; });
}

void Director::addActionFor(Node* node, std::shared_ptr<Action> action) {
    if (node == nullptr || !action) return;
    auto weak = node->weak_from_this();
    const bool owned = !weak.expired();
    // Started before it is listed, so the walk never steps an action that hasn't been started.
    action->start(node);
    impl_->actions.push_back(
        std::make_shared<ActionEntry>(ActionEntry{node, std::move(weak), owned, std::move(action)}));
}

void Director::removeActionsFor(Node* node) {
    auto& list = impl_->actions;
    std::vector<ActionPtr> stopped;
    for (const auto& e : list) {
        if (e->node == node && !e->removed) {
            e->removed = true;
            stopped.push_back(e->action);
        }
    }
    std::erase_if(list, [](const auto& e) { return e->removed; });
    // Stopped only after the registry is consistent again, since stop() may add or remove actions.
    // The local vector keeps each action alive until then.
    for (const auto& a : stopped) a->stop();
}

void Director::removeActionFor(Node* node, const Action* action) {
    auto& list = impl_->actions;
    ActionPtr stopped;
    // Matches by address and takes the first live entry only. The copy in `stopped` keeps the
    // action alive through stop(), even if the registry held the last reference.
    for (const auto& e : list) {
        if (e->node == node && e->action.get() == action && !e->removed) {
            e->removed = true;
            stopped = e->action;
            break;
        }
    }
    std::erase_if(list, [](const auto& e) { return e->removed; });
    if (stopped) stopped->stop();
}

std::size_t Director::actionCountFor(const Node* node) const {
    return static_cast<std::size_t>(
        std::count_if(impl_->actions.begin(), impl_->actions.end(),
                      [node](const auto& e) { return e->node == node && !e->removed; }));
}

// Returns the director to its starting state, apart from the frame size, which is kept and used to
// recompute the viewport. The running scene leaves first, while the dispatcher and registries it
// may call in onExit and cleanup are still filled.
void Director::reset() {
    Impl& d = *impl_;
    // Web requests in flight belong to the scenes forgotten here: they are aborted, and their
    // handlers never run.
    setHttp(nullptr);
    std::shared_ptr<Scene> old = std::move(d.running);
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    d.pending.reset();
    d.hasPending = false;
    d.fadeIncoming.reset();
    d.fading = false;
    d.fadeSwapped = false;
    d.dispatcher.removeAllListeners();
    d.dispatcher.setTextInputSink(nullptr);
    // The list is emptied before any stop() runs, so a handler called from there finds none of the
    // old actions. Setting the flags also makes a walk in progress skip the rest.
    const auto actions = std::move(d.actions);
    d.actions.clear();
    for (const auto& e : actions) {
        e->removed = true;
        e->action->stop();
    }
    for (const auto& e : d.updates) e->removed = true;
    d.updates.clear();
    d.textures.removeAll();
    d.statsLabel.reset();
    d.displayStats = false;
    d.drawing = true;
    d.tickStartHook = nullptr;
    d.tickCount = nullptr;
    d.accumulator = 0.0;
    d.ticks = 0;
    d.animating = true;
    d.ending = false;
    d.designSize = {800, 480};
    d.animationInterval = 1.0 / 60.0;
    d.computeViewport();
    // Released last, so nodes that die with the scene find the director already reset.
    old.reset();
}

}  // namespace eng
