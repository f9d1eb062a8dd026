// The host: the command line, input files and their delivery, and the desktop program's exit codes.
#include <filesystem>
#include <fstream>

#include "Probe.h"
#include <unistd.h>

#include "eng/Actions.h"
#include "eng/Application.h"
#include "eng/Files.h"
#include "eng/Host.h"

namespace enginetest {
namespace {
namespace fs = std::filesystem;

// The options of a small game, as an application hands them to the parser.
const std::vector<eng::OptionSpec> kGameOptions = {{"mode", "M", "the mode"},
                                                   {"stage", "S", "the stage"},
                                                   {"practice", nullptr, "a flag"},
                                                   {"cheat", nullptr, "another flag"},
                                                   {"end-early", nullptr, "ends the tiny app early"}};

// An argument list and the checks on its parsed result. The check is a function because each case
// looks at different fields.
struct ParseCase {
    std::vector<std::string> args;
    std::function<void(const eng::CommandLine&)> check;
};

// Values may follow as the next argument or after an equals sign, and both forms are mixed here on
// purpose. Screenshots are keyed by frame, so they come out sorted whatever their order on the
// command line.
TEST(CommandLine, ReadsTheHostsOptionsAndHandsTheRestToTheGame) {
    const ParseCase cases[] = {
        {{"--headless", "--frames", "60", "--screenshot", "59:/tmp/a.png", "--screenshot=0:/tmp/b.png"},
         [](const eng::CommandLine& c) {
             EXPECT_TRUE(c.headless);
             // Frames count from 0, so 60 frames end with frame 59, the highest a screenshot may
             // name here.
             EXPECT_EQ(c.frames, 60u);
             EXPECT_EQ(c.screenshots,
                       (std::map<std::uint64_t, std::string>{{0, "/tmp/b.png"}, {59, "/tmp/a.png"}}));
         }},
        {{"--seed", "1700000000", "--resources", "/r", "--config-dir=/c", "--window", "1024x600"},
         [](const eng::CommandLine& c) {
             EXPECT_EQ(c.seed, 1700000000);
             EXPECT_EQ(c.resourcesDir, "/r");
             EXPECT_EQ(c.configDir, "/c");
             EXPECT_EQ(c.windowWidth, 1024);
             EXPECT_EQ(c.windowHeight, 600);
         }},
        {{"--mode", "2", "--practice", "--stage=5", "--cheat"},
         [](const eng::CommandLine& c) {
             // Options with a value name in kGameOptions keep the text given to them. Those with a
             // null value name are flags and are stored as "1".
             EXPECT_EQ(c.gameOptions, (std::map<std::string, std::string>{
                                          {"mode", "2"}, {"practice", "1"}, {"stage", "5"}, {"cheat", "1"}}));
         }},
        {{"--headless", "--input", "play.txt"},
         [](const eng::CommandLine& c) { EXPECT_EQ(c.inputFile, "play.txt"); }},
        {{"-h"}, [](const eng::CommandLine& c) { EXPECT_TRUE(c.help); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        eng::CommandLine cl;
        std::string error;
        ASSERT_TRUE(eng::parseCommandLine(c.args, kGameOptions, cl, error)) << error;
        c.check(cl);
    }
}

// Each case pairs arguments with a piece of text the message must contain, so wording around it
// may change. With 10 frames the last is frame 9, which is why a screenshot at 10 is refused. An
// option is not swallowed as the value of the one before it: "--mode --stage 2" reports that
// --mode has none.
TEST(CommandLine, RefusesWrongArgumentsWithAMessageThatNamesThem) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "ten"}, "ten"},
        {{"--frames"}, "needs a value"},
        {{"--screenshot", "59"}, "FRAME:FILE"},
        {{"--screenshot", "x:/tmp/a.png"}, "FRAME:FILE"},
        {{"--frames", "10", "--screenshot", "10:/tmp/a.png"}, "past the last frame"},
        {{"--window", "big"}, "WIDTHxHEIGHT"},
        {{"--seed", "-4"}, "--seed"},
        {{"--input", "play.txt"}, "--headless"},
        {{"stray"}, "stray"},
        {{"--frames", "100000001"}, "1 to 100000000"},
        {{"--screenshot", "18446744073709551615:/tmp/a.png"}, "FRAME from 0 to 100000000"},
        {{"--unknown"}, "unknown option --unknown"},
        {{"--mode"}, "--mode needs a value"},
        {{"--mode", "--stage", "2"}, "--mode needs a value"},
        {{"--cheat=2"}, "--cheat takes no value"},
    };
    for (const auto& [args, fragment] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        eng::CommandLine cl;
        std::string error;
        EXPECT_FALSE(eng::parseCommandLine(args, kGameOptions, cl, error));
        EXPECT_NE(error.find(fragment), std::string::npos) << error;
    }
}

// Comments, blank lines, leading spaces and mixed case must all be accepted. A # ends the line for
// most events, but a text event keeps everything after the word, # included.
TEST(InputScript, ReadsTimedTouchesKeysTextAndScrolls) {
    const std::string text =
        "# a tap and a flick\n"
        "120 down 400 240\n"
        "125 move 460.5 240   # half way\n"
        "126 up 460 240\n"
        "\n"
        "  300 key back\n"
        "310 text abc # not a comment\n"
        "5 scroll 100 200 -3\n"
        "310 key Menu\n";
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse(text, script, error)) << error;
    using K = eng::ScriptedEvent::Kind;
    // Nine lines give seven events, since the comment line and the blank one make none. Their
    // frames in order are 5, 120, 125, 126, 300, 310 and 310.
    ASSERT_EQ(script.events.size(), 7u);
    const auto& e = script.events;
    EXPECT_EQ(e[0].kind, K::Scroll);  // sorted by frame
    EXPECT_EQ(e[0].frame, 5u);
    EXPECT_FLOAT_EQ(e[0].dy, -3);
    EXPECT_EQ(e[1].kind, K::Down);
    EXPECT_EQ(e[1].at, (eng::Vec2{400, 240}));
    EXPECT_EQ(e[2].kind, K::Move);
    EXPECT_FLOAT_EQ(e[2].at.x, 460.5f);
    EXPECT_EQ(e[3].kind, K::Up);
    EXPECT_EQ(e[4].key, eng::KeyCode::Back);
    EXPECT_EQ(e[5].kind, K::Text);
    EXPECT_EQ(e[5].text, "abc # not a comment");
    EXPECT_EQ(e[6].key, eng::KeyCode::Menu);  // same frame as the text: file order kept
    EXPECT_EQ(e[5].line, 7);
}

// The optional third number names the finger and becomes the touch id as it stands. Without it the
// id is 0, so both touches can be down in the same frame and still be told apart.
TEST(InputScript, AFingerNumberMakesASecondTouchBesideTheMouse) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse("1 down 10 20\n1 down 600 20 2\n2 move 540 20 2\n3 up 540 20 2\n",
                                        script, error))
        << error;
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].touchId, 0) << "the mouse";
    for (int i = 1; i < 4; ++i) EXPECT_EQ(script.events[i].touchId, 2);
    EXPECT_EQ(script.events[2].at, (eng::Vec2{540, 20}));
}

// keydown and keyup are the halves of a held key, while key is an event kind of its own. Letters
// are read in either case: J and j are the same key.
TEST(InputScript, HeldKeysAndLettersHaveTheirOwnEvents) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse("1 keydown J\n9 keyup j\n9 key p\n", script, error)) << error;
    using K = eng::ScriptedEvent::Kind;
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].kind, K::KeyDown);
    EXPECT_EQ(script.events[0].key, eng::KeyCode::J);
    EXPECT_EQ(script.events[1].kind, K::KeyUp);
    EXPECT_EQ(script.events[2].kind, K::Key);
    EXPECT_EQ(script.events[2].key, eng::KeyCode::P);
    // Takes every code from Back to RightCtrl to its name and back, Other excepted. A key added
    // inside this range needs a name that keyByName can read, and no two keys may share one.
    for (int k = static_cast<int>(eng::KeyCode::Back); k <= static_cast<int>(eng::KeyCode::RightCtrl); ++k) {
        const auto key = static_cast<eng::KeyCode>(k);
        if (key == eng::KeyCode::Other) continue;
        EXPECT_EQ(eng::keyByName(eng::keyName(key)), key) << eng::keyName(key);
    }
}

// Names of buttons and axes are read in any case, and DpLeft is the script's name for DpadLeft.
// The trailing comment on the axis line must not disturb its value.
TEST(InputScript, ControllerButtonsAndAxesHaveTheirOwnEvents) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse("1 padown A\n2 padup a\n3 pad DpLeft\n4 axis LEFTX -0.9 # push\n",
                                        script, error))
        << error;
    using K = eng::ScriptedEvent::Kind;
    ASSERT_EQ(script.events.size(), 4u);
    EXPECT_EQ(script.events[0].kind, K::PadDown);
    EXPECT_EQ(script.events[0].padButton, eng::PadButton::A);
    EXPECT_EQ(script.events[1].kind, K::PadUp);
    EXPECT_EQ(script.events[2].kind, K::Pad);
    EXPECT_EQ(script.events[2].padButton, eng::PadButton::DpadLeft);
    EXPECT_EQ(script.events[3].kind, K::Axis);
    EXPECT_EQ(script.events[3].padAxis, eng::PadAxis::LeftX);
    EXPECT_FLOAT_EQ(script.events[3].axisValue, -0.9f);
    // The same round trip as for keys: each button from A to StickDown must be found again by its
    // own name.
    for (int b = static_cast<int>(eng::PadButton::A); b <= static_cast<int>(eng::PadButton::StickDown); ++b) {
        const auto button = static_cast<eng::PadButton>(b);
        EXPECT_EQ(eng::padButtonByName(eng::padButtonName(button)), button) << eng::padButtonName(button);
    }
}

// Scripts number controllers from 1 while events count from 0, so a trailing 2 is stored as 1.
// With no number the first controller, 0, is meant.
TEST(InputScript, AControllerNumberNamesTheSecondController) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse("1 pad a 2\n2 padown b\n3 axis leftx 0.9 2\n", script, error))
        << error;
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].controller, 1);
    EXPECT_EQ(script.events[1].controller, 0) << "the first controller when none is named";
    EXPECT_EQ(script.events[2].controller, 1);
}

TEST(InputScript, NamesTheLineThatCannotBeRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"10 down 5\n", "1: \"down\" needs X and Y"},
        {"# ok\n10 jump 1 2\n", "2: unknown event \"jump\""},
        {"10 key home\n", "1: unknown key \"home\""},
        {"down 1 2\n", "1: expected a frame number"},
        {"-3 up 1 2\n", "1: expected a frame number"},
        {"1 scroll 1 2\n", "1: \"scroll\" needs X, Y and DY"},
        {"9000000000000000000 up 1 2\n", "1: frame 9000000000000000000 is past the last frame"},
        {"10 down 5 6 7 8\n", "1: \"down\" takes no more than its values; \"8\" is left over"},
        {"10 down 5 6 12\n", "1: the finger of \"down\" is 1 to 9"},
        {"10 up 5 6 two\n", "1: \"up\" takes no more than its values; \"two\""},
        {"10 key back now\n", "1: \"key\" takes no more than its values; \"now\""},
        {"10 keydown jj\n", "1: unknown key \"jj\""},
        {"10 scroll 1 2 3 4 # four\n", "1: \"scroll\" takes no more than its values; \"4\""},
        {"10 padown select\n", "1: unknown controller button \"select\" (a, b, x"},
        {"10 axis wheel 0.5\n", "1: unknown controller axis \"wheel\""},
        {"10 axis leftx 1.5\n", "1: \"axis\" needs an axis and a value from -1 to 1"},
        {"10 pad a b\n", "1: \"pad\" takes no more than its values; \"b\""},
        {"10 pad a 5\n", "1: the controller of \"pad\" is 1 to 4"},
        {"10 axis leftx 0.5 0\n", "1: the controller of \"axis\" is 1 to 4"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        eng::InputScript script;
        std::string error;
        EXPECT_FALSE(eng::InputScript::parse(text, script, error));
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix; the expected text may stop before the end of the message.
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    }
}

// Stands in for an open text field and logs each call in order, with its text where it has one, so
// typed characters and editing keys can be compared as one list.
class RecordingSink : public eng::TextInputSink {
  public:
    void insertText(const std::string& t) override { log.push_back("text " + t); }
    void setComposition(const std::string& t) override { log.push_back("compose " + t); }
    void deleteBackward() override { log.push_back("backspace"); }
    void returnPressed() override { log.push_back("return"); }
    Journal log;
};

// Frames count from 0, so step(5) runs frames 0 to 4 and the later step(3) runs 5 to 7. The script
// is fed once; the events of frames 6 and 7 wait in the host until the sink is in place.
TEST(HeadlessHost, DeliversScriptedInputAtTheStartOfItsFrame) {
    eng::HeadlessHost host;
    ASSERT_TRUE(host.ok());
    auto scene = eng::Scene::create();
    eng::Director::getInstance().runWithScene(scene);
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    Journal seen;
    auto touches = eng::TouchListener::create();
    touches->onTouchBegan = [&](const eng::Touch& t) {
        // The tick total tells when the event arrived. A value of 2 for frame 2 means two ticks
        // had run, so the event came before that frame's own tick.
        seen.push_back("down " + std::to_string(eng::Director::getInstance().getTotalTicks()) + " " +
                       std::to_string(static_cast<int>(t.location.x)));
        return true;
    };
    touches->onTouchEnded = [&](const eng::Touch&) {
        seen.push_back("up " + std::to_string(eng::Director::getInstance().getTotalTicks()));
    };
    auto keys = eng::KeyListener::create();
    keys->onKeyPressed = [&](eng::KeyCode k) {
        seen.push_back(k == eng::KeyCode::Back ? "back" : "other key");
    };
    dispatcher.addListenerWithFixedPriority(touches, 1);
    dispatcher.addListenerWithFixedPriority(keys, 2);

    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        eng::InputScript::parse("2 down 400 240\n4 up 400 240\n4 key back\n6 text hi\n6 key backspace\n"
                                "7 key enter\n",
                                script, error));
    host.feed(script);
    host.step(5);
    EXPECT_EQ(seen, (Journal{"down 2 400", "up 4", "back"}));
    RecordingSink sink;
    dispatcher.setTextInputSink(&sink);
    host.step(3);
    // The dispatcher was given a plain pointer to a local that is destroyed before the host, so it
    // is taken back while the sink still exists.
    dispatcher.setTextInputSink(nullptr);
    // With a text field open, Backspace and Enter edit the text instead of being keys.
    EXPECT_EQ(sink.log, (Journal{"text hi", "backspace", "return"}));
    // Still the three entries from before: neither Backspace nor Enter reached the key listener
    // while the sink was set.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(host.frame(), 8u);
}

// The host adds its resource directory behind the paths already there, so fixtures are found
// first. The list is shared by the whole process, so the test empties it at both ends.
TEST(HeadlessHost, KeepsTheTestsSearchPathsFirstAndPutsThemBackAfterwards) {
    eng::files().clearSearchPaths();
    eng::files().addSearchPath("/fixtures");
    {
        eng::HeadlessHost host;
        const auto& paths = eng::files().searchPaths();
        ASSERT_GE(paths.size(), 2u);
        EXPECT_EQ(paths.front(), "/fixtures");
        EXPECT_EQ(paths.back(), ZARVOK_TEST_RESOURCES);
    }
    EXPECT_EQ(eng::files().searchPaths(), (std::vector<std::string>{"/fixtures"}));
    eng::files().clearSearchPaths();
}

// The smallest application runDesktop can drive: a scene filled with one colour. The constructor
// argument chooses whether launching succeeds, and the end-early option makes the app end itself.
class TinyApp : public eng::Application {
  public:
    explicit TinyApp(bool launches) : launches_(launches) {}
    bool applicationDidFinishLaunching() override {
        if (!launches_) return false;
        auto scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create({10, 200, 30, 255}, 800, 480));
        // The option is asked for during launch, so runDesktop must have handed over the game
        // options before it calls this method.
        if (hasOption("end-early")) {
            scene->runAction(eng::sequence(
                {eng::delayTime(0.1f), eng::callFunc([] { eng::Director::getInstance().end(); })}));
        }
        eng::Director::getInstance().runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

  private:
    bool launches_;
};

// Gives each test a directory named after the process id, so test processes running side by side
// do not share files. Its res folder is empty but exists, which is enough for runs that do not
// test for missing resources.
class DesktopRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zarvok-host-" + std::to_string(::getpid()));
        fs::create_directories(dir / "res");
    }
    void TearDown() override { fs::remove_all(dir); }
    int run(std::vector<std::string> args, eng::Application& app) {
        // The program name goes in before any pointer is taken, since inserting at the front moves
        // the strings and would leave earlier pointers stale. args is a copy owned by this call,
        // so the pointers stay valid while runDesktop uses them.
        args.insert(args.begin(), "zarvok");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return eng::runDesktop(static_cast<int>(argv.size()), argv.data(), app, {(dir / "res").string()},
                               kGameOptions);
    }
    fs::path dir;
};

TEST_F(DesktopRun, ExitCodesTellBadArgumentsMissingResourcesAndFailures) {
    TinyApp good(true), bad(false);
    // Points the runs at a settings directory inside the test's own, so they do not touch the
    // settings of whoever runs the tests.
    const std::string config = "--config-dir=" + (dir / "cfg").string();
    EXPECT_EQ(run({"--frames", "nope"}, good), eng::kExitBadArguments);
    EXPECT_EQ(run({"--headless", "--no-such-option", config}, good), eng::kExitBadArguments);
    // A directory exists but cannot be read as a script. It gives the same code as the missing
    // file in the next check, so any unreadable input counts as a bad argument.
    EXPECT_EQ(run({"--headless", "--input", dir.string(), config}, good), eng::kExitBadArguments);
    EXPECT_EQ(run({"--headless", "--input", (dir / "missing.txt").string(), config}, good),
              eng::kExitBadArguments);
    EXPECT_EQ(run({"--headless", "--resources", (dir / "nowhere").string(), config}, good),
              eng::kExitNoResources);
    // The arguments are valid here; the failure comes from the application, whose launch method
    // returns false.
    EXPECT_EQ(run({"--headless", "--frames", "3", config}, bad), eng::kExitRuntimeFailure);
    EXPECT_EQ(run({"--help"}, good), eng::kExitOk);
}

// Two runs share one screenshot path. The first must end without writing it and still report
// success; the second asks for the last of its 5 frames, frame 4, and must leave a file there.
TEST_F(DesktopRun, AHeadlessRunSavesTheScreenshotsAskedForAndPassesGameOptions) {
    TinyApp app(true);
    const fs::path shot = dir / "shot.png";
    const int code = run({"--headless", "--frames", "30", "--screenshot", "29:" + shot.string(), "--seed",
                          "1000", "--config-dir", (dir / "cfg").string(), "--end-early"},
                         app);
    ASSERT_EQ(code, eng::kExitOk);
    EXPECT_TRUE(app.hasOption("end-early"));
    // The app ended itself after 0.1 s (7 ticks), before frame 29: no screenshot was due.
    EXPECT_FALSE(fs::exists(shot));

    // A fresh application without end-early, so nothing cuts this run short before its screenshot.
    TinyApp again(true);
    ASSERT_EQ(run({"--headless", "--frames", "5", "--screenshot", "4:" + shot.string(), "--config-dir",
                   (dir / "cfg").string()},
                  again),
              eng::kExitOk);
    ASSERT_TRUE(fs::exists(shot));
    // Checks only that the file holds more than a token amount of data; the pixels are not
    // compared.
    EXPECT_GT(fs::file_size(shot), 100u);
}

}  // namespace
}  // namespace enginetest
