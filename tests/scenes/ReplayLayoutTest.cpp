// A replay keeps what reached the match (the recogniser's inputs and the controls' commands), not
// screen touches: a fight recorded now plays back, step for step, after the fight's buttons have
// moved. A replay of screen touches (files of format versions 2 and 3) still plays on the layout it
// was recorded on.
#include <fstream>
#include <sstream>

#include "FightReplay.h"
#include "FightTrace.h"
#include "SceneTestSupport.h"
#include "eng/Director.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "" when the two traces are the same, else where they part.
std::string difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(x, lx));
        if (more != static_cast<bool>(std::getline(y, ly)))
            return "one trace ends at line " + std::to_string(line);
        if (!more) return "";
        if (lx != ly)
            return "line " + std::to_string(line) + ":\n" + lx.substr(0, 300) + "\n" + ly.substr(0, 300);
    }
}

class ReplayLayout : public FightSceneTest {
  protected:
    void TearDown() override {
        FightTrace::close();
        ReplayPlayer::stop();
        FightRecorder::stop();
        FightSceneTest::TearDown();
    }

    // The ticks the recorded fight has run.
    std::int64_t now() const { return FightRecorder::active()->replay().fights.back().ticks; }
    void logged(int kind, const eng::Vec2& at) { touches.push_back({now(), kind, at.x, at.y}); }
    void down(const eng::Vec2& p) {
        logged(ReplayInput::TouchBegan, p);
        FightSceneTest::down(p);
    }
    void move(const eng::Vec2& p) {
        logged(ReplayInput::TouchMoved, p);
        FightSceneTest::move(p);
    }
    void up(const eng::Vec2& p) {
        logged(ReplayInput::TouchEnded, p);
        FightSceneTest::up(p);
    }
    void touch(const eng::Vec2& p) {
        down(p);
        up(p);
    }
    void backKey() {
        logged(ReplayInput::KeyPressed, {static_cast<float>(eng::KeyCode::Back), 0});
        logged(ReplayInput::KeyReleased, {static_cast<float>(eng::KeyCode::Back), 0});
        FightSceneTest::backKey();
    }

    // A free fight through its lead-in, then taps, a flick, a charged tap, the Guard held and let
    // go, Switch, Pause and Continue, the back key and the quit dialog's No; with its trace.
    Replay record(const std::string& tracePath) {
        FightRecorder& recorder = FightRecorder::start();
        // The trace's first line names the fight's settings, as a replay's trace does.
        gm().gameMode = GameMode::kFreeFight;
        gm().stageNum = 1;
        gm().playerChara = 1;
        gm().enemyChara = 6;
        EXPECT_TRUE(FightTrace::open(tracePath, gm()));
        start(GameMode::kFreeFight, 1, 6);
        EXPECT_GT(tickUntilPhase(FightPhase::kFight, 1000), 0);
        touch(at::open);
        ticks(20);
        down(at::open);
        move(at::open + eng::Vec2{60, 0});
        up(at::open + eng::Vec2{60, 0});
        ticks(30);
        down(at::guard);
        ticks(30);
        up(at::guard);
        ticks(10);
        touch(at::switchButton);
        ticks(20);
        touch(at::open);
        ticks(20);
        touch(at::pause);
        ticks(30);
        touch(at::pauseContinue);
        ticks(30);
        down(at::open);
        ticks(10);
        up(at::open);
        ticks(20);
        backKey();
        ticks(10);
        touch(at::quitNo);
        ticks(60);
        recorder.endFight();
        FightTrace::close();
        Replay replay = recorder.replay();
        FightRecorder::stop();
        return replay;
    }

    // Plays `replay` to its end with a trace; `moved` moves every button the recording touched
    // before the first step. What the player found wrong ("" when it went as recorded).
    std::string play(const Replay& replay, bool moved, const std::string& tracePath) {
        prepareFirstFight(gm(), replay);
        EXPECT_TRUE(FightTrace::open(tracePath, gm()));
        ReplayPlayer& player = ReplayPlayer::start(replay);
        player.deliver = [](const ReplayInput& in) {
            if (SceneFighting* fight = SceneFighting::running()) fight->replayInput(in);
        };
        player.deliverEvent = [](const ReplayEvent& e) {
            if (SceneFighting* fight = SceneFighting::running()) fight->replayEvent(e);
        };
        // The new scene takes over at the next tick: its buttons are moved before that.
        const std::shared_ptr<eng::Scene> scene = SceneFighting::createScene();
        SceneFighting* s = scene->getChildByTag<SceneFighting>(0);
        EXPECT_NE(s, nullptr);
        eng::Director::getInstance().runWithScene(scene);
        if (moved) {
            for (const int tag : {SceneFighting::kTagGuardButton, SceneFighting::kTagSwitchButton,
                                  SceneFighting::kTagPauseButton})
                s->baseLayer->getChildByTag(tag)->setPosition(
                    s->baseLayer->getChildByTag(tag)->getPosition() + eng::Vec2{250, 300});
            for (const int tag : {2, 3}) {
                eng::Node* button =
                    s->baseLayer->getChildByTag(SceneFighting::kTagPauseMenu)->getChildByTag(tag);
                button->setPosition(button->getPosition() + eng::Vec2{300, 250});
            }
        }
        for (int i = 0; i < 5000 && !player.finished(); ++i) ticks(1);
        FightTrace::close();
        const std::string mismatch = player.finished() ? player.mismatch() : "not played to its end";
        ReplayPlayer::stop();
        return mismatch;
    }

    std::vector<ReplayInput> touches;
};

}  // namespace

TEST_F(ReplayLayout, ARecordedFightPlaysStepForStepAfterItsButtonsMove) {
    const std::string recorded = (tempDir / "recorded.jsonl").string();
    const Replay replay = record(recorded);
    ASSERT_EQ(replay.formatVersion, Replay::kFormatVersion);
    ASSERT_EQ(replay.fights.size(), 1u);
    ASSERT_TRUE(replay.fights[0].inputs.empty()) << "no screen touches";
    ASSERT_FALSE(replay.fights[0].events.empty());

    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "buttons moved" : "buttons in place");
        const std::string replayed = (tempDir / (moved ? "moved.jsonl" : "same.jsonl")).string();
        EXPECT_EQ(play(replay, moved, replayed), "");
        EXPECT_EQ(difference(fileText(replayed), fileText(recorded)), "")
            << "the replay's trace is the recording's, byte for byte";
    }
}

TEST_F(ReplayLayout, AReplayOfScreenTouchesStillPlaysOnItsOwnLayoutOnly) {
    const std::string recorded = (tempDir / "recorded.jsonl").string();
    const Replay now = record(recorded);
    // The same fight as the game recorded it before version 4: the touches as they came.
    for (const int version : {2, 3}) {
        SCOPED_TRACE("version " + std::to_string(version));
        Replay old = now;
        old.formatVersion = version;
        old.fights[0].events.clear();
        old.fights[0].inputs = touches;
        // Version 2 kept no screens' seeds (this fight, left for nothing, has none either way).
        if (version < 3) old.fights[0].screenSeeds.clear();
        std::string error;
        const std::optional<Replay> read = Replay::parse(old.serialize(), error);
        ASSERT_TRUE(read) << error;

        const std::string same = (tempDir / "same.jsonl").string();
        EXPECT_EQ(play(*read, false, same), "");
        EXPECT_EQ(difference(fileText(same), fileText(recorded)), "");
        // The contrast that makes version 4 worth having: touches miss buttons that moved.
        const std::string moved = (tempDir / "moved.jsonl").string();
        play(*read, true, moved);
        EXPECT_NE(difference(fileText(moved), fileText(recorded)), "");
    }
}
