// The scene in which one stage is fought: the ring, both fighters, gauges, clock, messages, buttons
// and menus; the per-step match loop; retry in place and the three ways out of the fight.
// Touch handling lives in FightControls, scoring and the run record in FightScoring.
#pragma once

#include <memory>
#include <string>

#include "FightControls.h"
#include "MenuFocus.h"
#include "OptionsBoard.h"
#include "FightMatch.h"
#include "FightScoring.h"
#include "FightSession.h"
#include "Fighter.h"
#include "FighterSheets.h"
#include "eng/Clock.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

class GameManager;

namespace eng {
struct HttpResponse;
class Sprite;
class Texture;
class ParticleSystem;
class WebView;
}  // namespace eng

// The scene's tags are FightTags (SceneFighting::kTagRing and so on); its controls read it through
// a FightView and steer it by the commands it carries out.
struct ReplayInput;
struct ReplayEvent;
class TrainingLab;

class SceneFighting : public eng::Node, public FightTags {
  public:
    // A new engine scene holding a freshly set-up SceneFighting (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
    // The set-up alone; nothing when it fails.
    static std::shared_ptr<SceneFighting> create();
    // The fight layer of the running scene; nullptr when another scene runs.
    static SceneFighting* running();
    // The move-set letter on the Switch button (a child of the button), and the Guard button's
    // scale while it is held.
    static constexpr int kTagMoveSet = 2;
    static constexpr float kPressedScale = 0.9f;

    SceneFighting();
    ~SceneFighting();

    // --- Set-up.
    bool init();

    // --- Match loop: one step per logic tick.
    void update(float dt) override;

    // --- Touch controls (the handlers themselves are in FightControls).
    // The control queues of both fighters and the gesture state back to their start.
    void resetControlVal();

    // --- Gauges, pictures, ring camera.
    void createGageBoard(int side);
    void updateGageBoard(int side);
    void changeMotionPicture_Plyer01();
    void changeMotionPicture_Plyer02();
    void updateStageCondition();
    void runOctagonScaleAnimation(float duration, float scale);
    void resetOctagonScaleAnimation();

    // --- Stage result, run summary and the single-player run record.
    void makeScoreboard();
    void makeClearSummaryBoard();
    void resetScoresOnOneGame();
    void saveScoresOnSingle();
    void resetScoresOnSingle();

    // --- Score submission of a finished run (SceneFighting_Score.cpp).
    // The clear-summary board's OK: shows the access board and sends the run's score (or shows
    // the offline text when the service is unavailable or the identity incomplete).
    void sendScore();
    // Completion handler of the score request: the service's answer or the offline text.
    void callbackHttpRequest(const eng::HttpResponse& response);
    static const char* const kOfflineScoreText;
    // The access board's first lines when the service refused the score; its reason follows.
    static const char* const kRefusedScoreText;
    // For trying the online road (--finish-run): the shared state of a twelve-stage run won by
    // twelve knock-outs with a score of 960, and a scene that shows its summary at once.
    static void prepareFinishedRun(GameManager& g);
    void showFinishedRun();

    // --- Retry and scene changes.
    void retryGame();
    void back2FightingScene();
    void back2SelectScene();
    void backTitleScene();
    // back2SelectScene in free fight and practice, backTitleScene otherwise.
    void leaveFight();
    // The fight is being left for a menu: its recording is saved among the saved replays.
    void endRecordedFight();
    // A replay ends (played out, or its Back): back to the Replays list it was opened from, or the
    // program's end for one named on the command line.
    void leaveReplay();
    // Sends the finished run's saved replay to the service that placed its score at `place`.
    void uploadRunReplay(const std::string& place);

    // --- Tutorial page beside the pause menu.
    void makeTutorial();
    void deleteTutorial();

    // --- Menus opened from the controls.
    void openPauseMenu();
    // The game went to the background: the pause menu opens as Pause would open it now.
    void pauseForBackground();
    // A replay's input, taken as the controls took it when the fight was recorded.
    void replayInput(const ReplayInput& in);
    // A replay's event (format version 4 on): what reached the match, given to it again.
    void replayEvent(const ReplayEvent& e);

    // --- What the controls read, and the commands they give (SceneFighting_Commands.cpp).
    FightView fightView(int side = kPlayerSide) const;
    // One input's answer carried out for the side whose controls gave it; false when a touch-down
    // is not claimed.
    bool carryOut(const ControlCommand& command, int side = kPlayerSide);
    // The one road from a side's controls into the match: every command the match is given
    // passes here, then the screen follows it (pictures, the switch sound, the lab's display).
    void carryOut(int side, const FightCommand& command);
    void carryOut(MenuCommand command);
    void openOptions();
    bool optionsOpen() const { return options_.isOpen(); }
    void closeOptions() { options_.close(); }

    // --- Fields. The match holds the rules' state (fighters, phase, outcome).
    FightMatch match;

    // Engine nodes are owned by the tree; these are plain references into it, valid for the
    // scene's life.
    std::shared_ptr<eng::TouchListener> touchListener;
    std::shared_ptr<eng::KeyListener> keyListener;
    std::shared_ptr<eng::PadListener> padListener;
    frontend::MenuFocus menuFocus_;
    frontend::OptionsBoard options_;
    std::shared_ptr<eng::AccelerationListener> accelerationListener;
    eng::Node* baseLayer = nullptr;
    eng::Size visibleSize;
    eng::Vec2 visibleOrigin;
    eng::Sprite* ringSprite = nullptr;
    bool pauseMenuShown = false;
    bool quitDialogShown = false;
    bool ringZooming = false;
    eng::Sprite* flashSprite = nullptr;
    eng::Sprite* curtainSprite = nullptr;
    eng::Sprite* bannerSprite = nullptr;
    float ringCenterX = 0;
    float groundY = 0;
    // [0] the player's board, [1] the opponent's; index k - 1 holds the bar with tag k.
    eng::Sprite* gageBars[2][4] = {};
    FighterPictures fighterPictures[2];
    std::shared_ptr<eng::Texture> downEffectTextures[2];
    eng::ParticleSystem* hitSparks[2] = {};    // [0] on the opponent (5009), [1] on the player (5010)
    eng::ParticleSystem* limitSparks[2] = {};  // [0] the player's board (5011), [1] the opponent's (5012)
    eng::Node* clearSummaryBoard = nullptr;
    eng::Node* accessBoard = nullptr;

    // Steps each side's guard stance has been held ([0] the player, whose Guard button holds it;
    // [1] the opponent, when the training lab keeps its guard up), -1 while it is not: the held
    // guard's picture is chosen by it, so the guard breathes while the rules restart it every step.
    // Display only; it follows the match step by step, so a replay shows the same pictures.
    int guardHeldSteps[2] = {-1, -1};
    bool opponentGuardRequested = false;  // the last step's: the lab keeps the opponent's guard up
    // The picture (sheet x 100 + cell) each fighter's sprite shows now; -1 before the first.
    int shownPicture[2] = {-1, -1};

    // A character file was refused: the scene shows only the error board and its OK.
    bool loadFailed = false;
    std::string loadError;

    FightControls& controls() { return *controls_; }
    const FightControls& controls() const { return *controls_; }
    // Versus on one machine: the right-hand person's controls; nullptr in the other fights.
    FightControls* rightControls() { return rightControls_.get(); }
    bool versus() const { return rightControls_ != nullptr; }
    // The training lab of practice mode; nullptr in the other modes and in a replayed fight.
    TrainingLab* trainingLab() const { return lab_.get(); }
    // Off: the lab stays on the screen but the scene no longer calls it (no step, touch or key
    // work), so a benchmark can weigh what the lab costs a frame with every aid off.
    void setTrainingLabCalled(bool on) { labCalled_ = on; }

  private:
    // The pause menu opens as the game going to the background opens it.
    void backgroundPause();
    void addArenaBeside(eng::Sprite& ring);
    void buildMessageBoards();
    void buildButtons();
    void buildMenus();
    void loadTextures();
    void buildFighterSprites();
    void buildOpeningLabels();
    void showControlState(bool paused);
    // "Stage 3  Score 250": the stage of a single-player run and its running score.
    static std::string runLine(const GameManager& g);
    void registerListeners();
    void unregisterListeners();
    template <class Input, class Handle>
    static auto liveInput(std::weak_ptr<SceneFighting> weak, int kind, Handle handle);
    bool labTakes(int kind, const eng::Touch& t);
    bool labTakes(int kind, eng::KeyCode key);
    bool labTakes(int kind, eng::PadButton button);
    void showLoadError();
    void resetStageState();
    void finishAccessBoard(const std::string& body);
    void hideBoard(int boardTag);
    void closePauseMenu();
    void openQuitDialog();
    void declineRetry();
    void resultBoardOk();

    // Turns what a match step did into nodes, sounds and boards.
    void showEvent(const MatchEvent& e);
    void showPhaseChange(int phase);
    void runImpactBanner(int winnerIndex, int impact);
    void showMessage(const std::string& text, float fade, float hold);
    void slideLabel(int tag, bool fromLeft);
    void flash();
    void spark(eng::ParticleSystem* emitter, const Fighter& target, int damageType);
    void gaugeSpark(int boardTag, eng::ParticleSystem* emitter, bool rightEnd);
    void showPicture(int index);
    // After a match step: counts the steps each side's guard has been held (guardHeldSteps).
    void countHeldGuard(const MatchInput& input);
    const MotionItem* heldGuardEntry(int index) const;

    // Recording, replay and trace of this fight.
    FightSession session_;

    // Versus: the two people's controls, the right-hand buttons, and the board of the result.
    void setUpVersus();
    void buildVersusButtons();
    void showVersusResult();
    // The match's messages are the player's against the computer ("K.O. You Win."); in versus
    // they name no one, and the result board says who won.
    static std::string versusMessage(const std::string& text);
    // "by K.O.", "by counter K.O.", "on time": how a knock-out or time-out event decided the stage.
    static std::string versusDecision(const MatchEvent& e);
    // The recognisers of both sides cleared (gestures and guards dropped).
    void clearGestures();
    void showSideControlState(int side, bool paused);

    std::unique_ptr<FightControls> controls_;
    std::unique_ptr<FightControls> rightControls_;
    // Versus: how the stage was decided, for the result board ("by K.O.").
    std::string versusDecision_;
    // The tutorial page's view, kept while the pause menu is closed: its page is painted once per
    // fight, not every time the menu opens.
    std::shared_ptr<eng::WebView> tutorialView_;
    // Destroyed before the controls, whose gesture recogniser it may observe.
    std::unique_ptr<TrainingLab> lab_;
    bool labCalled_ = true;
    std::weak_ptr<SceneFighting> self_;
};
