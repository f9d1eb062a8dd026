// The windowed host: an SDL window (resizable, letter-boxed), the mouse as the one touch, real touch
// screens where there are any, keys for the device's back and menu buttons, text entry for
// text-input sinks, the mouse wheel, focus changes and minimising as background and foreground, and
// the frame loop.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "HostPlatform.h"
#include "SdlRenderer.h"
#include "eng/Application.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Log.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"

namespace eng::platform {
namespace {

// Finger ids are built from this base upward, so a finger whose own id is 0 becomes touch 1 and
// can't be taken for the mouse, which keeps 0.
constexpr int kMouseTouchId = 0;
constexpr int kFingerTouchBase = 1;

// Turns SDL events into engine calls: runWindowed pumps the queue once per pass, handle() sorts
// each event by type, and the result goes to the event dispatcher, to the text sink or to the
// application. It borrows the application and the renderer, which must outlive it, and owns the
// controllers it opens. Fullscreen takes two steps: a key changes the setting, then
// followFullscreen() applies it to the window.
class WindowHost {
  public:
    WindowHost(Application& app, SdlRenderer& renderer) : app_(app), renderer_(renderer) {}
    // The host is destroyed at the end of its block in runWindowed, before SDL_Quit, so the
    // controllers are closed while SDL is still up.
    ~WindowHost() {
        for (const auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    }
    // A copy would hold the same controller handles and close them a second time.
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // One pass over the pending events. False when the window was closed.
    bool pumpEvents() {
        // Done before polling, so SDL's text mode matches the sink the last frame left. A sink
        // that appears or goes while this pass handles events is matched at the next pass.
        syncTextInput();
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            if (!handle(e)) return false;
        }
        return true;
    }

    // Blocks until an event comes or `ms` pass, and handles that event here. Pushing it back into
    // the queue instead would put it behind SDL's end-of-poll marker, so the next pass would stop at
    // the marker without it: the loop would spin and the event (a focus return) would be lost.
    // False when the window was closed.
    bool waitForEvent(int ms) {
        SDL_Event e;
        // Running out of time is no reason to stop: true here means that the window is still open.
        if (SDL_WaitEventTimeout(&e, ms) == 0) return true;
        return handle(e);
    }

    // Shows the window as the fullscreen setting says, once per change.
    void followFullscreen() {
        const bool wanted = isFullscreen();
        // fullscreen_ is what was last asked of the window, not what the setting says, so this
        // test fails just once per change.
        if (wanted == fullscreen_) return;
        if (SDL_SetWindowFullscreen(renderer_.window(), wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            log(LogLevel::Info, "cannot switch fullscreen: %s", SDL_GetError());
        // Recorded even when the switch failed; otherwise the call and its log line would be
        // repeated on every pass.
        fullscreen_ = wanted;
    }

    // The last place and size of the window while it was not fullscreen, kept when it closes.
    void rememberPlace() {
        SDL_Window* window = renderer_.window();
        // In these states the window's position and size describe the screen or an icon, not the
        // place the player chose, so the last ordinary values in place_ are left alone.
        if (fullscreen_ || (SDL_GetWindowFlags(window) &
                            (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0)
            return;
        SDL_GetWindowPosition(window, &place_.x, &place_.y);
        SDL_GetWindowSize(window, &place_.w, &place_.h);
    }
    // Only what moved is stored: a window closed where it was opened writes no settings file.
    void storePlace() const {
        // A place without a positive size is not worth keeping: restorePlace() would read it as
        // none kept.
        if (place_.w <= 0 || place_.h <= 0) return;
        const auto keep = [](const char* key, int value) {
            // has() is asked first because a missing key makes getInt() return its fallback, here
            // the new value itself. It would look unchanged and never be stored.
            if (!settings().has(key) || settings().getInt(key, value) != value) settings().setInt(key, value);
        };
        keep(kWindowXKey, place_.x);
        keep(kWindowYKey, place_.y);
        keep(kWindowWidthKey, place_.w);
        keep(kWindowHeightKey, place_.h);
        // With write-behind on, the values may still be waiting in memory, so they are written out
        // before the services are taken down.
        if (settings().hasPendingWrites()) settings().flush();
    }
    // Call once before the loop. runWindowed has already applied fullscreen by then, so the host
    // is told the state instead of switching again. It also fills place_ at once, so a window that
    // is never moved has a place to store. If the application changed the setting while launching,
    // the first followFullscreen() sees the difference.
    void startFollowing(bool fullscreenNow) {
        fullscreen_ = fullscreenNow;
        rememberPlace();
    }

  private:
    EventDispatcher& dispatcher() { return Director::getInstance().getEventDispatcher(); }

    // Window coordinates to design units (renderer output may have more pixels than the window).
    Vec2 toDesign(float wx, float wy) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(renderer_.window(), &ww, &wh);
        const Size out = renderer_.outputSizePixels();
        // With a window of 1000 x 600 and an output of 2000 x 1200 both factors are 2, so a click
        // at (250, 150) is output pixel (500, 300) before the director maps it to the design. A
        // window side of 0 gives factor 1 instead of a division by zero.
        const float sx = ww > 0 ? out.width / static_cast<float>(ww) : 1.0f;
        const float sy = wh > 0 ? out.height / static_cast<float>(wh) : 1.0f;
        return Director::getInstance().outputToDesign(wx * sx, wy * sy);
    }
    // SDL reports fingers as fractions of the window, so the output size alone is enough: 0.5
    // across an output 2000 pixels wide is pixel 1000.
    Vec2 fingerToDesign(float nx, float ny) {
        const Size out = renderer_.outputSizePixels();
        return Director::getInstance().outputToDesign(nx * out.width, ny * out.height);
    }

    // Starts or stops SDL's text input just when it differs from what is wanted. While it is
    // active, SDL sends the text events that handle() passes to the sink.
    void syncTextInput() {
        const bool wanted = dispatcher().textInputSink() != nullptr;
        if (wanted && SDL_IsTextInputActive() == SDL_FALSE) SDL_StartTextInput();
        if (!wanted && SDL_IsTextInputActive() == SDL_TRUE) SDL_StopTextInput();
    }

    // Maps by the key's symbol, so it follows the keyboard layout. While `typing`, keys that
    // produce a character and the two right-hand modifiers give Unknown, so one press can't both
    // write a letter and trigger an action; Back, F2 and the arrows keep working.
    KeyCode keyFor(const SDL_Keysym& k, bool typing) const {
        switch (k.sym) {
            case SDLK_ESCAPE:
            case SDLK_AC_BACK:
                return KeyCode::Back;
            case SDLK_F2:
            case SDLK_MENU:
            case SDLK_APPLICATION:
                return KeyCode::Menu;
            // While text is typed, M is a letter.
            case SDLK_m:
                return typing ? KeyCode::Unknown : KeyCode::Menu;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                return KeyCode::Enter;
            case SDLK_BACKSPACE:
                return KeyCode::Backspace;
            case SDLK_LEFT:
                return KeyCode::Left;
            case SDLK_RIGHT:
                return KeyCode::Right;
            case SDLK_UP:
                return KeyCode::Up;
            case SDLK_DOWN:
                return KeyCode::Down;
            case SDLK_SPACE:
                return typing ? KeyCode::Unknown : KeyCode::Space;
            case SDLK_RSHIFT:
                return typing ? KeyCode::Unknown : KeyCode::RightShift;
            case SDLK_RCTRL:
                return typing ? KeyCode::Unknown : KeyCode::RightCtrl;
            // Counts from A: SDLK_d is 3 past SDLK_a, giving KeyCode::A + 3. This needs the
            // letters in KeyCode to be consecutive and in alphabetical order. M doesn't get this
            // far, as it has its own case above.
            default:
                // Letters for the fight's key bindings, never while text is typed.
                if (!typing && k.sym >= SDLK_a && k.sym <= SDLK_z)
                    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k.sym - SDLK_a));
                return KeyCode::Unknown;
        }
    }

    // A key is offered in a fixed order: first the fullscreen shortcuts, then the text sink, then
    // the dispatcher. Whoever takes it ends the search, so each event has one effect.
    void handleKey(const SDL_KeyboardEvent& k, bool down) {
        // F11 and Alt+Return switch fullscreen, whatever has the keyboard; the game never sees them.
        const bool altReturn =
            (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT) != 0;
        if (k.keysym.sym == SDLK_F11 || altReturn) {
            // Changes the setting alone; the window follows in followFullscreen() after the events
            // are pumped. Repeats are ignored so that holding the key doesn't flip the window back
            // and forth. The release is swallowed along with the press.
            if (down && k.repeat == 0) setFullscreen(!isFullscreen());
            return;
        }
        TextInputSink* sink = dispatcher().textInputSink();
        // This stands before the repeat test below on purpose: holding Backspace goes on deleting,
        // one call per repeat.
        if (sink != nullptr && down) {
            if (k.keysym.sym == SDLK_BACKSPACE) {
                sink->deleteBackward();
                return;
            }
            if (k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) {
                sink->returnPressed();
                return;
            }
        }
        if (sink != nullptr && (k.keysym.sym == SDLK_BACKSPACE || k.keysym.sym == SDLK_RETURN ||
                                k.keysym.sym == SDLK_KP_ENTER)) {
            return;  // the release of a key the sink took
        }
        // From here on a held key counts as one press, so the dispatcher gets a single keyDown
        // however long it is held.
        if (k.repeat != 0) return;
        const KeyCode code = keyFor(k.keysym, sink != nullptr);
        if (code == KeyCode::Unknown) return;
        if (down) {
            dispatcher().keyDown(code);
        } else {
            dispatcher().keyUp(code);
        }
    }

    // Buttons without a case become Unknown, and handle() still passes them on, unlike unknown
    // keys, which handleKey() drops.
    static PadButton padButtonFor(Uint8 button) {
        switch (button) {
            case SDL_CONTROLLER_BUTTON_A:
                return PadButton::A;
            case SDL_CONTROLLER_BUTTON_B:
                return PadButton::B;
            case SDL_CONTROLLER_BUTTON_X:
                return PadButton::X;
            case SDL_CONTROLLER_BUTTON_Y:
                return PadButton::Y;
            case SDL_CONTROLLER_BUTTON_BACK:
                return PadButton::Back;
            case SDL_CONTROLLER_BUTTON_GUIDE:
                return PadButton::Guide;
            case SDL_CONTROLLER_BUTTON_START:
                return PadButton::Start;
            case SDL_CONTROLLER_BUTTON_LEFTSTICK:
                return PadButton::LeftStick;
            case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
                return PadButton::RightStick;
            case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                return PadButton::LeftShoulder;
            case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
                return PadButton::RightShoulder;
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                return PadButton::DpadUp;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                return PadButton::DpadDown;
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                return PadButton::DpadLeft;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                return PadButton::DpadRight;
            default:
                return PadButton::Unknown;
        }
    }

    // Empty for an axis the engine has no name for; handle() then drops the motion rather than
    // report it as some other axis.
    static std::optional<PadAxis> padAxisFor(Uint8 axis) {
        switch (axis) {
            case SDL_CONTROLLER_AXIS_LEFTX:
                return PadAxis::LeftX;
            case SDL_CONTROLLER_AXIS_LEFTY:
                return PadAxis::LeftY;
            case SDL_CONTROLLER_AXIS_RIGHTX:
                return PadAxis::RightX;
            case SDL_CONTROLLER_AXIS_RIGHTY:
                return PadAxis::RightY;
            case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                return PadAxis::TriggerLeft;
            case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                return PadAxis::TriggerRight;
            default:
                return std::nullopt;
        }
    }

    // Controllers come and go at any time (SDL also reports those present at start as added).
    void padAdded(int deviceIndex) {
        // The added event carries a device index, which shifts as devices come and go. All later
        // events name the controller by its instance id, so that id is looked up here and used as
        // the key.
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (pad == nullptr) {
            log(LogLevel::Info, "a game controller could not be opened: %s", SDL_GetError());
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // The same controller can be reported twice. SDL counts its opens, so closing here gives
        // back the extra one and leaves the first handle usable.
        if (pads_.count(id) != 0) {
            SDL_GameControllerClose(pad);
            return;
        }
        pads_[id] = pad;
        padOrder_.push_back(id);
        const char* name = SDL_GameControllerName(pad);
        log(LogLevel::Info, "game controller connected: %s", name != nullptr ? name : "(no name)");
    }

    // A controller's number in the order the connected ones were opened (0 the first).
    int padIndex(SDL_JoystickID id) const {
        const auto it = std::find(padOrder_.begin(), padOrder_.end(), id);
        // Numbers close up after a removal: with ids 5, 7 and 9 connected, unplugging 5 makes 7
        // number 0 and 9 number 1. An id that isn't in the list counts as the first controller.
        return it == padOrder_.end() ? 0 : static_cast<int>(it - padOrder_.begin());
    }

    // A controller pulled out while a button was held would leave it held (a guard that never
    // ends): everything held is released.
    void padRemoved(SDL_JoystickID id) {
        const auto it = pads_.find(id);
        // A controller that could not be opened was never listed, so its removal changes nothing.
        if (it == pads_.end()) return;
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
        std::erase(padOrder_, id);
        // Releases the buttons of every controller, not just the one that left: a button held on
        // another one has to be pressed again.
        dispatcher().releaseAllPadButtons();
        log(LogLevel::Info, "game controller disconnected");
    }

    void handleWindow(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED:
                // Minimising usually brings a focus loss as well. The flag lets the first of the
                // two through, so the application gets one background call for each foreground
                // call.
                if (!inBackground_) {
                    inBackground_ = true;
                    app_.applicationDidEnterBackground();
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (inBackground_) {
                    inBackground_ = false;
                    app_.applicationWillEnterForeground();
                }
                break;
            // Comes for resizes by the user and by the program, so a fullscreen switch passes here
            // too. The director is given the output in pixels rather than the event's window size,
            // which can be smaller on high-density displays.
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                const Size out = renderer_.outputSizePixels();
                Director::getInstance().setFrameSize(out.width, out.height);
                rememberPlace();
                break;
            }
            case SDL_WINDOWEVENT_MOVED:
                rememberPlace();
                break;
            default:
                break;
        }
    }

    // False for SDL_QUIT alone; both callers pass it up and the frame loop ends. Events with no
    // case are ignored.
    bool handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                handleWindow(e.window);
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also turns touches into mouse events, marked with SDL_TOUCH_MOUSEID. They
                // are skipped here and below because the finger events already report the same
                // touch.
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    dispatcher().touchDown(kMouseTouchId, toDesign(static_cast<float>(e.button.x),
                                                                   static_cast<float>(e.button.y)));
                }
                break;
            case SDL_MOUSEMOTION:
                // Movement counts only between a press and its release: a hovering mouse is no
                // touch.
                if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
                    dispatcher().touchMove(kMouseTouchId, toDesign(static_cast<float>(e.motion.x),
                                                                   static_cast<float>(e.motion.y)));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Needs a press seen earlier, so the dispatcher gets no touchUp without a
                // touchDown.
                if (mouseDown_ && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = false;
                    dispatcher().touchUp(kMouseTouchId, toDesign(static_cast<float>(e.button.x),
                                                                 static_cast<float>(e.button.y)));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL's finger id has 64 bits and the engine's touch id is an int, so the low 16
                // bits are kept: 0x10002 becomes 2, then touch 3. The same finger gives the same
                // id from down to up, which ties its events together.
                const int id = kFingerTouchBase + static_cast<int>(e.tfinger.fingerId & 0xffff);
                const Vec2 at = fingerToDesign(e.tfinger.x, e.tfinger.y);
                if (e.type == SDL_FINGERDOWN) dispatcher().touchDown(id, at);
                if (e.type == SDL_FINGERMOTION) dispatcher().touchMove(id, at);
                if (e.type == SDL_FINGERUP) dispatcher().touchUp(id, at);
                break;
            }
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                // The position is taken from the mouse state, in window coordinates like those of
                // the buttons, so toDesign() fits.
                SDL_GetMouseState(&mx, &my);
                float dy = e.wheel.preciseY;
                // Systems with reversed scrolling report the opposite sign; turning it back gives
                // the dispatcher one meaning of up and down.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
                dispatcher().scroll(toDesign(static_cast<float>(mx), static_cast<float>(my)), dy);
                break;
            }
            case SDL_KEYDOWN:
                handleKey(e.key, true);
                break;
            case SDL_KEYUP:
                handleKey(e.key, false);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                padAdded(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                padRemoved(e.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                const PadButton button = padButtonFor(e.cbutton.button);
                if (e.type == SDL_CONTROLLERBUTTONDOWN) {
                    dispatcher().padButtonDown(button, padIndex(e.cbutton.which));
                } else {
                    dispatcher().padButtonUp(button, padIndex(e.cbutton.which));
                }
                break;
            }
            case SDL_CONTROLLERAXISMOTION:
                // The raw value runs from -32768 to 32767. Dividing by 32767 makes the lowest one
                // slightly less than -1, which the clamp cuts to exactly -1.
                if (const auto axis = padAxisFor(e.caxis.axis)) {
                    dispatcher().padAxis(*axis, std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f),
                                         padIndex(e.caxis.which));
                }
                break;
            case SDL_TEXTINPUT:
                // The sink is asked for anew, as text still in the queue can arrive after the sink
                // has gone.
                if (TextInputSink* sink = dispatcher().textInputSink()) sink->insertText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                // Text an input method is still composing, not yet final; what is finally chosen
                // arrives as SDL_TEXTINPUT.
                if (TextInputSink* sink = dispatcher().textInputSink()) sink->setComposition(e.edit.text);
                break;
            default:
                break;
        }
        return true;
    }

    Application& app_;
    SdlRenderer& renderer_;
    // True from a left press to its release; it pairs the touch calls for the mouse.
    bool mouseDown_ = false;
    bool inBackground_ = false;
    // The open controllers by instance id, owned here. padOrder_ holds the same ids in the order
    // they were opened, which the map, sorted by id, can't give; both must change together.
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::vector<SDL_JoystickID> padOrder_;
    bool fullscreen_ = false;
    WindowPlace place_;
};

// Game controllers through SDL's mapping database: its built-in one, plus the lines of `file`.
void startControllers(const std::string& file) {
    // Controllers are optional: a failure is logged and the game starts without them.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log(LogLevel::Info, "no game controllers: %s", SDL_GetError());
        return;
    }
    if (file.empty()) return;
    // Read by the bounded reader, not by SDL's own open: a FIFO or a device named here must not
    // block or fill the memory before the first frame.
    const FileRead text = readBoundedFile(file, FileKind::PadMappings, RefusalLog::Quiet);
    if (!text.ok()) {
        log(LogLevel::Error, "cannot read the controller mappings %s: %s", file.c_str(), text.reason.c_str());
        return;
    }
    // SDL reads straight from these bytes without copying them, so `text` has to live until the
    // mappings are added.
    SDL_RWops* rw = SDL_RWFromConstMem(text.bytes.data(), static_cast<int>(text.bytes.size()));
    // The 1 makes SDL close the stream, so nothing is left to free. A stream that could not be
    // made counts as -1 and is reported like a failed read.
    const int added = rw ? SDL_GameControllerAddMappingsFromRW(rw, 1) : -1;
    if (added < 0) {
        log(LogLevel::Error, "cannot read the controller mappings %s: %s", file.c_str(), SDL_GetError());
    } else {
        log(LogLevel::Info, "%d controller mappings read from %s", added, file.c_str());
    }
}

// The usable areas of every display.
std::vector<WindowPlace> displayAreas() {
    std::vector<WindowPlace> out;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        // Displays that can't be queried or have no area are left out, so placeOnDisplays() gets
        // positive sizes to fit a window into.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

// The window's remembered place, put back on a display that shows it; false when none is kept.
bool restorePlace(SDL_Window* window) {
    // Missing keys read as 0, so a first run fails the size test below and the window stays where
    // it was created.
    WindowPlace kept{settings().getInt(kWindowXKey, 0), settings().getInt(kWindowYKey, 0),
                     settings().getInt(kWindowWidthKey, 0), settings().getInt(kWindowHeightKey, 0)};
    if (kept.w <= 0 || kept.h <= 0) return false;
    const WindowPlace place = placeOnDisplays(kept, displayAreas());
    SDL_SetWindowSize(window, place.w, place.h);
    SDL_SetWindowPosition(window, place.x, place.y);
    return true;
}

// 1200 x 720 where the display has room, else the largest 5:3 size in 90% of it.
void chooseWindowSize(int& w, int& h) {
    // A size is kept only when both sides are given; one side alone is replaced together with the
    // other.
    if (w > 0 && h > 0) return;
    w = 1200;
    h = 720;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The tighter side decides, so the shape is kept. For a usable area of 1280 x 720 the
        // factors are 0.96 and 0.9, giving 1080 x 648. For 1920 x 1080 both are above 1 and the
        // size stays 1200 x 720.
        const float fit = std::min(0.9f * usable.w / w, 0.9f * usable.h / h);
        if (fit < 1.0f) {
            w = static_cast<int>(w * fit);
            h = static_cast<int>(h * fit);
        }
    }
}

}  // namespace

}  // namespace eng::platform

namespace eng {

// The window belongs to the display that holds its centre, or to the first one if none does.
// Example: a 1200 x 720 window kept at (2000, 100), with just a 1920 x 1080 display at the origin,
// has its centre at (2600, 460), outside, so it is centred at (360, 180). With no displays the
// place comes back unchanged.
WindowPlace placeOnDisplays(const WindowPlace& remembered, const std::vector<WindowPlace>& displays) {
    if (displays.empty()) return remembered;
    const int cx = remembered.x + remembered.w / 2, cy = remembered.y + remembered.h / 2;
    const WindowPlace* home = &displays.front();
    bool shown = false;
    for (const WindowPlace& d : displays) {
        // The right and bottom edges are excluded, so a centre on the border of two adjoining
        // displays belongs to one of them.
        if (cx >= d.x && cx < d.x + d.w && cy >= d.y && cy < d.y + d.h) {
            home = &d;
            shown = true;
            break;
        }
    }
    WindowPlace out = remembered;
    // The size is cut before the position is clamped: a window larger than its display would put
    // the upper limit of std::clamp below the lower one, which is undefined.
    out.w = std::min(out.w, home->w);
    out.h = std::min(out.h, home->h);
    if (!shown) {
        out.x = home->x + (home->w - out.w) / 2;
        out.y = home->y + (home->h - out.h) / 2;
    }
    // Moves a window that hangs over an edge back inside: at x = 1000 and 1200 wide on a display
    // 1920 wide, its centre is inside but it moves to 720.
    out.x = std::clamp(out.x, home->x, home->x + home->w - out.w);
    out.y = std::clamp(out.y, home->y, home->y + home->h - out.h);
    return out;
}

}  // namespace eng

namespace eng::platform {

// Opens the window, installs the services, launches the application and runs frames until the
// director ends, the window closes or `maxFrames` frames are done (0 for no limit). `shots` maps
// frame numbers, counted from 0, to the files their pictures go to. Failures fill `error` and
// return kExitRuntimeFailure.
int runWindowed(Application& app, const HostConfig& config, std::uint64_t maxFrames,
                const std::map<std::uint64_t, std::string>& shots, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: no display (") + SDL_GetError() +
                "). Run with --headless to play without a display.";
        return kExitRuntimeFailure;
    }
    // With no display SDL falls back to drivers that show nothing; that is only wanted when asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const std::string current = driver != nullptr ? driver : "";
    // With SDL_VIDEODRIVER=dummy the dummy driver is accepted; with the variable unset the same
    // driver means that no display was found.
    if ((current == "offscreen" || current == "dummy") && (requested == nullptr || current != requested)) {
        error =
            "cannot open a window: no display was found (no X11 or Wayland). Run with --headless to play "
            "without a display.";
        SDL_Quit();
        return kExitRuntimeFailure;
    }
    // The application's surface attributes go to the GL context, when the renderer makes one.
    const SurfaceAttributes surface = app.surfaceAttributes();
    // These must be set before the window and its context are created; SDL doesn't apply them to
    // existing ones.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, surface.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, surface.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, surface.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, surface.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, surface.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, surface.stencil);
    // Copies, because config.width and config.height are tested again below to see whether a size
    // was given.
    int w = config.width, h = config.height;
    chooseWindowSize(w, h);
    const std::string title = app.viewName().empty() ? "Zarvok" : app.viewName();
    // Hidden until the remembered place and fullscreen are applied, which need the settings.
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "). Run with --headless to play without a display.";
        SDL_Quit();
        return kExitRuntimeFailure;
    }
    // SDL can start with text input active; from here on it is on only while there is a sink, as
    // syncTextInput() keeps it.
    SDL_StopTextInput();
    SDL_SetWindowMinimumSize(window, 200, 120);
    startControllers(config.padMappingsFile);
    std::string why;
    auto owned = SdlRenderer::createForWindow(window, why);
    // On failure the window is still this function's to destroy; on success the renderer has taken
    // it over.
    if (!owned) {
        SDL_DestroyWindow(window);
        error = why;
        SDL_Quit();
        return kExitRuntimeFailure;
    }
    // Ownership moves into the services next, so this plain pointer is valid only until
    // services.reset().
    SdlRenderer* rendererPtr = owned.get();
    // Everything installed here is put back when the window closes (the scene goes first, below).
    auto services = std::make_unique<PlatformScope>();
    services->renderer(std::move(owned));
    if (config.clockStartSeconds) {
        services->clock(
            std::make_unique<TickClock>(WallTime{static_cast<std::int32_t>(*config.clockStartSeconds), 0}));
    }
    services->audio(config.deviceAudio ? makeDeviceAudio() : makeSilentAudio());
    services->searchPaths(config.resourceDirs.empty() ? files().searchPaths() : config.resourceDirs);
    if (!config.settingsPath.empty()) {
        // Must come before restorePlace() and isFullscreen(), which read the settings installed
        // here.
        services->settings(std::make_unique<Settings>(config.settingsPath));
        settings().setWriteBehind(config.writeBehind);
    }
    // A size on the command line wins over the remembered one.
    if (config.width <= 0 || config.height <= 0) restorePlace(window);
    const bool fullscreenAtStart = isFullscreen();
    if (fullscreenAtStart) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    Director& director = Director::getInstance();
    // Read after the place and fullscreen are applied, and passed on before the launch, so the
    // application starts with the real size.
    const Size out = rendererPtr->outputSizePixels();
    director.setFrameSize(out.width, out.height);

    int code = kExitOk;
    // A failed launch skips the loop and the storing of the place, but still goes through the
    // teardown at the end.
    if (!app.applicationDidFinishLaunching()) {
        error = "the application failed to start";
        code = kExitRuntimeFailure;
    } else {
        // Asked again, as the launch may have given the application a name it didn't have when the
        // window was created.
        if (!app.viewName().empty()) SDL_SetWindowTitle(window, app.viewName().c_str());
        WindowHost host(app, *rendererPtr);
        host.startFollowing(fullscreenAtStart);
        std::uint64_t frame = 0;
        // Started after the launch, so loading time doesn't count as part of the first frame.
        Uint64 last = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        while (!director.isEnding()) {
            if (!host.pumpEvents()) break;
            host.followFullscreen();
            const Uint64 now = SDL_GetPerformanceCounter();
            const double elapsed = static_cast<double>(now - last) / frequency;
            // Moved on even when no frame is run, so time in the background doesn't pile up into
            // one huge step on return.
            last = now;
            if (!director.isAnimating()) {
                // In the background: no frames, no busy loop.
                if (!host.waitForEvent(100)) break;
                continue;
            }
            const bool shoot = shots.count(frame) != 0;
            // Must be set before the frame runs, because the copy is taken just before presenting;
            // later the window's pixels are gone. Other frames are spared the cost.
            rendererPtr->setKeepFrames(shoot);
            director.mainLoop(elapsed);
            if (shoot) {
                Image img;
                if (!rendererPtr->readPixels(img) || !savePng(img, shots.at(frame))) {
                    error = "cannot save the screenshot " + shots.at(frame);
                    code = kExitRuntimeFailure;
                    break;
                }
            }
            // Counts frames run, not passes: the waits in the background leave the loop body
            // earlier, so shot numbers and the limit don't depend on them.
            ++frame;
            if (maxFrames != 0 && frame >= maxFrames) break;
            // Without vsync the loop would spin: keep to the animation interval.
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
            const double wait = director.getAnimationInterval() - spent;
            // At an interval of 16.7 ms with 6.7 ms spent, 10 ms remain and 9 are slept. The tenth
            // left over allows for sleeps that run long, and remainders of 2 ms or less are not
            // slept at all. With vsync the time spent usually fills the interval already.
            if (wait > 0.002) SDL_Delay(static_cast<Uint32>(wait * 1000.0 * 0.9));
        }
        // Needs the settings and the host, so it comes before both are gone; a loop ended by a
        // failed screenshot stores the place too.
        host.storePlace();
    }
    // The order matters: the director lets go of the scene while the renderer and audio still
    // exist, then the services go, and SDL_Quit comes last because destroying SDL objects needs
    // SDL running.
    director.reset();
    services.reset();
    SDL_Quit();
    return code;
}

}  // namespace eng::platform
