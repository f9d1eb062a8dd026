// zarvok-balance: plays many headless fights, model only, between scripted players and the CPU
// opponents of the single-player run, and prints per stage how often the player wins, how much hp
// the two sides have left and how long the fights last. Each fight is a FightMatch stepped as the
// fight scene steps it, in a ring of the ring picture's size. Deterministic for a seed: the CPU
// draws from the game's own 48-bit generator, seeded per fight, and the players from their own.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FightMatch.h"
#include "FightScoring.h"
#include "Fighter.h"
#include "GameManager.h"
#include "Roster.h"
#include "GameStates.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Log.h"
#include "eng/Random.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The size of a PNG picture from its header (width and height, big-endian, at bytes 16 to 23), as
// the fight scene takes the ring's limits from the ring picture. False when it is no PNG.
bool pngSize(const std::string& path, RingLimits& ring) {
    const std::string bytes = readText(path).substr(0, 24);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    const auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<float>(v);
    };
    ring.width = be32(16);
    ring.height = be32(20);
    return true;
}

bool isIdle(const Fighter& f) {
    const int first = f.ctrlSet * 100 + 100;
    return f.curAct >= first && f.curAct <= first + 3;
}

// Steps from the start of a motion until its blow is tested, and the distance its own step covers
// by then (movement runs in the same step as the test, before it).
struct BlowTiming {
    int stepsToHit = 0;
    float travel = 0;
    int length = 0;  // steps until the motion has run through all its entries
};

BlowTiming timingOf(const Motion& m) {
    BlowTiming t;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        const int held = m.items[i].count < 0 ? 0 : m.items[i].count * 2 + 1;
        if (static_cast<int>(i) < m.attackIndex) t.stepsToHit += held;
        t.length += held;
    }
    float speed = static_cast<float>(m.footInX);
    for (int s = 0; s <= t.stepsToHit; ++s) {
        t.travel += speed;
        speed = speed - 1 > 0 ? speed - 1 : 0;
    }
    return t;
}

// Steps left before a fighter in an attack motion has finished it.
int stepsLeft(const Fighter& f) {
    const Motion* m = f.getCurrentMotion();
    if (m == nullptr) return 0;
    int left = 0;
    for (std::size_t i = static_cast<std::size_t>(std::max(f.curItem, 0)); i < m->items.size(); ++i) {
        if (m->items[i].ctrlable == 1 && static_cast<int>(i) > m->attackIndex) break;
        const int held = m->items[i].count < 0 ? 0 : m->items[i].count * 2 + 1;
        left += held;
    }
    return std::max(left - f.itemFrames, 0);
}

// Whether a blow starting now, with the fighters `distance` apart (centre to centre), reaches.
bool reaches(const Motion& m, float distance) {
    const BlowTiming t = timingOf(m);
    // Movement stops 97 apart at the closest.
    const float at = std::max(distance - std::max(t.travel, 0.0f), 97.0f);
    return static_cast<float>(m.attackReach) >= at - 32.0f;
}

// Whether a blow of kind `kind` can land on a fighter whose motion has hit state `hitState`, as a
// player learns it: high blows pass over a low stance, nothing touches an untouchable one.
bool canLand(int kind, int hitState) {
    switch (hitState) {
        case 0:
        case 2:
            return kind >= 1 && kind <= 7;
        case 1:
            return kind >= 4 && kind <= 7;
        case 4:
            return kind >= 4 && kind <= 6;
        default:
            return false;
    }
}

// The player's moves of one control set, read from the character: what each gesture does.
struct Gesture {
    int code = 0;
    const Motion* motion = nullptr;
    BlowTiming timing;
    bool blow = false;
};

struct Moves {
    std::vector<Gesture> blows;      // gestures whose motion has a blow
    std::vector<Gesture> usable;     // every gesture with a defined motion
    int stepIn = -1, stepBack = -1;  // codes of a plain step forward and back, if any
};

Moves readMoves(const Fighter& f, int set) {
    Moves moves;
    int bestIn = 0, bestBack = 0;
    for (int code = 1; code <= 13; ++code) {
        const Motion* m = f.findMotion(f.ctrlMotion[set][code]);
        if (m == nullptr || m->items.empty()) continue;
        Gesture g;
        g.code = code;
        g.motion = m;
        g.timing = timingOf(*m);
        g.blow = m->attackReach > 0 && m->attackPower > 0;
        moves.usable.push_back(g);
        if (g.blow) {
            moves.blows.push_back(g);
        } else if (m->footInX > bestIn) {
            bestIn = m->footInX;
            moves.stepIn = code;
        } else if (m->footInX < bestBack) {
            bestBack = m->footInX;
            moves.stepBack = code;
        }
    }
    return moves;
}

// What a player does in one step: codes to queue and whether the Guard button is held.
struct PlayerInput {
    std::vector<int> codes;
    bool guard = false;
};

// A scripted player: looks at both fighters before the step and answers like a touch player would.
class Policy {
  public:
    virtual ~Policy() = default;
    virtual void start(const Fighter& me, std::mt19937& rng) {
        (void)rng;
        moves_ = readMoves(me, 0);
        watchAct_ = -1;
        watched_ = 0;
    }
    virtual PlayerInput decide(const Fighter& me, const Fighter& cpu, std::mt19937& rng) = 0;

  protected:
    // Steps the CPU has been in its current motion, as a watching player counts them.
    void watch(const Fighter& cpu) {
        const bool restarted = cpu.curAct != watchAct_ || cpu.curItem < watchItem_;
        watched_ = restarted ? 0 : watched_ + 1;
        watchAct_ = cpu.curAct;
        watchItem_ = cpu.curItem;
    }
    static bool ready(const Fighter& me) { return me.currentItem().ctrlable == 1 && me.ctrlQueue.empty(); }
    static float gap(const Fighter& me, const Fighter& cpu) { return cpu.posX - me.posX; }

    Moves moves_;
    int watchAct_ = -1, watchItem_ = 0, watched_ = 0;
};

// Random gestures now and then, and a guard held for a while by chance.
class RandomPolicy : public Policy {
  public:
    PlayerInput decide(const Fighter& me, const Fighter&, std::mt19937& rng) override {
        PlayerInput in;
        if (guardLeft_ > 0) {
            --guardLeft_;
            in.guard = true;
            return in;
        }
        if (!ready(me) || moves_.usable.empty()) return in;
        const int roll = static_cast<int>(rng() % 100);
        if (roll < 3) {
            guardLeft_ = 20 + static_cast<int>(rng() % 40);
        } else if (roll < 15) {
            in.codes.push_back(moves_.usable[rng() % moves_.usable.size()].code);
        }
        return in;
    }

  private:
    int guardLeft_ = 0;
};

// Walks in and throws the tap chain (mostly high punches) whenever it is ready, whatever happens.
class SpammerPolicy : public Policy {
  public:
    PlayerInput decide(const Fighter& me, const Fighter& cpu, std::mt19937&) override {
        PlayerInput in;
        if (!ready(me)) return in;
        const Motion* tap = me.findMotion(me.ctrlMotion[0][1]);
        if (tap != nullptr && reaches(*tap, gap(me, cpu))) {
            for (int c = 1; c <= std::min(me.tapChainMax[0], 3); ++c) in.codes.push_back(c);
        } else if (moves_.stepIn > 0) {
            in.codes.push_back(moves_.stepIn);
        }
        return in;
    }
};

// Keeps to its own range, guards when it sees a blow coming, punishes what it can, rests when
// tired. `reaction` is how many steps it needs to see what the CPU started (a person needs 12 or so).
class SensiblePolicy : public Policy {
  public:
    explicit SensiblePolicy(int reaction) : reaction_(reaction) {}

    void start(const Fighter& me, std::mt19937& rng) override {
        Policy::start(me, rng);
        guarding_ = false;
    }

    PlayerInput decide(const Fighter& me, const Fighter& cpu, std::mt19937& rng) override {
        watch(cpu);
        PlayerInput in;
        const float d = gap(me, cpu);
        const Motion* cm = cpu.getCurrentMotion();
        const bool seen = watched_ >= reaction_;
        const bool cpuBlow = cm != nullptr && cm->attackReach > 0;
        const bool windingUp = cpuBlow && cpu.curItem <= cm->attackIndex;
        const bool threat = windingUp && seen && reaches(*cm, d + 40.0f);
        const bool cpuStuck = (cpuBlow && !windingUp) || (cpu.curAct >= 4 && cpu.curAct <= 10);

        // Keep the guard up until the blow has passed.
        if (guarding_ && windingUp) {
            in.guard = true;
            return in;
        }
        guarding_ = false;
        if (threat && isIdleOrGuard(me)) {
            guarding_ = true;
            in.guard = true;
            return in;
        }
        if (!ready(me)) return in;

        const int cost = me.stmnMax;
        const bool tired = me.stamina < cost * 35 / 100;
        // Punish: a blow that lands before the CPU can act again.
        if (cpuStuck && seen && !tired) {
            const Gesture* best = nullptr;
            const int left = stepsLeft(cpu);
            // A reeling CPU comes back to its stance; judge the blow against that stance.
            const Motion* back = cpu.findMotion(cpu.ctrlSet * 100 + 100);
            const int landState = cpuBlow || back == nullptr ? cm->hitState : back->hitState;
            for (const Gesture& g : moves_.blows) {
                if (g.motion->consumeStamina > me.stamina - cost / 10) continue;
                if (!canLand(g.motion->attackTarget, landState)) continue;
                if (!reaches(*g.motion, d)) continue;
                if (g.timing.stepsToHit > left + 2) continue;
                if (best == nullptr || g.motion->attackPower > best->motion->attackPower) best = &g;
            }
            if (best != nullptr) {
                in.codes.push_back(best->code);
                return in;
            }
        }
        if (tired) {
            // Rest out of the CPU's range; the guard stance regenerates too.
            if (d < 330.0f && moves_.stepBack > 0 && me.posX > 200.0f) {
                in.codes.push_back(moves_.stepBack);
            } else if (d < 330.0f) {
                in.guard = true;
            }
            return in;
        }
        // Neutral: close to the range of a cheap quick blow, then attack now and then.
        const Gesture* poke = nullptr;
        for (const Gesture& g : moves_.blows) {
            if (g.motion->consumeStamina * 4 > cost) continue;
            if (poke == nullptr || g.timing.stepsToHit < poke->timing.stepsToHit) poke = &g;
        }
        if (poke == nullptr) return in;
        if (!reaches(*poke->motion, d)) {
            if (moves_.stepIn > 0 && rng() % 3 == 0) in.codes.push_back(moves_.stepIn);
            return in;
        }
        if (cpuBlow || rng() % 4 != 0) return in;
        // In range and the CPU is not attacking: the tap chain while the stamina lasts, else one of
        // the blows that reach from here, the quick ones more often.
        const Motion* tap = me.findMotion(me.ctrlMotion[0][1]);
        const int state = cm != nullptr ? cm->hitState : 0;
        if (tap != nullptr && tap->attackReach > 0 && reaches(*tap, d) && me.stamina > cost / 2 &&
            canLand(tap->attackTarget, state) && rng() % 2 == 0) {
            for (int c = 1; c <= std::min(me.tapChainMax[0], 3); ++c) in.codes.push_back(c);
            return in;
        }
        std::vector<const Gesture*> options;
        for (const Gesture& g : moves_.blows) {
            if (g.motion->consumeStamina > me.stamina - cost / 5 || !reaches(*g.motion, d)) continue;
            if (!canLand(g.motion->attackTarget, state)) continue;
            options.push_back(&g);
            if (g.timing.stepsToHit <= 6) options.push_back(&g);
        }
        if (!options.empty()) in.codes.push_back(options[rng() % options.size()]->code);
        return in;
    }

  private:
    static bool isIdleOrGuard(const Fighter& f) { return isIdle(f) || f.curAct == 10; }
    int reaction_;
    bool guarding_ = false;
};

std::unique_ptr<Policy> makePolicy(const std::string& name) {
    if (name == "random") return std::make_unique<RandomPolicy>();
    if (name == "spammer") return std::make_unique<SpammerPolicy>();
    if (name == "sensible") return std::make_unique<SensiblePolicy>(12);
    if (name == "expert") return std::make_unique<SensiblePolicy>(6);
    return nullptr;
}

struct Outcome {
    bool won = false;
    float hpDiff = 0;  // player's hp share minus the CPU's, in percent of each one's hp_max
    int steps = 0;
};

// The character files, each read once.
class CharacterTexts {
  public:
    explicit CharacterTexts(std::string dir) : dir_(std::move(dir)) {}
    bool load(int number, Fighter* f) {
        const std::string file(roster::dataFileName(roster::character(number)));
        if (texts_[number].empty()) texts_[number] = readText(dir_ + "/" + file);
        const CharaLoadStatus status = GameManager::loadCharacterText(file, texts_[number], f);
        if (!status.ok) std::fprintf(stderr, "%s: %s\n", file.c_str(), status.message().c_str());
        return status.ok;
    }

  private:
    std::string dir_;
    std::array<std::string, roster::kCount + 1> texts_;  // by character number
};

// One free fight as the fight scene runs it, from the lead-in to the knock-out or the time-out.
Outcome fight(CharacterTexts& texts, const RingLimits& ring, int playerNumber, int cpuNumber, Policy& policy,
              unsigned seed) {
    GameManager& game = *GameManager::getInstance();
    game.gameMode = GameMode::kFreeFight;
    RunRecord::resetStage(game);
    FightMatch match(game);
    // Each constructor seeds the game's generator, and so does begin(); it is seeded again below.
    match.player = std::make_unique<Fighter>();
    match.opponent = std::make_unique<Fighter>();
    if (!texts.load(playerNumber, match.player.get()) || !texts.load(cpuNumber, match.opponent.get()))
        std::exit(2);
    match.player->initialize(1);
    match.opponent->initialize(2);
    match.begin(ring);
    eng::random().seed(static_cast<long>(seed));
    std::mt19937 rng(seed * 7919u + 17u);
    const Fighter& player = *match.player;
    const Fighter& cpu = *match.opponent;
    policy.start(player, rng);

    Outcome out;
    bool guardHeld = false;
    while (match.fightPhase <= FightPhase::kFight) {
        MatchInput input;
        if (match.fightPhase == FightPhase::kFight) {
            const PlayerInput in = policy.decide(player, cpu, rng);
            for (int code : in.codes) match.queueCode(code);
            // Letting go of Guard puts the fighter back in its stance, as the touch controls do.
            if (guardHeld && !in.guard) match.releaseGuard();
            guardHeld = input.guardHeld = in.guard;
            ++out.steps;
        }
        match.step(input);
        eng::clock().onTick();
    }
    out.won = match.stageOutcome == StageOutcome::kPlayerWon;
    out.hpDiff = 100.0f * (static_cast<float>(std::max(player.hp, 0)) / static_cast<float>(player.hpMax) -
                           static_cast<float>(std::max(cpu.hp, 0)) / static_cast<float>(cpu.hpMax));
    return out;
}

std::vector<int> parseList(const std::string& text) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) values.push_back(std::atoi(item.c_str()));
    }
    return values;
}

std::vector<std::string> parseNames(const std::string& text) {
    std::vector<std::string> names;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (!item.empty()) names.push_back(item);
    }
    return names;
}

void usage() {
    std::fprintf(
        stderr,
        "usage: zarvok-balance [--dir XMLDIR] [--ring RING.png] [--seeds N] [--seed FIRST] [--players "
        "1,3,8,12]\n"
        "                      [--policies sensible,expert,random,spammer] [--stages 1-12 list]\n"
        "                      [--by-player]\n"
        "--by-player: the first policy's win %% for each player character (rows) and stage (columns)\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ZARVOK_CHARACTER_DIR;
    std::string ringPicture = ZARVOK_RING_PICTURE;
    int seeds = 20;
    unsigned firstSeed = 1000;
    std::vector<int> players = {1, 3, 8, 12};
    std::vector<std::string> policyNames = {"sensible", "expert", "random", "spammer"};
    std::vector<int> stages = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bool byPlayer = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (arg == "--ring" && hasValue) {
            ringPicture = argv[++i];
        } else if (arg == "--seeds" && hasValue) {
            seeds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && hasValue) {
            firstSeed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--players" && hasValue) {
            players = parseList(argv[++i]);
        } else if (arg == "--policies" && hasValue) {
            policyNames = parseNames(argv[++i]);
        } else if (arg == "--stages" && hasValue) {
            stages = parseList(argv[++i]);
        } else if (arg == "--by-player") {
            byPlayer = true;
        } else {
            usage();
            return 1;
        }
    }
    for (int n : players) {
        if (!roster::isCharacter(n)) {
            std::fprintf(stderr, "player character %d is not 1 to 12\n", n);
            return 1;
        }
    }
    for (int s : stages) {
        if (!roster::isStage(s)) {
            std::fprintf(stderr, "stage %d is not 1 to 12\n", s);
            return 1;
        }
    }
    std::vector<std::unique_ptr<Policy>> policies;
    for (const std::string& name : policyNames) {
        policies.push_back(makePolicy(name));
        if (!policies.back()) {
            std::fprintf(stderr, "unknown policy \"%s\"\n", name.c_str());
            return 1;
        }
    }

    RingLimits ring;
    if (!pngSize(ringPicture, ring)) {
        std::fprintf(stderr, "%s: cannot read the ring picture's size\n", ringPicture.c_str());
        return 2;
    }

    // Model only: no sound, a clock that moves one tick per match step, the game's generator.
    eng::setLogLevel(eng::LogLevel::Warning);
    eng::setAudio(std::make_unique<eng::NullAudio>());
    eng::setClock(std::make_unique<eng::TickClock>(eng::WallTime{1700000000, 0}));
    eng::setRandom(std::make_unique<eng::Lcg48>());

    CharacterTexts texts(dir);
    auto seedOf = [&](int s, int playerNumber, int stage) {
        return firstSeed + static_cast<unsigned>(s) * 131u + static_cast<unsigned>(playerNumber) * 7u +
               static_cast<unsigned>(stage) * 100003u;
    };
    if (byPlayer) {
        std::printf("%d seeds from %u, policy %s: player's win %% by player character and stage\n\nplayer",
                    seeds, firstSeed, policyNames[0].c_str());
        for (int stage : stages) std::printf(" %4d", stage);
        std::printf("\n");
        for (int playerNumber : players) {
            std::printf("%6d", playerNumber);
            for (int stage : stages) {
                int wins = 0;
                for (int s = 0; s < seeds; ++s) {
                    wins += fight(texts, ring, playerNumber, roster::opponentForStage(stage), *policies[0],
                                  seedOf(s, playerNumber, stage))
                                    .won
                                ? 1
                                : 0;
                }
                std::printf(" %3.0f%%", 100.0 * wins / seeds);
            }
            std::printf("\n");
        }
        return 0;
    }
    std::printf("%d seeds from %u, player characters", seeds, firstSeed);
    for (int n : players) std::printf(" %d", n);
    std::printf("; per policy: player's win %%, mean hp left (player - CPU, %% of hp_max), mean seconds\n\n");
    std::printf("stage cpu");
    for (const std::string& name : policyNames) std::printf(" | %-21s", name.c_str());
    std::printf("\n");
    for (int stage : stages) {
        const int cpuNumber = roster::opponentForStage(stage);
        std::printf("%5d %3d", stage, cpuNumber);
        for (auto& policy : policies) {
            int wins = 0, fights = 0;
            double hp = 0, seconds = 0;
            for (int playerNumber : players) {
                for (int s = 0; s < seeds; ++s) {
                    const Outcome o =
                        fight(texts, ring, playerNumber, cpuNumber, *policy, seedOf(s, playerNumber, stage));
                    wins += o.won ? 1 : 0;
                    ++fights;
                    hp += o.hpDiff;
                    seconds += o.steps / 60.0;
                }
            }
            std::printf(" | %4.0f%% %+6.1f %6.1fs   ", 100.0 * wins / fights, hp / fights, seconds / fights);
        }
        std::printf("\n");
    }
    return 0;
}
