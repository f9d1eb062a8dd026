// Doubles and builders shared by the model tests: a recording audio engine, a scripted random
// source, a test clock, the fighters' context over them, and a fighter with a small complete set
// of motions.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Fighter.h"
#include "GameEnvironment.h"
#include "GameManager.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Random.h"
#include "eng/Services.h"

namespace modeltest {

// Remembers every effect played: its name in `effects`, and with its settings in `played`.
class RecordingAudio : public eng::NullAudio {
  public:
    struct Played {
        std::string path;
        bool loop;
        float pitch, pan, gain;
    };
    std::vector<std::string> effects;
    std::vector<Played> played;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        effects.push_back(path);
        played.push_back({path, loop, pitch, pan, gain});
        return static_cast<unsigned>(effects.size());
    }
};

// Hands out the scripted draws in order; once they run out it fails the test, unless a fallback
// value was given, which it then repeats.
class ScriptedRandom : public eng::Random {
  public:
    std::deque<long> draws;
    std::vector<long> seeds;
    long fallback = -1;
    int drawn = 0;
    void seed(long value) override { seeds.push_back(value); }
    long next() override {
        ++drawn;
        if (draws.empty()) {
            if (fallback < 0) ADD_FAILURE() << "an unscripted random draw";
            return fallback < 0 ? 0 : fallback;
        }
        const long value = draws.front();
        draws.pop_front();
        return value;
    }
};

using testenv::kClockStart;

// A fighter's sounds on the installed audio engine (the test's RecordingAudio).
class EngineEffects : public EffectSink {
  public:
    void playEffect(const std::string& name) override {
        eng::audio().playEffect(name, false, 1.0f, 0.0f, 1.0f);
    }
};

// The context the running model test gives its fighters (makeFighter attaches it).
inline FighterContext*& testFighterContext() {
    static FighterContext* context = nullptr;
    return context;
}

// Installs the doubles and a fresh shared state with a ring of 0 to 800; restores on tear-down.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto audio = std::make_unique<RecordingAudio>();
        audio_ = audio.get();
        auto random = std::make_unique<ScriptedRandom>();
        random_ = random.get();
        random_->fallback = 0;
        env_ = std::make_unique<testenv::GameEnvironment>(std::make_unique<eng::ServiceScope>());
        env_->services().audio(std::move(audio)).random(std::move(random));
        clock_ = &env_->tickClock(kClockStart);
        game_ = &env_->game();
        game_->stageLeft = 0.0f;
        game_->stageRight = 800.0f;
        context_ = FighterContext{0.0f, 800.0f, random_, &effects_};
        testFighterContext() = &context_;
    }
    void TearDown() override {
        testFighterContext() = nullptr;
        env_.reset();
    }

    // The test's ring, generator and sounds for a fighter made here.
    void attach(Fighter& f) { f.setContext(&context_); }

    // From here on every draw must be scripted.
    void scriptDraws(std::initializer_list<long> values) {
        random_->fallback = -1;
        random_->draws.assign(values.begin(), values.end());
        random_->drawn = 0;
    }

    RecordingAudio* audio_ = nullptr;
    ScriptedRandom* random_ = nullptr;
    eng::TickClock* clock_ = nullptr;
    GameManager* game_ = nullptr;
    EngineEffects effects_;
    // The fighters' ring (0 to 800), the scripted generator and the recording audio.
    FighterContext context_;
    std::unique_ptr<testenv::GameEnvironment> env_;  // the doubles above, put back on tear-down
};

// A motion with the given frame entries and "next"; everything else 0 (no attack, no cost).
inline Motion makeMotion(std::vector<MotionItem> items, int next) {
    Motion m;
    m.items = std::move(items);
    m.next = next;
    m.attackIndex = -1;
    return m;
}

// A motion that accepts commands all the time and holds.
inline Motion idleMotion(int self) {
    return makeMotion({{-1, 0, 1}}, self);
}

// A fighter with every fixed action: idle families that hold and accept commands, hit and guard
// reactions of two entries that do not, and down motions that hold. hp 1000, stamina 500.
inline std::unique_ptr<Fighter> makeFighter(int side) {
    auto f = std::make_unique<Fighter>();
    f->setContext(testFighterContext());
    for (int act : {0, 1, 2}) f->setMotion(act, makeMotion({{-1, 0, 0}}, act));
    for (int act = 4; act <= 10; ++act) f->setMotion(act, makeMotion({{1, 0, 0}, {1, 0, 0}}, 100));
    for (int base : {100, 200}) {
        for (int k = 0; k < 4; ++k) f->setMotion(base + k, idleMotion(base + k));
    }
    Motion guard = idleMotion(103);
    guard.guardpoint = 2;
    f->setMotion(103, guard);
    guard.next = 203;
    f->setMotion(203, guard);
    f->hp = f->hpLimit = f->hpMax = 1000;
    f->stamina = f->staminaLimit = f->stmnMax = 500;
    f->weight = 20;
    f->initialize(side);
    return f;
}

// An attack: `windUp` entries before the attack entry (all not accepting commands), then the
// attack entry and a recovery entry that accepts commands.
inline Motion makeAttack(int kind, int power, int reach, int next = 100) {
    Motion m = makeMotion({{1, 0, 0}, {1, 0, 0}, {1, 0, 1}}, next);
    m.attackIndex = 1;
    m.attackTarget = kind;
    m.attackPower = power;
    m.attackReach = reach;
    m.counterBy = 1.5f;
    return m;
}

}  // namespace modeltest
