// Frame data against the fight scene's trace: every shipped character plays a sample of its moves
// with the keyboard in a practice fight against itself, with a trace open, and what the trace shows
// (start-up, total, stamina, damage, hit-stun, knock-back, advantage on hit) is what its report says.
#include <picojson.h>

#include <fstream>
#include <sstream>

#include "FightTrace.h"
#include "FrameData.h"
#include "Roster.h"
#include "SceneTestSupport.h"
#include "eng/Director.h"
#include "eng/Files.h"

namespace {

// One sampled move: the keys that make it, in which control set, and the code they send.
struct Sample {
    int set;
    int code;
    eng::KeyCode key;
    bool charged;
};
const Sample kSamples[] = {
    {0, 1, eng::KeyCode::J, false},   // tap
    {0, 10, eng::KeyCode::W, false},  // up flick
    {1, 13, eng::KeyCode::S, true},   // charged down flick, after Switch
    {1, 4, eng::KeyCode::J, true},    // charged tap
};

// One trace line's fighter, as far as the comparison needs it.
struct Side {
    int curAct = 0, curItem = 0, hp = 0, stamina = 0, damageHold = 0;
    double knockBack = 0;
};
struct Line {
    int playerAttack = -1;
    Side player, opponent;
};

Side sideOf(const picojson::value& v) {
    Side s;
    s.curAct = static_cast<int>(v.get("curAct").get<double>());
    s.curItem = static_cast<int>(v.get("curItem").get<double>());
    s.hp = static_cast<int>(v.get("hp").get<double>());
    s.stamina = static_cast<int>(v.get("stamina").get<double>());
    s.damageHold = static_cast<int>(v.get("damageHold").get<double>());
    s.knockBack = v.get("knockBack").get<double>();
    return s;
}

std::vector<Line> readSteps(const std::string& path) {
    std::vector<Line> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        picojson::value v;
        if (!picojson::parse(v, text).empty() || !v.contains("tick")) continue;
        Line l;
        l.playerAttack = static_cast<int>(v.get("attack").get<picojson::array>()[0].get<double>());
        l.player = sideOf(v.get("player"));
        l.opponent = sideOf(v.get("opponent"));
        lines.push_back(l);
    }
    return lines;
}

bool takesCommands(const Fighter& f, const Side& s) {
    const Motion* m = f.findMotion(s.curAct);
    return m && s.curItem >= 0 && s.curItem < static_cast<int>(m->items.size()) &&
           m->items[static_cast<std::size_t>(s.curItem)].ctrlable != 0;
}

class FrameDataAgainstTrace : public FightSceneTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        FightSceneTest::SetUp();
        eng::files().clearSearchPaths();
        eng::files().addSearchPath(ZARVOK_TEST_RESOURCES);
    }
    void tick(int n) {
        ticks(n);
        steps += n;
    }
    // Both fighters in their stances at the closest they can stand, at full strength.
    void setUpExchange(SceneFighting& s) {
        for (int i = 0;
             i < 600 && !(s.match.player->currentItem().ctrlable && s.match.opponent->currentItem().ctrlable);
             ++i)
            tick(1);
        s.match.player->posX = s.match.ring.centerX() - 48.5f;
        s.match.opponent->posX = s.match.player->posX + 97.0f;
        for (Fighter* f : {s.match.player.get(), s.match.opponent.get()}) {
            f->hp = f->hpLimit = f->hpMax;
            f->stamina = f->stmnMax;
            f->knockBack = 0;
            f->moveSpeed = 0;
        }
        tick(1);
    }
    void press(const Sample& sample) {
        auto& keys = eng::Director::getInstance().getEventDispatcher();
        keys.keyDown(sample.key);
        if (sample.charged) {
            clock->advanceMicros(100000);
            tick(1);
        }
        keys.keyUp(sample.key);
    }
    int steps = 0;
};

}  // namespace

TEST_P(FrameDataAgainstTrace, SampledMovesShowInTheTraceAsTheReportSaysThey) {
    const int chara = GetParam();
    const std::string file = characterFileFor(chara);
    const std::optional<std::string> text = eng::files().readAll(file);
    if (!text) GTEST_SKIP() << "no generated character files";
    // Measured before the fight and its trace: measuring plays matches of its own.
    FrameDataReport report;
    std::string error;
    ASSERT_TRUE(framedata::measure(file, *text, file, *text, report, error)) << error;

    SceneFighting* s = start(3, chara, chara);
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->loadFailed) << s->loadError;
    skipLeadIn();
    const std::string tracePath = (tempDir / "moves.jsonl").string();
    ASSERT_TRUE(FightTrace::open(tracePath, gm()));
    std::vector<int> firstStep;  // per sample: the trace line at which its keys were pressed
    for (const Sample& sample : kSamples) {
        if (s->match.player->ctrlSet != sample.set) {
            auto& keys = eng::Director::getInstance().getEventDispatcher();
            keys.keyDown(eng::KeyCode::L);
            keys.keyUp(eng::KeyCode::L);
        }
        setUpExchange(*s);
        firstStep.push_back(steps);
        press(sample);
        tick(240);
    }
    FightTrace::close();
    const std::vector<Line> lines = readSteps(tracePath);
    ASSERT_EQ(static_cast<int>(lines.size()), steps);

    for (std::size_t n = 0; n < std::size(kSamples); ++n) {
        const Sample& sample = kSamples[n];
        SCOPED_TRACE(std::string(report.name) + " " + (sample.set ? "B " : "A ") +
                     framedata::gestureName(sample.code));
        const FrameDataRow* row = nullptr;
        for (const FrameDataRow& r : report.rows)
            if (r.set == sample.set && r.code == sample.code) row = &r;
        ASSERT_NE(row, nullptr);
        // The step in which the command was taken: the move's motion shows for the first time.
        int cmd = firstStep[n];
        while (cmd < steps && lines[static_cast<std::size_t>(cmd)].player.curAct != row->action) ++cmd;
        ASSERT_LT(cmd, steps) << "the move never started";
        ASSERT_GT(cmd, 0);
        const auto at = [&](int i) -> const Line& { return lines[static_cast<std::size_t>(i)]; };
        EXPECT_EQ(at(cmd - 1).player.stamina - at(cmd).player.stamina, row->stamina);

        int resolved = -1;
        for (int i = cmd; i < cmd + 120 && i < steps && resolved < 0; ++i)
            if (at(i).playerAttack >= 0) resolved = i;
        EXPECT_EQ(resolved >= 0, row->damage.has_value()) << "resolved in the trace: " << (resolved >= 0);
        const int after = std::max(cmd, resolved);
        int attackerFree = after;
        while (attackerFree < steps && !takesCommands(*s->match.player, at(attackerFree).player))
            ++attackerFree;
        EXPECT_EQ(attackerFree - cmd + 1, row->total);
        if (resolved < 0) continue;
        EXPECT_EQ(resolved - cmd + 1, row->startup);
        EXPECT_EQ(at(resolved - 1).opponent.hp - at(resolved).opponent.hp, row->damage);
        EXPECT_EQ(at(resolved).opponent.damageHold, row->hitStun);
        EXPECT_EQ(static_cast<int>(at(resolved).opponent.knockBack), row->knockBack);
        int defenderFree = resolved;
        while (defenderFree < steps && !takesCommands(*s->match.opponent, at(defenderFree).opponent))
            ++defenderFree;
        EXPECT_EQ(defenderFree - attackerFree, row->onHit);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCharacter, FrameDataAgainstTrace, ::testing::Range(1, roster::kCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(roster::character(info.param).name);
                         });
