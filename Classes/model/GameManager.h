// The process-wide shared game state: what one scene hands to the next (mode, stage, characters,
// ring limits), the match clock, the stage flags and run counters, the player's identity, and the
// shared services (character loader, clock, sound and music).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CharacterLoader.h"
#include "OnlineProtocol.h"
#include "GameStates.h"
#include "MatchClock.h"
#include "RankingDataUnit.h"
#include "Roster.h"
#include "eng/Clock.h"
#include "eng/Types.h"

class Fighter;

class GameManager {
  public:
    // The one instance: created and initialised on first use; every call reloads soundMode.
    static GameManager* getInstance();
    ~GameManager();
    void initialize();

    // --- Fields (record order).
    std::string tutorialPages[roster::kCount];  // from the roster, by character number - 1
    std::string userName;
    std::string userId;
    std::string secretId;
    bool netAvailable = true;
    bool soundMode = true;
    int gameMode = GameMode::kFreeFight;  // GameStates.h names the values
    // Versus on one machine: a free fight whose right-hand fighter (enemyChara) is a second person's.
    bool versus = false;
    int stageNum = 0;
    int playerChara = 1;
    int enemyChara = 1;
    float stageLeft = 0.0f;
    float stageRight = 0.0f;
    int language = 0;
    int musicTrack = 1;
    int southpaw = 0;
    eng::WallTime timeStart;
    eng::WallTime timeNow;
    double timeLeft = 0.0;
    double timeSpent = 0.0;
    double timeLimit = 120.0;
    bool timeOutShown = false;
    int secondsLeft = 0;
    int thisStageScore = 0;
    int winScore = 0;
    int stageCounterKo = 0;
    int stageImpactKo = 0;
    int stageRetry = 0;
    int stageScratcher = 0;
    int stageSweet = 0;
    int stageFirst = 0;
    int stageFirstC = 0;
    int stageDamaged = 0;
    int stageHeadShot = 0;
    int scoreCharacter = 0;
    int scoreStage = 0;
    int scoreSum = 0;
    int countDecision = 0;
    int countKo = 0;
    int countCounterKo = 0;
    int countImpactKo = 0;
    int countFulltimeKo = 0;
    int countShorttimeKo = 0;
    int countRetry = 0;
    int countScratcher = 0;
    int countSweet = 0;
    int countFirst = 0;
    int countFirstC = 0;
    int countUntouchble = 0;
    int countHeadShot = 0;
    std::vector<RankingDataUnit> rankingList;
    // Where the web service is and the key the game presents: configuration, not part of the
    // record above; start-up loads it (OnlineConfig::load), tests point it at their service.
    OnlineConfig onlineConfig;
    // A registration failed or could not be sent in this process: the title scene does not open
    // the name board again until the next start.
    bool nameEntryDeclined = false;

    // --- Character data: the loader's operations by their names, forwarded to CharacterLoader.
    // The parsed document's root element, or nullptr. The document stays alive until the next call.
    tinyxml2::XMLElement* readDataFromXml(const char* path);
    // Validates the whole file first; fills the fighter only when it is valid.
    CharaLoadStatus readDataFromXml_Fighter(const char* path, Fighter* fighter);
    // Validation alone (the character checker uses it).
    static CharaLoadStatus validateCharacterFile(const std::string& path);
    // The same on a file's contents already read; `file` names it in the problems.
    static CharaLoadStatus validateCharacterText(const std::string& file, const std::string& xmlText);
    // Validates the contents and fills the fighter only when they are valid.
    static CharaLoadStatus loadCharacterText(const std::string& file, const std::string& xmlText,
                                             Fighter* fighter);
    static std::vector<int> explode(std::string delimiter, std::string text);

    // --- Match clock (GameManager.cpp). The forms without a reading read the game's clock
    // (matchclock::now()); a match passes the readings of the clock source it was given.
    void initTimeAttack();
    void startTimeAttack();
    void startTimeAttack(eng::WallTime now);
    struct ClockTexts {
        std::string minutes, seconds, millis;
    };
    using ClockCount = ::ClockCount;
    ClockTexts countTimeAttack();
    ClockCount countTimeAttack(eng::WallTime now);
    static ClockTexts clockTexts(const ClockCount& count);
    void stopTimeAttack();
    void restartTimeAttack();
    void restartTimeAttack(eng::WallTime now);
    // Match time in seconds for gesture time stamps: (now - timeStart) + timeSpent, the time the
    // fight has run with pauses left out. It only grows while the clock runs, and is 0 from
    // initTimeAttack until startTimeAttack (the lead-in of a stage or of its retry).
    double matchTimeNow() const;
    double matchTimeAt(eng::WallTime now) const;
    // The clock's own progress (counted since its start; started since its init), so that a
    // match saved as a value brings its clock back whole.
    bool clockCounted() const { return clockCounted_; }
    bool clockStarted() const { return clockStarted_; }
    void setClockProgress(bool counted, bool started) {
        clockCounted_ = counted;
        clockStarted_ = started;
    }

    // --- Sound settings and music (GameManager_Sound.cpp).
    void loadSoundMode();
    void switchSoundMode();
    void changeBackgroundMusic();
    // Applies soundMode and the stored volumes to the audio engine: with sound off both channels
    // are silent; with it on, music and effects play at their stored percentages ("MusicVolume",
    // default 40; "EffectsVolume", default 80), read here each time.
    void applySoundVolumes();
    // Store a volume (0..100 percent, clamped) and apply it at once.
    void setMusicVolume(int percent);
    // The "reduce flashes" option ("ReduceFlashes", default off): impact flashes stay faint.
    bool reduceFlashes() const;
    void setReduceFlashes(bool on);
    void setEffectsVolume(int percent);
    int musicVolume() const;
    int effectsVolume() const;

    // Tests only: forget the instance so the next getInstance() builds a fresh one.
    static void resetForTests();
    // A shared state of its own, initialised as the instance is, for a match run apart from the
    // game's (a test, a tool's worker thread, a rollback's scratch copy).
    static std::unique_ptr<GameManager> createDetached();

  private:
    GameManager();
    static GameManager* mGameManager;
    CharacterLoader loader_;  // keeps the document of the last readDataFromXml
    // countTimeAttack has run since the last startTimeAttack, so timeLeft holds a real count.
    bool clockCounted_ = false;
    // startTimeAttack has run since the last initTimeAttack: this stage's clock has started.
    bool clockStarted_ = false;
};
