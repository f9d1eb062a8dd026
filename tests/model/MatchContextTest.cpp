// The match on a context of its own: it reads its clock, generator, sounds and run state from what
// it is given and nothing process-wide, so two matches run side by side on two threads and each
// writes the trace it writes alone.
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FightMatch.h"
#include "FightTrace.h"
#include "ModelTestSupport.h"
#include "Roster.h"
#include "eng/Files.h"

using namespace modeltest;

namespace {

std::string characterText(int number) {
    const std::filesystem::path file = std::filesystem::path(ZARVOK_CHARACTER_DIR) /
                                       std::filesystem::path(characterFileFor(number)).filename();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes what the match's observer sees as the fight trace writes it: seeds and step lines.
class TraceLines : public MatchObserver {
  public:
    void seeded(long value) override { text += "{\"seed\":" + std::to_string(value) + "}\n"; }
    void stepped(const FightMatch& match, const MatchStepResult&) override {
        text += FightTrace::stepLine(++steps, match) + "\n";
    }
    std::string text;
    long steps = 0;
};

// Counts the effects the fighters play.
class CountedEffects : public EffectSink {
  public:
    void playEffect(const std::string&) override { ++played; }
    int played = 0;
};

// One free fight on a context of its own: its own run state, a test clock that moves 1/60 s a
// step, its own generator and sounds. The computer steers both sides, through the lead-in and on
// past the end of the stage.
struct LoneMatch {
    LoneMatch(int playerNumber, int opponentNumber, const std::string& playerText,
              const std::string& opponentText)
        : game(GameManager::createDetached()), clock(eng::WallTime{1767225600, 0}), source(clock) {
        game->gameMode = GameMode::kFreeFight;
        MatchContext context;
        context.game = game.get();
        context.clock = &source;
        context.effects = &effects;
        context.observer = &trace;
        match = std::make_unique<FightMatch>(context);
        match->player = std::make_unique<Fighter>();
        match->opponent = std::make_unique<Fighter>();
        loaded =
            GameManager::loadCharacterText(characterFileFor(playerNumber), playerText, match->player.get())
                .ok &&
            GameManager::loadCharacterText(characterFileFor(opponentNumber), opponentText,
                                           match->opponent.get())
                .ok;
    }
    void play(int steps) {
        match->player->initialize(1);
        match->opponent->initialize(2);
        match->begin(RingLimits{1600.0f, 600.0f});
        match->playerSteeredByCpu = true;
        MatchStepResult result;
        for (int i = 0; i < steps; ++i) {
            match->step({}, result);
            clock.onTick();
        }
    }

    std::unique_ptr<GameManager> game;
    eng::TickClock clock;
    EngineClockSource source;
    CountedEffects effects;
    TraceLines trace;
    std::unique_ptr<FightMatch> match;
    bool loaded = false;
};

constexpr int kSteps = 2400;  // the lead-in and 33.5 s of fight

class MatchContextTest : public ModelTest {};

TEST_F(MatchContextTest, TwoMatchesOnTwoThreadsEachWriteTheTraceTheyWriteAlone) {
    // Player and opponent of each pairing; two pairings run at a time.
    const std::array<std::array<int, 2>, 6> pairings = {{{1, 6}, {3, 12}, {7, 9}, {11, 2}, {5, 5}, {10, 8}}};
    std::array<std::string, 13> texts;
    for (int n = 1; n <= 12; ++n) texts[static_cast<std::size_t>(n)] = characterText(n);
    const auto make = [&](const std::array<int, 2>& p) {
        return std::make_unique<LoneMatch>(p[0], p[1], texts[static_cast<std::size_t>(p[0])],
                                           texts[static_cast<std::size_t>(p[1])]);
    };

    std::vector<std::string> alone;
    for (const auto& p : pairings) {
        auto m = make(p);
        ASSERT_TRUE(m->loaded);
        m->play(kSteps);
        EXPECT_GT(m->effects.played, 0) << "the fighters' sounds go to the match's sink";
        alone.push_back(m->trace.text);
    }
    // The process-wide clock moves between the runs: a match that read it would seed otherwise.
    clock_->advanceMicros(3'600'000'000LL);

    for (std::size_t i = 0; i < pairings.size(); i += 2) {
        auto first = make(pairings[i]);
        auto second = make(pairings[i + 1]);
        std::thread a([&] { first->play(kSteps); });
        std::thread b([&] { second->play(kSteps); });
        a.join();
        b.join();
        EXPECT_EQ(first->trace.text, alone[i]) << "pairing " << i;
        EXPECT_EQ(second->trace.text, alone[i + 1]) << "pairing " << i + 1;
    }
    EXPECT_NE(alone[0], alone[1]);
    EXPECT_NE(alone[0].find("\"tick\":2400,"), std::string::npos);
    EXPECT_EQ(alone[0].rfind("{\"seed\":1767225600}\n", 0), 0u) << "begin() seeds from the match's clock";
    // Nothing process-wide was drawn from, seeded or played into.
    EXPECT_EQ(random_->drawn, 0);
    EXPECT_TRUE(random_->seeds.empty());
    EXPECT_TRUE(audio_->effects.empty());
}

TEST_F(MatchContextTest, LoadingSeedsOncePerFighterAndBeginOnceMoreEachFromTheClock) {
    eng::files().addSearchPath(std::filesystem::path(ZARVOK_CHARACTER_DIR).parent_path().string());
    std::unique_ptr<GameManager> game = GameManager::createDetached();
    eng::TickClock clock(eng::WallTime{1767225600, 250000});
    EngineClockSource source(clock);
    TraceLines trace;
    MatchContext context;
    context.game = game.get();
    context.clock = &source;
    context.observer = &trace;
    FightMatch match(context);
    std::string error;
    ASSERT_TRUE(match.loadFighters(characterFileFor(1), characterFileFor(6), error)) << error;
    clock.advanceMicros(2'000'000);
    match.begin(RingLimits{1600.0f, 600.0f});
    EXPECT_EQ(trace.text, "{\"seed\":1767225600}\n{\"seed\":1767225600}\n{\"seed\":1767225602}\n");
    eng::Lcg48 expected;
    expected.seed(1767225602);
    EXPECT_EQ(match.random().next(), expected.next());
    EXPECT_EQ(&match.player->context(), &match.opponent->context());
    EXPECT_EQ(match.player->context().stageRight, 1600.0f);
    eng::files().clearSearchPaths();
}

#ifndef NDEBUG
// The call orders that cannot work stop a debug build (the sanitizer build) with the fix in the
// message.
TEST_F(MatchContextTest, CallsOutOfOrderNameTheFixInADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<GameManager> game = GameManager::createDetached();
    StepClockSource clock(eng::WallTime{1767225600, 0});
    MatchContext context;
    context.game = game.get();
    context.clock = &clock;
    FightMatch match(context);
    EXPECT_DEATH(match.step({}), "the match has no fighters: call loadFighters");
    EXPECT_DEATH(match.begin(RingLimits{1600.0f, 600.0f}), "no fighters to place: call loadFighters");
    EXPECT_DEATH(match.retry(), "no fighters to restart: call loadFighters");
    MatchContext noClock;
    noClock.game = game.get();
    EXPECT_DEATH(FightMatch{noClock}, "needs a run state .game. and a clock source");
}
#endif

}  // namespace
