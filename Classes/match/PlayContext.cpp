// The game's services for a match the scenes show: the wall clock through the recording hook, the
// engine's audio and the open fight trace. The match itself reads none of them; it is handed these.
#include "FightMatch.h"
#include "FightTrace.h"
#include "eng/Audio.h"

namespace {

class EngineEffects final : public EffectSink {
  public:
    void playEffect(const std::string& name) override {
        eng::audio().playEffect(name, false, 1.0f, 0.0f, 1.0f);
    }
};

// Writes each seed and step into the fight trace open at the time, if any.
class OpenTraceObserver final : public MatchObserver {
  public:
    void seeded(long value) override {
        if (FightTrace* trace = FightTrace::active()) trace->seed(value);
    }
    void stepped(const FightMatch& match, const MatchStepResult&) override {
        if (FightTrace* trace = FightTrace::active()) trace->step(match);
    }
};

}  // namespace

MatchContext MatchContext::forPlay(GameManager& game) {
    // Stateless adapters: one of each serves every match in play.
    static HookedClockSource clock;
    static EngineEffects effects;
    static OpenTraceObserver observer;
    MatchContext context;
    context.game = &game;
    context.clock = &clock;
    context.effects = &effects;
    context.observer = &observer;
    return context;
}
