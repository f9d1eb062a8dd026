// One fight scene's link to what the program does with its fights: the recording of every fight,
// the replay being played into it, the trace of its steps. The scene asks this one object whether
// its input is live, tells it each input the controls take and each match step, and leaves the
// recorder, the replay and the trace to it.
#pragma once

#include <string>

#include "eng/Types.h"

class FightMatch;
class FightRecorder;
class GameManager;
class ReplayPlayer;

class FightSession {
  public:
    // Nothing joined: no recording, no replay (a scene before its set-up).
    FightSession() = default;
    // Joins the program's recording or replay for the fight scene `owner`, as the scene begins and
    // before its fighters are loaded. A replayed fight is not recorded again.
    FightSession(const GameManager& g, const void* owner);

    // The fight plays a replay: it takes only the replay's input, sends nothing and opens nothing
    // of its own.
    bool replaying() const;
    // An input that reached the fight's controls (touches in design units, keys and buttons by
    // their code in x), noted when the fight is recorded.
    void input(int kind, const eng::Vec2& at = {});
    // The scene finished its set-up.
    void built(const GameManager& g);
    // After each match step: what the fight stands at.
    void stepped(const FightMatch& match, const GameManager& g);
    // The fight is left for a menu: its recording is kept among the saved replays.
    void left();
    // The single-player run has finished: its replay is saved (see FightRecorder::finishRun).
    void finishRun();
    // The last finished run's replay file ("" when none).
    std::string lastRunFile() const;

  private:
    // The recorder or the replay this session joined, while it still runs.
    FightRecorder* recorder() const;
    ReplayPlayer* player() const;

    FightRecorder* recorder_ = nullptr;
    ReplayPlayer* player_ = nullptr;
    const void* owner_ = nullptr;
};
