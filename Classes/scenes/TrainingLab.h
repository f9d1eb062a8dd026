// The training lab of practice mode: aids a player switches on by key or from a small on-screen
// menu, all off at the start. Hit boxes (the body boxes, and the reach box of a blow on the step it
// is resolved), a frame meter under the gauges with the last exchange's start-up, recovery and
// advantage, the player's last gestures as the recogniser measured them, step control (freeze,
// one step, slow motion), the opponent's behaviour, refilled hp and stamina, and a reset of both
// fighters' places. With every aid off it does no work in a step and allocates nothing.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FightMatch.h"
#include "GestureRecogniser.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

class KeyBindings;

namespace eng {
class Label;
class Sprite;
}  // namespace eng

// The lab's keys: letters the fight does not use by default (a letter bound to the fight in
// controls.conf stays the fight's).
struct TrainingLabKeys {
    eng::KeyCode hitBoxes = eng::KeyCode::B;
    eng::KeyCode frameMeter = eng::KeyCode::F;
    eng::KeyCode inputDisplay = eng::KeyCode::I;
    eng::KeyCode freeze = eng::KeyCode::T;
    eng::KeyCode advance = eng::KeyCode::N;
    eng::KeyCode slowMotion = eng::KeyCode::Y;
    eng::KeyCode opponent = eng::KeyCode::O;
    eng::KeyCode opponentMove = eng::KeyCode::U;
    eng::KeyCode refill = eng::KeyCode::R;
    eng::KeyCode reset = eng::KeyCode::X;
    eng::KeyCode menu = eng::KeyCode::H;
};

class TrainingLab : public GestureObserver {
  public:
    // Tags (and z-orders) of the lab's nodes: its layer over the fight's labels, its boxes over
    // the fighters on the ring, and the button that opens its menu.
    static constexpr int kTagLayer = 5100;
    static constexpr int kTagBoxes = 5101;
    static constexpr int kTagButton = 5102;

    // What a fighter did in one step, as the frame meter colours it.
    enum class Cell { Idle, StartUp, Resolved, Recovery, HitStun, GuardStun, Down };
    // How the opponent behaves: standing still (practice's own rule), as the computer in a free
    // fight, always guarding, or repeating one move.
    enum class Opponent { Still, Cpu, Guarding, Repeating };

    // A box in the ring's coordinates (those of the fighters' positions), lower-left corner first.
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
        int side = kPlayerSide;
        bool reach = false;  // a reach box; else a body box
    };
    // The last exchange's numbers, in steps, counted as the frame data counts them.
    struct Exchange {
        int attacker = kPlayerSide;
        int startUp = 0;
        int recovery = 0;
        int advantage = 0;  // steps the attacker could act before the defender
    };

    static constexpr TrainingLabKeys kKeys{};
    // Cells the frame meter keeps per fighter, and steps a reach box stays on show.
    static constexpr int kMeterCells = 80;
    static constexpr int kReachShownSteps = 20;

    // `hud` holds the lab's layer and button, `ring` its boxes (the fighters' parent); `reset` is
    // called after both fighters were put back, for the scene to refresh what it shows of them.
    TrainingLab(FightMatch& match, GestureRecogniser& gestures, eng::Node& hud, eng::Node& ring,
                std::function<void()> reset);
    ~TrainingLab() override;
    TrainingLab(const TrainingLab&) = delete;
    TrainingLab& operator=(const TrainingLab&) = delete;

    // --- Called by the fight scene.
    // Before a tick's match step: whether the step runs (step control), with the opponent's
    // guard set in `input` and a repeated move queued.
    bool beforeStep(MatchInput& input);
    // After the step ran.
    void afterStep(const MatchStepResult& result);
    // A key pressed in the fight; true when it was one of the lab's (keys bound to the fight
    // are left to the fight).
    bool keyPressed(eng::KeyCode key, const KeyBindings& fightKeys);
    // A touch-down (scene coordinates); true when it hit the lab's button or menu.
    bool touchBegan(const eng::Vec2& at);

    // --- Switches, also for tests.
    void setHitBoxes(bool on);
    void setFrameMeter(bool on);
    void setInputDisplay(bool on);
    void setFrozen(bool on);
    void advanceOneStep();
    // 1, 2 or 4: one match step every that many ticks.
    void setSlowMotion(int divisor);
    void setOpponent(Opponent o);
    // The opponent's repeated move: the next move of its control tables (set A's codes, then B's).
    void nextRepeatedMove();
    void setRefill(bool on);
    void resetFighters();
    void setMenuShown(bool on);

    bool hitBoxes() const { return hitBoxes_; }
    bool frameMeter() const { return frameMeter_; }
    bool inputDisplay() const { return inputDisplay_; }
    bool frozen() const { return frozen_; }
    int slowMotion() const { return slow_; }
    Opponent opponent() const { return opponent_; }
    int repeatedAction() const { return repeatedAction_; }
    bool refill() const { return refill_; }
    bool menuShown() const { return menuShown_; }
    // Whether any aid is on (with none, a step costs the lab nothing).
    bool anyOn() const;

    // --- What the lab shows, for tests.
    const std::vector<Box>& boxes() const { return boxes_; }
    // The meter's cells of one side, oldest first.
    const std::deque<Cell>& meter(int side) const { return meter_[static_cast<std::size_t>(side)]; }
    const std::optional<Exchange>& lastExchange() const { return lastExchange_; }
    const std::deque<GestureReading>& readings() const { return readings_; }
    // The lab's layer on the HUD (nullptr until an aid first needs it).
    eng::Node* layer() const { return layer_; }

    static eng::Color3B colourOf(Cell c);
    // Where the meter's cell `index` (0 = oldest) of a side stands on the screen, and the input
    // display's upper-left corner (design units of the fight's layer).
    static eng::Rect meterCell(int side, int index);
    static eng::Vec2 inputDisplayCorner();
    // One line of the input display for a reading ("charged up flick  dy +52/40  held 117/90 ms").
    static std::string describe(const GestureReading& r);

    // GestureObserver.
    void gestureRecognised(const GestureReading& reading) override;

  private:
    // What the exchange tracker knows of one attacker's current blow, in the lab's step count.
    struct Tracking {
        bool active = false;
        long start = 0, resolved = -1, attackerFree = -1, defenderFree = -1;
    };
    // Does what a lab key does; false for any other key.
    bool apply(eng::KeyCode key);
    void ensureLayer();
    void buildMeter();
    void buildBoxes();
    void buildInputLabel();
    void buildMenu();
    void refreshMenu();
    void refreshBoxes();
    void refreshMeter();
    void refreshInput();
    void track(int side, const Fighter& attacker, const Fighter& defender, int result);
    // What a fighter was at the start of a step: its motion, entry and whether it took commands.
    struct Before {
        int act = -1;
        int item = -1;
        bool takesCommands = false;
    };
    Cell cellOf(const Fighter& f, const Before& before, int result) const;
    std::vector<int> opponentMoves() const;
    void showChanges();

    FightMatch& match_;
    GestureRecogniser& gestures_;
    eng::Node& hud_;
    eng::Node& ring_;
    std::function<void()> reset_;

    bool hitBoxes_ = false;
    bool frameMeter_ = false;
    bool inputDisplay_ = false;
    bool frozen_ = false;
    bool advancePending_ = false;
    int slow_ = 1;
    long ticks_ = 0;
    Opponent opponent_ = Opponent::Still;
    int repeatedIndex_ = 0;
    int repeatedAction_ = -1;
    bool refill_ = false;
    bool menuShown_ = false;

    long steps_ = 0;
    std::vector<Box> boxes_;
    int reachShown_ = 0;
    Box reachBox_;
    std::array<std::deque<Cell>, 2> meter_;
    std::array<Tracking, 2> tracking_;
    // A blow whose attacker acts again before its defender does: it waits for the defender.
    std::array<Tracking, 2> waiting_;
    std::array<Before, 2> before_;
    std::array<int, 2> lastAct_{{-1, -1}};
    std::array<int, 2> lastItem_{{-1, -1}};
    std::optional<Exchange> lastExchange_;
    std::deque<GestureReading> readings_;

    // Nodes, owned by the tree.
    eng::Node* button_ = nullptr;
    eng::Node* layer_ = nullptr;
    eng::Node* boxLayer_ = nullptr;
    std::vector<eng::Node*> boxNodes_;  // two bodies, then the reach box
    std::array<std::vector<eng::Sprite*>, 2> meterCells_;
    eng::Node* meterNode_ = nullptr;
    eng::Label* exchangeLabel_ = nullptr;
    eng::Label* inputLabel_ = nullptr;
    eng::Node* menu_ = nullptr;
    eng::Label* menuLabel_ = nullptr;
};
