// Stage scoring. The stage score is single-precision
// arithmetic evaluated step by step, so each partial result is stored in a float.
#include "FightScoring.h"

#include "GameManager.h"

namespace {

// Builds the stage's result text and its score side by side from the counters in GameManager,
// which it only reads. The win score is multiplied by the knockout factors first; the retry
// penalty and the flat bonuses are added afterwards and so are not multiplied. Text and number are
// kept in step by hand: a changed bonus or factor has to agree in both.
const char* headlineFor(int winScore) {
    switch (winScore) {
        case 80:
            return "Very short time K.O.!!";
        case 50:
            return "Cool K.O. in last 10 seconds.";
        case 30:
            return "You win by K.O.!!";
        case 10:
            return "You win on decision.";
        default:
            return "";
    }
}

const char* const kRule = "----------------\n";

}  // namespace

StageScore scoreStage(const GameManager& g) {
    std::string text = std::string(headlineFor(g.winScore)) + "\n" + kRule;
    text += "Win score: " + std::to_string(g.winScore) + "\n";
    float impactFactor = 1.0f;
    // The counter works as a flag: two impact knockouts still give 1.2, not 1.44.
    if (g.stageImpactKo > 0) {
        text += "Impact K.O.: x1.2 \n";
        impactFactor = 1.2f;
    }
    float counterFactor = 1.0f;
    if (g.stageCounterKo > 0) {
        text += "Counter K.O.: x1.2 \n";
        counterFactor = 1.2f;
    }
    int scratcher = 0;
    if (g.stageScratcher > 0) {
        scratcher = 30;
        text += "Scratcher!!: +" + std::to_string(scratcher) + " \n";
    }
    int sweet = 0;
    if (g.stageSweet > 0) {
        sweet = 30;
        text += "Sweet K.O.!!: +" + std::to_string(sweet) + " \n";
    }
    int first = 0;
    if (g.stageFirst == 1) {
        first = 6;
        text += "First shot success!!: +" + std::to_string(first) + " \n";
    }
    int firstCounter = 0;
    if (g.stageFirstC == 1) {
        firstCounter = 12;
        text += "First shot success(Counter)!!: +" + std::to_string(firstCounter) + " \n";
    }
    int untouchable = 0;
    // A win score of 80 gets no untouchable bonus, even when no damage was taken.
    if (g.stageDamaged == 0 && g.winScore != 80) {
        untouchable = 20;
        text += "Not damaged!! Untouchable!!: +" + std::to_string(untouchable) + "\n";
    }
    const int headShots = g.stageHeadShot;
    text += "Headshot score: +" + std::to_string(headShots) + "\n";
    text += "Retry penalty: " + std::to_string(-5) + "x" + std::to_string(g.stageRetry) + "\n";

    float score = static_cast<float>(g.winScore) * impactFactor;
    score = score * counterFactor;
    score = score + static_cast<float>(-5 * g.stageRetry);
    for (const int bonus : {scratcher, sweet, first, firstCounter, untouchable, headShots}) {
        score = score + static_cast<float>(bonus);
    }
    // The fraction is cut off only here. A win score of 30 with both factors, one retry and the
    // untouchable bonus gives 30 x 1.2 x 1.2 = 43.2, then 38.2, then 58.2, so 58.
    const int stageScore = static_cast<int>(score);

    text += kRule;
    text += "This stage score: " + std::to_string(stageScore) + "\n";
    return {text, stageScore};
}
