// The training lab in a practice fight: only there, all off at first and then idle; each aid by its
// key and from its menu; boxes where the attack resolution places them (on the lab's list and on
// the screen); the meter's cells and the last exchange against the move's frame data; the input
// display; step control; the opponent's settings; refilling; reset.
#include <fstream>

#include "FightTrace.h"
#include "FrameData.h"
#include "Roster.h"
#include "SceneTestSupport.h"
#include "TrainingLab.h"
#include "eng/Director.h"
#include "eng/Files.h"
#include "eng/Host.h"
#include "eng/Label.h"

namespace {

eng::EventDispatcher& dispatcher() {
    return eng::Director::getInstance().getEventDispatcher();
}

void pressKey(eng::KeyCode key) {
    dispatcher().keyDown(key);
    dispatcher().keyUp(key);
}

// Practice against the small fixture fighters (100 hp, punches of 20 with a reach of 400).
class Lab : public FightSceneTest {
  protected:
    TrainingLab& startLab() {
        start(3);
        ticks(1);  // a scene started while another runs takes over at the next tick
        s = running();
        skipLeadIn();
        EXPECT_NE(s->trainingLab(), nullptr);
        return *s->trainingLab();
    }
    // The match steps the trace at `path` holds.
    int linesWritten(const std::string& path) const {
        std::ifstream in(path);
        int n = 0;
        std::string line;
        while (std::getline(in, line)) n += line.rfind("{\"tick\"", 0) == 0 ? 1 : 0;
        return n;
    }
    SceneFighting* s = nullptr;
};

}  // namespace

TEST_F(Lab, IsThereOnlyInPracticeAndStartsWithEveryAidOff) {
    for (int mode : {0, 2}) {
        start(mode);
        ticks(1);
        EXPECT_EQ(running()->trainingLab(), nullptr) << "mode " << mode;
    }
    TrainingLab& lab = startLab();
    EXPECT_FALSE(lab.anyOn());
    EXPECT_EQ(lab.opponent(), TrainingLab::Opponent::Still);
    EXPECT_EQ(lab.slowMotion(), 1);
    const std::size_t ringChildren = s->ringSprite->getChildren().size();
    const std::size_t hudChildren = s->baseLayer->getChildren().size();
    ticks(300);
    // Nothing made, nothing recorded: with every aid off the lab does no work in a step.
    EXPECT_EQ(lab.layer(), nullptr);
    EXPECT_EQ(s->ringSprite->getChildren().size(), ringChildren);
    EXPECT_EQ(s->baseLayer->getChildren().size(), hudChildren);
    EXPECT_TRUE(lab.boxes().empty());
    EXPECT_TRUE(lab.meter(kPlayerSide).empty());
    EXPECT_TRUE(lab.readings().empty());
    ASSERT_NE(s->baseLayer->getChildByTag(TrainingLab::kTagButton), nullptr) << "the menu's button";
}

TEST_F(Lab, KeysSwitchEachAidAndAKeyBoundToTheFightStaysTheFights) {
    {
        std::ofstream conf(tempDir / "controls.conf");
        conf << "tap = b, j\n";
    }
    TrainingLab& lab = startLab();
    struct Toggle {
        eng::KeyCode key;
        bool (TrainingLab::*state)() const;
    };
    const Toggle toggles[] = {{eng::KeyCode::F, &TrainingLab::frameMeter},
                              {eng::KeyCode::I, &TrainingLab::inputDisplay},
                              {eng::KeyCode::T, &TrainingLab::frozen},
                              {eng::KeyCode::R, &TrainingLab::refill},
                              {eng::KeyCode::H, &TrainingLab::menuShown}};
    for (const Toggle& t : toggles) {
        pressKey(t.key);
        EXPECT_TRUE((lab.*t.state)()) << static_cast<int>(t.key);
        pressKey(t.key);
        EXPECT_FALSE((lab.*t.state)()) << static_cast<int>(t.key);
    }
    pressKey(eng::KeyCode::Y);
    EXPECT_EQ(lab.slowMotion(), 2);
    pressKey(eng::KeyCode::Y);
    EXPECT_EQ(lab.slowMotion(), 4);
    pressKey(eng::KeyCode::Y);
    EXPECT_EQ(lab.slowMotion(), 1);
    pressKey(eng::KeyCode::O);
    EXPECT_EQ(lab.opponent(), TrainingLab::Opponent::Cpu);

    // B is the tap in this controls.conf: it punches and leaves the boxes off.
    pressKey(eng::KeyCode::B);
    EXPECT_FALSE(lab.hitBoxes());
    EXPECT_EQ(s->match.player->ctrlQueue, std::vector<int>{1});
}

TEST_F(Lab, TheMenuOpensFromItsButtonAndALineDoesWhatItsKeyDoes) {
    TrainingLab& lab = startLab();
    touch({400, 18});
    ASSERT_TRUE(lab.menuShown());
    EXPECT_TRUE(s->match.player->ctrlQueue.empty()) << "a touch on the lab's button is no tap";
    // The menu's second line (below its title) is the hit boxes'.
    const eng::Node* menuText = nullptr;
    for (const auto& child : lab.layer()->getChildren())
        for (const auto& grandChild : child->getChildren())
            if (auto* l = dynamic_cast<const eng::Label*>(grandChild.get());
                l && l->getString().rfind("Training", 0) == 0)
                menuText = l;
    ASSERT_NE(menuText, nullptr);
    const float lineHeight = menuText->getContentSize().height / 12;
    const eng::Vec2 topLeft = menuText->convertToWorldSpace({0, menuText->getContentSize().height});
    touch({topLeft.x + 20, topLeft.y - 1.5f * lineHeight});
    EXPECT_TRUE(lab.hitBoxes());
    touch({120, 240});  // away from the menu: a tap of the fight
    EXPECT_EQ(s->match.player->ctrlQueue, std::vector<int>{1});
}

TEST_F(Lab, FrozenStepsStandStillUntilOneStepIsAskedForAndSlowMotionStepsEverySecondOrFourthTick) {
    TrainingLab& lab = startLab();
    const std::string trace = (tempDir / "steps.jsonl").string();
    ASSERT_TRUE(FightTrace::open(trace, gm()));
    lab.setFrozen(true);
    touch(at::open);
    ticks(30);
    EXPECT_EQ(linesWritten(trace), 0);
    EXPECT_EQ(s->match.player->curAct, 100) << "the tap waits in the queue";
    lab.advanceOneStep();
    ticks(5);
    EXPECT_EQ(linesWritten(trace), 1);
    EXPECT_EQ(s->match.player->curAct, 300);
    lab.setFrozen(false);
    lab.setSlowMotion(2);
    ticks(20);
    EXPECT_EQ(linesWritten(trace), 11);
    lab.setSlowMotion(4);
    ticks(20);
    EXPECT_EQ(linesWritten(trace), 16);
    lab.setSlowMotion(1);
    ticks(4);
    EXPECT_EQ(linesWritten(trace), 20);
}

TEST_F(Lab, TheOpponentStandsPlaysGuardsOrRepeatsAMoveAndIsRefilled) {
    TrainingLab& lab = startLab();
    lab.setOpponent(TrainingLab::Opponent::Guarding);
    for (int i = 0; i < 30; ++i) {
        ticks(1);
        ASSERT_EQ(s->match.opponent->curAct, 103)
            << "the guard stance is asked for again in every step " << i;
    }

    lab.setOpponent(TrainingLab::Opponent::Repeating);
    ASSERT_EQ(lab.repeatedAction(), 300) << "the first move of the fixture's table";
    lab.nextRepeatedMove();
    EXPECT_EQ(lab.repeatedAction(), 301);
    int landed = 0;
    for (int i = 0; i < 200; ++i) {
        ticks(1);
        landed += s->match.lastOpponentAttack >= 0 ? 1 : 0;
    }
    EXPECT_GE(landed, 3) << "the opponent keeps throwing its move";
    EXPECT_LT(s->match.player->hp, s->match.player->hpMax);
    lab.setRefill(true);
    ticks(1);
    EXPECT_EQ(s->match.player->hp, s->match.player->hpMax);
    EXPECT_EQ(s->match.player->stamina, s->match.player->stmnMax);

    lab.setOpponent(TrainingLab::Opponent::Still);
    EXPECT_FALSE(s->match.cpuInPractice);
    ticks(60);
    EXPECT_TRUE(s->match.opponent->ctrlQueue.empty());
    lab.setOpponent(TrainingLab::Opponent::Cpu);
    EXPECT_TRUE(s->match.cpuInPractice);
}

TEST_F(Lab, ResetPutsBothFightersBackAtTheirStartWithinTheFight) {
    TrainingLab& lab = startLab();
    const float playerStart = s->match.player->posX;
    const float opponentStart = s->match.opponent->posX;
    s->match.player->posX += 120;
    s->match.opponent->posX -= 40;
    s->match.player->hp = 3;
    lab.resetFighters();
    EXPECT_EQ(s->match.player->posX, playerStart);
    EXPECT_EQ(s->match.opponent->posX, opponentStart);
    EXPECT_EQ(s->match.player->hp, s->match.player->hpMax);
    EXPECT_EQ(s->match.fightPhase, 4) << "no new lead-in";
    const auto* sprite = s->ringSprite->getChildByTag(SceneFighting::kTagPlayerSprite);
    EXPECT_EQ(sprite->getPosition().x, playerStart);
}

TEST_F(Lab, TheInputDisplayShowsWhatTheRecogniserMeasured) {
    TrainingLab& lab = startLab();
    lab.setInputDisplay(true);
    down(at::open);
    move(at::open + eng::Vec2{39, 12});  // short of a flick
    up(at::open + eng::Vec2{39, 12});
    down(at::open);
    clock->advanceMicros(100000);
    ticks(1);
    move(at::open + eng::Vec2{0, 52});
    touch(at::open);
    ASSERT_EQ(lab.readings().size(), 3u);
    EXPECT_EQ(TrainingLab::describe(lab.readings()[0]), "tap  moved 39/40  held 0/90 ms  code 1");
    const GestureReading& up = lab.readings()[1];
    EXPECT_EQ(up.kind, GestureReading::Kind::FlickUp);
    EXPECT_TRUE(up.charged);
    EXPECT_GT(up.heldMicros, 90000);
    EXPECT_EQ(TrainingLab::describe(up).substr(0, 27), "charged up flick  dy +52/40");
    EXPECT_EQ(up.code, 11);
    EXPECT_EQ(lab.readings()[2].code, 1) << "the charged flick ended the tap chain";
    lab.setInputDisplay(false);
    touch(at::open);
    EXPECT_EQ(lab.readings().size(), 3u) << "no longer observed";
}

namespace {

// The shipped characters, whose blows reach only from close in, against the frame data.
class LabRealCharacter : public Lab {
  protected:
    void SetUp() override {
        Lab::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
};

}  // namespace

TEST_F(LabRealCharacter, MeterAndExchangeOfATapAgreeWithTheFrameData) {
    const std::string file = characterFileFor(1);
    const std::optional<std::string> text = eng::files().readAll(file);
    if (!text) GTEST_SKIP() << "no generated character files";
    FrameDataReport report;
    std::string error;
    ASSERT_TRUE(framedata::measure(file, *text, file, *text, report, error)) << error;
    const FrameDataRow& tap = report.rows.front();
    ASSERT_EQ(tap.code, 1);

    s = start(3, 1, 1);
    skipLeadIn();
    TrainingLab& lab = *s->trainingLab();
    lab.setFrameMeter(true);
    lab.setHitBoxes(true);
    s->match.player->posX = s->match.ring.centerX() - 48.5f;
    s->match.opponent->posX = s->match.player->posX + 97.0f;
    ticks(1);
    pressKey(eng::KeyCode::J);
    for (int i = 0; i < 60 && !lab.lastExchange(); ++i) ticks(1);
    ASSERT_TRUE(lab.lastExchange());
    EXPECT_EQ(lab.lastExchange()->attacker, kPlayerSide);
    EXPECT_EQ(lab.lastExchange()->startUp, tap.startup);
    EXPECT_EQ(lab.lastExchange()->recovery, tap.recovery);
    EXPECT_EQ(lab.lastExchange()->advantage, tap.onHit);

    // The player's row: idle, the start-up, one resolved step, the recovery, idle again.
    using Cell = TrainingLab::Cell;
    const auto& row = lab.meter(kPlayerSide);
    std::vector<Cell> runs;
    std::vector<int> lengths;
    for (Cell c : row) {
        if (runs.empty() || runs.back() != c) {
            runs.push_back(c);
            lengths.push_back(0);
        }
        ++lengths.back();
    }
    ASSERT_EQ(runs,
              (std::vector<Cell>{Cell::Idle, Cell::StartUp, Cell::Resolved, Cell::Recovery, Cell::Idle}));
    EXPECT_EQ(lengths[1], *tap.startup - 1);
    EXPECT_EQ(lengths[2], 1);
    EXPECT_EQ(lengths[3], *tap.recovery);
    EXPECT_EQ(std::count(lab.meter(kOpponentSide).begin(), lab.meter(kOpponentSide).end(), Cell::HitStun),
              *tap.total + *tap.onHit - *tap.startup + 1);

    // Against an opponent that keeps its guard up, the match step ends its guard reaction at once,
    // as it does for a player holding Guard: the frame data's "held" figure.
    lab.setOpponent(TrainingLab::Opponent::Guarding);
    lab.resetFighters();
    s->match.player->posX = s->match.ring.centerX() - 48.5f;
    s->match.opponent->posX = s->match.player->posX + 97.0f;
    ticks(2);
    pressKey(eng::KeyCode::J);
    const int before = lab.lastExchange()->advantage;
    bool guarded = false;
    for (int i = 0; i < 60; ++i) {
        ticks(1);
        guarded = guarded || s->match.lastPlayerAttack / 100 == 2;
    }
    EXPECT_TRUE(guarded);
    EXPECT_NE(lab.lastExchange()->advantage, before);
    EXPECT_EQ(lab.lastExchange()->advantage, tap.onGuardHeld);
}

// The boxes on the lab's list are the rules' boxes, and the screen shows them there.
TEST(LabOnScreen, BoxesStandWhereTheRulesPutThemAndShowOnTheScreen) {
    const auto dir = std::filesystem::temp_directory_path() / ("zarvok_lab_look_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    eng::HostConfig config;
    config.resourceDirs = {SCENE_FIXTURE_ASSETS, ZARVOK_TEST_RESOURCES};
    config.settingsPath = (dir / "settings.xml").string();
    config.clockStartSeconds = 1700000000;
    {
        eng::HeadlessHost host(config);
        ASSERT_TRUE(host.ok()) << host.error();
        GameManager::resetForTests();
        GameManager::getInstance()->gameMode = 3;
        eng::Director::getInstance().runWithScene(SceneFighting::createScene());
        auto* s = eng::Director::getInstance().getRunningScene()->getChildByTag<SceneFighting>(0);
        ASSERT_NE(s, nullptr);
        // The whole lead-in, so that the curtain and the opening names are gone.
        for (int i = 0; i < 600 && s->match.fightPhase != 4; ++i) host.step(1);
        ASSERT_EQ(s->match.fightPhase, 4);
        TrainingLab& lab = *s->trainingLab();
        lab.setHitBoxes(true);
        lab.setFrameMeter(true);
        lab.setInputDisplay(true);
        lab.setFrozen(true);
        host.tap(400, 240);
        // Step to the punch's resolution (the fixture's reach of 400 spans the opening distance).
        for (int i = 0; i < 10 && s->match.lastPlayerAttack < 0; ++i) {
            lab.advanceOneStep();
            host.step(1);
        }
        ASSERT_GE(s->match.lastPlayerAttack, 0);
        ASSERT_EQ(lab.boxes().size(), 3u);
        const Fighter& p = *s->match.player;
        const Fighter& o = *s->match.opponent;
        struct Expected {
            float x0, y0, x1, y1;
        };
        const Expected expected[] = {{p.posX - 32, p.posY - 128, p.posX + 32, p.posY + 128},
                                     {o.posX - 32, o.posY - 128, o.posX + 32, o.posY + 128},
                                     {p.posX, p.posY - 128, p.posX + 400, p.posY + 128}};
        eng::Image shot;
        ASSERT_TRUE(host.screenshot(shot));
        const eng::Color3B colours[] = {{60, 220, 255}, {255, 90, 200}, {255, 60, 40}};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TrainingLab::Box& b = lab.boxes()[i];
            EXPECT_EQ(b.x, expected[i].x0);
            EXPECT_EQ(b.y, expected[i].y0);
            EXPECT_EQ(b.x + b.width, expected[i].x1);
            EXPECT_EQ(b.y + b.height, expected[i].y1);
            EXPECT_EQ(b.reach, i == 2);
            // The box's left edge, half-way up, on the screen (rows from the top): the box's colour
            // leads there, and a little outside it does not.
            const eng::Vec2 edge = s->ringSprite->convertToWorldSpace({b.x + 1.5f, b.y + b.height / 2});
            const eng::Vec2 outside = s->ringSprite->convertToWorldSpace({b.x - 12, b.y + b.height / 2});
            const auto near = [&](const eng::Color4B& c) {
                const eng::Color3B& w = colours[i];
                return std::abs(c.r - w.r) < 60 && std::abs(c.g - w.g) < 60 && std::abs(c.b - w.b) < 60;
            };
            EXPECT_TRUE(near(shot.at(static_cast<int>(edge.x), static_cast<int>(480 - edge.y))))
                << "at " << edge.x << "," << edge.y;
            EXPECT_FALSE(near(shot.at(static_cast<int>(outside.x), static_cast<int>(480 - outside.y))));
        }
        // The meter's newest cells: the punch resolved for the player, the reaction for the opponent.
        const auto shows = [&](const eng::Rect& r, const eng::Color3B& want) {
            const eng::Color4B c = shot.at(static_cast<int>(r.origin.x + r.size.width / 2),
                                           static_cast<int>(480 - r.origin.y - r.size.height / 2));
            return std::abs(c.r - want.r) < 30 && std::abs(c.g - want.g) < 30 && std::abs(c.b - want.b) < 30;
        };
        using Cell = TrainingLab::Cell;
        const int newest = static_cast<int>(lab.meter(kPlayerSide).size()) - 1;
        ASSERT_GE(newest, 0);
        EXPECT_EQ(lab.meter(kPlayerSide).back(), Cell::Resolved);
        EXPECT_TRUE(
            shows(TrainingLab::meterCell(kPlayerSide, newest), TrainingLab::colourOf(Cell::Resolved)));
        EXPECT_EQ(lab.meter(kOpponentSide).back(), Cell::HitStun);
        EXPECT_TRUE(
            shows(TrainingLab::meterCell(kOpponentSide, newest), TrainingLab::colourOf(Cell::HitStun)));
        // The input display's first line, white text below its corner.
        ASSERT_EQ(lab.readings().size(), 1u);
        const eng::Vec2 corner = TrainingLab::inputDisplayCorner();
        int white = 0;
        for (int y = static_cast<int>(480 - corner.y); y < static_cast<int>(480 - corner.y) + 14; ++y)
            for (int x = static_cast<int>(corner.x); x < static_cast<int>(corner.x) + 120; ++x) {
                const eng::Color4B c = shot.at(x, y);
                white += c.r > 220 && c.g > 220 && c.b > 220 ? 1 : 0;
            }
        EXPECT_GT(white, 40) << "the input display's heading";
    }
    std::filesystem::remove_all(dir);
}
