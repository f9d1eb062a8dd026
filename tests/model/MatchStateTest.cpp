// The match as a value: a state saved in one step and loaded later makes the following steps go
// exactly as they went (every pairing of the roster, scripted input), the checksum tells states
// apart by any one field, and a state that is not this match's is refused without a change.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FightMatch.h"
#include "FightTrace.h"
#include "GameManager.h"
#include "ModelTestSupport.h"
#include "Roster.h"

using namespace modeltest;

namespace {

// Runs whole fights under a fixed script of input and checks that a match can be saved to bytes
// and resumed from them. ScriptedMatch owns the game state, the clock and the match and plays them
// forward, writing a line of text per step when asked. One test saves in mid-run, plays on, loads,
// plays the same steps again and compares the two texts; others change single fields or spoil the
// bytes and watch the checksum. The clock and the script's Guard flag lie outside the match's
// bytes, so they must be saved and set back together with them.
constexpr eng::WallTime kMatchStart{1767225600, 0};

// A file is read on the first call for its number and kept for the whole run, so the many pairings
// share one read. Character numbers start at 1, hence one slot more than the roster. An empty text
// means not read yet: a file that cannot be opened gives an empty text and is tried again at the
// next call. The number is not checked here and must lie within the roster.
const std::string& characterText(int number) {
    static std::array<std::string, roster::kCount + 1> texts;
    std::string& text = texts[static_cast<std::size_t>(number)];
    if (text.empty()) {
        // Only the file name of characterFileFor's path is used; the folder comes from
        // ZARVOK_CHARACTER_DIR.
        const std::filesystem::path file = std::filesystem::path(ZARVOK_CHARACTER_DIR) /
                                           std::filesystem::path(characterFileFor(number)).filename();
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        text = out.str();
    }
    return text;
}

// A free fight on a context of its own, on a clock that moves 1/60 s a step and is set back with
// the state, the player's side driven by a script of gestures, Guard and switches.
class ScriptedMatch {
  public:
    // If a character does not load, the constructor returns before the fighters are initialized
    // and the match begins, so callers check loaded() before they play. The opponent is not even
    // tried once the player has failed. No generator is put into the context, unlike in the last
    // test, whose match saves nothing.
    ScriptedMatch(int playerNumber, int opponentNumber)
        : game_(GameManager::createDetached()), clock_(kMatchStart) {
        game_->gameMode = GameMode::kFreeFight;
        MatchContext context;
        context.game = game_.get();
        context.clock = &clock_;
        match_ = std::make_unique<FightMatch>(context);
        match_->player = std::make_unique<Fighter>();
        match_->opponent = std::make_unique<Fighter>();
        loaded_ = GameManager::loadCharacterText(characterFileFor(playerNumber), characterText(playerNumber),
                                                 match_->player.get())
                      .ok &&
                  GameManager::loadCharacterText(characterFileFor(opponentNumber),
                                                 characterText(opponentNumber), match_->opponent.get())
                      .ok;
        if (!loaded_) return;
        match_->player->initialize(1);
        match_->opponent->initialize(2);
        match_->begin(RingLimits{1600.0f, 600.0f});
    }
    bool loaded() const { return loaded_; }
    FightMatch& match() { return *match_; }
    GameManager& game() { return *game_; }
    std::int64_t steps() const { return clock_.steps(); }

    // The steps up to `last`; with `lines`, each step's trace line, events, clock text and checksum.
    void playTo(std::int64_t last, std::string* lines = nullptr) {
        // The step `last` itself is not played: playTo(420) at step 300 plays steps 300 to 419 and
        // leaves the clock at 420. A `last` already reached plays nothing.
        while (clock_.steps() < last) {
            const std::int64_t step = clock_.steps();
            // inputOf may carry out commands on the match itself, so it runs once per step and
            // before it. The clock advances only after the line is written, so the input, the step
            // and its line share one step number.
            match_->step(inputOf(step), result_);
            if (lines) {
                *lines += FightTrace::stepLine(step, *match_);
                for (const MatchEvent& e : result_.events)
                    *lines += " " + std::to_string(static_cast<int>(e.type));
                *lines += " " + result_.clockText + " " + std::to_string(match_->checksum()) + "\n";
            }
            clock_.advance();
        }
    }
    // The match's state, with what the driver keeps beside it: the clock and the Guard's hold.
    struct Saved {
        std::vector<std::uint8_t> state;
        std::int64_t steps = 0;
        bool guardHeld = false;
    };
    void save(Saved& saved) const {
        match_->save(saved.state);
        saved.steps = clock_.steps();
        saved.guardHeld = guardWas_;
    }
    // Without the clock the script would go on from the later step, and without the flag a Guard
    // release could be missed or sent when none is due. Both are set even when the match refuses
    // the bytes and false is returned.
    bool load(const Saved& saved) {
        clock_.setSteps(saved.steps);
        guardWas_ = saved.guardHeld;
        return match_->load(saved.state);
    }

  private:
    // The player's script: a gesture every 23 steps (through the chain rule), Guard held in one of
    // four stretches of 97 steps, the control set switched every 400 steps.
    MatchInput inputOf(std::int64_t step) {
        MatchInput input;
        // Outside the fight phase the script sends nothing and leaves guardWas_ as it was.
        if (match_->fightPhase != FightPhase::kFight) return input;
        Fighter& player = *match_->player;
        // Step / 97 is 1 for steps 97 to 193 and 5 for steps 485 to 581, and both leave 1 when
        // divided by 4, so Guard is held there. The release is a command of its own, sent once on
        // the first fight step after a held stretch, for example at step 582.
        const bool guard = (step / 97) % 4 == 1;
        if (guardWas_ && !guard)
            match_->carryOut(kPlayerSide, FightCommand::of(FightCommand::Type::ReleaseGuard));
        guardWas_ = guard;
        input.guardHeld = guard;
        if (step % 400 == 0) match_->carryOut(kPlayerSide, FightCommand::of(FightCommand::Type::SwitchSet));
        if (step % 23 == 0) {
            // The next gesture code the active set gives a motion.
            for (int tries = 0; tries < 13; ++tries) {
                // At step 460 the first try is 460 / 23 = 20, 20 % 13 = 7, so code 8; then come 9
                // and on, with 13 followed by 1. Thirteen tries reach each code once, and if none
                // has a motion no gesture is sent.
                const int code = 1 + static_cast<int>((step / 23 + tries) % 13);
                if (player.findMotion(player.ctrlMotion[player.ctrlSet & 1][code]) != nullptr) {
                    match_->carryOut(kPlayerSide, FightCommand::gesture(code));
                    break;
                }
            }
        }
        return input;
    }

    // The match is given plain pointers to game_ and clock_, so both are declared before it:
    // members are destroyed in reverse order, and the match has to go first.
    std::unique_ptr<GameManager> game_;
    StepClockSource clock_;
    std::unique_ptr<FightMatch> match_;
    MatchStepResult result_;
    bool loaded_ = false;
    // Guard as the script held it at its last step in the fight phase; a change from true to false
    // sends the release.
    bool guardWas_ = false;
};

class MatchState : public ModelTest {};

// The same 120 steps are played twice from one saved state, once straight on and once after the
// load. Each line also holds the checksum, so a difference in the state shows up even where the
// trace line looks the same.
TEST_F(MatchState, EveryPairingStepsTheSameAfterALoadAsBeforeIt) {
    constexpr std::int64_t kReplayed = 120;
    int pairing = 0;
    for (int p = 1; p <= roster::kCount; ++p) {
        for (int o = 1; o <= roster::kCount; ++o, ++pairing) {
            ScriptedMatch m(p, o);
            ASSERT_TRUE(m.loaded()) << p << " against " << o;
            // Two places per pairing: one late in the lead-in or early in the fight, one later on
            // (a knock-out may already have been called there).
            const std::int64_t places[] = {300 + (pairing * 17) % 250, 1500 + (pairing * 29) % 900};
            // Pairing 20 saves at 300 + 340 % 250 = 390 and at 1500 + 580 % 900 = 2080. The first
            // place is at most 549 and its replay ends by 669, so the second always lies ahead,
            // which matters because playTo cannot go back.
            for (const std::int64_t at : places) {
                m.playTo(at);
                ScriptedMatch::Saved saved;
                m.save(saved);
                const std::uint64_t savedChecksum = m.match().checksum();
                ASSERT_FALSE(saved.state.empty());
                // The checksum worked out from the bytes alone has to agree with the one taken
                // from the live match.
                EXPECT_EQ(FightMatch::checksumOf(saved.state), savedChecksum);
                std::string first, again;
                m.playTo(at + kReplayed, &first);
                // The match stands 120 steps past the save here, so the load has to undo what
                // those steps changed.
                ASSERT_TRUE(m.load(saved)) << p << " against " << o << " at " << at;
                EXPECT_EQ(m.match().checksum(), savedChecksum);
                m.playTo(at + kReplayed, &again);
                ASSERT_EQ(first, again) << p << " against " << o << ", saved at step " << at;
            }
        }
    }
    // 12 by 12 pairings; with a roster of another size this number has to change too.
    EXPECT_EQ(pairing, 144);
}

// A match well into its fight, with something in every part of the state.
class MatchStateFields : public ModelTest {
  protected:
    // The optional parts are given values and the save comes last, so that `saved` holds them and
    // the tests may dereference them without a check. A fatal failure here keeps the test body
    // from running.
    void SetUp() override {
        ModelTest::SetUp();
        m = std::make_unique<ScriptedMatch>(3, 9);
        ASSERT_TRUE(m->loaded());
        m->playTo(700);
        // The tests write the queue's back() and read its front(), which is undefined on an empty
        // queue.
        match().player->insertControlSeaquence(1);
        match().countersBeforeWin = RunCounters{};
        match().stageScore = StageScore{"Stage clear", 40};
        match().save(saved);
        ASSERT_FALSE(saved.empty());
    }
    FightMatch& match() { return m->match(); }
    std::unique_ptr<ScriptedMatch> m;
    std::vector<std::uint8_t> saved;
};

// Each change is made to a match that equals `saved`, and the load after it restores that before
// the next one.
TEST_F(MatchStateFields, ChangingAnyOneFieldChangesTheChecksumAndALoadPutsItBack) {
    using Change = std::function<void(FightMatch&, GameManager&)>;
    // A change must give a value other than the one the fixture left, or its row fails. So curAct
    // goes to 101 from 100 and to 100 from anything else, and the stage score goes from 40 to 41.
    // A field without a row is not tested here.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"player posX", [](FightMatch& f, GameManager&) { f.player->posX += 1.0f; }},
        {"opponent posY", [](FightMatch& f, GameManager&) { f.opponent->posY += 0.5f; }},
        {"knockBack", [](FightMatch& f, GameManager&) { f.opponent->knockBack += 1.0f; }},
        {"curAct",
         [](FightMatch& f, GameManager&) { f.player->curAct = f.player->curAct == 100 ? 101 : 100; }},
        {"curItem", [](FightMatch& f, GameManager&) { f.opponent->curItem += 1; }},
        {"itemFrames", [](FightMatch& f, GameManager&) { f.player->itemFrames += 1; }},
        {"damageHold", [](FightMatch& f, GameManager&) { f.opponent->damageHold += 1; }},
        {"ctrlSet", [](FightMatch& f, GameManager&) { f.player->ctrlSet ^= 1; }},
        {"attackDone", [](FightMatch& f, GameManager&) { f.opponent->attackDone ^= 1; }},
        {"hp", [](FightMatch& f, GameManager&) { f.opponent->hp -= 1; }},
        {"stamina", [](FightMatch& f, GameManager&) { f.player->stamina -= 1; }},
        {"hpLimit", [](FightMatch& f, GameManager&) { f.player->hpLimit -= 1; }},
        {"staminaLimit", [](FightMatch& f, GameManager&) { f.opponent->staminaLimit -= 1; }},
        {"moveSpeed", [](FightMatch& f, GameManager&) { f.player->moveSpeed += 0.25f; }},
        {"queue entry", [](FightMatch& f, GameManager&) { f.player->ctrlQueue.back() = 2; }},
        {"queue length", [](FightMatch& f, GameManager&) { f.opponent->insertControlSeaquence(1100); }},
        {"queueWait", [](FightMatch& f, GameManager&) { f.player->queueWait += 1; }},
        {"tapCount", [](FightMatch& f, GameManager&) { f.player->tapCount += 1; }},
        {"flickCount", [](FightMatch& f, GameManager&) { f.player->flickCount += 1; }},
        {"tapChainStart", [](FightMatch& f, GameManager&) { f.player->tapChainStart += 0.001; }},
        {"flickChainStart", [](FightMatch& f, GameManager&) { f.player->flickChainStart += 0.001; }},
        {"aiLine", [](FightMatch& f, GameManager&) { f.opponent->aiLine += 1; }},
        {"side", [](FightMatch& f, GameManager&) { f.opponent->side = 3; }},
        {"fightPhase", [](FightMatch& f, GameManager&) { f.fightPhase = FightPhase::kTimeOutCalled; }},
        {"phaseFrames", [](FightMatch& f, GameManager&) { f.phaseFrames += 1; }},
        {"stageOutcome", [](FightMatch& f, GameManager&) { f.stageOutcome = StageOutcome::kPlayerLost; }},
        {"last attacks", [](FightMatch& f, GameManager&) { f.lastOpponentAttack = 201; }},
        {"counters before the win", [](FightMatch& f, GameManager&) { f.countersBeforeWin->values[2] = 1; }},
        {"no counters before the win", [](FightMatch& f, GameManager&) { f.countersBeforeWin.reset(); }},
        {"stage score", [](FightMatch& f, GameManager&) { f.stageScore->score = 41; }},
        {"stage score text", [](FightMatch& f, GameManager&) { f.stageScore->text += "!"; }},
        {"ring", [](FightMatch& f, GameManager&) { f.ring.width = 1601.0f; }},
        {"generator", [](FightMatch& f, GameManager&) { f.random().next(); }},
        {"gameMode", [](FightMatch&, GameManager& g) { g.gameMode = GameMode::kSingle; }},
        {"stageRight", [](FightMatch&, GameManager& g) { g.stageRight = 1599.0f; }},
        {"timeStart", [](FightMatch&, GameManager& g) { g.timeStart.usec += 1; }},
        {"timeNow", [](FightMatch&, GameManager& g) { g.timeNow.sec += 1; }},
        {"timeLeft", [](FightMatch&, GameManager& g) { g.timeLeft -= 0.5; }},
        {"timeSpent", [](FightMatch&, GameManager& g) { g.timeSpent += 1.0; }},
        {"timeLimit", [](FightMatch&, GameManager& g) { g.timeLimit = 60.0; }},
        {"timeOutShown", [](FightMatch&, GameManager& g) { g.timeOutShown = !g.timeOutShown; }},
        {"secondsLeft", [](FightMatch&, GameManager& g) { g.secondsLeft -= 1; }},
        {"clock counted",
         [](FightMatch&, GameManager& g) { g.setClockProgress(!g.clockCounted(), g.clockStarted()); }},
        {"winScore", [](FightMatch&, GameManager& g) { g.winScore = 30; }},
        {"thisStageScore", [](FightMatch&, GameManager& g) { g.thisStageScore = 7; }},
        {"scoreSum", [](FightMatch&, GameManager& g) { g.scoreSum += 10; }},
        {"countKo", [](FightMatch&, GameManager& g) { g.countKo += 1; }},
        {"countHeadShot", [](FightMatch&, GameManager& g) { g.countHeadShot += 1; }},
        {"stageFirst", [](FightMatch&, GameManager& g) { g.stageFirst = g.stageFirst == 1 ? 2 : 1; }},
        {"stageDamaged", [](FightMatch&, GameManager& g) { g.stageDamaged += 1; }},
        {"stageNum", [](FightMatch&, GameManager& g) { g.stageNum += 1; }},
    };
    const std::uint64_t before = match().checksum();
    for (const auto& [field, change] : changes) {
        change(match(), m->game());
        EXPECT_NE(match().checksum(), before) << field;
        // Stops at a failed load, because the change would stay and mix with those of the
        // following rows.
        ASSERT_TRUE(match().load(saved)) << field;
        EXPECT_EQ(match().checksum(), before) << field << " is put back by the load";
    }
    // Compares the bytes as well, after all the loads, so a saved part that is not put back shows
    // even if the checksum misses it.
    std::vector<std::uint8_t> again;
    match().save(again);
    EXPECT_EQ(again, saved);
}

TEST_F(MatchStateFields, AStateThatIsNotThisMatchsIsRefusedAndChangesNothing) {
    std::vector<std::uint8_t> truncated(saved.begin(), saved.end() - 1);
    std::vector<std::uint8_t> longer = saved;
    longer.push_back(0);
    std::vector<std::uint8_t> otherLayout = saved;
    // Inverting all bits of the first byte gives another value whatever it was.
    otherLayout[0] ^= 0xFF;
    std::vector<std::uint8_t> otherCharacters;
    {
        // The player is the same as in the fixture and only the opponent differs, which must be
        // enough for a refusal.
        ScriptedMatch other(3, 10);
        ASSERT_TRUE(other.loaded());
        other.match().save(otherCharacters);
    }
    // The player's queue length (after the magic, the two numbers, the generator's flag and state,
    // the ring, the phase fields and the two optional parts) made absurd: found by searching for it.
    std::vector<std::uint8_t> hugeQueue = saved;
    bool queueFound = false;
    const std::uint32_t queueLength = static_cast<std::uint32_t>(match().player->ctrlQueue.size());
    // Looks at every offset for the length followed by the queue's first entry and stops at the
    // first hit. The bound i + 8 keeps both four-byte reads inside the buffer, and memcpy allows
    // offsets that are not aligned.
    for (std::size_t i = 0; i + 8 <= hugeQueue.size() && !queueFound; ++i) {
        std::uint32_t n = 0;
        int first = 0;
        std::memcpy(&n, &hugeQueue[i], 4);
        std::memcpy(&first, &hugeQueue[i + 4], 4);
        if (n == queueLength && first == match().player->ctrlQueue.front()) {
            // That is 2147483647 entries, far more than the bytes behind it can hold, while the
            // buffer keeps its right size. A check of the total size alone would not catch it.
            const std::uint32_t huge = 0x7FFFFFFF;
            std::memcpy(&hugeQueue[i], &huge, 4);
            queueFound = true;
        }
    }
    // Without a hit hugeQueue would still equal `saved`, and the case would test nothing.
    ASSERT_TRUE(queueFound);

    const std::vector<std::pair<const char*, const std::vector<std::uint8_t>*>> refused = {
        {"empty", nullptr},
        {"one byte short", &truncated},
        {"one byte more", &longer},
        {"another layout", &otherLayout},
        {"other characters", &otherCharacters},
        {"a queue longer than the state", &hugeQueue},
    };
    const std::vector<std::uint8_t> empty;
    // If the match still equalled `saved`, a load that copied some fields before refusing would
    // leave the checksum as it was and go unnoticed.
    match().player->posX += 3.0f;  // a state that differs from the saved one
    const std::uint64_t now = match().checksum();
    for (const auto& [what, state] : refused) {
        EXPECT_FALSE(match().load(state ? *state : empty)) << what;
        EXPECT_EQ(match().checksum(), now) << what << " changed the match";
    }
    // The unspoiled bytes still load, so the refusals above come from what was changed in them.
    EXPECT_TRUE(match().load(saved));
}

// With the test's own random_ in the context, save has to leave an empty state and load has to
// refuse it, so an empty buffer tells the caller that nothing was saved.
TEST_F(MatchState, AMatchOnAGeneratorItWasGivenSavesNothingThatLoads) {
    std::unique_ptr<GameManager> game = GameManager::createDetached();
    StepClockSource clock(kMatchStart);
    MatchContext context;
    context.game = game.get();
    context.clock = &clock;
    context.random = random_;
    FightMatch match(context);
    match.player = makeFighter(1);
    match.opponent = makeFighter(2);
    match.begin(RingLimits{800.0f, 300.0f});
    // Filled beforehand, so that a save which leaves the buffer alone fails the check.
    std::vector<std::uint8_t> state{1, 2, 3};
    match.save(state);
    EXPECT_TRUE(state.empty());
    EXPECT_FALSE(match.load(state));
}

}  // namespace
