// Versus on one machine: two people's controls (each half of the screen, each keyboard set or
// the controllers), the right-hand buttons, and the board that says who won and offers a rematch.
#include "SceneFighting.h"

#include "BoardBuilder.h"
#include "ChildLookup.h"
#include "GameManager.h"
#include "Roster.h"

namespace {

// Adds the two-person parts to the fight scene: controls for each half of the screen, texts that
// favour neither person, and the result board. setUpVersus builds one FightControls per half, each
// with a view of the fight from its own side, and marks the opponent as played by a person.
// versusMessage and versusDecision reword player-centred messages and match events;
// showVersusResult joins the decision kept in versusDecision_ with the winner's name.
constexpr eng::Color3B kAmber{255, 185, 0};
const char* const kFont = "fonts/Coda-Heavy.ttf";
const char* const kFrameBlack = "frame_black.png";
const char* const kFrameYellow = "frame_yellow.png";
constexpr eng::Rect kFrameSource{0, 0, 180, 60};
constexpr eng::Rect kFrameCentre{10, 10, 170, 50};

}  // namespace

void SceneFighting::setUpVersus() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    ControlsSide left;
    left.area = eng::Rect{0, 0, W / 2, H};
    controls_ = std::make_unique<FightControls>([this] { return fightView(kPlayerSide); }, left);
    ControlsSide right;
    right.side = kOpponentSide;
    right.area = eng::Rect{W / 2, 0, W / 2, H};
    // The left side keeps the ControlsSide defaults for side, tags and menus. The right one needs
    // its own tags, or both halves would address the same buttons.
    right.guardTag = kTagGuardButtonRight;
    right.switchTag = kTagSwitchButtonRight;
    right.menus = false;
    rightControls_ = std::make_unique<FightControls>([this] { return fightView(kOpponentSide); }, right);
    match.opponentByPlayer = true;
}

void SceneFighting::buildVersusButtons() {
    // As the left-hand character 5 has no Guard button, neither has the right-hand one.
    if (!roster::character(GameManager::getInstance()->enemyChara).hasGuard)
        childByTag(baseLayer, kTagGuardButtonRight).setVisible(false);
}

// Compares whole strings, punctuation included; a text worded in any other way comes back
// unchanged.
std::string SceneFighting::versusMessage(const std::string& text) {
    if (text == "K.O. You Win." || text == "K.O. You Lose.") return "K.O.";
    if (text == "TimeOut, you win." || text == "TimeOut, you lose.") return "TimeOut";
    return text;
}

std::string SceneFighting::versusDecision(const MatchEvent& e) {
    if (e.type == MatchEvent::Type::TimeOut) return "on time";
    // Kind is tested before impact, so a counter that also has impact reads "by counter K.O.".
    if (e.kind == 1) return "by counter K.O.";
    return e.impact > 0 ? "by impact K.O." : "by K.O.";
}

void SceneFighting::showVersusResult() {
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    // Anything but kPlayerWon reads as a win for the right, so the match must be decided before
    // this runs.
    const bool leftWon = match.stageOutcome == StageOutcome::kPlayerWon;
    const std::string winner = leftWon ? match.player->name : match.opponent->name;
    const std::string title =
        std::string(leftWon ? "Left" : "Right") + " wins " + versusDecision_ + "\n" + winner;
    // A board left from an earlier result would share the tag, and the lookups below could find
    // the old one.
    baseLayer->removeChildByTag(kTagVersusResult);
    BoardBuilder::createPauseMenuBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre,
                                       kAmber, kFont, kTagVersusResult, kTagVersusResult, 0, 0, W, H, title,
                                       W / 2, H / 2 + 60, 32, "Rematch", W / 2 - 180, H / 2 - 120, 20,
                                       "Select", W / 2, H / 2 - 120, 20);
    BoardBuilder::addBoardPlate(baseLayer->getChildByTag(kTagVersusResult), kFrameBlack);
    childByTag(baseLayer, kTagVersusResult).setVisible(true);
}
