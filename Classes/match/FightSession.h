// One fight scene's link to what the program does with its fights: the recording of every fight,
// the replay being played into it, the trace of its steps. The scene asks this one object whether
// its input is live, and tells it what reaches the match — what the gesture recogniser is given
// while the controls handle an input, each command the controls give, each match step — and leaves
// the recorder, the replay and the trace to it. Screen touches are never recorded: a recording
// plays back whatever the screen's layout.
#pragma once

#include <string>

#include "FightCommand.h"
#include "GestureRecogniser.h"
#include "eng/Types.h"

class FightMatch;
class FightRecorder;
class GameManager;
class ReplayPlayer;

class FightSession : public GestureInputObserver {
  public:
    // Nothing joined: no recording, no replay (a scene before its set-up).
    FightSession() = default;
    // Joins the program's recording or replay for the fight scene `owner`, as the scene begins and
    // before its fighters are loaded. A replayed fight is not recorded again.
    FightSession(const GameManager& g, const void* owner);

    // The fight plays a replay: it takes only the replay's input, sends nothing and opens nothing
    // of its own.
    bool replaying() const;
    // While one lives, a live input is being handled: what the recogniser is given then is the
    // player's (the scene's own hold check in each step is not).
    class Handling {
      public:
        explicit Handling(FightSession& session) : session_(session) { session_.handling_ = true; }
        ~Handling() { session_.handling_ = false; }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

      private:
        FightSession& session_;
    };
    // A command of the controls, carried out now: one for the match, or one for the scene's menus
    // (MenuCommand's value).
    void command(const FightCommand& command);
    void menu(int menuCommand);
    // The game went to the background (the pause menu opens as Pause would).
    void background();
    // GestureInputObserver: noted while a live input is handled.
    void gestureInput(const GestureInput& input) override;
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
    bool handling_ = false;
};
