// The fighter model: records, motion stepping and changes, the control queue, movement, attack
// resolution, regeneration and the computer's decisions, stepped once per 60 Hz match step.
#include "Fighter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "eng/Log.h"
#include "eng/Random.h"

namespace {

// Fixed action numbers.
constexpr int kFirstDamageAct = 4;
// The guard reaction, action 10, is the upper end of this range, so a guarding fighter is also
// stepped by updateMotion_Damage and leaves its motion under the damage rules.
constexpr int kLastDamageAct = 10;
constexpr int kGuardReactionAct = 10;
// The neutral stance of control set 0. Set 1 has its own a hundred higher, so code that needs the
// current one forms ctrlSet * 100 + 100.
constexpr int kNeutralStanceA = 100;

// Dimensions in design units.
constexpr float kMoveHalfWidth = 48.0f;
// Measured from the fighter's front edge, not its centre: side 1 moves only if posX + 48 stays
// beyond stageLeft + 80, which keeps its centre more than 32 from the side.
constexpr float kRingMargin = 80.0f;
// Narrower than the movement half width. A step is taken only if it leaves the centres more than
// 96 apart, so at that spacing a blow needs a reach above 64 to touch the body box.
constexpr float kHitHalfWidth = 32.0f;
constexpr float kBoxHalfHeight = 128.0f;

// Steps a non-empty player queue may wait before the fight scene resets the control state.
constexpr int kQueueTimeOutSteps = 180;

const std::string kGuardSound = "sound/Guard.mp3";
const std::string kSwitchSound = "sound/switch.mp3";

// Character data may hold any int: sums and products are formed in 64 bits and saturated back.
using Wide = long long;
// Clamps to the int range instead of wrapping. Callers must widen one operand to Wide before the
// arithmetic, otherwise the overflow has already happened when the value arrives here.
int saturate(Wide value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool isDamageAct(int act) {
    return act >= kFirstDamageAct && act <= kLastDamageAct;
}

const FighterContext kEmptyContext{};

// Whether an attack of kind a connects with a defender whose motion has hit state h, and its factor.
struct HitRule {
    int hitState;
    unsigned kindMask;  // bit k set: kind k connects
    float factor;
};
// Builds the bit mask for a HitRule: {4, 5} gives 16 + 32 = 48. Each listed kind must lie between
// 0 and 31 for the shift to be defined.
constexpr unsigned kinds(std::initializer_list<int> list) {
    unsigned mask = 0;
    for (int k : list) mask |= 1u << k;
    return mask;
}
// clang-format off
constexpr HitRule kHitRules[] = {
    {0, kinds({1, 2, 3, 6, 7}), 1.0f},
    {0, kinds({4, 5}),          0.7f},
    {1, kinds({4, 5, 6, 7}),    1.0f},
    {2, kinds({1, 2, 3, 6, 7}), 1.0f},
    {4, kinds({4, 5, 6}),       0.8f},
};
// clang-format on

// Returns the factor, or a negative value when the attack cannot connect.
float hitFactor(int hitState, int kind) {
    // Shifting a 32-bit value by a negative amount or by 32 or more is undefined, so such kinds
    // are turned away before the mask test.
    if (kind < 0 || kind > 31) return -1.0f;
    // A pair without a row is a miss. Kind 1 passes over a defender in hit state 1, and hit state
    // 3 has no row, so nothing connects with it.
    for (const HitRule& rule : kHitRules) {
        if (rule.hitState == hitState && (rule.kindMask & (1u << kind)) != 0) return rule.factor;
    }
    return -1.0f;
}

// One cell of the idling tables: r < t1 gives c1, else r < t2 gives c2, else `otherwise`.
// A threshold of 0 never matches, so {0, 0, 0, 0, 4} is a plain 4.
struct Choice {
    int t1, c1, t2, c2, otherwise;
    // With {60, 4, 90, 3, 1}, r from 0 to 59 gives 4, 60 to 89 gives 3 and 90 to 99 gives 1. The
    // second threshold is cumulative, so the chances are 60, 30 and 10 percent.
    int pick(int r) const { return r < t1 ? c1 : (r < t2 ? c2 : otherwise); }
};
constexpr Choice always(int c) {
    return {0, 0, 0, 0, c};
}
constexpr Choice below(int t, int c, int otherwise) {
    return {t, c, 0, 0, otherwise};
}
constexpr Choice below2(int t1, int c1, int t2, int c2, int otherwise) {
    return {t1, c1, t2, c2, otherwise};
}

// [style][stamina band: high, mid, low]
using StyleTable = Choice[3][3];

// The cells hold the idling choices that runCpuTurn acts on: 0 does nothing, 1 and 3 start the
// action that far above the neutral stance, and 4 queues a script line.
constexpr StyleTable kOpenNearFresh = {
    {below(80, 4, 3), below2(60, 4, 90, 3, 1), below(80, 3, 1)},
    {always(4), below2(40, 4, 90, 3, 1), always(1)},
    {always(4), always(4), below(98, 3, 1)},
};
// The three rows are equal, so against a tired opponent at close range only the stamina band
// matters, not the style.
constexpr StyleTable kOpenNearTired = {
    {always(4), always(4), below(95, 3, 1)},
    {always(4), always(4), below(95, 3, 1)},
    {always(4), always(4), below(95, 3, 1)},
};
constexpr StyleTable kOpenFar = {
    {below(40, 4, 0), always(0), always(0)},
    {below(40, 4, 0), below(20, 4, 0), below(10, 3, 0)},
    {below(50, 4, 0), always(0), below(80, 0, 3)},
};
constexpr StyleTable kCorneredNearFresh = {
    {below(50, 4, 3), below(30, 4, 3), always(3)},
    {below(20, 4, 3), always(3), always(3)},
    {always(4), below(40, 4, 3), always(3)},
};
constexpr StyleTable kCorneredNearTired = {
    {always(4), always(0), always(0)},
    {always(4), below(20, 4, 0), always(0)},
    {always(4), always(4), always(0)},
};
// Its counterpart for a tired opponent does not exist: switchAiIdlingFlag then has no table and
// keeps choice 0.
constexpr StyleTable kCorneredFarFresh = {
    {below(50, 4, 0), always(0), always(0)},
    {below(50, 4, 0), always(0), always(0)},
    {below(50, 4, 0), always(0), always(0)},
};

// A count of -1 holds for ever and ctrlable 0 refuses commands, so a fighter without a usable
// motion entry stands still and takes nothing from its queue.
const MotionItem kStillItem{-1, 0, 0};

}  // namespace

int roundHalfAway(float value) {
    const float r = std::round(value);  // halves away from zero
    // Written as a negated comparison so that NaN, which fails every ordering test, also enters
    // this branch and becomes 0 instead of reaching the cast.
    if (!(r >= static_cast<float>(std::numeric_limits<int>::min()))) {
        return std::isnan(r) ? 0 : std::numeric_limits<int>::min();
    }
    // The largest int has no exact float and rounds up to 2147483648, so the test must be >= :
    // that very value would already overflow the cast.
    if (r >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

Motion::Motion(std::string actName_, int motionNum_, int consumeStamina_, int hitState_, int footInX_,
               int footInY_, int attackIndex_, int attackReach_, int attackTarget_, int attackPower_,
               int attackStopPower_, int attackStopBack_, int guardcrush_, float counterBy_, int guardpoint_,
               int impact_, int next_, std::string sound_, std::string hitsound_,
               std::vector<MotionItem> items_)
    : actName(std::move(actName_)),
      motionNum(motionNum_),
      consumeStamina(consumeStamina_),
      hitState(hitState_),
      footInX(footInX_),
      footInY(footInY_),
      attackIndex(attackIndex_),
      attackReach(attackReach_),
      attackTarget(attackTarget_),
      attackPower(attackPower_),
      attackStopPower(attackStopPower_),
      attackStopBack(attackStopBack_),
      guardcrush(guardcrush_),
      counterBy(counterBy_),
      guardpoint(guardpoint_),
      impact(impact_),
      next(next_),
      sound(std::move(sound_)),
      hitsound(std::move(hitsound_)),
      items(std::move(items_)) {}

// ---------------------------------------------------------------------------------------------
// Records

Fighter::Fighter() : context_(&kEmptyContext) {}

// context_ is kept non-null here and in the constructor, which lets the other methods dereference
// it without a test.
void Fighter::setContext(const FighterContext* context) {
    context_ = context != nullptr ? context : &kEmptyContext;
}

void Fighter::playEffect(const std::string& name) const {
    if (!name.empty() && context_->effects != nullptr) context_->effects->playEffect(name);
}

// With assertions compiled out, a missing generator yields 0 for each draw, so the computer's turn
// still runs but is no longer random.
long Fighter::draw() const {
    eng::Random* random = context_->random;
    assert(random != nullptr &&
           "Fighter: the computer's turn draws from the context's generator: give the fighter a "
           "FighterContext with one (FightMatch::begin gives its fighters the match's)");
    return random != nullptr ? random->next() : 0;
}

// Resets place, motion and hit state only. Health, stamina, the control queue, the tap and flick
// counters and the scripts keep their values, and posX is 0 until the caller places the fighter.
void Fighter::initialize(int side_) {
    side = side_;
    posX = 0.0f;
    posY = 0.0f;
    curItem = 0;
    itemFrames = 0;
    ctrlSet = 0;
    attackDone = 0;
    knockBack = 0.0f;
    damageHold = 0;
    moveSpeed = 0.0f;
    curAct = kNeutralStanceA;
    curMotion = findMotion(curAct);
}

// curMotion is looked up again because the action just stored may be the current one, which had no
// motion until now. Storing other actions does not move existing map entries, so pointers to them
// stay valid.
void Fighter::setMotion(int actNum, Motion motion) {
    motions.insert_or_assign(actNum, std::move(motion));
    curMotion = findMotion(curAct);
}

void Fighter::resetMotion() {
    motions.clear();
    // The pointer would otherwise dangle into the cleared map. curAct is kept, so a later
    // setMotion for that action makes it current again.
    curMotion = nullptr;
}

void Fighter::setAIToken(int key, const std::vector<std::vector<int>>& lines) {
    if (aiScripts.count(key) != 0) return;  // the scripts stored first for a key stay
    std::vector<std::vector<AIToken>> script;
    script.reserve(lines.size());
    for (const auto& line : lines) {
        std::vector<AIToken> tokens;
        tokens.reserve(line.size());
        for (std::size_t j = 0; j < line.size(); ++j) {
            // Only the final token of a line is marked as last: the line {5, 7} becomes (5, 0) and
            // (7, 1). An empty line gives an empty token list.
            tokens.emplace_back(line[j], j + 1 == line.size() ? 1 : 0, 0, 0);
        }
        script.push_back(std::move(tokens));
    }
    aiScripts.emplace(key, std::move(script));
}

const Motion* Fighter::findMotion(int actNum) const {
    const auto it = motions.find(actNum);
    return it == motions.end() ? nullptr : &it->second;
}

// The result refers into the current motion's items, so it must not be held across a call that
// replaces or clears motions.
const MotionItem& Fighter::currentItem() const {
    if (curMotion == nullptr || curItem < 0 || static_cast<std::size_t>(curItem) >= curMotion->items.size()) {
        return kStillItem;
    }
    return curMotion->items[static_cast<std::size_t>(curItem)];
}

// ---------------------------------------------------------------------------------------------
// Motion state machine

void Fighter::startMotion(int actNum) {
    // The common core of every motion start. Stamina, sound and moveSpeed are left to the callers,
    // which differ on them. An undefined number still becomes curAct, with curMotion null.
    curAct = actNum;
    curItem = 0;
    itemFrames = 0;
    attackDone = 0;
    curMotion = findMotion(actNum);
}

// Returns 1 when the fighter moved to another entry or motion in this step, and 0 when the same
// entry stays on show.
int Fighter::updateMotion() {
    return isDamageAct(curAct) ? updateMotion_Damage() : updateMotion_Normal();
}

int Fighter::updateMotion_Normal() {
    if (curMotion == nullptr || curMotion->items.empty()) return 0;
    const MotionItem& entry = currentItem();
    // An entry with count 3 is held for six calls and left on the seventh. A negative count never
    // ends, and the saturated counter lets such an entry be held indefinitely without overflow.
    if (entry.count < 0 || itemFrames < Wide{entry.count} * 2) {
        itemFrames = saturate(Wide{itemFrames} + 1);
        return 0;
    }
    ++curItem;
    if (static_cast<std::size_t>(curItem) >= curMotion->items.size()) {
        // The motion has ended: follow "next" quietly (no sound, no stamina).
        const int next = curMotion->next;
        // The next action was copied beforehand because startMotion repoints curMotion. If that
        // action is undefined, curMotion is null afterwards and moveSpeed keeps its old value.
        startMotion(next);
        if (curMotion != nullptr) moveSpeed = static_cast<float>(curMotion->footInX);
    }
    itemFrames = 0;
    return 1;
}

int Fighter::updateMotion_Damage() {
    if (curMotion == nullptr || curMotion->items.empty()) return 0;
    const MotionItem& entry = currentItem();
    // The first entry runs on its own count, every later one for the hit-stun set by the hit.
    const bool finished = curItem == 0 ? itemFrames >= Wide{entry.count} * 2 : itemFrames >= damageHold;
    // With damageHold 12, each entry after the first is left on the thirteenth call. Unlike in a
    // normal motion, a negative count on the first entry does not hold: it is finished at once.
    if (!finished) {
        itemFrames = saturate(Wide{itemFrames} + 1);
        return 0;
    }
    ++curItem;
    if (static_cast<std::size_t>(curItem) >= curMotion->items.size()) {
        const int ended = curAct;
        int following = ctrlSet * 100 + kNeutralStanceA;
        // A fighter without health does not return to its stance: reaction 7 leads to action 1,
        // reaction 8 to action 2 and any other to action 0. With health left, control set 1
        // resumes at 200.
        if (hp <= 0) following = ended == 7 ? 1 : (ended == 8 ? 2 : 0);
        startMotion(following);  // moveSpeed stays as it was
    }
    itemFrames = 0;
    return 1;
}

// A true result does not prove that the motion started: it also covers undefined actions and
// requests the current entry did not accept. Callers use false alone, as the sign of insufficient
// stamina.
bool Fighter::changeMotion(int actNum, bool force) {
    const Motion* target = findMotion(actNum);
    if (target == nullptr) {
        // A valid character file defines every action it names; refuse quietly otherwise.
        eng::logInfo("fighter: action %d is not defined", actNum);
        return true;
    }
    // Leaving a reaction is free: no stamina is charged, no sound is played, force is not
    // consulted and moveSpeed carries over. This lets a new hit replace the reaction to the
    // previous one.
    if (isDamageAct(curAct)) {
        startMotion(actNum);
        return true;
    }
    // Must be read before startMotion, which would make currentItem describe the new motion
    // instead of the one being interrupted.
    const bool accepts = currentItem().ctrlable == 1;
    const Wide left = Wide{stamina} - target->consumeStamina;
    // Stamina may be spent down to exactly 0. A refusal returns before anything has been changed.
    if (left < 0) return false;
    stamina = saturate(left);
    if (!accepts && !force) return true;
    startMotion(actNum);
    playEffect(target->sound);
    moveSpeed = static_cast<float>(target->footInX);
    return true;
}

bool Fighter::changeMotion_Ctrl(int code) {
    // The table has 14 columns, codes 0 to 13. Any other code is dropped and reported as true, so
    // servePlayerQueue does not take it for a lack of stamina.
    if (code < 0 || code > 13) return true;
    return changeMotion(ctrlMotion[ctrlSet & 1][code], false);
}

// The computer's queue holds action numbers, used directly, while the player's holds control codes
// that changeMotion_Ctrl translates through ctrlMotion.
bool Fighter::changeMotion_Cpu(int actNum) {
    return changeMotion(actNum, false);
}

int Fighter::changeMotion_Damage(int attackKind, int guardValue) {
    // The defender's state at the moment of the blow decides the reaction, so it is read before
    // changeMotion replaces the motion.
    const int hitState = curMotion != nullptr ? curMotion->hitState : 0;
    const bool guards = guardValue > 1;
    int reaction = -1;
    switch (attackKind) {
        case 1:
            reaction = guards ? kGuardReactionAct : 4;
            break;
        case 2:
            reaction = guards ? kGuardReactionAct : 6;
            break;
        case 3:
            reaction = guards ? kGuardReactionAct : 5;
            break;
        case 4:
            // Hit state 1 takes precedence over a guard here. Kinds 5 and 6 do not look at the
            // guard at all.
            reaction = hitState == 1 ? 9 : (guards ? kGuardReactionAct : 7);
            break;
        case 5:
            reaction = hitState == 1 ? 9 : 8;
            break;
        case 6:
            reaction = 7;
            break;
        case 7:
            reaction = hitState == 1 ? 9 : (guards ? kGuardReactionAct : 6);
            break;
        default:
            return 0;  // attack resolution passes kinds 1 to 7 only
    }
    // Force lets the reaction interrupt an entry that accepts no command. The stamina cost still
    // applies unless the fighter is already in a reaction, so the change can be refused.
    const bool changed = changeMotion(reaction, true);
    if (reaction == kGuardReactionAct) return -1;
    return changed ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Control queue

void Fighter::resetControlSeaquence() {
    queueWait = 0;
    // Swapping with an empty vector also releases the queue's storage, which clear would keep.
    std::vector<int>().swap(ctrlQueue);
}

void Fighter::initControlVariable() {
    // The start times go back to -1.0, the value they also have in a new fighter, so they match
    // the zeroed counts.
    tapCount = 0;
    flickCount = 0;
    tapChainStart = -1.0;
    flickChainStart = -1.0;
}

void Fighter::insertControlSeaquence(int value) {
    ctrlQueue.push_back(value);
}

int Fighter::getDataControlSeaquence() {
    if (ctrlQueue.empty()) return -1;  // callers check first; -1 names no control code or action
    const int value = ctrlQueue.front();
    ctrlQueue.erase(ctrlQueue.begin());
    return value;
}

bool Fighter::checkControlOK() const {
    return !ctrlQueue.empty() && currentItem().ctrlable != 0;
}

bool Fighter::timeOutControlVariable() {
    if (ctrlQueue.empty()) return false;
    ++queueWait;
    // True from the 180th counted step, three seconds at 60 steps a second. Steps with an empty
    // queue are not counted but do not clear the count either; resetControlSeaquence does.
    return queueWait >= kQueueTimeOutSteps;
}

bool Fighter::servePlayerQueue() {
    // Having nothing to serve counts as success. At most one code is taken per call, so a longer
    // queue is spread over several steps.
    if (!checkControlOK()) return true;
    return changeMotion_Ctrl(getDataControlSeaquence());
}

// ---------------------------------------------------------------------------------------------
// Movement, attack, recovery

Fighter* Fighter::recover() {
    const int idleFirst = ctrlSet * 100 + kNeutralStanceA;
    // Recovery works only in the stance and the three actions after it: 100 to 103 in set 0, 200
    // to 203 in set 1.
    if (curAct >= idleFirst && curAct <= idleFirst + 3) {
        // The cap is hpLimit, which hits lower, not hpMax. It also pulls health down: with hp 80
        // and hpLimit 70 the result is 70.
        hp = saturate(std::min(Wide{hp} + hpRec, Wide{hpLimit}));
        stamina = saturate(std::min(Wide{stamina} + stmnRec, Wide{stmnMax}));
    }
    return this;
}

void Fighter::movePosition(Fighter* opponent) {
    const FighterContext& ring = *context_;
    const float sign = moveSpeed >= 0.0f ? 1.0f : -1.0f;
    float magnitude = std::fabs(moveSpeed);
    // Positive means forward for either side, which is why side 1 adds it to posX and the other
    // side subtracts it.
    const float wanted = sign * magnitude - knockBack;  // towards the opponent; knock-back pushes away

    // No partial moves: a step that would cross a limit is dropped whole.
    if (side == 1) {
        const float front = posX + kMoveHalfWidth + wanted;
        // With the centres 100 apart, a step of 3 passes (51 < 52) and a step of 5 is dropped (53
        // < 52 fails). Only the ring side behind the fighter is tested, since the opponent bounds
        // the way forward.
        if (front < opponent->posX - kMoveHalfWidth && front > ring.stageLeft + kRingMargin) posX += wanted;
    } else {
        const float front = posX - kMoveHalfWidth - wanted;
        if (front > opponent->posX + kMoveHalfWidth && front < ring.stageRight - kRingMargin) posX -= wanted;
    }

    // Speed fades by 1 a step even when the move was dropped. A footInX of 4 therefore carries the
    // fighter 4 + 3 + 2 + 1 = 10 units when nothing is in the way.
    magnitude = magnitude - 1.0f > 0.0f ? magnitude - 1.0f : 0.0f;
    moveSpeed = sign * magnitude;

    // Heavier fighters shed knock-back faster. Below weight 8 the decay would turn negative and
    // push the fighter back for ever without a hit, so it is held at 0 there.
    const int decay = saturate(std::max((Wide{weight} - 8) / 2, Wide{0}));
    // A weight of 60 sheds 26 a step, so a knock-back of 70 pushes 70, 44 and 18 before it is
    // gone.
    knockBack = knockBack - static_cast<float>(decay) > 0.0f ? knockBack - static_cast<float>(decay) : 0.0f;
}

int Fighter::doAttack(Fighter* defender) {
    const Motion* attack = curMotion;
    const Motion* target = defender->curMotion;
    if (attack == nullptr || target == nullptr) return -1;
    // A blow can land only on the first step of the attack entry, while itemFrames is still 0, so
    // this must be called before updateMotion counts that step. attackDone stops a second hit from
    // the same motion.
    if (attack->attackReach == 0 || attackDone != 0 || curItem != attack->attackIndex || itemFrames != 0) {
        return -1;
    }

    // Reach box against body box; touching edges overlap.
    const float reachFrom = side == 1 ? posX : posX - static_cast<float>(attack->attackReach);
    const float reachTo = side == 1 ? posX + static_cast<float>(attack->attackReach) : posX;
    const float bodyFrom = defender->posX - kHitHalfWidth;
    const float bodyTo = defender->posX + kHitHalfWidth;
    // For side 1 at 100 with reach 80, the box ends at 180. A defender at 212 has its body edge at
    // 180 and is hit; at 213 it is missed.
    const bool overlapX = !(reachTo < bodyFrom || bodyTo < reachFrom);
    const bool overlapY = !(posY + kBoxHalfHeight < defender->posY - kBoxHalfHeight ||
                            defender->posY + kBoxHalfHeight < posY - kBoxHalfHeight);
    if (!overlapX || !overlapY) return -1;

    const int kind = attack->attackTarget;
    const float factor = hitFactor(target->hitState, kind);
    if (factor < 0.0f) return -1;

    attackDone = 1;

    // A defender whose motion has not passed its own attack entry is countered. The first entry of
    // a motion with attackIndex 0 qualifies too, where a counterBy of 1 leaves the damage
    // unchanged but the result still reports a counter.
    const bool counter = defender->curItem <= target->attackIndex;
    const float counterFactor = counter ? target->counterBy : 1.0f;
    const float guardFactor = target->guardpoint == 2 ? 0.25f : 1.0f;
    const int guardValue = target->guardpoint;

    // Single precision, multiplied in this order.
    float rawDamage = static_cast<float>(attack->attackPower);
    // Power 100 with counter 1.5, guard 0.25 and hit factor 0.8 goes 150, 37.5, 30.
    rawDamage = rawDamage * counterFactor;
    rawDamage = rawDamage * guardFactor;
    rawDamage = rawDamage * factor;
    const int damage = roundHalfAway(rawDamage);
    // Stun and knock-back take the hit factor only; countering and guarding do not change them.
    const int stun = roundHalfAway(static_cast<float>(attack->attackStopPower) * factor);
    const int back = roundHalfAway(static_cast<float>(attack->attackStopBack) * factor);

    int crushShare = 2;
    int damageType = kind;
    if (kind == 4) {
        if (target->hitState == 1) {
            // The crush share stays at 2 in this case, and only the returned code says 1: the
            // reaction below is still chosen by the real kind.
            damageType = 1;
        } else {
            crushShare = 6;
        }
    } else if (kind == 5) {
        crushShare = 8;
    }

    // An exhausted defender takes 1.2 times damage, stun and knock-back.
    const int exhaustion =
        defender->stamina < static_cast<int>(static_cast<float>(defender->staminaLimit) * 0.1f) ? 12 : 10;

    // The multiplier is in tenths: damage 30 costs 30 health normally and 36 when exhausted.
    // Health may go below 0, which updateMotion_Damage reads as defeat.
    defender->hp = saturate(defender->hp - Wide{damage} * exhaustion / 10);
    // crushShare is also in tenths, hence the division by 100. Damage 30 with share 2 lowers the
    // limit by 6, or by 7 when exhausted, as 720 / 100 truncates.
    defender->hpLimit = saturate(defender->hpLimit - Wide{damage} * crushShare * exhaustion / 100);
    // A new hit replaces the remaining knock-back and stun instead of adding to them.
    defender->knockBack = static_cast<float>(saturate(Wide{back} * exhaustion / 10));
    defender->damageHold = saturate(Wide{stun} * exhaustion / 10);

    if (defender->changeMotion_Damage(kind, guardValue) == -1) {
        playEffect(kGuardSound);
        return 200 + damageType;
    }
    playEffect(attack->hitsound);
    const Wide impact = attack->impact > 0 ? attack->impact : 0;
    // The result packs three facts: a counter with impact 3 and type 5 gives 100 + 30 + 5 = 135.
    // Guarded hits return 200 plus the type above, and -1 means no hit.
    return saturate((counter ? 100 : 0) + impact * 10 + damageType);
}

// ---------------------------------------------------------------------------------------------
// Computer opponent

int Fighter::switchAiIdlingFlag(Fighter* opponent) {
    const float stageRight = context_->stageRight;
    // Room is measured from the fighter's left edge to the right side. With that side at 960, the
    // fighter is cornered once this falls below 160, that is with posX above 848.
    const int room = static_cast<int>(stageRight - (posX - kMoveHalfWidth));
    const bool cornered = static_cast<float>(room) < stageRight / 6.0f;
    const int distance = static_cast<int>(opponent->posX - posX);  // negative: the player stands left
    const int set = ctrlSet & 1;
    const bool near = distance < suitableDistance[set];
    const int style = thinkStyle[set];
    // With stmnMax 200, stamina from 150 up is band 0, from 100 up band 1 and anything lower band
    // 2. Widening keeps the multiplication by 3 from overflowing.
    const int band = stamina >= Wide{stmnMax} * 3 / 4 ? 0 : (stamina >= Wide{stmnMax} * 2 / 4 ? 1 : 2);
    const bool freshOpponent = opponent->stamina > opponent->stmnMax / 4;
    // Compared with the lowered limit, not the full health: a limit of 100 makes the fighter weak
    // at 16 or less.
    const bool weak = hp <= hpLimit / 6;
    const int r = static_cast<int>(draw() % 100);  // drawn on every call

    int choice = 0;
    // A weak fighter near its opponent and not cornered always gets choice 1, whatever its style
    // or the draw.
    if (!cornered && near && weak) {
        choice = 1;
    } else if (style >= 0 && style <= 2) {
        const StyleTable* table = nullptr;
        if (!cornered) {
            table = near ? (freshOpponent ? &kOpenNearFresh : &kOpenNearTired) : &kOpenFar;
        } else if (near) {
            table = freshOpponent ? &kCorneredNearFresh : &kCorneredNearTired;
        } else if (freshOpponent) {
            table = &kCorneredFarFresh;
        }
        if (table != nullptr) choice = (*table)[style][band].pick(r);
    }
    // Character 5 never takes the guard stance.
    if (number == 5 && choice == 3) choice = 1;
    return choice;
}

CpuTurnResult Fighter::runCpuTurn(Fighter* player) {
    CpuTurnResult result;
    // A decision is made only when the last queued script line is used up and the current entry
    // accepts commands, so a running line is not cut short by a new choice.
    if (currentItem().ctrlable == 1 && ctrlQueue.empty()) {
        const long w = draw() % 10000;
        // Of the 10000 values, 20 are multiples of 500, so the set changes on about one decision
        // in 500.
        if (w % 500 == 0) {
            ctrlSet = ctrlSet == 0 ? 1 : 0;
            changeMotion(ctrlSet * 100 + kNeutralStanceA, false);
            playEffect(kSwitchSound);
            result.switchedSet = true;
        }
        // Comes after the possible switch, so the distance and style of the new set are the ones
        // used.
        const int choice = switchAiIdlingFlag(player);
        result.idlingChoice = choice;
        if (choice == 1 || choice == 3) {
            changeMotion(ctrlSet * 100 + kNeutralStanceA + choice, false);
        } else if (choice == 4) {
            // Scripts are stored per control set. Without any for this set, choice 4 queues
            // nothing.
            const auto script = aiScripts.find(ctrlSet);
            if (script != aiScripts.end() && !script->second.empty()) {
                const auto& lines = script->second;
                aiLine =
                    static_cast<int>(static_cast<unsigned>(draw()) % static_cast<unsigned>(lines.size()));
                for (const AIToken& token : lines[static_cast<std::size_t>(aiLine)]) {
                    // The whole line is queued at once, and later steps take one action each as
                    // the motion allows.
                    insertControlSeaquence(token.action);
                }
            }
        }
    }
    // Tested afresh because the decision above may have changed the motion or filled the queue;
    // the first action of a new line can therefore start in this same step.
    if (checkControlOK()) {
        if (!changeMotion_Cpu(getDataControlSeaquence())) {
            // The rest of the line is dropped with the refused action, so the next decision starts
            // from an empty queue.
            resetControlSeaquence();
            result.refused = true;
        }
    }
    return result;
}
