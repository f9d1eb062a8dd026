// The title scene: the game's title over the ring, the main menu, the southpaw switch, the
// tutorial panel and the nickname entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GameStates.h"
#include "OptionsBoard.h"
#include "SceneListeners.h"
#include "eng/Input.h"
#include "eng/Node.h"
#include "eng/Types.h"

namespace eng {
struct HttpResponse;
class LayerColor;
class Sprite;
class WebView;
}  // namespace eng

class SceneTitle : public eng::Node {
  public:
    // A new engine scene holding a freshly set-up SceneTitle (tag 0, z 0).
    static std::shared_ptr<eng::Scene> createScene();
    // The scene's SceneTitle, or nullptr when the scene is not a title scene.
    static SceneTitle* from(eng::Scene* scene);

    SceneTitle();
    ~SceneTitle() override;

    // Tags of the nodes found again (equal to their z-order). Menu entries are on the main layer.
    static constexpr int kMainLayerTag = 1;
    static constexpr int kRingTag = 2;
    static constexpr int kStartPictureTag = 20000;
    static constexpr int kTitleTag = 20001;
    static constexpr int kMenuTag = 20002;       // + entry number
    static constexpr int kHighlightTag = 21000;  // + entry number
    static constexpr int kSouthpawOffTag = 20009;
    static constexpr int kOptionsTag = 20010;  // the small "Options" button, top right
    static constexpr int kSouthpawOnTag = 21007;
    static constexpr int kReplaysTag = 21008;  // the small "Replays" button beside the southpaw switch
    static constexpr int kVersusTag = 21009;   // the small "Versus" button beside "Replays"
    static constexpr int kFlashTag = 50000;
    static constexpr int kInputBoardTag = 50002;
    static constexpr int kFailBoardTag = 50003;
    static constexpr int kResultBoardTag = 50004;
    static constexpr int kTutorialPanelTag = 60000;
    static constexpr int kTutorialViewTag = 70000;  // on the scene itself
    static constexpr int kLeaveFrames = 120;

    // The first four entries choose the game mode of the same number.
    enum MenuEntry {
        SingleMode = GameMode::kSingle,
        Continue = GameMode::kSingleContinued,
        FreeFight = GameMode::kFreeFight,
        Practice = GameMode::kPractice,
        Tutorial,
        WebRanking,
        Quit,
        kMenuCount
    };

    // --- Fields.
    std::string menuLabels[kMenuCount] = {"Single Mode", "Continue",    "Free Fight", "Practice",
                                          "Tutorial",    "Web Ranking", "Quit"};
    int menuEnabled[kMenuCount] = {1, 0, 1, 1, 1, 1, 1};
    std::string startPictures[6] = {"start/start_01.png", "start/start_02.png", "start/start_03.png",
                                    "start/start_04.png", "start/start_05.png", "start/start_06.png"};
    bool choiceMade = false;
    int leaveFrames = 0;
    bool inputBoardShown = false;
    bool entryResultShown = false;
    bool entryFailShown = false;
    bool continueAvailable = false;
    bool tutorialLoaded = false;
    // The page of the open tutorial failed to load: its Back button closes the panel anyway, so a
    // missing page never leaves the panel stuck over the menu.
    bool tutorialFailed = false;
    eng::Size visibleSize;
    eng::Vec2 visibleOrigin;
    eng::LayerColor* mainLayer = nullptr;
    eng::Sprite* ringPicture = nullptr;

    // --- Handlers (the listeners call them; tests may too).
    bool onTouchBegan(const eng::Touch& touch);
    void onKeyReleased(eng::KeyCode key);
    void update(float dt) override;

    // Removes both listeners and ends the application.
    void funcInFinish();
    // The saved single-player run: read into the shared state / cleared in the settings store.
    void loadFromScoresOnSingle();
    void resetScoresOnSingle();
    // --- Registration (SceneTitle_Registration.cpp).
    // Sends the nickname to the web service, or shows the not-online board when it is marked
    // unavailable.
    void sendRegistration(const std::string& nickname);
    // Completion handler of the registration request: stores the identity and shows the result
    // board, or shows the failure board.
    void callbackHttpRequest(const eng::HttpResponse& response);
    static const char* const kOfflineEntryText;
    static const char* const kNotOnlineText;
    // The failure board's first lines when the service refused the name; its reason follows.
    static const char* const kRefusedEntryText;

    // The general tutorial page in a web view over the left two thirds of the screen.
    void makeTutorial();
    void deleteTutorial();
    // "tutorial/" + ("e_" unless the language is Japanese, code 9) + page.
    static std::string tutorialPagePath(int language, const std::string& page);

  private:
    void setUp();
    void buildLayout();
    void buildMenu();
    static int menuLeft(int screenWidth);
    static int menuBottom(int entry);
    void buildPanels();
    void registerHandlers();
    bool isUsable(int entry) const;
    void touchMenu(const eng::Vec2& location);
    void touchSouthpaw(const eng::Vec2& location);
    // Opens the Replays list when the touch is on its button; true when it was.
    bool touchReplays(const eng::Vec2& location);
    // Two people on this machine: the select scene for two, then a free fight between them.
    bool touchVersus(const eng::Vec2& location);
    bool touchInputBoard(const eng::Vec2& location);
    bool touchTutorialPanel(const eng::Vec2& location);
    void enterName();
    void leaveForChoice();
    eng::Node* node(int tag) const;
    void showEntryBoard(int tag, const std::string& title, const std::string& body);
    bool editBoxFocused() const;
    std::vector<eng::Node*> focusItems() const;

    frontend::SceneListeners listeners_;
    frontend::OptionsBoard options_;

  public:
    const frontend::OptionsBoard& options() const { return options_; }
    // The title's listeners and menu focus (tests read the focus).
    const frontend::SceneListeners& listeners() const { return listeners_; }
};
