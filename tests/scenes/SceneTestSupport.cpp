// Shared set-up of the fight-scene tests.
#include "SceneTestSupport.h"

#include "FightTrace.h"
#include "NativeBridge.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Label.h"
#include "eng/PlatformScope.h"
#include "eng/Settings.h"

void FightSceneTest::SetUp() {
    env = std::make_unique<testenv::GameEnvironment>(std::make_unique<eng::PlatformScope>());
    env->freshDirector();
    tempDir = env->scratch();
    // services and clock are borrowed from env, which owns them; both are good only until TearDown
    // resets it.
    services = &env->services();
    env->settingsInScratch();
    clock = &env->tickClock();
    env->searchPaths({SCENE_FIXTURE_ASSETS, ZARVOK_TEST_RESOURCES});
}

void FightSceneTest::TearDown() {
    // The trace is closed first, while the case's environment still stands, and the borrowed
    // pointers are cleared before env goes.
    FightTrace::close();
    clock = nullptr;
    services = nullptr;
    env.reset();
}

SceneFighting* FightSceneTest::start(int mode, int playerChara, int enemyChara, int stage) {
    // The shared state is filled before createScene builds the fight; flags not set here, such as
    // versus, must be set by the caller beforehand.
    GameManager& g = gm();
    g.gameMode = mode;
    g.playerChara = playerChara;
    g.enemyChara = enemyChara;
    g.stageNum = stage;
    // Modes 0 and 1 also set the run's character; mode 2 leaves it as it was.
    if (mode < 2) g.scoreCharacter = playerChara;
    eng::Director::getInstance().runWithScene(SceneFighting::createScene());
    return running();
}

SceneFighting* FightSceneTest::running() const {
    eng::Scene* scene = eng::Director::getInstance().getRunningScene();
    return scene ? scene->getChildByTag<SceneFighting>(0) : nullptr;
}

void FightSceneTest::ticks(int n) {
    for (int i = 0; i < n; ++i) eng::Director::getInstance().tick();
}

int FightSceneTest::tickUntilPhase(int phase, int limit) {
    // Counts from 1, so a success is above 0, as the callers' ASSERT_GT expects, and one tick
    // passes before the first look at the phase. running() is asked each time because a tick may
    // change the scene.
    for (int i = 1; i <= limit; ++i) {
        eng::Director::getInstance().tick();
        if (running() && running()->match.fightPhase == phase) return i;
    }
    return -1;
}

void FightSceneTest::skipLeadIn() {
    SceneFighting* s = running();
    // Goes to the end of the lead-in and lets a real tick make the step into the fight, so
    // whatever that step sets up still happens. A fight must be running.
    s->match.fightPhase = 3;
    s->match.phaseFrames = 29;
    ticks(1);
}

void FightSceneTest::winByKnockOut() {
    SceneFighting* s = running();
    s->match.opponent->hp = 1;
    touch(at::open);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GT(tickUntilPhase(5, 60), 0) << "the punch never knocked the opponent out";
    s->match.phaseFrames = 179;
    ticks(1);
    ASSERT_EQ(s->match.fightPhase, 7);
}

void FightSceneTest::loseByKnockOut() {
    SceneFighting* s = running();
    s->match.player->hp = 1;
    s->match.opponent->insertControlSeaquence(300);
    ASSERT_GT(tickUntilPhase(5, 60), 0) << "the opponent's punch never knocked the player out";
    s->match.phaseFrames = 179;
    ticks(1);
    ASSERT_EQ(s->match.fightPhase, 7);
}

void FightSceneTest::down(const eng::Vec2& p) {
    eng::Director::getInstance().getEventDispatcher().touchDown(0, p);
}
void FightSceneTest::move(const eng::Vec2& p) {
    eng::Director::getInstance().getEventDispatcher().touchMove(0, p);
}
void FightSceneTest::up(const eng::Vec2& p) {
    eng::Director::getInstance().getEventDispatcher().touchUp(0, p);
}

void FightSceneTest::touch(const eng::Vec2& p) {
    // No tick lies between the two events.
    down(p);
    up(p);
}

void FightSceneTest::flick(const eng::Vec2& delta) {
    down(at::open);
    move(at::open + delta);
    up(at::open + delta);
}

void FightSceneTest::backKey() {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    dispatcher.keyDown(eng::KeyCode::Back);
    dispatcher.keyUp(eng::KeyCode::Back);
}

std::string FightSceneTest::boardText(int tag) const {
    const eng::Node* board = running()->baseLayer->getChildByTag(tag);
    // A readable marker instead of a failure, so a text comparison shows which part was absent.
    if (!board) return "<no board " + std::to_string(tag) + ">";
    const auto* label = board->getChildByTag<eng::Label>(1);
    return label ? label->getString() : "<no label>";
}

bool FightSceneTest::shown(int tag) const {
    const eng::Node* board = running()->baseLayer->getChildByTag(tag);
    return board && board->isVisible();
}
