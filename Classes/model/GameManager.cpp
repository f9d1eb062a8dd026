// The shared game state: the one instance and its defaults, the loader's named operations (kept
// here as forwarders to CharacterLoader), and the match clock on the engine's wall clock.
#include "GameManager.h"

#include <climits>
#include <cmath>

#include "Roster.h"
#include "RunRecord.h"
#include "MatchClock.h"
#include "eng/Device.h"

// ---------------------------------------------------------------------------------------------
// The instance

GameManager* GameManager::mGameManager = nullptr;

namespace {

// The static owner holds the instance and frees it at program end, while mGameManager is a plain
// pointer to the same object. Both must be changed together.
std::unique_ptr<GameManager>& instanceOwner() {
    static std::unique_ptr<GameManager> owner;
    return owner;
}

}  // namespace

GameManager::GameManager() {
    // Character numbers start at 1 and the pages are stored from index 0, hence the -1.
    for (const Character& c : roster::kCharacters) tutorialPages[c.number - 1] = c.tutorialPage;
}

GameManager::~GameManager() = default;

GameManager* GameManager::getInstance() {
    if (mGameManager == nullptr) {
        instanceOwner().reset(new GameManager());  // the constructor is private
        // Set before initialize() runs, so a call to getInstance() from within that set-up would
        // find this instance instead of building a second one.
        mGameManager = instanceOwner().get();
        mGameManager->initialize();
    }
    // Runs on every call, not just the first, so the sound mode is loaded again each time the
    // state is fetched.
    mGameManager->loadSoundMode();
    return mGameManager;
}

std::unique_ptr<GameManager> GameManager::createDetached() {
    std::unique_ptr<GameManager> game(new GameManager());  // the constructor is private
    game->initialize();
    return game;
}

// Pointers fetched earlier dangle after this. The next getInstance() builds and initializes a
// fresh instance.
void GameManager::resetForTests() {
    instanceOwner().reset();
    mGameManager = nullptr;
}

void GameManager::initialize() {
    userName.clear();
    userId.clear();
    secretId.clear();
    netAvailable = true;
    gameMode = GameMode::kFreeFight;
    versus = false;
    stageNum = 0;
    playerChara = 1;
    enemyChara = 1;
    language = static_cast<int>(eng::currentLanguage());
    musicTrack = 1;
    southpaw = 0;
    RunRecord::resetAll(*this);
}

// ---------------------------------------------------------------------------------------------
// Character data (CharacterLoader.cpp does the work)

tinyxml2::XMLElement* GameManager::readDataFromXml(const char* path) {
    return loader_.readDataFromXml(path);
}

CharaLoadStatus GameManager::readDataFromXml_Fighter(const char* path, Fighter* fighter) {
    return loader_.readDataFromXml_Fighter(path, fighter);
}

CharaLoadStatus GameManager::validateCharacterFile(const std::string& path) {
    return CharacterLoader::validateCharacterFile(path);
}

CharaLoadStatus GameManager::validateCharacterText(const std::string& file, const std::string& xmlText) {
    return CharacterLoader::validateCharacterText(file, xmlText);
}

CharaLoadStatus GameManager::loadCharacterText(const std::string& file, const std::string& xmlText,
                                               Fighter* fighter) {
    return CharacterLoader::loadCharacterText(file, xmlText, fighter);
}

std::vector<int> GameManager::explode(std::string delimiter, std::string text) {
    return CharacterLoader::explode(std::move(delimiter), std::move(text));
}

// ---------------------------------------------------------------------------------------------
// Match clock

namespace {

// Pads to at least two digits: 7 gives "07" and 125 stays "125". Negative values show as "00", so
// an expired clock does not display a minus sign.
std::string twoDigits(int value) {
    if (value <= 0) return "00";
    const std::string digits = std::to_string(value);
    return digits.size() == 1 ? "0" + digits : digits;
}

std::string threeDigits(int value) {
    if (value < 0) return "000";
    std::string digits = std::to_string(value);
    // Fills up from the left, so 5 milliseconds read "005" and not "5", which after a separator
    // would look like half a second.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

// Truncation toward zero to 32 bits, saturating instead of overflowing.
int truncateToInt(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it, as it
    // is for values outside the int range.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// Prepares the 120 second limit without starting the clock. Until startTimeAttack runs,
// matchTimeNow answers 0.0.
void GameManager::initTimeAttack() {
    timeLimit = 120.0;
    timeOutShown = false;
    clockStarted_ = false;
}

void GameManager::startTimeAttack() {
    startTimeAttack(matchclock::now());
}

void GameManager::startTimeAttack(eng::WallTime now) {
    timeStart = now;
    timeLeft = 0.0;
    timeSpent = 0.0;
    secondsLeft = 0;
    clockCounted_ = false;
    clockStarted_ = true;
}

GameManager::ClockTexts GameManager::countTimeAttack() {
    return clockTexts(countTimeAttack(matchclock::now()));
}

GameManager::ClockCount GameManager::countTimeAttack(eng::WallTime now) {
    timeNow = now;
    const double elapsed =
        (timeNow.sec + timeNow.usec / 1000000.0) - (timeStart.sec + timeStart.usec / 1000000.0);
    timeLeft = timeLimit - elapsed - timeSpent;

    const double integral = std::trunc(timeLeft);
    const double fraction = timeLeft - integral;
    const int whole = truncateToInt(integral);
    const int minutes = whole / 60;
    const int seconds = whole - 60 * minutes;
    const int millis = truncateToInt(fraction * 1000.0);
    secondsLeft = whole;
    clockCounted_ = true;
    return ClockCount{minutes, seconds, millis};
}

GameManager::ClockTexts GameManager::clockTexts(const ClockCount& count) {
    return ClockTexts{twoDigits(count.minutes), twoDigits(count.seconds), threeDigits(count.millis)};
}

void GameManager::stopTimeAttack() {
    // Before the first count of a fight timeLeft still holds the 0.0 the start wrote; taking it
    // would spend the whole limit and end the stage on time-out at the resume. Nothing has been
    // counted yet, so nothing is spent.
    if (!clockCounted_) return;
    // A total, not an addition: timeLeft already includes the earlier runs, so stopping twice in a
    // row gives the same value. At 79.5 left it is 40.5. The moment between the last count and the
    // stop is not charged.
    timeSpent = timeLimit - timeLeft;
}

void GameManager::restartTimeAttack() {
    restartTimeAttack(matchclock::now());
}

void GameManager::restartTimeAttack(eng::WallTime now) {
    timeStart = now;
}

double GameManager::matchTimeNow() const {
    // Before this stage's clock starts the stamp is 0 without a reading, as before.
    if (!clockStarted_) return 0.0;
    return matchTimeAt(matchclock::now());
}

double GameManager::matchTimeAt(eng::WallTime now) const {
    // Before this stage's clock starts ("Go!!" still showing) timeStart is unset or the previous
    // stage's, which would give a stamp the clock never catches up with: the gesture's one-second
    // window would never close. Such gestures are taken at the very start of the fight.
    if (!clockStarted_) return 0.0;
    // The time run since the last start or resume plus the time run before it, so stamps keep
    // growing across a pause (subtracting timeSpent would send them back by twice the time spent).
    return (now.sec + now.usec / 1000000.0) - (timeStart.sec + timeStart.usec / 1000000.0) + timeSpent;
}
