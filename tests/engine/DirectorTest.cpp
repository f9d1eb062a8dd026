// The director: scene replacement (immediate and faded), the fixed tick under slow and fast frames,
// scheduled updates, the frame loop switches and the show-all viewport.
#include "Probe.h"
#include "eng/Clock.h"
#include "eng/Input.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"
#include "eng/Sprite.h"

#include <unistd.h>

#include <filesystem>

namespace enginetest {
namespace {

// Shares the journal, director and dispatcher of EngineTest with every test below. Journals are
// compared whole and in order, so a test clears what its setup wrote before the steps it checks.
class DirectorTest : public EngineTest {
  protected:
    // A scene with a node whose touch listener records into the journal.
    std::shared_ptr<ProbeScene> listeningScene(const std::string& name) {
        auto scene = make<ProbeScene>(name, &journal);
        auto listener = eng::TouchListener::create();
        // The name is captured by copy because the callback runs long after this function has
        // returned; the journal belongs to the fixture and is reached through this.
        listener->onTouchBegan = [this, name](const eng::Touch&) {
            journal.push_back(name + " touched");
            return false;
        };
        // Ties the listener to the scene node, which is why the scene change can take it away; the
        // replacement test counts on that when it expects one listener to be left.
        dispatcher().addListenerWithSceneGraphPriority(listener, scene.get());
        return scene;
    }
};

// The two touches frame the swap. The first falls between the request and the tick and must leave
// no entry, the second comes after the tick and must reach the new scene only.
TEST_F(DirectorTest, ReplaceSceneSwapsAtTheNextTickOldSceneLeavingFirst) {
    auto first = listeningScene("first");
    director().runWithScene(first);
    EXPECT_EQ(director().getRunningScene(), first.get());
    auto second = listeningScene("second");
    journal.clear();
    director().replaceScene(second);
    // Until the swap the change is pending and no scene hears input.
    EXPECT_TRUE(director().isSceneChangePending());
    EXPECT_EQ(director().getRunningScene(), first.get());
    dispatcher().touchDown(0, {1, 1});
    director().tick();
    EXPECT_EQ(director().getRunningScene(), second.get());
    EXPECT_FALSE(director().isSceneChangePending());
    dispatcher().touchDown(1, {1, 1});
    EXPECT_EQ(journal, (Journal{"exit first", "enter second", "second touched"}));
    // The old scene was cleaned up: its listener is gone.
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
}

// A fade of 1.0 s is 60 ticks with the swap on tick 30. After 29 ticks the old scene still runs
// but is deaf; tick 30 swaps, and the new scene hears touches although the fade goes on until tick
// 60.
TEST_F(DirectorTest, FadeBlocksInputAtOnceAndSwapsHalfWay) {
    auto first = listeningScene("first");
    director().runWithScene(first);
    auto second = listeningScene("second");
    journal.clear();
    director().replaceSceneWithFade(1.0f, second);
    dispatcher().touchDown(0, {1, 1});
    ticks(29);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_EQ(director().getRunningScene(), first.get());
    dispatcher().touchDown(0, {1, 1});
    EXPECT_TRUE(journal.empty());
    ticks(1);
    EXPECT_EQ(director().getRunningScene(), second.get());
    dispatcher().touchDown(0, {1, 1});
    EXPECT_EQ(journal, (Journal{"exit first", "enter second", "second touched"}));
    ticks(29);
    EXPECT_TRUE(director().isInTransition());
    ticks(1);
    EXPECT_FALSE(director().isInTransition());
}

// Five ticks are short of the swap at tick 30, so scene b is never entered. The two plain requests
// then replace the fade and each other, which leaves only d to enter; b and c write nothing to the
// journal.
TEST_F(DirectorTest, TheLastOfSeveralRequestsWinsAndAFadeCanBeCutShort) {
    director().runWithScene(make<ProbeScene>("a", &journal));
    director().replaceSceneWithFade(1.0f, make<ProbeScene>("b", &journal));
    ticks(5);
    director().replaceScene(make<ProbeScene>("c", &journal));
    director().replaceScene(make<ProbeScene>("d", &journal));
    ticks(1);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(journal, (Journal{"enter a", "exit a", "enter d"}));
}

// Covers three kinds of owner: a picture held by the old scene alone, one also held by the new
// scene, and one held only by a variable of the caller. The first must leave the cache at the
// swap, the other two must stay.
TEST_F(DirectorTest, ASceneChangeReleasesThePicturesOnlyTheOldSceneUsed) {
    auto& cache = director().getTextureCache();
    auto first = eng::Scene::create();
    first->addChild(eng::Sprite::create("missing/first-only.png"));
    first->addChild(eng::Sprite::create("missing/shared.png"));
    director().runWithScene(first);
    auto kept = cache.addImage("missing/kept-by-the-game.png");
    // Drops the test's own reference. Otherwise the old scene and its sprites would outlive the
    // swap, and first-only.png would still be in use.
    first.reset();
    auto second = eng::Scene::create();
    second->addChild(eng::Sprite::create("missing/shared.png"));
    director().replaceScene(second);
    EXPECT_NE(cache.get("missing/first-only.png"), nullptr);  // still running until the tick
    director().tick();
    EXPECT_EQ(cache.get("missing/first-only.png"), nullptr);
    EXPECT_NE(cache.get("missing/shared.png"), nullptr);
    EXPECT_EQ(cache.get("missing/kept-by-the-game.png"), kept);
}

// One frame rate to simulate: expectedTicks is frames times frameSeconds times 60, so 150 frames
// of 0.02 s are 3 s and 180 ticks. The stall is the exception, as its 2 s count as 0.25 s, giving
// 15 ticks.
struct PaceCase {
    const char* what;
    double frameSeconds;
    int frames;
    std::uint64_t expectedTicks;
};

TEST_F(DirectorTest, TheTickStaysAt60PerSecondWhateverTheFrameRate) {
    const PaceCase cases[] = {
        {"30 Hz display", 1.0 / 30, 30, 60},
        {"144 Hz display", 1.0 / 144, 144, 60},
        {"60 Hz display for two seconds", 1.0 / 60, 120, 120},
        {"uneven 50 Hz", 0.02, 150, 180},
        {"a stall is clamped to a quarter second", 2.0, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from zero ticks and with no leftover fraction of a frame from the case
        // before.
        director().reset();
        runScene();
        for (int i = 0; i < c.frames; ++i) director().mainLoop(c.frameSeconds);
        EXPECT_EQ(director().getTotalTicks(), c.expectedTicks);
    }
}

// If the stopped second were saved up, the one frame after startAnimation would run many ticks.
// Exactly one shows that time passed while stopped is thrown away.
TEST_F(DirectorTest, StoppedAnimationRunsNothingAndDoesNotCatchUpLater) {
    runScene();
    director().stopAnimation();
    for (int i = 0; i < 60; ++i) director().mainLoop(1.0 / 60);
    EXPECT_EQ(director().getTotalTicks(), 0u);
    director().startAnimation();
    director().mainLoop(1.0 / 60);
    EXPECT_EQ(director().getTotalTicks(), 1u);
}

// Node b is scheduled first although a was created first, so the journal tells scheduling order
// from creation order. The node outside the tree is scheduled too, yet must stay silent.
TEST_F(DirectorTest, UpdatesRunOncePerTickInTheOrderScheduledAndOnlyWhileRunning) {
    auto scene = runScene();
    auto a = make<ProbeNode>("a", &journal);
    auto b = make<ProbeNode>("b", &journal);
    auto offTree = make<ProbeNode>("off", &journal);
    scene->addChild(b);
    scene->addChild(a);
    b->scheduleUpdate();
    a->scheduleUpdate();
    a->scheduleUpdate();  // a second call changes nothing
    offTree->scheduleUpdate();
    journal.clear();
    director().tick();
    EXPECT_EQ(journal, (Journal{"update b", "update a"}));
    EXPECT_FLOAT_EQ(a->lastDt, 1.0f / 60);
    // Unscheduled inside an earlier update of the same tick: skipped at once.
    b->onUpdate = [&] { a->unscheduleUpdate(); };
    journal.clear();
    director().tick();
    director().tick();
    EXPECT_EQ(journal, (Journal{"update b", "update b"}));
}

TEST_F(DirectorTest, EachTickAdvancesTheInstalledClockBySixtiethsOfASecond) {
    eng::PlatformScope services;
    services.clock(std::make_unique<eng::TickClock>(eng::WallTime{1000, 0}));
    runScene();
    ticks(90);
    // 90 ticks at 60 per second are 1.5 s, so 1000 s becomes 1001 s and 500000 microseconds.
    EXPECT_EQ(eng::clock().now(), (eng::WallTime{1001, 500000}));
}

// Output pixels count down from the top, design units up from the bottom. At 1200 x 720 the scale
// is 1.5, so pixel (600, 360) gives x = 600 / 1.5 = 400 and y = 480 - 360 / 1.5 = 240. At 1000 x
// 480 the scale stays 1 and each side bar is (1000 - 800) / 2 = 100 pixels wide, so pixel 100 is
// design x 0.
struct ViewportCase {
    const char* what;
    float frameW, frameH;
    float px, py;  // an output pixel
    eng::Vec2 design;
};

TEST_F(DirectorTest, ShowAllMapsOutputPixelsToDesignUnitsWithLetterBoxes) {
    const ViewportCase cases[] = {
        {"design size", 800, 480, 0, 480, {0, 0}},
        {"1.5 times, top left", 1200, 720, 0, 0, {0, 480}},
        {"1.5 times, centre", 1200, 720, 600, 360, {400, 240}},
        {"wide window: bars left and right", 1000, 480, 100, 480, {0, 0}},
        {"tall window: bars above and below", 800, 680, 800, 100, {800, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        director().setFrameSize(c.frameW, c.frameH);
        const eng::Vec2 d = director().outputToDesign(c.px, c.py);
        EXPECT_NEAR(d.x, c.design.x, 1e-3);
        EXPECT_NEAR(d.y, c.design.y, 1e-3);
        EXPECT_EQ(director().getVisibleSize(), (eng::Size{800, 480}));
    }
}

TEST_F(DirectorTest, EndIsRecordedForTheHost) {
    EXPECT_FALSE(director().isEnding());
    director().end();
    EXPECT_TRUE(director().isEnding());
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// With write-behind on, setInt changes memory only and the tick does the writing. The file must
// therefore be absent before the tick and complete after it.
TEST_F(DirectorTest, TickWritesTheSettingsChangedByHandlersOnce) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok-director-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "settings.txt").string();
    auto services = std::make_unique<eng::PlatformScope>();
    services->settings(std::make_unique<eng::Settings>(path));
    eng::settings().setWriteBehind(true);
    director().runWithScene(make<ProbeScene>("scene", &journal));
    eng::settings().setInt("southpawFlag", 1);  // as a touch handler between two ticks would
    EXPECT_FALSE(std::filesystem::exists(path));
    director().tick();
    EXPECT_FALSE(eng::settings().hasPendingWrites());
    // A second Settings object on the same path reads the value back from disk, not from the
    // memory of the installed one.
    EXPECT_EQ(eng::Settings(path).getInt("southpawFlag"), 1);
    // The scope goes before the directory does, so the installed settings are no longer in place
    // when their file is deleted.
    services.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace enginetest
