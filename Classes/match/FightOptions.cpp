// Command-line options that open a fight directly.
#include "FightOptions.h"

#include <cstdlib>

#include "FightTrace.h"
#include "GameManager.h"
#include "GameStates.h"
#include "Roster.h"
#include "eng/Log.h"

namespace {

// The option's value when it is a whole number in [low, high]; otherwise `fallback` (with a log
// line when the option was given but unusable).
int intOption(const std::map<std::string, std::string>& options, const std::string& name, int low, int high,
              int fallback) {
    const auto it = options.find(name);
    if (it == options.end()) return fallback;
    const std::string& text = it->second;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) {
        eng::log(eng::LogLevel::Error, "--%s %s: expected a whole number from %d to %d; using %d",
                 name.c_str(), text.c_str(), low, high, fallback);
        return fallback;
    }
    return static_cast<int>(value);
}

}  // namespace

bool FightOptions::apply(const std::map<std::string, std::string>& options) {
    if (options.count("fight") == 0) return false;
    GameManager& g = *GameManager::getInstance();
    g.gameMode = intOption(options, "mode", GameMode::kSingle, GameMode::kPractice, GameMode::kFreeFight);
    g.stageNum = intOption(options, "stage", 1, roster::kStages, 1);
    g.playerChara = intOption(options, "player", 1, roster::kCount, 1);
    const int defaultEnemy = GameMode::isSingleRun(g.gameMode) ? roster::opponentForStage(g.stageNum) : 1;
    g.enemyChara = intOption(options, "enemy", 1, roster::kCount, defaultEnemy);
    if (GameMode::isSingleRun(g.gameMode)) g.scoreCharacter = g.playerChara;
    const auto trace = options.find("trace");
    if (trace != options.end()) FightTrace::open(trace->second, g);
    return true;
}
