// The windowed host under SDL's dummy video driver: mouse as the touch, keys as back and menu,
// typed text to the text-input sink, focus changes as background and foreground, closing the window.
// SDL is used here only to post the events a real window would receive.
#include "CaseNames.h"
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Probe.h"
#include "eng/Application.h"
#include "eng/Device.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Log.h"
#include "eng/Settings.h"

namespace enginetest {
namespace {

// Drives the desktop host from start to exit with posted SDL events and compares what the
// application noted down. Each test passes command-line arguments and an application object to
// runDesktop; the application starts a scene when launched, and most of them post their events
// from there, to be handled in order once the loop runs. Callbacks write into a journal that the
// test reads after runDesktop returns. A quit event or a frame limit ends each run, and the
// settings tests then look at the stored file. The placement cases at the end need no window and
// call placeOnDisplays directly.
void post(SDL_Event e) {
    SDL_PushEvent(&e);
}

// Motion and button data are different members of the SDL_Event union, so only the one that
// matches the type is filled in. Coordinates are in window pixels with y growing downwards.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        // Set on every motion, so the stray motion posted after the release carries it too; only
        // the release before it tells it from a drag.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    return e;
}

// Only the keycode is set. The scancode and the modifiers stay zero, so a shortcut such as
// Alt+Return has to add its modifier to the returned event.
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event holds the text in a fixed array. Longer text is cut to fit and still ends in a
    // null character.
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    return e;
}

// Writes into its owner's journal, so typed text and key presses end up in one list and their
// order can be checked. It holds a reference, so the journal must outlive it.
class Sink : public eng::TextInputSink {
  public:
    explicit Sink(Journal& j) : journal_(j) {}
    void insertText(const std::string& t) override { journal_.push_back("typed " + t); }
    void setComposition(const std::string& t) override { journal_.push_back("composing " + t); }
    void deleteBackward() override { journal_.push_back("backspace"); }
    void returnPressed() override { journal_.push_back("return"); }

  private:
    Journal& journal_;
};

// Builds a scene that records touches and keys, then posts a short session of window events.
class ScriptedWindowApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        auto scene = eng::Scene::create();
        eng::Director::getInstance().runWithScene(scene);
        auto& d = eng::Director::getInstance().getEventDispatcher();
        auto touches = eng::TouchListener::create();
        touches->onTouchBegan = [this](const eng::Touch& t) {
            // Touch locations are design coordinates with y growing upwards, so window point (500,
            // 140) is written as 500,340 in a 480 high window.
            journal.push_back("down " + std::to_string(int(t.location.x)) + "," +
                              std::to_string(int(t.location.y)));
            return true;
        };
        touches->onTouchMoved = [this](const eng::Touch& t) {
            journal.push_back("move " + std::to_string(int(t.location.x)) + "," +
                              std::to_string(int(t.location.y)));
        };
        touches->onTouchEnded = [this](const eng::Touch&) { journal.push_back("up"); };
        auto keys = eng::KeyListener::create();
        keys->onKeyPressed = [this](eng::KeyCode k) {
            // Keys other than Back and Menu are written as "key". The expected journal has no such
            // entry, so M, Backspace and Return must go to the text field and not arrive here as
            // well.
            journal.push_back(k == eng::KeyCode::Back ? "back" : k == eng::KeyCode::Menu ? "menu" : "key");
            // The menu key opens a text field; Escape closes it.
            if (k == eng::KeyCode::Menu)
                eng::Director::getInstance().getEventDispatcher().setTextInputSink(&sink);
        };
        d.addListenerWithFixedPriority(touches, 1);
        d.addListenerWithFixedPriority(keys, 2);

        // Events are posted while still launching and wait in SDL's queue until the loop takes
        // them in this order. The order matters: the text events count as text only after F2 has
        // opened the field.
        post(mouse(SDL_MOUSEBUTTONDOWN, 400, 240));
        post(mouse(SDL_MOUSEMOTION, 500, 140));
        post(mouse(SDL_MOUSEBUTTONUP, 500, 140));
        post(mouse(SDL_MOUSEMOTION, 10, 10));  // no button held: no touch
        post(key(SDL_KEYDOWN, SDLK_ESCAPE));
        post(key(SDL_KEYUP, SDLK_ESCAPE));
        post(key(SDL_KEYDOWN, SDLK_F2));  // opens the text field
        post(key(SDL_KEYDOWN, SDLK_m));   // a letter now, not the menu key
        post(typed("m"));
        post(key(SDL_KEYDOWN, SDLK_BACKSPACE));
        post(key(SDL_KEYDOWN, SDLK_RETURN));
        post(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
        post(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // once only
        post(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // Last in the queue, so everything above is handled before the loop ends.
        post(quit);
        return true;
    }
    void applicationDidEnterBackground() override { journal.push_back("background"); }
    void applicationWillEnterForeground() override { journal.push_back("foreground"); }
    Journal journal;
    // Must stay below journal: members are built in order, and the sink takes a reference to it.
    Sink sink{journal};
};

TEST(WindowHost, TurnsWindowEventsIntoTouchesKeysTextAndBackgroundChanges) {
    // Asked for by name, the dummy driver is accepted as a display; no real window opens.
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's settings.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {"zarvok",     "--window",    "800x480",   "--config-dir",
                                     dir.string(), "--resources", dir.string()};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not be changed or go out of scope until
    // runDesktop has returned.
    for (auto& a : args) argv.push_back(a.data());
    ScriptedWindowApp app;
    ASSERT_EQ(eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {}), eng::kExitOk);
    std::filesystem::remove_all(dir);
    // The upward drag from window y 240 to 140 reads as 240 to 340. The second focus loss, the key
    // release and the motion after the button release leave no entry.
    const Journal expected = {"down 400,240", "move 500,340", "up",     "back",       "menu",
                              "typed m",      "backspace",    "return", "background", "foreground"};
    EXPECT_EQ(app.journal, expected);
}

// Goes to the background at once (as the game does: the frame loop stops); the test then brings it
// back from another thread while the host waits for events.
class BackgroundApp : public eng::Application {
  public:
    explicit BackgroundApp(Uint8 leave) : leave_(leave) {}
    bool applicationDidFinishLaunching() override {
        eng::Director::getInstance().runWithScene(eng::Scene::create());
        post(windowEvent(leave_));
        return true;
    }
    void applicationDidEnterBackground() override {
        journal.push_back("background");
        eng::Director::getInstance().stopAnimation();
        // Set last, after the animation has stopped, so the waiting thread cannot go on before
        // this callback has done its work.
        inBackground = true;
    }
    void applicationWillEnterForeground() override {
        journal.push_back("foreground");
        eng::Director::getInstance().startAnimation();
        backInFront = true;
    }
    // Written on the thread that runs the loop and read by the test only after runDesktop has
    // returned. The second thread uses just the two flags, so the journal needs no lock.
    Journal journal;
    // Atomic because the loop's thread sets it while another thread polls it.
    std::atomic<bool> inBackground{false};
    std::atomic<bool> backInFront{false};

  private:
    Uint8 leave_;
};

// Polls `flag` for up to `seconds`; true when it turned true.
bool awaitFlag(const std::atomic<bool>& flag, double seconds) {
    // A steady clock, so that a change of the system time cannot shorten or stretch the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reads the flag once more, so a change during the last sleep still counts.
    return flag;
}

// The window leaves the front by losing focus or by being minimised.
struct BackgroundCase {
    const char* name;
    Uint8 event;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BackgroundCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowHostBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(WindowHostBackground, AFocusReturnThatArrivesWhileTheStoppedLoopWaitsIsHandled) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok-window-wait-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {"zarvok",     "--window",    "800x480",   "--config-dir",
                                     dir.string(), "--resources", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    BackgroundApp app(GetParam().event);
    // Once the loop has gone to the background it waits for events; the focus return comes while
    // it waits. The quit follows the foreground, or a timeout when the return was lost.
    bool returnedBeforeQuit = false;
    // Plays the user while the main thread is inside runDesktop. SDL_PushEvent may be called from
    // any thread, which makes this possible.
    std::thread later([&app, &returnedBeforeQuit] {
        awaitFlag(app.inBackground, 10.0);
        // The flag is set inside the callback, a little before the loop begins to wait. The pause
        // gives it time to get there, so the event arrives during the wait and not ahead of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        post(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        // Taken before the quit is posted, because the quit would wake the loop as well and hide a
        // focus return that had gone unnoticed.
        returnedBeforeQuit = awaitFlag(app.backInFront, 2.0);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // Posted even when a wait has timed out, so that runDesktop returns and the test fails
        // instead of hanging.
        post(quit);
    });
    // The result is kept and checked later: a fatal assertion here would leave the function with
    // the thread still joinable, and destroying such a thread ends the program.
    const int code = eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {});
    // Must come before returnedBeforeQuit is read. That is a plain bool, and the join makes the
    // other thread's write visible.
    later.join();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(code, eng::kExitOk);
    EXPECT_TRUE(returnedBeforeQuit) << "the focus return was only seen with the next event";
    EXPECT_EQ(app.journal, (Journal{"background", "foreground"}));
}

INSTANTIATE_TEST_SUITE_P(LeavingTheFront, WindowHostBackground,
                         ::testing::Values(BackgroundCase{"FocusLost", SDL_WINDOWEVENT_FOCUS_LOST},
                                           BackgroundCase{"Minimised", SDL_WINDOWEVENT_MINIMIZED}),
                         casenames::ByName());

// F11 and Alt+Return flip the stored fullscreen setting without reaching the game; the window's
// size is remembered when it closes.
class FullscreenKeysApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::Director::getInstance().runWithScene(eng::Scene::create());
        auto keys = eng::KeyListener::create();
        keys->onKeyPressed = [this](eng::KeyCode) { journal.push_back("key"); };
        eng::Director::getInstance().getEventDispatcher().addListenerWithFixedPriority(keys, 1);
        // Read before any key is posted, so it shows the state at launch.
        startedFullscreen = eng::isFullscreen();
        post(key(SDL_KEYDOWN, SDLK_F11));
        SDL_Event altReturn = key(SDL_KEYDOWN, SDLK_RETURN);
        // The modifier alone sets this event apart from the plain Return below, which has to reach
        // the game.
        altReturn.key.keysym.mod = KMOD_LALT;
        post(altReturn);
        post(key(SDL_KEYDOWN, SDLK_F11));
        post(key(SDL_KEYDOWN, SDLK_RETURN));  // Return alone is a key of the game
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        post(quit);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    Journal journal;
    // Starts as true, so the test's check for false fails if the launch callback never ran.
    bool startedFullscreen = true;
};

TEST(WindowHost, FullscreenKeysFlipTheStoredSettingAndTheWindowSizeIsKept) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok-window-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> args = {"zarvok",     "--window",    "640x400",   "--config-dir",
                                     dir.string(), "--resources", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    FullscreenKeysApp app;
    ASSERT_EQ(eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {}), eng::kExitOk);
    // Built before the directory is removed and queried afterwards, so the checks below rely on
    // the file being read at construction.
    eng::Settings stored((dir / "settings.txt").string());
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(app.startedFullscreen);
    // Off, then on, off and on again after F11, Alt+Return and F11. The default is false, so a
    // setting that was never stored fails too.
    EXPECT_TRUE(stored.getBool(eng::kFullscreenKey, false)) << "three flips from windowed";
    EXPECT_EQ(app.journal, Journal{"key"}) << "the flips never reach the game";
    // The run ends in fullscreen, yet the stored size must be that of the window as asked for with
    // --window.
    EXPECT_EQ(stored.getInt(eng::kWindowWidthKey, 0), 640);
    EXPECT_EQ(stored.getInt(eng::kWindowHeightKey, 0), 400);
}

// Posts no quit event, so it needs a run limited by --frames in order to end.
class EmptySceneApp : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::Director::getInstance().runWithScene(eng::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(WindowHost, AWindowClosedWhereItOpenedLeavesTheSettingsFileAlone) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok-window-kept-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "settings.txt").string();
    std::vector<std::string> args = {"zarvok",     "--frames",    "2",         "--config-dir",
                                     dir.string(), "--resources", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Both runs share the arguments and the config directory but get a new application each, so
    // only the settings file links them.
    const auto run = [&] {
        EmptySceneApp app;
        return eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {});
    };
    ASSERT_EQ(run(), eng::kExitOk);
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0) << "the first close stores the window's place";
    ASSERT_EQ(run(), eng::kExitOk);
    struct stat second {};
    ASSERT_EQ(::stat(file.c_str(), &second), 0);
    const eng::Settings stored(file);
    std::filesystem::remove_all(dir);
    // The store is replaced by renaming a new file over it: the same inode means no write.
    EXPECT_EQ(second.st_ino, first.st_ino);
    // Guards against a file that stayed the same only because no window size was ever written to
    // it.
    EXPECT_GT(stored.getInt(eng::kWindowWidthKey, 0), 0);
    EXPECT_GT(stored.getInt(eng::kWindowHeightKey, 0), 0);
}

// The controller mappings named on the command line are read by the bounded reader, not by SDL's
// own open: a FIFO, a link to /dev/zero or an oversized file is refused with a log line naming it,
// and the window starts and runs its frames.
TEST(WindowHost, PadMappingsThatAreAFifoADeviceOrTooLargeAreRefusedAndTheWindowRuns) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zarvok-window-pads-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path fifo = dir / "fifo.txt", zero = dir / "zero.txt", large = dir / "large.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::ofstream{large.string()}.close();
    std::filesystem::resize_file(large, eng::maxFileBytes(eng::FileKind::PadMappings) + 1);
    for (const auto& file : {fifo, zero, large}) {
        SCOPED_TRACE(file.filename().string());
        std::vector<std::string> lines;
        const auto previous =
            eng::setLogSink([&](eng::LogLevel, const std::string& line) { lines.push_back(line); });
        std::vector<std::string> args = {"zarvok",       "--frames",       "2",
                                         "--config-dir", dir.string(),     "--resources",
                                         dir.string(),   "--pad-mappings", file.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        EmptySceneApp app;
        const int code = eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {});
        eng::setLogSink(previous);
        EXPECT_EQ(code, eng::kExitOk);
        const auto naming = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("controller mappings " + file.string()) != std::string::npos;
        });
        EXPECT_EQ(naming, 1) << "one line names the refused file";
    }
    std::filesystem::remove_all(dir);
}

struct PlaceCase {
    const char* name;
    // Given as x, y, width and height, in the same form as the list of displays.
    eng::WindowPlace remembered;
    eng::WindowPlace placed;
};
// Has to be in the namespace of PlaceCase, like the PrintTo above, for failures to show the case
// by name.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPlacement : public ::testing::TestWithParam<PlaceCase> {};

// Two displays side by side: 1920 x 1040 usable, and 1280 x 1024 to its right.
TEST_P(WindowPlacement, KeepsTheRememberedWindowOnADisplay) {
    const std::vector<eng::WindowPlace> displays = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(eng::placeOnDisplays(GetParam().remembered, displays), GetParam().placed);
}

// The window at x 1000 covers 920 columns of the first display and 280 of the second, so it stays
// on the first and moves to 1920 - 1200 = 720 and 1040 - 720 = 320. The one at x 1900 has only 20
// columns on the first, so it goes to the second and shrinks to 1280 x 1024. The last touches
// neither and is centred on the first at (1920 - 1200) / 2 = 360 and (1040 - 720) / 2 = 160.
INSTANTIATE_TEST_SUITE_P(
    Displays, WindowPlacement,
    ::testing::Values(
        PlaceCase{"inside the first stays", {100, 50, 1200, 720}, {100, 50, 1200, 720}},
        PlaceCase{"on the second stays", {2000, 100, 1000, 600}, {2000, 100, 1000, 600}},
        PlaceCase{"hanging over the edge moves in", {1000, 600, 1200, 720}, {720, 320, 1200, 720}},
        PlaceCase{"larger than its display shrinks", {1900, 0, 2000, 1200}, {1920, 0, 1280, 1024}},
        PlaceCase{"on a display that is gone is centred on the first",
                  {4000, 2000, 1200, 720},
                  {360, 160, 1200, 720}}),
    casenames::ByName());

}  // namespace
}  // namespace enginetest
