// One combatant of a match: its records (statistics, control tables, motions, CPU scripts), the
// motion state machine, the control queue, movement, attack resolution, regeneration and the
// computer's decisions. Plain C++: what it reads besides its own records (the ring, a random
// generator, where its sounds go) it is given in a FighterContext.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace eng {
class Random;
}

// Where a fighter's sounds go: a motion's sound when it starts, a blow's hit or guard sound, the
// computer's switch sound.
class EffectSink {
  public:
    virtual ~EffectSink() = default;
    virtual void playEffect(const std::string& name) = 0;
};

// What a fighter reads besides its own records: the ring's sides (movement stops short of them, and
// the computer measures its room to the right one), the generator the computer's decisions draw
// from, and where its sounds go. A match owns one and hands it to both its fighters; a fighter on
// its own (a test) is given one the same way. It must outlive the fighter's use of it.
struct FighterContext {
    float stageLeft = 0.0f;
    float stageRight = 0.0f;
    eng::Random* random = nullptr;  // required by the computer's turn
    EffectSink* effects = nullptr;  // nullptr: silent
};

// One frame entry of a motion.
struct MotionItem {
    int count = 0;         // held for count x 2 further steps after the step that entered it; < 0 holds
    int numInTexture = 0;  // sheet index x 100 + cell (0-23)
    int ctrlable = 0;      // 1: accepts a new command while shown
    // In-between pictures of the entry's first steps (step k of the entry shows inbetweens[k]), so a
    // blow travels and a stance breathes; the later steps show numInTexture. Pictures only: no rule
    // reads them.
    std::vector<int> inbetweens;
    MotionItem() = default;
    MotionItem(int count_, int numInTexture_, int ctrlable_)
        : count(count_), numInTexture(numInTexture_), ctrlable(ctrlable_) {}
    // The picture shown on the entry's step `stepInEntry` (the fighter's itemFrames).
    int pictureAt(int stepInEntry) const {
        return stepInEntry >= 0 && stepInEntry < static_cast<int>(inbetweens.size())
                   ? inbetweens[static_cast<std::size_t>(stepInEntry)]
                   : numInTexture;
    }
    // The picture of a stance held `stepsHeld` steps (the guard while Guard is held, which the rules
    // restart every step): the in-betweens in a loop, so the held stance breathes; an entry without
    // them shows its own picture. The list may be longer than the entry's steps: playing through,
    // the entry shows its first pictures; held, all of them.
    int heldPictureAt(int stepsHeld) const {
        if (inbetweens.empty() || stepsHeld < 0) return numInTexture;
        return inbetweens[static_cast<std::size_t>(stepsHeld) % inbetweens.size()];
    }
};

// One action of a character: frames plus the numbers that govern cost, movement and the attack.
struct Motion {
    std::string actName;
    int motionNum = 0;
    int consumeStamina = 0;
    int hitState = 0;
    int footInX = 0;
    int footInY = 0;
    int attackIndex = 0;
    int attackReach = 0;
    int attackTarget = 0;
    int attackPower = 0;
    int attackStopPower = 0;
    int attackStopBack = 0;
    int guardcrush = 0;
    float counterBy = 1.0f;
    int guardpoint = 0;
    int impact = 0;
    int next = 0;
    std::string sound;
    std::string hitsound;
    std::vector<MotionItem> items;

    Motion() = default;
    Motion(std::string actName_, int motionNum_, int consumeStamina_, int hitState_, int footInX_,
           int footInY_, int attackIndex_, int attackReach_, int attackTarget_, int attackPower_,
           int attackStopPower_, int attackStopBack_, int guardcrush_, float counterBy_, int guardpoint_,
           int impact_, int next_, std::string sound_, std::string hitsound_, std::vector<MotionItem> items_);
};

// One step of a computer script line.
struct AIToken {
    int action = 0;
    int isLast = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    AIToken() = default;
    AIToken(int action_, int isLast_, int r1, int r2)
        : action(action_), isLast(isLast_), reserved1(r1), reserved2(r2) {}
};

// What the computer's turn did in one step, for the fight scene to show.
struct CpuTurnResult {
    bool switchedSet = false;  // the control set was toggled: refresh the picture, the switch sound played
    bool refused = false;      // a requested motion was refused for lack of stamina: show "OverHeat!!"
    int idlingChoice = -1;     // 0, 1, 3, 4, or -1 when no decision was made in this step
};

class Fighter {
  public:
    // A fighter with no records and an empty context (a ring of width 0, no generator, silent).
    Fighter();
    // curMotion points into this fighter's own motions, so a copy would point into the original.
    Fighter(const Fighter&) = delete;
    Fighter& operator=(const Fighter&) = delete;

    // --- Records (fields in record order; scenes read and write them directly).
    int side = 1;
    float posX = 0, posY = 0;
    float knockBack = 0;
    int curAct = 100;
    int curItem = 0;
    int itemFrames = 0;
    int damageHold = 0;
    int ctrlSet = 0;
    int attackDone = 0;
    int hp = 0;
    int stamina = 0;
    int hpLimit = 0;
    int staminaLimit = 0;
    int number = 0;
    std::string name;
    int weight = 0;
    int hpMax = 0;
    int hpRec = 0;
    int stmnMax = 0;
    int stmnRec = 0;
    int tapChainMax[2] = {1, 1};
    int flickChainMax[2] = {1, 1};
    float moveSpeed = 0;
    int ctrlMotion[2][14] = {};
    int maai[2] = {0, 0};
    int maaiFar = 0;
    int suitableDistance[2] = {0, 0};
    int avoidanceDistance[2] = {0, 0};
    int thinkStyle[2] = {0, 0};
    std::string imageFile[11];
    std::string imageDownEffect;
    std::map<int, Motion> motions;
    const Motion* curMotion = nullptr;  // the motion stored under curAct
    std::vector<int> ctrlQueue;
    int queueWait = 0;
    int tapCount = 0;
    int flickCount = 0;
    double tapChainStart = -1.0;
    double flickChainStart = -1.0;
    std::map<int, std::vector<std::vector<AIToken>>> aiScripts;
    int aiLine = 0;

    // The ring, generator and sounds this fighter uses (nullptr: the empty context).
    void setContext(const FighterContext* context);
    const FighterContext& context() const { return *context_; }

    // --- Records.
    void initialize(int side);
    void setMotion(int actNum, Motion motion);
    const Motion* getCurrentMotion() const { return curMotion; }
    void resetMotion();
    void setAIToken(int key, const std::vector<std::vector<int>>& lines);

    // --- Motion state machine.
    int updateMotion();
    int updateMotion_Normal();
    int updateMotion_Damage();
    // False only when the stamina does not cover the motion's cost; an action this fighter does
    // not define changes nothing (a valid character file defines every action it names).
    bool changeMotion(int actNum, bool force);
    bool changeMotion_Ctrl(int code);
    bool changeMotion_Cpu(int actNum);
    // -1 when the hit was guarded, else 1 when the reaction started and 0 when it was refused.
    int changeMotion_Damage(int attackKind, int guardValue);

    // --- Control queue.
    void resetControlSeaquence();
    void initControlVariable();
    void insertControlSeaquence(int value);
    // Takes the first entry; -1 (no code, no action) when the queue is empty.
    int getDataControlSeaquence();
    bool checkControlOK() const;
    bool timeOutControlVariable();

    // --- Movement, attack, recovery.
    Fighter* recover();
    void movePosition(Fighter* opponent);
    int doAttack(Fighter* defender);

    // --- Computer opponent.
    int switchAiIdlingFlag(Fighter* opponent);

    // --- Match-loop work kept beside the model so the scene only calls it.
    // The player's queue: when checkControlOK, take one code and changeMotion_Ctrl it. Returns false
    // only when a change was refused for lack of stamina.
    bool servePlayerQueue();
    // The computer's turn for this step (stance switch, idling decision, queue), against the player.
    CpuTurnResult runCpuTurn(Fighter* player);

    // The frame entry on show. Without a current motion (an unfilled fighter), or with curItem out
    // of range, an entry that holds still and accepts no command.
    const MotionItem& currentItem() const;

    // The motion stored under an action number, or nullptr.
    const Motion* findMotion(int actNum) const;

  private:
    void startMotion(int actNum);
    void playEffect(const std::string& name) const;
    // A draw of the context's generator.
    long draw() const;

    const FighterContext* context_;
};

// Nearest integer, halves away from zero, of a single-precision value (saturated to the int range).
int roundHalfAway(float value);
