// The match without its scene: the same seed and the same input give the same trace whether the
// fight scene steps the match (touches on the screen, ticks of the director) or a FightMatch is
// stepped alone, its input going through a GestureRecogniser as presses, moves and releases.
#include <fstream>
#include <sstream>

#include "FightMatch.h"
#include "FightTrace.h"
#include "GestureRecogniser.h"
#include "SceneTestSupport.h"
#include "eng/Sprite.h"
#include "eng/PlatformScope.h"

namespace {

std::string readTrace(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The trace without the scene's own set-up lines, which only a fight scene writes.
std::string withoutSceneLines(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("{\"scene\":", 0) != 0) out += line + "\n";
    }
    return out;
}

// The input of both runs, by step: a tap, a right flick, the Guard button held for 40 steps, a
// switch of control sets, and a final tap on an opponent left with 1 hp, which knocks it out.
constexpr int kTapStep = 400;
constexpr int kFlickStep = 460;
constexpr int kGuardDownStep = 500;
constexpr int kGuardUpStep = 540;
constexpr int kSwitchStep = 580;
constexpr int kLastTapStep = 640;
constexpr int kSteps = 900;

class MatchAlone : public FightSceneTest {
  protected:
    void prepare(const std::filesystem::path& trace) {
        gm().gameMode = GameMode::kFreeFight;
        gm().playerChara = 1;
        gm().enemyChara = 6;
        ASSERT_TRUE(FightTrace::open(trace.string(), gm()));
    }
};

TEST_F(MatchAlone, StepsAsTheSceneDoesAndWritesTheSameTrace) {
    prepare(tempDir / "scene.jsonl");
    eng::Director::getInstance().runWithScene(SceneFighting::createScene());
    for (int step = 1; step <= kSteps; ++step) {
        if (step == kTapStep) touch(at::open);
        if (step == kFlickStep) flick({60, 0});
        if (step == kGuardDownStep) down(at::guard);
        if (step == kGuardUpStep) up(at::guard);
        if (step == kSwitchStep) touch(at::switchButton);
        if (step == kLastTapStep) {
            running()->match.opponent->hp = 1;
            touch(at::open);
        }
        ticks(1);
    }
    ASSERT_EQ(running()->match.fightPhase, FightPhase::kStageOver)
        << "the last tap should have won the stage";
    const int sceneScore = gm().thisStageScore;
    FightTrace::close();
    eng::Director::getInstance().reset();

    GameManager::resetForTests();
    clock = nullptr;
    auto tickClock = std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0});
    eng::TickClock* alone = tickClock.get();
    eng::PlatformScope aloneServices;
    aloneServices.clock(std::move(tickClock));
    prepare(tempDir / "match.jsonl");
    FightMatch match(gm());
    std::string error;
    ASSERT_TRUE(match.loadFighters(characterFileFor(1), characterFileFor(6), error)) << error;
    const auto ringPicture = eng::Director::getInstance().getTextureCache().addImage("octagon.png");
    match.begin(
        RingLimits{static_cast<float>(ringPicture->width()), static_cast<float>(ringPicture->height())});
    GestureRecogniser gestures;
    gestures.reset(eng::clock().now());
    const auto tap = [&] {
        gestures.press(at::open, eng::clock().now());
        match.carryOut(kPlayerSide, FightCommand::gesture(gestures.release()));
    };
    for (int step = 1; step <= kSteps; ++step) {
        if (step == kTapStep) tap();
        if (step == kFlickStep) {
            gestures.press(at::open, eng::clock().now());
            match.carryOut(kPlayerSide, FightCommand::gesture(gestures.move(at::open + eng::Vec2{60, 0})));
        }
        if (step == kGuardDownStep) gestures.holdGuard();
        if (step == kGuardUpStep) {
            match.releaseGuard();
            gestures.releaseGuard();
        }
        if (step == kSwitchStep) {
            match.switchControlSet();
            gestures.clear();
        }
        if (step == kLastTapStep) {
            match.opponent->hp = 1;
            tap();
        }
        const MatchStepResult result = match.step({false, gestures.guardHeld()});
        if (match.fightPhase <= FightPhase::kKnockOutCalled) gestures.holdTimer(eng::clock().now());
        for (const MatchEvent& e : result.events) {
            if (e.type == MatchEvent::Type::ControlsTimedOut) gestures.clear();
        }
        alone->onTick();
    }
    FightTrace::close();
    EXPECT_EQ(gm().thisStageScore, sceneScore);

    const std::string sceneTrace = readTrace(tempDir / "scene.jsonl");
    const std::string matchTrace = readTrace(tempDir / "match.jsonl");
    ASSERT_NE(sceneTrace.find("\"tick\":900,"), std::string::npos);
    EXPECT_EQ(withoutSceneLines(sceneTrace), matchTrace);
}

}  // namespace
