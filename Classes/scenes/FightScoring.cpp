// Stage scoring, the run summary and the run record. The stage score is single-precision
// arithmetic evaluated step by step, so each partial result is stored in a float.
#include "FightScoring.h"

#include "GameManager.h"
#include "eng/Settings.h"

namespace {

// The win score also serves as the code for how the stage was won. A value outside the four cases
// gives an empty headline, so the board's text then opens with a bare line break.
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

// Index i here is index i of RunCounters::values, so captureRunCounters and restoreRunCounters
// pair up only while both walk this same list. A further counter needs the 13 raised here, in the
// struct and in both loops.
int GameManager::*const kRunCounterFields[13] = {
    &GameManager::countDecision, &GameManager::countKo,         &GameManager::countCounterKo,
    &GameManager::countImpactKo, &GameManager::countFulltimeKo, &GameManager::countShorttimeKo,
    &GameManager::countRetry,    &GameManager::countScratcher,  &GameManager::countSweet,
    &GameManager::countFirst,    &GameManager::countFirstC,     &GameManager::countUntouchble,
    &GameManager::countHeadShot,
};

}  // namespace

// Text and score are built side by side: each factor or bonus that applies adds its own line,
// while the win score, headshot and retry lines appear even at zero. The manager is only read, so
// adding the result to the run is left to the caller.
StageScore scoreStage(const GameManager& g) {
    std::string text = std::string(headlineFor(g.winScore)) + "\n" + kRule;
    text += "Win score: " + std::to_string(g.winScore) + "\n";
    float impactFactor = 1.0f;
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
    // The two first-shot flags are compared with exactly 1, unlike the counters above, where one
    // or more is enough. Any other value gives neither line nor points.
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
    // A win score of 80 excludes this bonus even when stageDamaged is 0.
    if (g.stageDamaged == 0 && g.winScore != 80) {
        untouchable = 20;
        text += "Not damaged!! Untouchable!!: +" + std::to_string(untouchable) + "\n";
    }
    const int headShots = g.stageHeadShot;
    text += "Headshot score: +" + std::to_string(headShots) + "\n";
    text += "Retry penalty: " + std::to_string(-5) + "x" + std::to_string(g.stageRetry) + "\n";

    // Both factors must be applied before anything is added, or they would scale the penalty and
    // the bonuses too. A win score of 30 with both factors, one retry, the plain first shot and
    // three headshots goes 36, 43.2, 38.2, 44.2, 47.2 and scores 47.
    float score = static_cast<float>(g.winScore) * impactFactor;
    score = score * counterFactor;
    score = score + static_cast<float>(-5 * g.stageRetry);
    // Bonuses not earned are still 0 here, so they can be added without a test. Each headshot
    // counts one point.
    for (const int bonus : {scratcher, sweet, first, firstCounter, untouchable, headShots}) {
        score = score + static_cast<float>(bonus);
    }
    // Enough retries bring the score below zero, and no lower bound is applied: 10 with three
    // retries gives -5. With both factors as well, 14.4 - 15 = -0.6 becomes 0.
    const int stageScore = static_cast<int>(score);

    text += kRule;
    text += "This stage score: " + std::to_string(stageScore) + "\n";
    return {text, stageScore};
}

// Reads the run's totals, not the stage fields, so resetStageFields does not change this text.
// Lines with a count of zero are still written.
std::string runSummaryText(const GameManager& g) {
    const auto n = [](int v) { return std::to_string(v); };
    std::string t = std::string("Clear!!\n") + kRule;
    t += n(g.countKo) + " K.O./ " + n(g.countDecision) + " Decision\n";
    t += n(g.countShorttimeKo) + " Very short time K.O.\n";
    t += n(g.countFulltimeKo) + " K.O. in last " + n(10) + "seconds\n";
    t += n(g.countCounterKo) + " Counter K.O./ " + n(g.countImpactKo) + " Impact K.O.\n";
    t += n(g.countScratcher) + " Scratch K.O./ " + n(g.countSweet) + " Sweet K.O.\n";
    t += n(g.countFirst) + " FirstShot/ " + n(g.countFirstC) + " FirstShot(counter)\n";
    t += n(g.countUntouchble) + " Untouchable\n";
    t += n(g.countHeadShot) + " Head shot\n";
    t += n(g.countRetry) + " Retry\n";
    t += kRule;
    t += "Sum of score: " + n(g.scoreSum) + "\n";
    return t;
}

// The copy leaves out scoreSum, stageNum and scoreCharacter, so a later restore does not bring
// those back.
RunCounters captureRunCounters(const GameManager& g) {
    RunCounters c;
    for (int i = 0; i < 13; ++i) c.values[i] = g.*kRunCounterFields[i];
    return c;
}

void restoreRunCounters(GameManager& g, const RunCounters& counters) {
    for (int i = 0; i < 13; ++i) g.*kRunCounterFields[i] = counters.values[i];
}

// Call this only after scoreStage has read the fields, since it scores from them. The run counters
// and scoreSum keep their values.
void resetStageFields(GameManager& g) {
    g.thisStageScore = 0;
    g.winScore = 0;
    g.stageCounterKo = 0;
    g.stageImpactKo = 0;
    g.stageRetry = 0;
    g.stageScratcher = 0;
    g.stageSweet = 0;
    g.stageFirst = 0;
    g.stageFirstC = 0;
    g.stageDamaged = 0;
    g.stageHeadShot = 0;
}

void saveRunRecord(const GameManager& g) {
    // Values and kRunRecordKeys are matched by position alone. Reordering one without the other
    // would store a count under the wrong key without any error.
    const int values[16] = {g.scoreCharacter,   g.stageNum,       g.scoreSum,        g.countDecision,
                            g.countKo,          g.countCounterKo, g.countImpactKo,   g.countFulltimeKo,
                            g.countShorttimeKo, g.countRetry,     g.countScratcher,  g.countSweet,
                            g.countFirst,       g.countFirstC,    g.countUntouchble, g.countHeadShot};
    eng::Settings& store = eng::settings();
    for (int i = 0; i < 16; ++i) store.setInt(kRunRecordKeys[i], values[i]);
}

void clearRunRecord() {
    eng::Settings& store = eng::settings();
    // The keys stay in the store with the value 0 and are not removed.
    for (const char* key : kRunRecordKeys) store.setInt(key, 0);
}
