// Fuzz target: a character file as the game loads it, then, when it is accepted, a short fight of
// that character against itself with the computer steering both sides.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FightMatch.h"
#include "Fighter.h"
#include "FuzzSupport.h"
#include "GameManager.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Random.h"

namespace {

std::unique_ptr<Fighter> load(const std::string& text) {
    auto f = std::make_unique<Fighter>();
    if (!GameManager::loadCharacterText("fuzz.xml", text, f.get()).ok) return nullptr;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Fighter> player = load(text);
    if (!player) return 0;
    GameManager::resetForTests();
    GameManager& game = *GameManager::getInstance();
    game.stageLeft = 0.0f;
    game.stageRight = 1600.0f;
    FightMatch match(game);
    match.player = std::move(player);
    match.opponent = load(text);
    match.player->initialize(1);
    match.opponent->initialize(2);
    match.playerSteeredByCpu = true;
    match.begin(RingLimits{1600.0f, 600.0f});
    match.seedRandom(static_cast<long>(size));
    match.startFight();
    // Five seconds of fight: long enough for scripts, attacks and knock-backs to run.
    for (int step = 0; step < 300 && match.fightPhase == FightPhase::kFight; ++step) match.step({});
    return 0;
}
