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
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FightMatch.h"
#include "FightScoring.h"
#include "Fighter.h"
#include "GameManager.h"
#include "Roster.h"
#include "GameStates.h"
#include "GestureRecogniser.h"
#include "MatchClock.h"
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

// A touch the scripted player makes: a tap or a flick in one direction, plain or held past the
// charge time. The finger below turns it into presses, moves and lifts for the game's recogniser.
enum class Stroke { Tap, Right, Left, Up, Down };

struct Touch {
    Stroke stroke = Stroke::Tap;
    bool charged = false;
};

// The touch whose recognised code is `code` (as the first of a chain), if a touch gives it.
std::optional<Touch> touchFor(int code) {
    switch (code) {
        case ControlCode::kTap01:
            return Touch{Stroke::Tap, false};
        case ControlCode::kTapCharge:
            return Touch{Stroke::Tap, true};
        case ControlCode::kRightFlick01:
            return Touch{Stroke::Right, false};
        case ControlCode::kRightFlickCharge:
            return Touch{Stroke::Right, true};
        case ControlCode::kLeftFlick:
            return Touch{Stroke::Left, false};
        case ControlCode::kLeftFlickCharge:
            return Touch{Stroke::Left, true};
        case ControlCode::kUpFlick:
            return Touch{Stroke::Up, false};
        case ControlCode::kUpFlickCharge:
            return Touch{Stroke::Up, true};
        case ControlCode::kDownFlick:
            return Touch{Stroke::Down, false};
        case ControlCode::kDownFlickCharge:
            return Touch{Stroke::Down, true};
        default:
            return std::nullopt;  // the second and third blows of a chain come from repeating the first
    }
}

std::string touchName(const Touch& t) {
    static const char* const kNames[] = {"tap", "right", "left", "up", "down"};
    return std::string(t.charged ? "charged " : "") + kNames[static_cast<int>(t.stroke)];
}

// The player's moves of one control set, read from the character: what each touch does.
struct Gesture {
    int code = 0;
    Touch touch;
    const Motion* motion = nullptr;
    BlowTiming timing;
    bool blow = false;
};

struct Moves {
    std::vector<Gesture> blows;             // touches whose motion has a blow
    std::vector<Gesture> usable;            // every touch with a defined motion
    std::optional<Touch> stepIn, stepBack;  // a plain step forward and back, if any
};

Moves readMoves(const Fighter& f, int set) {
    Moves moves;
    int bestIn = 0, bestBack = 0;
    for (int code = 1; code <= 13; ++code) {
        const std::optional<Touch> touch = touchFor(code);
        if (!touch) continue;
        const Motion* m = f.findMotion(f.ctrlMotion[set][code]);
        if (m == nullptr || m->items.empty()) continue;
        Gesture g;
        g.code = code;
        g.touch = *touch;
        g.motion = m;
        g.timing = timingOf(*m);
        g.blow = m->attackReach > 0 && m->attackPower > 0;
        moves.usable.push_back(g);
        if (g.blow) {
            moves.blows.push_back(g);
        } else if (m->footInX > bestIn) {
            bestIn = m->footInX;
            moves.stepIn = *touch;
        } else if (m->footInX < bestBack) {
            bestBack = m->footInX;
            moves.stepBack = *touch;
        }
    }
    return moves;
}

// What a player wants in one step: touches to make one after another (none: carry on) and whether
// its thumb is on the Guard button.
struct PlayerInput {
    std::vector<Touch> touches;
    bool guard = false;
};

// The player's finger on the fight's touch screen, feeding the game's own gesture recogniser as the
// fight controls do: a press away from the buttons, then a lift (a tap) or a move past the flick
// distance (a flick) some steps later; the recogniser's hold timer runs after each match step, so a
// touch held for kChargedSteps comes out charged. The codes it recognises go to the match's queue,
// and the Guard button is held and let go through the recogniser as well. One touch at a time, and
// none while Guard is held, as with one finger and one thumb.
class Finger {
  public:
    // Steps a plain touch stays down (a quick finger), and a charged one (past the charge time).
    static constexpr int kPlainSteps = 2;
    static constexpr int kChargedSteps =
        static_cast<int>(GestureRecogniser::kChargeMicros * 60 / 1000000) + 2;

    explicit Finger(FightMatch& match, bool hasGuard) : match_(match), hasGuard_(hasGuard) {
        gestures_.reset(eng::clock().now());
    }

    bool idle() const { return !down_ && plan_.empty(); }
    bool guardHeld() const { return gestures_.guardHeld(); }

    // Before a match step, as the touch and key events come in before the scene's update.
    void act(const PlayerInput& in) {
        if (in.guard && !gestures_.guardHeld() && !down_ && hasGuard_) {
            plan_.clear();
            gestures_.holdGuard();
        } else if (!in.guard && gestures_.guardHeld()) {
            match_.releaseGuard();
            gestures_.releaseGuard();
        }
        if (gestures_.guardHeld()) return;
        if (idle()) plan_.assign(in.touches.begin(), in.touches.end());
        if (down_) {
            if (++heldSteps_ >= (touch_.charged ? kChargedSteps : kPlainSteps)) lift();
        } else if (!plan_.empty()) {
            touch_ = plan_.front();
            plan_.erase(plan_.begin());
            gestures_.press(kPoint, matchclock::now());
            down_ = true;
            heldSteps_ = 0;
        }
    }

    // After a match step: the recogniser's hold timer, and the queue time-out's reset.
    void stepped(const MatchStepResult& result) {
        gestures_.holdTimer(matchclock::now());
        for (const MatchEvent& e : result.events) {
            if (e.type != MatchEvent::Type::ControlsTimedOut) continue;
            match_.resetControls();
            gestures_.clear();
            down_ = false;
            plan_.clear();
        }
    }

  private:
    void lift() {
        down_ = false;
        constexpr float kPast = GestureRecogniser::kFlickDistance + 1.0f;
        eng::Vec2 to = kPoint;
        int code = ControlCode::kNoCode;
        switch (touch_.stroke) {
            case Stroke::Tap:
                code = gestures_.release();
                break;
            case Stroke::Right:
                to.x += kPast;
                break;
            case Stroke::Left:
                to.x -= kPast;
                break;
            case Stroke::Up:
                to.y += kPast;
                break;
            case Stroke::Down:
                to.y -= kPast;
                break;
        }
        if (touch_.stroke != Stroke::Tap) {
            code = gestures_.move(to);
            gestures_.release();  // the lift after a flick ends nothing more
        }
        match_.carryOut(kPlayerSide, FightCommand::gesture(code));
    }

    // Where the finger presses: the screen's middle, clear of the fight's buttons.
    static constexpr eng::Vec2 kPoint{400.0f, 240.0f};

    FightMatch& match_;
    bool hasGuard_;
    GestureRecogniser gestures_;
    std::vector<Touch> plan_;
    Touch touch_;
    bool down_ = false;
    int heldSteps_ = 0;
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
    // Three taps: the tap chain, as far as the character chains.
    static std::vector<Touch> tapChain() { return {Touch{}, Touch{}, Touch{}}; }

    Moves moves_;
    int watchAct_ = -1, watchItem_ = 0, watched_ = 0;
};

// Never touches the screen: every opponent should beat it.
class IdlePolicy : public Policy {
  public:
    PlayerInput decide(const Fighter&, const Fighter&, std::mt19937&) override { return {}; }
};

// Random touches as fast as the fighter takes them (a new one as soon as it can act), whatever
// happens in the ring. Touches made faster than that only pile up in the queue until it times out.
class MasherPolicy : public Policy {
  public:
    PlayerInput decide(const Fighter& me, const Fighter&, std::mt19937& rng) override {
        PlayerInput in;
        if (!ready(me)) return in;
        Touch t;
        t.stroke = static_cast<Stroke>(rng() % 5);
        t.charged = rng() % 4 == 0;
        in.touches.push_back(t);
        return in;
    }
};

// Holds Guard for half a second to a second, then taps three times, and again.
class TurtlePolicy : public Policy {
  public:
    void start(const Fighter& me, std::mt19937& rng) override {
        Policy::start(me, rng);
        guardLeft_ = 30 + static_cast<int>(rng() % 31);
        tapping_ = false;
    }
    PlayerInput decide(const Fighter&, const Fighter&, std::mt19937& rng) override {
        PlayerInput in;
        if (guardLeft_ > 0) {
            --guardLeft_;
            in.guard = true;
            if (guardLeft_ == 0) tapping_ = true;
            return in;
        }
        if (tapping_) {
            tapping_ = false;
            in.touches = tapChain();
            tapSteps_ = 3 * (Finger::kPlainSteps + 1);
            return in;
        }
        if (--tapSteps_ <= 0) guardLeft_ = 30 + static_cast<int>(rng() % 31);
        return in;
    }

  private:
    int guardLeft_ = 0;
    int tapSteps_ = 0;
    bool tapping_ = false;
};

// Repeats one move: walks in until it reaches, then throws it whenever the fighter can act and has
// the stamina for it. The tool tries every blow of set A as the move and keeps the best.
class SweeperPolicy : public Policy {
  public:
    // Which of the fighter's blows (in the order readMoves lists them) it repeats.
    void choose(std::size_t blow) { choice_ = blow; }
    std::optional<Touch> chosen(const Fighter& me) const {
        const Moves moves = readMoves(me, 0);
        if (choice_ >= moves.blows.size()) return std::nullopt;
        return moves.blows[choice_].touch;
    }
    PlayerInput decide(const Fighter& me, const Fighter& cpu, std::mt19937&) override {
        PlayerInput in;
        if (!ready(me) || choice_ >= moves_.blows.size()) return in;
        const Gesture& g = moves_.blows[choice_];
        if (reaches(*g.motion, gap(me, cpu))) {
            if (me.stamina >= g.motion->consumeStamina) in.touches.push_back(g.touch);
        } else if (moves_.stepIn) {
            in.touches.push_back(*moves_.stepIn);
        }
        return in;
    }

  private:
    std::size_t choice_ = 0;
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
        // Sweeps and throws go through a guard: it steps out of their way instead.
        const bool unguardable = cpuBlow && (cm->attackTarget == 5 || cm->attackTarget == 6);
        const bool cpuStuck = (cpuBlow && !windingUp) || (cpu.curAct >= 4 && cpu.curAct <= 10);

        // Keep the guard up until the blow has passed.
        if (guarding_ && windingUp) {
            in.guard = true;
            return in;
        }
        guarding_ = false;
        if (threat && unguardable) {
            if (ready(me) && moves_.stepBack) in.touches.push_back(*moves_.stepBack);
            return in;
        }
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
                const int fingerSteps = g.touch.charged ? Finger::kChargedSteps : Finger::kPlainSteps;
                if (g.timing.stepsToHit + fingerSteps > left + 2) continue;
                if (best == nullptr || g.motion->attackPower > best->motion->attackPower) best = &g;
            }
            if (best != nullptr) {
                in.touches.push_back(best->touch);
                return in;
            }
        }
        if (tired) {
            // Rest out of the CPU's range; against the ropes behind a guard, which drains a
            // little stamina but blocks what comes (standing there lost more fights).
            if (d < 330.0f && moves_.stepBack && me.posX > 200.0f) {
                in.touches.push_back(*moves_.stepBack);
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
            if (moves_.stepIn && rng() % 3 == 0) in.touches.push_back(*moves_.stepIn);
            return in;
        }
        if (cpuBlow || rng() % 4 != 0) return in;
        // In range and the CPU is not attacking: the tap chain while the stamina lasts, else one of
        // the blows that reach from here, the quick ones more often.
        const Motion* tap = me.findMotion(me.ctrlMotion[0][ControlCode::kTap01]);
        const int state = cm != nullptr ? cm->hitState : 0;
        if (tap != nullptr && tap->attackReach > 0 && reaches(*tap, d) && me.stamina > cost / 2 &&
            canLand(tap->attackTarget, state) && rng() % 2 == 0) {
            in.touches = tapChain();
            return in;
        }
        std::vector<const Gesture*> options;
        for (const Gesture& g : moves_.blows) {
            if (g.motion->consumeStamina > me.stamina - cost / 5 || !reaches(*g.motion, d)) continue;
            if (!canLand(g.motion->attackTarget, state)) continue;
            options.push_back(&g);
            if (g.timing.stepsToHit <= 6) options.push_back(&g);
        }
        if (!options.empty()) in.touches.push_back(options[rng() % options.size()]->touch);
        return in;
    }

  private:
    static bool isIdleOrGuard(const Fighter& f) { return isIdle(f) || f.curAct == 10; }
    int reaction_;
    bool guarding_ = false;
};

std::unique_ptr<Policy> makePolicy(const std::string& name) {
    if (name == "idle") return std::make_unique<IdlePolicy>();
    if (name == "masher") return std::make_unique<MasherPolicy>();
    if (name == "turtle") return std::make_unique<TurtlePolicy>();
    if (name == "sweeper") return std::make_unique<SweeperPolicy>();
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
    // begin() seeds the match's generator from the clock; it is seeded again below.
    match.player = std::make_unique<Fighter>();
    match.opponent = std::make_unique<Fighter>();
    if (!texts.load(playerNumber, match.player.get()) || !texts.load(cpuNumber, match.opponent.get()))
        std::exit(2);
    match.player->initialize(1);
    match.opponent->initialize(2);
    match.begin(ring);
    match.seedRandom(static_cast<long>(seed));
    std::mt19937 rng(seed * 7919u + 17u);
    const Fighter& player = *match.player;
    const Fighter& cpu = *match.opponent;
    policy.start(player, rng);

    Finger finger(match, roster::character(playerNumber).hasGuard);
    Outcome out;
    while (match.fightPhase <= FightPhase::kFight) {
        MatchInput input;
        if (match.fightPhase == FightPhase::kFight) {
            finger.act(policy.decide(player, cpu, rng));
            input.guardHeld = finger.guardHeld();
            ++out.steps;
        }
        const MatchStepResult result = match.step(input);
        eng::clock().onTick();
        if (match.fightPhase <= FightPhase::kKnockOutCalled) finger.stepped(result);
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
        "                      [--policies idle,masher,turtle,sweeper,sensible,expert] [--stages 1-12 list]\n"
        "                      [--by-player] [--heat-map FILE.png] [--jobs N]\n"
        "--by-player: the first policy's win %% for each player character (rows) and stage (columns)\n"
        "--heat-map: the same as a picture (implies --by-player)\n"
        "--jobs: fights played by this many processes at once\n");
}

// Runs work(0) .. work(count - 1), each in a child process of its own with at most `jobs` at once,
// and returns their texts in order; in this process when jobs is 1. Every fight sets up the game's
// shared state, so processes, not threads.
std::vector<std::string> runAll(int count, int jobs, const std::function<std::string(int)>& work) {
    std::vector<std::string> results(static_cast<std::size_t>(count));
    if (jobs <= 1) {
        for (int i = 0; i < count; ++i) results[static_cast<std::size_t>(i)] = work(i);
        return results;
    }
    std::fflush(stdout);
    struct Child {
        pid_t pid;
        int fd;
        int index;
    };
    std::vector<Child> running;
    int next = 0;
    while (next < count || !running.empty()) {
        while (next < count && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                std::perror("pipe");
                std::exit(2);
            }
            const pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(2);
            }
            if (pid == 0) {
                close(fds[0]);
                const std::string text = work(next);
                std::size_t done = 0;
                while (done < text.size()) {
                    const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
                    if (n <= 0) _exit(2);
                    done += static_cast<std::size_t>(n);
                }
                _exit(0);
            }
            close(fds[1]);
            running.push_back({pid, fds[0], next++});
        }
        // Read the first child to the end (its lift of the pipe ends the text), then reap it.
        const Child child = running.front();
        running.erase(running.begin());
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(child.fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        close(child.fd);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a fight process failed\n");
            std::exit(2);
        }
        results[static_cast<std::size_t>(child.index)] = text;
    }
    return results;
}

// The by-player table as a picture: one cell per player character and stage, coloured from red
// (the player never wins) through yellow to green (always wins), with the figure written in it.
bool writeHeatMap(const std::string& path, const std::vector<int>& players, const std::vector<int>& stages,
                  const std::vector<std::vector<double>>& rates, const std::string& title) {
    const double cell = 68, left = 150, top = 120;
    const int width = static_cast<int>(left + cell * static_cast<double>(stages.size()) + 20);
    const int height = static_cast<int>(top + cell * static_cast<double>(players.size()) + 50);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_font_size(cr, 17);
    cairo_move_to(cr, 12, 28);
    cairo_show_text(cr, title.c_str());
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, 12, 52);
    cairo_show_text(cr, "rows: the player's character; columns: the stage and its opponent");
    const auto centred = [&](const std::string& text, double x, double y) {
        cairo_text_extents_t ext;
        cairo_text_extents(cr, text.c_str(), &ext);
        cairo_move_to(cr, x - ext.width / 2 - ext.x_bearing, y);
        cairo_show_text(cr, text.c_str());
    };
    for (std::size_t c = 0; c < stages.size(); ++c) {
        const double x = left + cell * static_cast<double>(c) + cell / 2;
        cairo_set_font_size(cr, 13);
        centred("stage " + std::to_string(stages[c]), x, top - 26);
        cairo_set_font_size(cr, 10);
        centred(std::string(roster::character(roster::opponentForStage(stages[c])).name), x, top - 10);
    }
    for (std::size_t r = 0; r < players.size(); ++r) {
        const double y = top + cell * static_cast<double>(r);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_set_font_size(cr, 13);
        cairo_move_to(cr, 12, y + cell / 2 + 5);
        cairo_show_text(cr, (std::to_string(players[r]) + " " + roster::character(players[r]).name).c_str());
        for (std::size_t c = 0; c < stages.size(); ++c) {
            const double rate = rates[r][c];
            // Red to yellow to green.
            const double red = rate < 0.5 ? 0.90 : 0.90 - (rate - 0.5) * 2 * 0.65;
            const double green = rate < 0.5 ? 0.25 + rate * 2 * 0.60 : 0.85 - (rate - 0.5) * 2 * 0.15;
            cairo_set_source_rgb(cr, red, green, 0.25);
            cairo_rectangle(cr, left + cell * static_cast<double>(c) + 1, y + 1, cell - 2, cell - 2);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
            cairo_set_font_size(cr, 15);
            char text[16];
            std::snprintf(text, sizeof text, "%.0f%%", rate * 100);
            centred(text, left + cell * static_cast<double>(c) + cell / 2, y + cell / 2 + 5);
        }
    }
    cairo_surface_flush(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = ZARVOK_CHARACTER_DIR;
    std::string ringPicture = ZARVOK_RING_PICTURE;
    int seeds = 20;
    unsigned firstSeed = 1000;
    std::vector<int> players = {1, 3, 8, 12};
    std::vector<std::string> policyNames = {"idle", "masher", "turtle", "sweeper", "sensible", "expert"};
    std::vector<int> stages = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bool byPlayer = false;
    std::string heatMap;
    int jobs = 1;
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
        } else if (arg == "--heat-map" && hasValue) {
            heatMap = argv[++i];
            byPlayer = true;
        } else if (arg == "--jobs" && hasValue) {
            jobs = std::max(1, std::atoi(argv[++i]));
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
    if (policyNames.empty()) {
        usage();
        return 1;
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
    // One player character against one stage's opponent over every seed. The sweeper plays each of
    // the character's blows as its one move and keeps the best (named in `best`).
    struct Tally {
        int wins = 0, fights = 0;
        double hp = 0, seconds = 0;
        std::string best;
    };
    auto play = [&](Policy& policy, int playerNumber, int stage) {
        const int cpuNumber = roster::opponentForStage(stage);
        auto* sweeper = dynamic_cast<SweeperPolicy*>(&policy);
        std::size_t choices = 1;
        if (sweeper != nullptr) {
            Fighter probe;
            if (!texts.load(playerNumber, &probe)) std::exit(2);
            probe.initialize(1);
            choices = std::max<std::size_t>(readMoves(probe, 0).blows.size(), 1);
        }
        Tally best;
        for (std::size_t choice = 0; choice < choices; ++choice) {
            Tally t;
            if (sweeper != nullptr) sweeper->choose(choice);
            for (int s = 0; s < seeds; ++s) {
                const Outcome o =
                    fight(texts, ring, playerNumber, cpuNumber, policy, seedOf(s, playerNumber, stage));
                t.wins += o.won ? 1 : 0;
                ++t.fights;
                t.hp += o.hpDiff;
                t.seconds += o.steps / 60.0;
            }
            if (sweeper != nullptr) {
                Fighter probe;
                texts.load(playerNumber, &probe);
                probe.initialize(1);
                const std::optional<Touch> touch = sweeper->chosen(probe);
                t.best = touch ? touchName(*touch) : "-";
            }
            if (choice == 0 || t.wins > best.wins) best = t;
        }
        return best;
    };

    if (byPlayer) {
        const std::vector<std::string> rows = runAll(static_cast<int>(players.size()), jobs, [&](int row) {
            std::string text;
            for (int stage : stages) {
                text +=
                    std::to_string(play(*policies[0], players[static_cast<std::size_t>(row)], stage).wins);
                text += ' ';
            }
            return text;
        });
        std::printf("%d seeds from %u, policy %s: player's win %% by player character and stage\n\nplayer",
                    seeds, firstSeed, policyNames[0].c_str());
        for (int stage : stages) std::printf(" %4d", stage);
        std::printf("\n");
        std::vector<std::vector<double>> rates;
        for (std::size_t r = 0; r < players.size(); ++r) {
            std::printf("%6d", players[r]);
            std::stringstream in(rows[r]);
            rates.emplace_back();
            int wins = 0;
            while (in >> wins) {
                rates.back().push_back(static_cast<double>(wins) / seeds);
                std::printf(" %3.0f%%", 100.0 * wins / seeds);
            }
            std::printf("\n");
        }
        if (!heatMap.empty()) {
            char title[160];
            std::snprintf(title, sizeof title, "%s player's win rate, %d seeds from %u",
                          policyNames[0].c_str(), seeds, firstSeed);
            if (!writeHeatMap(heatMap, players, stages, rates, title)) {
                std::fprintf(stderr, "%s: cannot write the picture\n", heatMap.c_str());
                return 2;
            }
        }
        return 0;
    }
    const std::vector<std::string> rows = runAll(static_cast<int>(stages.size()), jobs, [&](int index) {
        const int stage = stages[static_cast<std::size_t>(index)];
        char cellText[64];
        std::snprintf(cellText, sizeof cellText, "%5d %3d", stage, roster::opponentForStage(stage));
        std::string line = cellText, notes;
        for (auto& policy : policies) {
            Tally sum;
            for (int playerNumber : players) {
                const Tally t = play(*policy, playerNumber, stage);
                sum.wins += t.wins;
                sum.fights += t.fights;
                sum.hp += t.hp;
                sum.seconds += t.seconds;
                if (!t.best.empty()) {
                    std::snprintf(cellText, sizeof cellText, " | %-14s %3.0f%%", t.best.c_str(),
                                  100.0 * t.wins / t.fights);
                    notes += cellText;
                }
            }
            std::snprintf(cellText, sizeof cellText, " | %4.0f%% %+6.1f %6.1fs ",
                          100.0 * sum.wins / sum.fights, sum.hp / sum.fights, sum.seconds / sum.fights);
            line += cellText;
        }
        return line + "\n" + notes + "\n";
    });
    std::printf("%d seeds from %u, player characters", seeds, firstSeed);
    for (int n : players) std::printf(" %d", n);
    std::printf("; per policy: player's win %%, mean hp left (player - CPU, %% of hp_max), mean seconds\n\n");
    std::printf("stage cpu");
    for (const std::string& name : policyNames) std::printf(" | %-20s", name.c_str());
    std::printf("\n");
    std::string sweeperNotes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t cut = rows[i].find('\n');
        std::printf("%s\n", rows[i].substr(0, cut).c_str());
        const std::string notes = rows[i].substr(cut + 1, rows[i].size() - cut - 2);
        if (!notes.empty()) {
            char stageText[16];
            std::snprintf(stageText, sizeof stageText, "%5d", stages[i]);
            sweeperNotes += stageText + notes + "\n";
        }
    }
    if (!sweeperNotes.empty()) {
        std::printf("\nsweeper's best move and its win %% per player character\n\nstage");
        for (int n : players) std::printf(" | %-19d", n);
        std::printf("\n%s", sweeperNotes.c_str());
    }
    return 0;
}
