// The headless host: software rendering into an off-screen picture, one logic tick per frame, the
// test clock, scripted input and PNG screenshots.
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "SdlRenderer.h"
#include "eng/Application.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"

namespace eng {

// Runs the engine without a window: it installs an off-screen renderer and the other services,
// advances the shared Director frame by frame, and saves chosen frames as PNG files. Setting up
// comes first, and stepping, screenshots and application runs do nothing useful until it has set
// `ok_`. Each step delivers the scripted events that are due, then ticks and draws, and `frame_`
// counts these steps for both the script and the screenshots. Input given through the direct
// methods skips that queue and is delivered at once.
bool savePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return false;
    // The surface borrows the image's pixels instead of copying them, so the image must outlive
    // it. The row length of width * 4 means rows without padding. SDL's parameter is not const,
    // hence the cast; saving only reads.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (s == nullptr) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) log(LogLevel::Error, "cannot write the screenshot %s: %s", path.c_str(), IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

HeadlessHost::HeadlessHost(int width, int height) {
    HostConfig config;
    config.width = width;
    config.height = height;
    config.clockStartSeconds = kDefaultHeadlessClockStart;
    // The search paths a test set up stay first; the build's asset folder comes after them.
    config.resourceDirs = files().searchPaths();
    std::string buildAssets;
    // The environment variable goes before the folder built into the program; an empty one counts
    // as unset.
    if (const char* env = std::getenv("ZARVOK_RESOURCES_DIR"); env != nullptr && *env != '\0') {
        buildAssets = env;
    }
#ifdef ZARVOK_DEFAULT_RESOURCES_DIR
    if (buildAssets.empty()) buildAssets = ZARVOK_DEFAULT_RESOURCES_DIR;
#endif
    // Added only if the list lacks it, so the folder is not searched twice.
    if (!buildAssets.empty() && std::find(config.resourceDirs.begin(), config.resourceDirs.end(),
                                          buildAssets) == config.resourceDirs.end()) {
        config.resourceDirs.push_back(buildAssets);
    }
    setUp(config);
}

HeadlessHost::HeadlessHost(const HostConfig& config) {
    setUp(config);
}

// Every way out before the last line leaves `ok_` unset, and `error_` then holds the renderer's
// reason.
void HeadlessHost::setUp(const HostConfig& config) {
    // The Director is shared by the whole process, so what an earlier user left in it is cleared
    // before the services change.
    Director::getInstance().reset();
    realTime_ = config.realTime;
    auto r =
        platform::SdlRenderer::createHeadless(std::max(1, config.width), std::max(1, config.height), error_);
    if (!r) {
        log(LogLevel::Error, "headless host: %s", error_.c_str());
        return;
    }
    // Created only once there is a renderer, so a host that fails installs no services.
    services_ = std::make_unique<PlatformScope>();
    services_->renderer(std::move(r));
    // With no start time given, the clock already in use stays.
    if (config.clockStartSeconds) {
        services_->clock(
            std::make_unique<TickClock>(WallTime{static_cast<std::int32_t>(*config.clockStartSeconds), 0}));
    }
    services_->audio(config.deviceAudio ? makeDeviceAudio() : makeSilentAudio());
    // Set even when unchanged, so that the paths in use now come back when the host goes.
    services_->searchPaths(config.resourceDirs.empty() ? files().searchPaths() : config.resourceDirs);
    if (!config.settingsPath.empty()) {
        // Installed before the next line, because settings() has to reach this new object for
        // write-behind to be set on it.
        services_->settings(std::make_unique<Settings>(config.settingsPath));
        settings().setWriteBehind(config.writeBehind);
    }
    Director::getInstance().setFrameSize(static_cast<float>(config.width), static_cast<float>(config.height));
    ok_ = true;
}

HeadlessHost::~HeadlessHost() {
    // The scene goes before the services it drew with.
    Director::getInstance().reset();
    services_.reset();
}

void HeadlessHost::step(int frames) {
    Director& director = Director::getInstance();
    for (int i = 0; i < frames && ok_; ++i) {
        // Events go out before the tick of their frame, so an event of frame 5 is seen by that
        // frame's tick. "At or before" also delivers those whose frame had passed when they were
        // fed.
        while (nextEvent_ < pending_.size() && pending_[nextEvent_].frame <= frame_) {
            deliverScriptedEvent(pending_[nextEvent_++]);
        }
        // While the Director is not animating, nothing is ticked or drawn, but the frame count
        // goes on and scripted events still arrive on time.
        if (director.isAnimating()) {
            director.tick();
            // A run paced to real time is for hearing the game: it draws only the frames it saves,
            // so that it keeps up with the clock on a busy machine.
            if (!realTime_ || drawNextFrame_) director.drawScene();
            drawNextFrame_ = false;
        }
        ++frame_;
    }
}

// Reads what was drawn last; it does not draw the scene itself.
bool HeadlessHost::screenshot(Image& out) {
    return ok_ && renderer().readPixels(out);
}

bool HeadlessHost::saveScreenshot(const std::string& pngPath) {
    Image img;
    return screenshot(img) && savePng(img, pngPath);
}

void HeadlessHost::touchDown(float x, float y, int id) {
    Director::getInstance().getEventDispatcher().touchDown(id, {x, y});
}
void HeadlessHost::touchMove(float x, float y, int id) {
    Director::getInstance().getEventDispatcher().touchMove(id, {x, y});
}
void HeadlessHost::touchUp(float x, float y, int id) {
    Director::getInstance().getEventDispatcher().touchUp(id, {x, y});
}
// Both halves arrive with no step between them, so no tick sees the finger held down. Use
// touchDown, step and touchUp for a longer press.
void HeadlessHost::tap(float x, float y, int id) {
    touchDown(x, y, id);
    touchUp(x, y, id);
}

// Takes the same path as a key in a script, but at once: the event's frame is not looked at.
void HeadlessHost::key(KeyCode key) {
    ScriptedEvent ev;
    ev.kind = ScriptedEvent::Kind::Key;
    ev.key = key;
    deliverScriptedEvent(ev);
}

void HeadlessHost::keyDown(KeyCode key) {
    ScriptedEvent ev;
    ev.kind = ScriptedEvent::Kind::KeyDown;
    ev.key = key;
    deliverScriptedEvent(ev);
}

void HeadlessHost::keyUp(KeyCode key) {
    ScriptedEvent ev;
    ev.kind = ScriptedEvent::Kind::KeyUp;
    ev.key = key;
    deliverScriptedEvent(ev);
}

void HeadlessHost::text(const std::string& utf8) {
    ScriptedEvent ev;
    ev.kind = ScriptedEvent::Kind::Text;
    ev.text = utf8;
    deliverScriptedEvent(ev);
}

void HeadlessHost::pad(PadButton button, int controller) {
    padDown(button, controller);
    padUp(button, controller);
}

void HeadlessHost::padDown(PadButton button, int controller) {
    Director::getInstance().getEventDispatcher().padButtonDown(button, controller);
}

void HeadlessHost::padUp(PadButton button, int controller) {
    Director::getInstance().getEventDispatcher().padButtonUp(button, controller);
}

void HeadlessHost::padAxis(PadAxis axis, float value, int controller) {
    Director::getInstance().getEventDispatcher().padAxis(axis, value, controller);
}

// Event frames are compared with this host's running count, not with the moment of feeding. With
// an old event of frame 8 waiting, feeding frames 5 and 8 gives 5, the old 8, then the new 8.
void HeadlessHost::feed(const InputScript& script) {
    // Keep what is still to come, add the new events, and keep frame order (stable for equal frames).
    std::vector<ScriptedEvent> merged(pending_.begin() + static_cast<std::ptrdiff_t>(nextEvent_),
                                      pending_.end());
    merged.insert(merged.end(), script.events.begin(), script.events.end());
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    pending_ = std::move(merged);
    // The delivered events were left out of the merged list, so reading starts again at its front.
    nextEvent_ = 0;
}

// `frames` counts the steps of this call, while `shots` uses the host's running frame number. The
// two agree on a fresh host; after 10 earlier steps the first frame here is number 10.
int HeadlessHost::runApplication(Application& app, std::uint64_t frames,
                                 const std::map<std::uint64_t, std::string>& shots) {
    if (!ok_) return kExitRuntimeFailure;
    // Asked as a window host would; an off-screen picture has no further use for the answer.
    (void)app.surfaceAttributes();
    if (!app.applicationDidFinishLaunching()) {
        log(LogLevel::Error, "the application failed to start");
        return kExitRuntimeFailure;
    }
    Director& director = Director::getInstance();
    const auto started = std::chrono::steady_clock::now();
    // An application that ends itself stops the run early, and that too returns kExitOk.
    for (std::uint64_t f = 0; f < frames && !director.isEnding(); ++f) {
        // step() raises `frame_`, so the number is kept for finding the screenshot afterwards.
        const std::uint64_t thisFrame = frame_;
        if (realTime_) {
            // Each deadline is counted from the start, so rounding and delays do not add up: frame
            // 1 is due at 16666 microseconds and frame 60 at exactly one second. A late frame does
            // not wait, which lets the run catch up.
            std::this_thread::sleep_until(started + std::chrono::microseconds(f * 1'000'000 / 60));
            drawNextFrame_ = shots.count(thisFrame) != 0;
        }
        step(1);
        // Looked up after the step, when the frame has been ticked and drawn.
        if (const auto it = shots.find(thisFrame); it != shots.end()) {
            if (!saveScreenshot(it->second)) {
                log(LogLevel::Error, "screenshot of frame %llu to %s failed",
                    static_cast<unsigned long long>(thisFrame), it->second.c_str());
                return kExitRuntimeFailure;
            }
        }
    }
    return kExitOk;
}

}  // namespace eng
