// The training lab's aids while the game records fights, as it always does: each aid, pressed by
// its key, changes what the fight trace holds (the steps, the opponent's actions, the fighters'
// values). A practice fight is not recorded, and the fight before it keeps what it recorded.
#include <picojson.h>

#include <fstream>
#include <set>

#include "FightReplay.h"
#include "FightTrace.h"
#include "Roster.h"
#include "SceneTestSupport.h"
#include "TrainingLab.h"
#include "eng/Director.h"
#include "eng/Files.h"

namespace {

void pressKey(eng::KeyCode key) {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    dispatcher.keyDown(key);
    dispatcher.keyUp(key);
}

struct Side {
    float posX = 0;
    int curAct = 0, hp = 0, hpLimit = 0, stamina = 0;
};
struct Step {
    Side player, opponent;
};

Side sideOf(const picojson::value& v) {
    Side s;
    s.posX = static_cast<float>(v.get("posX").get<double>());
    s.curAct = static_cast<int>(v.get("curAct").get<double>());
    s.hp = static_cast<int>(v.get("hp").get<double>());
    s.hpLimit = static_cast<int>(v.get("hpLimit").get<double>());
    s.stamina = static_cast<int>(v.get("stamina").get<double>());
    return s;
}

// The match steps of a trace file, in order.
std::vector<Step> readSteps(const std::string& path) {
    std::vector<Step> steps;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        picojson::value v;
        if (!picojson::parse(v, text).empty() || !v.contains("tick")) continue;
        steps.push_back({sideOf(v.get("player")), sideOf(v.get("opponent"))});
    }
    return steps;
}

bool isStance(int act) {
    return (act >= 100 && act <= 103) || (act >= 200 && act <= 203);
}

// Practice with the shipped characters (Karate01 against Boxing01, the pairing a player tried first), with
// the recorder on as the game starts it, and a trace of the fight.
class LabRecorded : public FightSceneTest {
  protected:
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
        if (!eng::files().readAll(characterFileFor(1))) GTEST_SKIP() << "no generated character files";
        FightRecorder::start();
    }
    void TearDown() override {
        FightTrace::close();
        FightRecorder::stop();
        FightSceneTest::TearDown();
    }
    // A practice fight past its lead-in, with a fresh trace from its first fight step on.
    void startPractice() {
        start(GameMode::kPractice, 1, 3);
        ticks(1);
        s = running();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->trainingLab(), nullptr);
        skipLeadIn();
        ticks(1);
        trace = (tempDir / ("lab" + std::to_string(++traces) + ".jsonl")).string();
        ASSERT_TRUE(FightTrace::open(trace, gm()));
    }
    std::vector<Step> steps() const { return readSteps(trace); }

    SceneFighting* s = nullptr;
    std::string trace;
    int traces = 0;
};

}  // namespace

TEST_F(LabRecorded, StepControlKeysDecideHowManyMatchStepsTheTraceHolds) {
    struct Case {
        const char* name;
        std::vector<eng::KeyCode> keys;
        int ticks;
        std::size_t steps;
    };
    using K = eng::KeyCode;
    const Case cases[] = {
        {"every aid off", {}, 40, 40},
        {"freeze", {K::T}, 40, 0},
        {"freeze, then one step", {K::T, K::N}, 40, 1},
        {"freeze, then one step twice", {K::T, K::N, K::N}, 40, 1},
        {"1/2 speed", {K::Y}, 40, 20},
        {"1/4 speed", {K::Y, K::Y}, 40, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPractice();
        for (const K key : c.keys) pressKey(key);
        ticks(c.ticks);
        EXPECT_EQ(steps().size(), c.steps);
    }
}

TEST_F(LabRecorded, EachOpponentModeShowsInTheOpponentsActions) {
    startPractice();
    ticks(300);
    for (const Step& step : steps()) {
        ASSERT_TRUE(isStance(step.opponent.curAct) && step.opponent.curAct != 103)
            << "still: practice's rule";
    }

    pressKey(eng::KeyCode::O);  // the computer
    ASSERT_EQ(s->trainingLab()->opponent(), TrainingLab::Opponent::Cpu);
    startPractice();
    pressKey(eng::KeyCode::O);
    ticks(600);
    std::set<int> cpuActs;
    for (const Step& step : steps()) cpuActs.insert(step.opponent.curAct);
    EXPECT_TRUE(std::any_of(cpuActs.begin(), cpuActs.end(), [](int a) { return !isStance(a); }))
        << "the computer moves and strikes";

    startPractice();
    pressKey(eng::KeyCode::O);
    pressKey(eng::KeyCode::O);  // always guards
    ticks(60);
    const std::vector<Step> guarding = steps();
    ASSERT_EQ(guarding.size(), 60u);
    // The stance is asked for again every step; only the step in which it runs out shows the motion
    // it hands over to.
    const auto guardSteps = std::count_if(guarding.begin(), guarding.end(),
                                          [](const Step& step) { return step.opponent.curAct == 103; });
    EXPECT_GE(guardSteps, 40) << "of 60";

    startPractice();
    for (int i = 0; i < 3; ++i) pressKey(eng::KeyCode::O);  // repeats a move
    const int first = s->trainingLab()->repeatedAction();
    ticks(200);
    pressKey(eng::KeyCode::U);  // the next move
    const int second = s->trainingLab()->repeatedAction();
    ASSERT_NE(first, second);
    const std::size_t switched = steps().size();
    ticks(200);
    const std::vector<Step> all = steps();
    int firstSeen = 0, secondSeen = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int act = all[i].opponent.curAct;
        if (i < switched) firstSeen += act == first ? 1 : 0;
        if (i >= switched) secondSeen += act == second ? 1 : 0;
        if (i > switched + 60) {
            ASSERT_NE(act, first) << "the old move is no longer repeated, step " << i;
        }
    }
    EXPECT_GT(firstSeen, 0);
    EXPECT_GT(secondSeen, 0);
}

TEST_F(LabRecorded, RefillPutsBothFightersBackAtFullStrengthInTheTrace) {
    startPractice();
    // Within the reach of the opponent's blows.
    s->match.player->posX = s->match.ring.centerX() - 48.5f;
    s->match.opponent->posX = s->match.player->posX + 97.0f;
    for (int i = 0; i < 3; ++i) pressKey(eng::KeyCode::O);  // the opponent repeats a blow
    ticks(400);
    pressKey(eng::KeyCode::O);  // and stands still again
    ticks(60);
    const Fighter& p = *s->match.player;
    const Step hurt = steps().back();
    ASSERT_LT(hurt.player.hp, p.hpMax) << "the blows landed";
    ticks(30);
    EXPECT_LT(steps().back().player.hp, p.hpMax) << "without refill the player stays hurt";

    pressKey(eng::KeyCode::R);
    ticks(2);
    for (const auto& [side, f] : {std::pair{steps().back().player, s->match.player.get()},
                                  std::pair{steps().back().opponent, s->match.opponent.get()}}) {
        EXPECT_EQ(side.hp, f->hpMax);
        EXPECT_EQ(side.hpLimit, f->hpMax);
        EXPECT_EQ(side.stamina, f->stmnMax);
    }
}

TEST_F(LabRecorded, ResetPutsBothFightersBackAtTheirStartInTheTrace) {
    startPractice();
    ticks(1);
    const Step startingPlaces = steps().front();
    pressKey(eng::KeyCode::O);  // the computer walks in and strikes
    ticks(400);
    pressKey(eng::KeyCode::O);  // and guards, where it stands
    ticks(1);
    const Step moved = steps().back();
    ASSERT_NE(moved.opponent.posX, startingPlaces.opponent.posX);

    pressKey(eng::KeyCode::X);
    ticks(1);
    const Step reset = steps().back();
    EXPECT_EQ(reset.player.posX, startingPlaces.player.posX);
    EXPECT_EQ(reset.opponent.posX, startingPlaces.opponent.posX);
    EXPECT_EQ(reset.player.hp, s->match.player->hpMax);
    EXPECT_EQ(reset.opponent.hp, s->match.opponent->hpMax);
    EXPECT_EQ(s->match.fightPhase, FightPhase::kFight) << "within the fight, no new lead-in";
}

TEST_F(LabRecorded, APracticeFightIsNotRecordedAndTheFightBeforeItKeepsWhatItRecorded) {
    const FightRecorder& recorder = *FightRecorder::active();
    start(GameMode::kFreeFight, 1, 3);
    ticks(100);
    ASSERT_EQ(recorder.replay().fights.size(), 1u);

    startPractice();
    const ReplayFight before = recorder.replay().fights.back();
    pressKey(eng::KeyCode::T);
    touch(at::open);
    ticks(100);
    ASSERT_EQ(recorder.replay().fights.size(), 1u) << "no fight added for practice";
    EXPECT_EQ(recorder.replay().fights.back(), before) << "no tick, reading, seed or input added to it";

    start(GameMode::kFreeFight, 1, 3);
    ticks(10);
    EXPECT_EQ(recorder.replay().fights.size(), 2u) << "the next fight is recorded again";
}
