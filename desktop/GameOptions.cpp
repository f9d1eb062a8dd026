// The game's command-line options (see GameOptions.h). FightOptions reads the fight's, main() --demo.
#include "GameOptions.h"

// Supplies the table of game options that main() hands to eng::runDesktop for both the game and
// the demo scene. Each entry holds a name without its dashes, a placeholder for its value and a
// help text; a nullptr placeholder marks a plain flag such as "fight". main() also looks for
// --demo, --replay and --verify in argv by literal name, so renaming one of those here means
// changing it there too.
const std::vector<eng::OptionSpec>& gameCommandLineOptions() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for callers that hold on to it.
    static const std::vector<eng::OptionSpec> options = {
        {"fight", nullptr, "open a fight directly instead of the title"},
        {"mode", "M", "with --fight: 0 or 1 single-player run, 2 free fight (default), 3 training"},
        {"player", "P", "with --fight: the player's character, 1 to 12 (default 1)"},
        {"enemy", "E", "with --fight: the opponent, 1 to 12 (default: the stage's opponent, or 1)"},
        {"stage", "S", "with --fight: the stage, 1 to 12 (default 1)"},
        {"trace", "FILE", "with --fight: write one JSON line per match step to FILE"},
        {"record", "FILE", "also write the replay of this run's fights to FILE"},
        {"replay", "FILE", "play the fights of the replay FILE (with --trace: write their trace)"},
        {"verify", "FILE",
         "with --headless: play the replay FILE unseen and print its results as JSON; exit 0 "
         "when they equal the replay's, 1 when not, 2 for a damaged file"},
        {"demo", nullptr, "show the engine's demo scene instead of the game"},
        {"service-base-address", "URL",
         "the ranking service's base address (default http://127.0.0.1:8642/)"},
        {"app-key", "KEY", "the key the game presents to the ranking service (default ZarvokLocal1)"},
        {"finish-run", nullptr, "open the summary of a won 12-stage run (score 960), to try sending a score"},
    };
    return options;
}
