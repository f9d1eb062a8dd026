// Opening a fight straight from the desktop program's command line, for development and tests:
// --fight [--mode M] [--player P] [--enemy E] [--stage S] [--trace FILE].
#pragma once

#include <map>
#include <string>

class FightOptions {
  public:
    // Sets gameMode, stageNum, playerChara and enemyChara of the shared game state from the options
    // and opens the fight trace when --trace is given. Returns true when --fight was given. A value
    // out of range is reported in the log and its default is used instead: mode 2, player 1,
    // stage 1, and as enemy the stage's opponent in a single-player run, else character 1.
    static bool apply(const std::map<std::string, std::string>& options);
};
