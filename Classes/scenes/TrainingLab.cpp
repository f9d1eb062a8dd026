// The training lab: its switches, what it records after each match step, and its nodes (boxes on
// the ring, the meter, the input display and the menu on the fight's layer), made the first time an
// aid needs them.
#include "TrainingLab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BoardBuilder.h"
#include "Fighter.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "KeyBindings.h"
#include "eng/Label.h"
#include "eng/Sprite.h"

namespace {

using frontend::kAmber;
using frontend::kFont;

// Body and reach boxes as the attack resolution places them: 32 either side of the centre, 128
// above and below it.
constexpr float kBodyHalfWidth = 32.0f;
constexpr float kBoxHalfHeight = 128.0f;
constexpr float kEdge = 3.0f;

// Where the lab's parts stand on the 800 x 480 screen.
constexpr float kMeterLeft = 40.0f;
constexpr float kMeterTopRow = 348.0f;  // the player's row; the opponent's under it
// The pitch is one unit more than the cell size, which leaves a thin gap between neighbours. It
// also serves as the distance between the two rows.
constexpr float kCellPitch = 9.0f;
constexpr float kCellSize = 8.0f;
constexpr float kInputTop = 300.0f;
constexpr int kInputLines = 5;
constexpr float kMenuLeft = 250.0f;
constexpr float kMenuTop = 310.0f;

const eng::Color3B kPlayerBox{60, 220, 255};
const eng::Color3B kOpponentBox{255, 90, 200};
const eng::Color3B kReachBox{255, 60, 40};

// Whether the fighter is free to act is read from the motion entry it is in now, so the answer can
// change within one motion as its entries pass.
bool takesCommands(const Fighter& f) {
    return f.currentItem().ctrlable != 0;
}

// A plain coloured rectangle made from a sprite. The lower-left anchor lets callers place it by
// its corner, and shapeBox and refreshMenu resize it later through its texture rect.
std::shared_ptr<eng::Sprite> rect(float w, float h, const eng::Color3B& c, std::uint8_t opacity) {
    auto s = eng::Sprite::create();
    s->setTextureRect({0, 0, w, h});
    s->setAnchorPoint({0, 0});
    s->setColor(c);
    s->setOpacity(opacity);
    return s;
}

// The anchor is the upper-left corner, so a label grows downwards from its position as lines are
// added. touchBegan relies on this when it measures a touch down from kMenuTop.
std::shared_ptr<eng::Label> label(float size) {
    auto l = eng::Label::createWithTTF(" ", kFont, size);
    l->setAlignment(eng::TextAlign::Left);
    l->setAnchorPoint({0, 1});
    l->setTextColor({255, 255, 255, 255});
    l->enableShadow({0, 0, 0, 200}, eng::Size(1, -1), 1);
    return l;
}

// An outlined, lightly filled box of `w` x `h` with its lower-left corner at the node's place.
std::shared_ptr<eng::Node> boxNode(const eng::Color3B& c) {
    auto node = eng::Node::create();
    node->setAnchorPoint({0, 0});
    node->addChild(rect(1, 1, c, 60), 0, 0);  // fill
    // The edges take tags 1 to 4 beside the fill's 0. shapeBox finds the parts by these tags and
    // gives them their real size, so 1 x 1 is just a starting value.
    for (int edge = 1; edge <= 4; ++edge) node->addChild(rect(1, 1, c, 230), edge, edge);
    return node;
}

// Resizes the parts instead of scaling the node, so the outline stays kEdge thick whatever the
// box's size. For a 64 x 256 box the top edge is 64 x 3 at y 253 and the right edge 3 x 256 at x
// 61. The node must come from boxNode, which sets the tags used here.
void shapeBox(eng::Node& node, float w, float h) {
    const auto size = [&](int tag, float x, float y, float sw, float sh) {
        auto* s = node.getChildByTag<eng::Sprite>(tag);
        s->setTextureRect({0, 0, sw, sh});
        s->setPosition(x, y);
    };
    size(0, 0, 0, w, h);
    size(1, 0, 0, w, kEdge);
    size(2, 0, h - kEdge, w, kEdge);
    size(3, 0, 0, kEdge, h);
    size(4, w - kEdge, 0, kEdge, h);
}

const char* opponentName(TrainingLab::Opponent o) {
    switch (o) {
        case TrainingLab::Opponent::Cpu:
            return "the computer";
        case TrainingLab::Opponent::Guarding:
            return "always guards";
        case TrainingLab::Opponent::Repeating:
            return "repeats a move";
        default:
            return "stands still";
    }
}

const char* onOff(bool on) {
    return on ? "on" : "off";
}

}  // namespace

TrainingLab::TrainingLab(FightMatch& match, GestureRecogniser& gestures, eng::Node& hud, eng::Node& ring,
                         std::function<void()> reset)
    : match_(match), gestures_(gestures), hud_(hud), ring_(ring), reset_(std::move(reset)) {
    // The button that opens the menu, at the bottom between the fight's buttons.
    BoardBuilder::createCtrlButton(&hud_, frontend::kFrameBlack, frontend::kFrameSource,
                                   frontend::kFrameCentre, kAmber, kFont, 16, "Lab", kTagButton, kTagButton,
                                   360, 0, 80, 36);
    // Kept so that touchBegan can test touches against the button; the HUD owns the node.
    button_ = hud_.getChildByTag(kTagButton);
}

// The match is held by reference and may go on after the lab, so the flag that setOpponent may
// have raised is lowered again here.
TrainingLab::~TrainingLab() {
    match_.cpuInPractice = false;
}

// The open menu does not count as an aid. While this is false afterStep returns at once, so steps_
// stands still too.
bool TrainingLab::anyOn() const {
    return hitBoxes_ || frameMeter_ || inputDisplay_ || frozen_ || slow_ != 1 ||
           opponent_ != Opponent::Still || refill_;
}

// ---------------------------------------------------------------------------------------------
// The step

bool TrainingLab::beforeStep(MatchInput& input) {
    // The state has to be taken before the step, because cellOf compares it with the state after.
    // On ticks whose step is held back it is simply taken again, so before_ describes the moment
    // just before the step that does run.
    if (frameMeter_) {
        const Fighter* sides[2] = {match_.player.get(), match_.opponent.get()};
        for (std::size_t side = 0; side < 2; ++side)
            before_[side] = Before{sides[side]->curAct, sides[side]->curItem, takesCommands(*sides[side])};
    }
    if (opponent_ == Opponent::Guarding) input.opponentGuardHeld = true;
    // The move is queued only when the queue is empty, so ticks held back by freeze or slow motion
    // do not pile up copies of it. A negative action means no move has been chosen yet.
    if (opponent_ == Opponent::Repeating && repeatedAction_ >= 0 && match_.opponent->ctrlQueue.empty())
        match_.opponent->insertControlSeaquence(repeatedAction_);
    // Freeze is decided before slow motion: a requested single step runs on the next tick whatever
    // the divisor, and ticks_ does not advance while frozen. The request is used up here, so one
    // request gives one step.
    if (frozen_) {
        const bool step = advancePending_;
        advancePending_ = false;
        return step;
    }
    if (slow_ == 1) return true;
    // With a divisor of 4, ticks 1, 2 and 3 are held back and tick 4 runs.
    return ++ticks_ % slow_ == 0;
}

void TrainingLab::afterStep(const MatchStepResult& /*result*/) {
    if (!anyOn()) return;
    Fighter& player = *match_.player;
    Fighter& opponent = *match_.opponent;
    // Refilling comes after the step, so damage and stamina costs still apply within it and are
    // made good before the next one. hpLimit is raised together with hp.
    if (refill_) {
        for (Fighter* f : {&player, &opponent}) {
            f->hp = f->hpLimit = f->hpMax;
            f->stamina = f->stmnMax;
        }
    }
    // This is the clock for track, and it counts steps that ran, not ticks. Freeze and slow motion
    // therefore leave the exchange numbers unchanged.
    ++steps_;
    // A negative value means that side resolved no blow in this step; cellOf, track and the reach
    // box below all test for that.
    const int results[2] = {match_.lastPlayerAttack, match_.lastOpponentAttack};
    if (frameMeter_) {
        const Fighter* sides[2] = {&player, &opponent};
        for (int side = 0; side < 2; ++side) {
            auto& row = meter_[static_cast<std::size_t>(side)];
            // Both rows gain one cell per step and drop their oldest together, so a column of the
            // meter shows the same step for both fighters.
            row.push_back(cellOf(*sides[side], before_[static_cast<std::size_t>(side)], results[side]));
            if (row.size() > static_cast<std::size_t>(kMeterCells)) row.pop_front();
        }
        // Each side is followed as an attacker in its own right. Should both exchanges finish in
        // the same step, the opponent's is the one left in lastExchange_. refreshMeter comes last
        // so that it shows the new numbers at once.
        track(kPlayerSide, player, opponent, results[0]);
        track(kOpponentSide, opponent, player, results[1]);
        refreshMeter();
    }
    if (hitBoxes_) {
        for (int side = 0; side < 2; ++side) {
            if (results[side] < 0) continue;
            const Fighter& attacker = side == kPlayerSide ? player : opponent;
            const float reach =
                attacker.curMotion ? static_cast<float>(attacker.curMotion->attackReach) : 0.0f;
            // The box runs from the attacker's centre towards the side it faces. With posX 300 and
            // a reach of 80 it starts at 300 when side is 1, and otherwise at 220, ending at 300.
            // There is one reach box, so if both sides resolve a blow in one step the opponent's
            // replaces the player's.
            reachBox_ = Box{attacker.side == 1 ? attacker.posX : attacker.posX - reach,
                            attacker.posY - kBoxHalfHeight,
                            reach,
                            2 * kBoxHalfHeight,
                            side,
                            true};
            reachShown_ = kReachShownSteps;
        }
        refreshBoxes();
        // Counting down after the refresh makes the box visible for exactly kReachShownSteps
        // steps: the resolving step draws it with 20 left, the last one with 1 left.
        if (reachShown_ > 0) --reachShown_;
    }
}

// A step's cell shows what the fighter was doing in that step: whether it could take a command at
// the step's start, what it was hit into in the step, and what the motion it was in (or started)
// was at. So a move's cells count as its frame data does: start-up, one resolved step, recovery.
TrainingLab::Cell TrainingLab::cellOf(const Fighter& f, const Before& before, int result) const {
    // Maps the reaction motions, told by their action number, to cells. Action 3 is left out on
    // purpose of the ranges and is judged like an ordinary motion further down.
    const auto reaction = [](int act) -> std::optional<Cell> {
        if (act >= 0 && act <= 2) return Cell::Down;
        if (act >= 4 && act <= 9) return Cell::HitStun;
        if (act == 10) return Cell::GuardStun;
        return std::nullopt;
    };
    if (const std::optional<Cell> now = reaction(f.curAct)) return *now;
    // A new motion shows as a changed action. A restart of the same motion shows as an entry
    // number lower than before, since entries otherwise move forward.
    const bool started = f.curAct != before.act || f.curItem < before.item;
    // A reaction that ended with this step lasted through it.
    if (const std::optional<Cell> then = reaction(before.act); then && !before.takesCommands) return *then;
    if (result >= 0) return Cell::Resolved;
    if (before.takesCommands && !started) return Cell::Idle;
    if (before.takesCommands && takesCommands(f)) return Cell::Idle;  // a move that takes commands at once
    // What is left is a fighter that cannot act. It counts as start-up only in a motion with a
    // reach whose blow is still to come; a motion without reach falls through to Recovery from its
    // first step.
    const Motion* m = f.curMotion;
    // After the step: the blow is still to come while its entry has not been reached, or has just
    // been entered (it is resolved on that entry's first step, the next one).
    if (m != nullptr && m->attackReach != 0 && f.attackDone == 0 &&
        (f.curItem < m->attackIndex || (f.curItem == m->attackIndex && f.itemFrames == 0)))
        return Cell::StartUp;
    return Cell::Recovery;
}

// Follows one attacker's blow from the step its motion starts to the steps both fighters take
// commands again, counting as the frame data counts: the starting step is step 1.
void TrainingLab::track(int side, const Fighter& attacker, const Fighter& defender, int result) {
    const std::size_t s = static_cast<std::size_t>(side);
    Tracking& t = tracking_[s];
    Tracking& w = waiting_[s];
    // Turns the four step numbers into the exchange. Start 10, resolved 14, attacker free 30 and
    // defender free 34 give start-up 5, recovery 16 and advantage +4. Had the defender been free
    // at 26, the advantage would be -4.
    const auto finish = [&](Tracking& done) {
        lastExchange_ = Exchange{side, static_cast<int>(done.resolved - done.start + 1),
                                 static_cast<int>(done.attackerFree - done.resolved),
                                 static_cast<int>(done.defenderFree - done.attackerFree)};
        done.active = false;
    };
    // The waiting blow is handled before the new one, so a blow resolved in this step cancels the
    // wait even if the defender could act in the same step.
    if (w.active) {
        // A further blow that lands first makes it a combination, not this blow's exchange.
        if (result >= 0) {
            w.active = false;
        } else if (takesCommands(defender)) {
            w.defenderFree = steps_;
            finish(w);
        }
    }
    const bool started = attacker.curAct != lastAct_[s] || attacker.curItem < lastItem_[s];
    lastAct_[s] = attacker.curAct;
    lastItem_[s] = attacker.curItem;
    const Motion* m = attacker.curMotion;
    // A motion that takes commands from its first step is not followed, because its attacker would
    // count as free at once.
    if (started && m != nullptr && m->attackReach != 0 && !takesCommands(attacker)) {
        // The attacker acts again before the defender: the blow before waits for the defender.
        if (t.active && t.attackerFree >= 0) w = t;
        // The fields not given here start at -1, meaning "not yet". If the attacker went into this
        // motion without ever being free, the blow before it is overwritten and gives no exchange.
        t = Tracking{true, steps_};
    }
    if (!t.active) return;
    if (result >= 0 && t.resolved < 0) t.resolved = steps_;
    if (t.resolved < 0) {
        if (takesCommands(attacker)) t.active = false;  // it missed
        return;
    }
    // Both ends are looked for from the resolving step on, and the first step that fits is kept. A
    // defender who can act on the resolving step is recorded as free there.
    if (t.attackerFree < 0 && takesCommands(attacker)) t.attackerFree = steps_;
    if (t.defenderFree < 0 && takesCommands(defender)) t.defenderFree = steps_;
    if (t.attackerFree >= 0 && t.defenderFree >= 0) finish(t);
}

// ---------------------------------------------------------------------------------------------
// Switches

void TrainingLab::setHitBoxes(bool on) {
    hitBoxes_ = on;
    // The nodes are made on the first switch-on and only hidden after that, so the order is build,
    // show, refresh. The refresh matters while frozen, when no step would come to place the boxes.
    if (on) buildBoxes();
    if (boxLayer_) boxLayer_->setVisible(on);
    if (on) refreshBoxes();
    showChanges();
}

void TrainingLab::setFrameMeter(bool on) {
    frameMeter_ = on;
    if (on) buildMeter();
    if (meterNode_) meterNode_->setVisible(on);
    // Old cells and half-followed blows are dropped, because steps taken with the meter off leave
    // a gap in them. lastExchange_ is kept and is shown again when the meter returns.
    if (!on) {
        for (auto& row : meter_) row.clear();
        tracking_ = {};
        waiting_ = {};
    }
    showChanges();
}

void TrainingLab::setInputDisplay(bool on) {
    inputDisplay_ = on;
    if (on) buildInputLabel();
    if (inputLabel_) inputLabel_->setVisible(on);
    if (on) refreshInput();
    showChanges();
}

void TrainingLab::setFrozen(bool on) {
    frozen_ = on;
    // A step requested but not yet taken must not survive a change of the switch, or it would run
    // unasked at the next freeze.
    advancePending_ = false;
    showChanges();
}

void TrainingLab::advanceOneStep() {
    // Freezing has to come first, since setFrozen clears the request that the next line sets. Two
    // calls before the next tick still give one step.
    if (!frozen_) setFrozen(true);
    advancePending_ = true;
}

void TrainingLab::setSlowMotion(int divisor) {
    // Any other divisor becomes 1, which also keeps zero out of the remainder in beforeStep.
    // Restarting ticks_ makes the first slow step come after a full interval.
    slow_ = divisor == 2 || divisor == 4 ? divisor : 1;
    ticks_ = 0;
    showChanges();
}

void TrainingLab::setOpponent(Opponent o) {
    opponent_ = o;
    // The flag is raised for the repeating opponent as well as for the computer. The guarding one
    // works through the input that beforeStep fills in, and leaves it off.
    match_.cpuInPractice = o == Opponent::Cpu || o == Opponent::Repeating;
    if (o == Opponent::Repeating && repeatedAction_ < 0) nextRepeatedMove();
    // A repeated move still in the queue would otherwise be carried over into the new behaviour.
    if (o != Opponent::Repeating) match_.opponent->resetControlSeaquence();
    showChanges();
}

// Lists the actions of the control set the opponent is in now, in the order of their codes. Codes
// without a motion are skipped, and an action bound to several codes is listed once, at its first
// code.
std::vector<int> TrainingLab::opponentMoves() const {
    const Fighter& f = *match_.opponent;
    std::vector<int> moves;
    const int set = f.ctrlSet & 1;
    for (int code = 1; code <= 13; ++code) {
        const int act = f.ctrlMotion[set][code];
        if (f.findMotion(act) && std::find(moves.begin(), moves.end(), act) == moves.end())
            moves.push_back(act);
    }
    return moves;
}

void TrainingLab::nextRepeatedMove() {
    const std::vector<int> moves = opponentMoves();
    if (moves.empty()) return;
    // The first call takes the move at index 0 without moving on; later calls step through the
    // list and wrap, so three moves come as 0, 1, 2, 0. The list is rebuilt on each call, and the
    // remainder keeps the index inside it even if it has become shorter.
    if (repeatedAction_ >= 0) repeatedIndex_ = (repeatedIndex_ + 1) % static_cast<int>(moves.size());
    repeatedAction_ = moves[static_cast<std::size_t>(repeatedIndex_)];
    // Clearing the queue lets beforeStep put in the new move at its next call instead of waiting
    // for the old one to be used up.
    match_.opponent->resetControlSeaquence();
    showChanges();
}

void TrainingLab::setRefill(bool on) {
    refill_ = on;
    showChanges();
}

void TrainingLab::resetFighters() {
    match_.restartFighters();
    gestures_.clear();
    // Everything gathered before the reset describes fighters in other places, so the cells, the
    // followed blows and the reach box go. The last exchange's numbers stay.
    for (auto& row : meter_) row.clear();
    tracking_ = {};
    waiting_ = {};
    reachShown_ = 0;
    if (reset_) reset_();
    // Drawn here and not left to the next step, which may not come for a while if the fight is
    // frozen.
    if (hitBoxes_) refreshBoxes();
    if (frameMeter_) refreshMeter();
}

void TrainingLab::setMenuShown(bool on) {
    menuShown_ = on;
    if (on) buildMenu();
    if (menu_) menu_->setVisible(on);
    showChanges();
}

bool TrainingLab::keyPressed(eng::KeyCode key, const KeyBindings& fightKeys) {
    if (fightKeys.actionFor(key)) return false;  // the fight's own keys win
    return apply(key);
}

bool TrainingLab::apply(eng::KeyCode key) {
    if (key == kKeys.hitBoxes) {
        setHitBoxes(!hitBoxes_);
    } else if (key == kKeys.frameMeter) {
        setFrameMeter(!frameMeter_);
    } else if (key == kKeys.inputDisplay) {
        setInputDisplay(!inputDisplay_);
    } else if (key == kKeys.freeze) {
        setFrozen(!frozen_);
    } else if (key == kKeys.advance) {
        advanceOneStep();
    } else if (key == kKeys.slowMotion) {
        // Goes round through full, half and quarter speed.
        setSlowMotion(slow_ == 1 ? 2 : (slow_ == 2 ? 4 : 1));
    } else if (key == kKeys.opponent) {
        // The 4 is the number of Opponent values, so it must change if one is added.
        setOpponent(static_cast<Opponent>((static_cast<int>(opponent_) + 1) % 4));
    } else if (key == kKeys.opponentMove) {
        nextRepeatedMove();
    } else if (key == kKeys.refill) {
        setRefill(!refill_);
    } else if (key == kKeys.reset) {
        resetFighters();
    } else if (key == kKeys.menu) {
        setMenuShown(!menuShown_);
    } else {
        return false;
    }
    return true;
}

// The menu's lines, in order; a touch on a line does what its key does.
namespace {
// Must equal the number of lines in refreshMenu's text and of entries in kLineKeys, title
// included, since touchBegan divides the label's height by it.
constexpr int kMenuLines = 12;
}

bool TrainingLab::touchBegan(const eng::Vec2& at) {
    if (frontend::hits(button_, at)) {
        setMenuShown(!menuShown_);
        return true;
    }
    if (!menuShown_ || menuLabel_ == nullptr) return false;
    const eng::Size size = menuLabel_->getContentSize();
    // Measured from the menu's upper-left corner with y growing downwards, so that it runs in the
    // direction of the lines.
    const eng::Vec2 local{at.x - kMenuLeft, kMenuTop - at.y};
    if (local.x < 0 || local.x > size.width + 16 || local.y < 0 || local.y > size.height) return false;
    const int line = static_cast<int>(local.y / (size.height / kMenuLines));
    static constexpr eng::KeyCode kLineKeys[kMenuLines] = {
        kKeys.menu,       kKeys.hitBoxes, kKeys.frameMeter,   kKeys.inputDisplay, kKeys.freeze, kKeys.advance,
        kKeys.slowMotion, kKeys.opponent, kKeys.opponentMove, kKeys.refill,       kKeys.reset,  kKeys.menu};
    apply(kLineKeys[std::clamp(line, 0, kMenuLines - 1)]);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Nodes

void TrainingLab::ensureLayer() {
    // The meter, the input display and the menu share this layer, and whichever is built first
    // creates it.
    if (layer_ != nullptr) return;
    auto layer = eng::Node::create();
    layer_ = layer.get();
    hud_.addChild(layer, kTagLayer, kTagLayer);
}

void TrainingLab::buildBoxes() {
    if (boxLayer_ != nullptr) return;
    auto layer = eng::Node::create();
    boxLayer_ = layer.get();
    ring_.addChild(layer, kTagBoxes, kTagBoxes);
    // The colours stand in the order in which refreshBoxes fills boxes_: player, opponent, reach.
    // The two lists are matched by index alone.
    for (const eng::Color3B& c : {kPlayerBox, kOpponentBox, kReachBox}) {
        auto node = boxNode(c);
        boxNodes_.push_back(node.get());
        boxLayer_->addChild(node);
    }
    // Three is the most refreshBoxes ever adds, so refilling the list in later steps needs no new
    // memory.
    boxes_.reserve(3);
}

void TrainingLab::refreshBoxes() {
    boxes_.clear();
    for (const Fighter* f : {match_.player.get(), match_.opponent.get()}) {
        // A fighter at (300, 200) gets a body box from (268, 72), 64 wide and 256 high.
        boxes_.push_back(Box{f->posX - kBodyHalfWidth, f->posY - kBoxHalfHeight, 2 * kBodyHalfWidth,
                             2 * kBoxHalfHeight, f == match_.player.get() ? kPlayerSide : kOpponentSide,
                             false});
    }
    if (reachShown_ > 0) boxes_.push_back(reachBox_);
    for (std::size_t i = 0; i < boxNodes_.size(); ++i) {
        eng::Node& node = *boxNodes_[i];
        // Without a reach box there are two entries for three nodes, and the third node is hidden.
        node.setVisible(i < boxes_.size());
        if (i >= boxes_.size()) continue;
        const Box& b = boxes_[i];
        node.setPosition(b.x, b.y);
        shapeBox(node, b.width, b.height);
    }
}

void TrainingLab::buildMeter() {
    if (meterNode_ != nullptr) return;
    ensureLayer();
    auto node = eng::Node::create();
    meterNode_ = node.get();
    layer_->addChild(node);
    // 80 cells at a pitch of 9 plus 8 make 728: the backing starts 4 left of the first cell and
    // covers both rows and the line of numbers under them.
    const float width = kMeterCells * kCellPitch + 8;
    auto back = rect(width, 2 * kCellPitch + 30, {0, 0, 0}, 150);
    back->setPosition(kMeterLeft - 4, kMeterTopRow - kCellPitch - 26);
    meterNode_->addChild(back);
    for (int side = 0; side < 2; ++side) {
        auto& cells = meterCells_[static_cast<std::size_t>(side)];
        cells.reserve(kMeterCells);
        for (int i = 0; i < kMeterCells; ++i) {
            auto cell = rect(kCellSize, kCellSize, colourOf(Cell::Idle), 255);
            cell->setPosition(meterCell(side, i).origin);
            // Cells stay hidden until refreshMeter finds an entry for them, so a fresh meter fills
            // from the left and begins to scroll once it is full.
            cell->setVisible(false);
            cells.push_back(cell.get());
            meterNode_->addChild(cell);
        }
    }
    auto numbers = label(13);
    numbers->setPosition(kMeterLeft, kMeterTopRow - kCellPitch - 4);
    exchangeLabel_ = numbers.get();
    meterNode_->addChild(numbers);
}

void TrainingLab::refreshMeter() {
    for (int side = 0; side < 2; ++side) {
        const auto& row = meter_[static_cast<std::size_t>(side)];
        const auto& cells = meterCells_[static_cast<std::size_t>(side)];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool shown = i < row.size();
            cells[i]->setVisible(shown);
            if (shown) cells[i]->setColor(colourOf(row[i]));
        }
    }
    if (exchangeLabel_ == nullptr) return;
    std::string text = "start-up -  recovery -  advantage -";
    if (lastExchange_) {
        const Exchange& e = *lastExchange_;
        const Fighter& who = e.attacker == kPlayerSide ? *match_.player : *match_.opponent;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s: start-up %d  recovery %d  advantage %+d", who.name.c_str(),
                      e.startUp, e.recovery, e.advantage);
        text = buf;
    }
    // The text changes only when an exchange ends, so in most steps the label is left alone.
    if (exchangeLabel_->getString() != text) exchangeLabel_->setString(text);
}

void TrainingLab::buildInputLabel() {
    if (inputLabel_ != nullptr) return;
    ensureLayer();
    auto l = label(13);
    l->setPosition(inputDisplayCorner());
    inputLabel_ = l.get();
    layer_->addChild(l);
}

void TrainingLab::gestureRecognised(const GestureReading& reading) {
    // Gestures made while the display is off are not recorded; those from before are kept and
    // appear again when it is switched on.
    if (!inputDisplay_) return;
    readings_.push_back(reading);
    if (readings_.size() > static_cast<std::size_t>(kInputLines)) readings_.pop_front();
    refreshInput();
}

void TrainingLab::refreshInput() {
    if (inputLabel_ == nullptr) return;
    std::string text = "Gestures (newest last):";
    for (const GestureReading& r : readings_) text += "\n" + describe(r);
    inputLabel_->setString(text);
}

std::string TrainingLab::describe(const GestureReading& r) {
    static const char* const kKinds[] = {"tap", "right flick", "left flick", "up flick", "down flick"};
    // The table is indexed by the kind's numeric value, so its order must follow that of
    // GestureReading::Kind.
    std::string name = kKinds[static_cast<int>(r.kind)];
    if (r.charged) name = "charged " + name;
    // The chain prefix goes on last and stands before "charged", as in "2nd charged tap (chain)".
    if (r.chainBlow > 1) name = (r.chainBlow == 2 ? "2nd " : "3rd ") + name + " (chain)";
    const bool horizontal =
        r.kind == GestureReading::Kind::FlickRight || r.kind == GestureReading::Kind::FlickLeft;
    const bool vertical =
        r.kind == GestureReading::Kind::FlickUp || r.kind == GestureReading::Kind::FlickDown;
    char buf[200];
    const long ms = static_cast<long>(r.heldMicros / 1000);
    const int limitMs = static_cast<int>(GestureRecogniser::kChargeMicros / 1000);
    const int limit = static_cast<int>(GestureRecogniser::kFlickDistance);
    // Each measurement is printed against the recogniser's own limit, so a player can see how
    // close a gesture came. A flick shows the signed distance along its own axis.
    if (horizontal || vertical) {
        std::snprintf(buf, sizeof buf, "%s  %s %+.0f/%d  held %ld/%d ms  code %d", name.c_str(),
                      horizontal ? "dx" : "dy", static_cast<double>(horizontal ? r.dx : r.dy), limit, ms,
                      limitMs, r.code);
    } else {
        // A tap has no direction, so the larger of the two distances is shown: dx -12 and dy 5
        // give 12.
        const float moved = std::max(std::fabs(r.dx), std::fabs(r.dy));
        std::snprintf(buf, sizeof buf, "%s  moved %.0f/%d  held %ld/%d ms  code %d", name.c_str(),
                      static_cast<double>(moved), limit, ms, limitMs, r.code);
    }
    return buf;
}

void TrainingLab::buildMenu() {
    if (menu_ != nullptr) return;
    ensureLayer();
    auto node = eng::Node::create();
    menu_ = node.get();
    layer_->addChild(node);
    // The size is provisional. refreshMenu finds this backing by its tag 1 and fits it to the
    // text.
    menu_->addChild(rect(300, 10, {0, 0, 0}, 200), 0, 1);
    auto l = label(14);
    l->setPosition(kMenuLeft + 8, kMenuTop);
    l->setTextColor({255, 185, 0, 255});
    menuLabel_ = l.get();
    menu_->addChild(l);
}

void TrainingLab::refreshMenu() {
    // A closed menu is not kept up to date; setMenuShown refreshes it after setting menuShown_, so
    // it opens with current values.
    if (menuLabel_ == nullptr || !menuShown_) return;
    const char* repeated = "-";
    if (const Motion* m = match_.opponent->findMotion(repeatedAction_)) repeated = m->actName.c_str();
    char buf[900];
    std::snprintf(buf, sizeof buf,
                  "Training lab (touch a line or press its key)\n"
                  "B  hit boxes: %s\n"
                  "F  frame meter: %s\n"
                  "I  input display: %s\n"
                  "T  freeze: %s\n"
                  "N  one step\n"
                  "Y  speed: %s\n"
                  "O  opponent: %s\n"
                  "U  repeated move: %s\n"
                  "R  refill hp and stamina: %s\n"
                  "X  reset places\n"
                  "H  close",
                  onOff(hitBoxes_), onOff(frameMeter_), onOff(inputDisplay_), onOff(frozen_),
                  slow_ == 1 ? "1/1" : (slow_ == 2 ? "1/2" : "1/4"), opponentName(opponent_), repeated,
                  refill_ ? "at once" : "as the rules say");
    menuLabel_->setString(buf);
    // Measured after the new text is set, because the lines' widths change with the values. The
    // backing then leaves 8 units at either side of the text and 4 above and below.
    const eng::Size size = menuLabel_->getContentSize();
    auto* back = menu_->getChildByTag<eng::Sprite>(1);
    back->setTextureRect({0, 0, size.width + 16, size.height + 8});
    back->setPosition(kMenuLeft, kMenuTop - size.height - 4);
}

void TrainingLab::showChanges() {
    refreshMenu();
}

// Cell 2 of the opponent's row has its corner at (58, 339): 40 + 2 x 9 across, and 348 - 9 up.
eng::Rect TrainingLab::meterCell(int side, int index) {
    return {kMeterLeft + static_cast<float>(index) * kCellPitch,
            kMeterTopRow - static_cast<float>(side) * kCellPitch, kCellSize, kCellSize};
}

eng::Vec2 TrainingLab::inputDisplayCorner() {
    return {10.0f, kInputTop};
}

eng::Color3B TrainingLab::colourOf(Cell c) {
    switch (c) {
        case Cell::StartUp:
            return {60, 200, 90};
        case Cell::Resolved:
            return {235, 40, 40};
        case Cell::Recovery:
            return {60, 120, 235};
        case Cell::HitStun:
            return {245, 205, 40};
        case Cell::GuardStun:
            return {190, 110, 225};
        case Cell::Down:
            return {140, 80, 40};
        default:
            return {90, 90, 90};
    }
}
