// The host: what owns the process around the engine. It opens the output (a window, or an
// off-screen picture with no display at all), installs the renderer, text rasterizer, audio, clock
// and settings store, runs the application object and drives frames, and can replay scripted input
// and save screenshots. No SDL in this header.
//
// Scenario tests use the headless host directly:
//
//     eng::HeadlessHost host;                    // 800 x 480, test clock, assets from ZARVOK_RESOURCES_DIR
//     eng::Director::getInstance().runWithScene(makeMyScene());
//     host.step(60);                             // one second: 60 frames, one logic tick each
//     host.tap(400, 240);                        // touch down and up at design coordinates
//     host.key(eng::KeyCode::Back);
//     host.step();
//     eng::Image shot;
//     ASSERT_TRUE(host.screenshot(shot));        // the last frame, RGBA at output size
//     EXPECT_EQ(shot.at(10, 10), (eng::Color4B{31, 31, 31, 255}));
//
// The host resets the director when it is made and when it is destroyed, and installs its services
// through an eng::ServiceScope that puts the previous ones back, so every test starts from a clean
// engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eng/Input.h"
#include "eng/Renderer.h"

namespace eng {

class Application;
class ServiceScope;

// One line of an input file: what happens at the start of which frame.
struct ScriptedEvent {
    enum class Kind { Down, Move, Up, Cancel, Key, KeyDown, KeyUp, Text, Scroll, Pad, PadDown, PadUp, Axis };
    std::uint64_t frame = 0;
    Kind kind = Kind::Down;
    Vec2 at;          // design units (touches, scroll)
    int touchId = 0;  // the mouse's touch
    KeyCode key = KeyCode::Unknown;
    std::string text;
    float dy = 0;  // scroll amount, > 0 scrolls the content up
    PadButton padButton = PadButton::Unknown;
    PadAxis padAxis = PadAxis::LeftX;
    float axisValue = 0;  // -1 to 1
    int controller = 0;   // which controller: 0 the first
    int line = 0;         // line of the input file, for messages
};

// A file of timed input, one event a line: "FRAME down X Y", "FRAME move X Y", "FRAME up X Y",
// "FRAME cancel X Y" (the mouse's touch; a finger number 1 to 9 after Y makes another touch held
// at the same time), "FRAME key NAME" (back, menu, enter, backspace, left, right, up, down, space,
// or a letter a to z: a press and a release), "FRAME keydown NAME" and "FRAME keyup NAME" (the
// press and the release apart, for keys held over several frames),
// "FRAME text SOME TEXT" (the rest of the line), "FRAME scroll X Y DY", and a game controller's
// "FRAME pad BUTTON" (a press and a release), "FRAME padown BUTTON", "FRAME padup BUTTON" and
// "FRAME axis AXIS VALUE" (button and axis names as padButtonName / padAxisName write them, in any
// case: "padown A", "axis LEFTX 0.9"), each with an optional controller number 1 to 4 at the end
// ("pad a 2": the second controller's A; without it, the first's). Blank lines and lines that
// start with '#' are skipped; on other lines except text, '#' starts a comment.
struct InputScript {
    std::vector<ScriptedEvent> events;  // in frame order (lines of the same frame in file order)
    // False with a message "LINE: reason" when a line cannot be read; `out` is then unchanged.
    static bool parse(const std::string& text, InputScript& out, std::string& error);
    static bool load(const std::string& path, InputScript& out, std::string& error);
};

// Sends one scripted event to the engine, as the desktop host would: keys become a press and a
// release; Backspace and Enter, and text, go to the text-input sink while there is one.
void deliverScriptedEvent(const ScriptedEvent& event);

// What a host sets up before the application starts.
struct HostConfig {
    int width = 800;  // output pixels (a window's first size; 0 x 0: fit the display)
    int height = 480;
    std::vector<std::string> resourceDirs;  // asset search paths, tried in order (replace the current ones)
    std::string settingsPath;               // the settings file; "" keeps the current store
    // The clock: a TickClock starting at this many seconds since the epoch (1/60 s per tick).
    std::optional<std::int64_t> clockStartSeconds;
    bool deviceAudio = false;  // true: the sound device (silent when none); false: the silent engine
    // Headless: each frame waits for its 1/60 s of wall time, so that a sound device (SDL's disk
    // driver, say) plays the frames' sounds when a player would hear them; only the frames saved as
    // screenshots are drawn.
    bool realTime = false;
    bool writeBehind = false;  // true: the settings store writes once per tick (Settings::setWriteBehind)
    // A game-controller mapping file to add to SDL's own database (window host); "" for none.
    std::string padMappingsFile;
};

// The start of the clock in headless runs that name no seed: 2025-01-01 00:00:00 UTC.
inline constexpr std::int64_t kDefaultHeadlessClockStart = 1735689600;

// Renders off-screen with the software renderer; needs no display. Each frame is exactly one logic
// tick followed by one draw. Made with only a size, it uses the test clock at
// kDefaultHeadlessClockStart, the silent audio engine, and the asset search paths already set with
// the build's asset folder after them (ZARVOK_RESOURCES_DIR from the environment when set, else the
// folder this build generates). The destructor puts the previous search paths back.
class HeadlessHost {
  public:
    explicit HeadlessHost(int width = 800, int height = 480);
    explicit HeadlessHost(const HostConfig& config);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // False when the off-screen renderer could not be made (error() says why).
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Runs frames: scripted events due at the frame, then Director::tick(), then the draw. While the
    // director's animation is stopped a frame only counts.
    void step(int frames = 1);
    // Frames run so far, which is also the number of the next frame.
    std::uint64_t frame() const { return frame_; }

    // The last drawn frame, RGBA at output size. False before the first frame.
    bool screenshot(Image& out);
    bool saveScreenshot(const std::string& pngPath);

    // Input now, at design coordinates (the running scene's coordinates).
    void touchDown(float x, float y, int id = 0);
    void touchMove(float x, float y, int id = 0);
    void touchUp(float x, float y, int id = 0);
    void tap(float x, float y, int id = 0);  // down and up at the same place
    void key(KeyCode key);                   // press and release
    void keyDown(KeyCode key);               // press only (held until keyUp)
    void keyUp(KeyCode key);
    void text(const std::string& utf8);  // to the text-input sink, when there is one
    // A game controller, as the window host reports one (0 the first connected, 1 the second).
    void pad(PadButton button, int controller = 0);  // press and release
    void padDown(PadButton button, int controller = 0);
    void padUp(PadButton button, int controller = 0);
    void padAxis(PadAxis axis, float value, int controller = 0);

    // Adds events to deliver at their frames (frames already run are delivered at the next step).
    void feed(const InputScript& script);

    // Runs an application: applicationDidFinishLaunching, then `frames` frames (fewer when the
    // application ends itself), saving the screenshots asked for after their frame is drawn.
    // Returns 0, or 4 when launching fails or a screenshot cannot be written.
    int runApplication(Application& app, std::uint64_t frames,
                       const std::map<std::uint64_t, std::string>& shots);

  private:
    void setUp(const HostConfig& config);
    bool ok_ = false;
    bool realTime_ = false;
    bool drawNextFrame_ = false;  // real time: the next frame is saved, so it is drawn
    std::string error_;
    std::uint64_t frame_ = 0;
    std::vector<ScriptedEvent> pending_;
    std::size_t nextEvent_ = 0;
    std::unique_ptr<ServiceScope> services_;  // what the host installed, put back when it goes
};

// Writes an RGBA picture as PNG. False when the file cannot be written.
bool savePng(const Image& image, const std::string& path);

// A window's place and size on the desktop, in screen coordinates.
struct WindowPlace {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowPlace&) const = default;
};

// Where a remembered window goes among the displays' usable areas: on the display that holds its
// centre, shrunk to fit it and moved inside it; when no display holds the centre (the display it
// was on is gone), centred on the first. Unchanged when there is no display.
WindowPlace placeOnDisplays(const WindowPlace& remembered, const std::vector<WindowPlace>& displays);

// Settings keys of the window host: the remembered window.
inline constexpr const char* kWindowXKey = "windowX";
inline constexpr const char* kWindowYKey = "windowY";
inline constexpr const char* kWindowWidthKey = "windowWidth";
inline constexpr const char* kWindowHeightKey = "windowHeight";

// The desktop program's command line (see README, "Headless mode and input files").
struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<std::uint64_t> frames;               // run this many frames, then end
    std::map<std::uint64_t, std::string> screenshots;  // frame -> PNG file
    std::string inputFile;
    std::optional<std::int64_t> seed;
    std::string resourcesDir;                        // "" = the defaults
    std::string configDir;                           // "" = the XDG configuration folder
    std::string padMappingsFile;                     // "" = SDL's built-in controller database
    bool audioDevice = false;                        // headless: the sound device, in real time
    int windowWidth = 0, windowHeight = 0;           // 0 = the default size
    std::map<std::string, std::string> gameOptions;  // the application's options that were given
};

// One option the application reads, for the parser and the help text. A flag (`value` null) is
// stored as "1"; an option with a value takes "--name VALUE" or "--name=VALUE".
struct OptionSpec {
    const char* name;   // without the leading dashes
    const char* value;  // the value's placeholder in the help ("N", "FILE"), or nullptr for a flag
    const char* help;   // one line
};

// The highest frame number the command line and input files accept: about 19 days at 60 frames a
// second. Larger numbers are typing mistakes that would run for ever or wrap.
inline constexpr std::uint64_t kMaxFrameNumber = 100'000'000;

// Exit codes of the desktop program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitNoResources = 3;
inline constexpr int kExitRuntimeFailure = 4;

// False with a message when the arguments (without the program name) are wrong: an option that is
// neither the host's nor in `appOptions` is refused, as is an option with a value given none.
bool parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& appOptions,
                      CommandLine& out, std::string& error);
// Every option: the host's, then the application's.
std::string commandLineHelp(const std::string& program, const std::vector<OptionSpec>& appOptions);

// The whole desktop program: parses the command line, finds the resources, opens a window or runs
// headless, and runs the application. `defaultResourceDirs` are tried when --resources is absent
// (the first that exists is used). Returns the exit code.
// `appOptions` are the options the application reads (see parseCommandLine).
int runDesktop(int argc, char** argv, Application& app, const std::vector<std::string>& defaultResourceDirs,
               const std::vector<OptionSpec>& appOptions = {});

}  // namespace eng
