// The title scene: layout, main menu with highlights and the white flash, the two-second leave to
// the chosen mode, "Continue" of a saved run, the southpaw switch, the tutorial panel and the
// nickname entry board.
#include "SceneTitle.h"

#include "BoardBuilder.h"
#include "ChildLookup.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "OnlineIdentity.h"
#include "MatchClock.h"
#include "Roster.h"
#include "RunRecord.h"
#include "SceneRouter.h"
#include "eng/Actions.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/EditBox.h"
#include "eng/Label.h"
#include "eng/Random.h"
#include "eng/Settings.h"
#include "eng/Sprite.h"
#include "eng/WebView.h"

using namespace frontend;

namespace {

const char* const kSouthpawKey = "southpawFlag";
const char* const kChoiceSound = "sound/ahhh2.mp3";
const char* const kShortNameText = "Nickname must be longer than 2.";
constexpr std::uint8_t kUnusableOpacity = 127;
constexpr std::uint8_t kSouthpawOpacity = 192;
constexpr float kFlashSeconds = 0.2f;

}  // namespace

std::shared_ptr<eng::Scene> SceneTitle::createScene() {
    auto scene = eng::Scene::create();
    auto title = eng::make<SceneTitle>();
    scene->addChild(title, 0, 0);
    title->setUp();
    return scene;
}

SceneTitle* SceneTitle::from(eng::Scene* scene) {
    return scene == nullptr ? nullptr : scene->getChildByTag<SceneTitle>(0);
}

SceneTitle::SceneTitle() = default;

SceneTitle::~SceneTitle() = default;

std::string SceneTitle::tutorialPagePath(int language, const std::string& page) {
    constexpr int kJapanese = 9;
    return std::string("tutorial/") + (language == kJapanese ? "" : "e_") + page;
}

eng::Node* SceneTitle::node(int tag) const {
    return mainLayer ? mainLayer->getChildByTag(tag) : nullptr;
}

bool SceneTitle::isUsable(int entry) const {
    if (entry == Continue) return continueAvailable;
    return menuEnabled[entry] > 0;
}

void SceneTitle::setUp() {
    auto& director = eng::Director::getInstance();
    GameManager* gm = GameManager::getInstance();
    eng::random().seed(matchclock::screenSeedValue());
    choiceMade = false;
    leaveFrames = 0;
    inputBoardShown = entryResultShown = entryFailShown = false;
    tutorialLoaded = tutorialFailed = false;
    visibleSize = director.getVisibleSize();
    visibleOrigin = director.getVisibleOrigin();
    setContentSize(visibleSize);

    // The identity: nickname and user id in the settings store, the secret id in protected storage.
    onlineidentity::load(*gm);
    gm->southpaw = eng::settings().getInt(kSouthpawKey, 0) == 1 ? 1 : 0;
    loadFromScoresOnSingle();
    // Only a run that can actually be fought again is offered: a stage or character outside 1-12
    // (a damaged store) would start a fight that does not exist.
    continueAvailable = gm->scoreCharacter >= 1 && gm->scoreStage >= 1 && gm->scoreSum >= 1 &&
                        roster::isCharacter(gm->scoreCharacter) && roster::isStage(gm->scoreStage);

    buildLayout();
    registerHandlers();
    const bool identityComplete = !gm->userName.empty() && !gm->userId.empty() && !gm->secretId.empty();
    // After a registration that failed or could not be sent, later visits in this process leave
    // the player at the menu; the next start asks again.
    if (!identityComplete && !gm->nameEntryDeclined) {
        eng::Node* board = node(kInputBoardTag);
        board->setVisible(true);
        inputBoardShown = true;
        // Ready for typing at once; a click elsewhere or Return ends the typing.
        if (auto* box = board->getChildByTag<eng::EditBox>(3)) box->focus();
    }
    scheduleUpdate();
}

void SceneTitle::buildLayout() {
    const float w = visibleSize.width, h = visibleSize.height;
    const float ox = visibleOrigin.x, oy = visibleOrigin.y;

    auto layer = eng::LayerColor::create(kBackground, w, h);
    layer->setPosition(0, 0);
    mainLayer = layer.get();
    addChild(layer, kMainLayerTag, kMainLayerTag);

    auto ring = eng::Sprite::create(kRing);
    ring->setPosition(ox + w / 2, oy + ring->getContentSize().height / 2);
    ringPicture = ring.get();
    mainLayer->addChild(ring, kRingTag, kRingTag);

    auto start = eng::Sprite::create(startPictures[eng::random().next() % 6]);
    start->setPosition(w / 2, h / 2);
    mainLayer->addChild(start, kStartPictureTag, kStartPictureTag);

    auto title = eng::Label::createWithTTF("ZARVOK02F", kFont, 60);
    styleAsTitle(*title);
    placeByUpperLeft(*title, ox + 20, oy + h);
    mainLayer->addChild(title, kTitleTag, kTitleTag);

    buildMenu();

    auto flash = eng::Sprite::create();
    flash->setTextureRect({0, 0, w, h});
    flash->setColor(eng::colors::White);
    flash->setOpacity(0);
    flash->setPosition(w / 2, h / 2);
    mainLayer->addChild(flash, kFlashTag, kFlashTag);

    buildPanels();
}

// The menu's column: its left edge, and the lower edge of entry i (the first at the top).
int SceneTitle::menuLeft(int screenWidth) {
    return screenWidth - 188;
}

int SceneTitle::menuBottom(int entry) {
    return 360 - 60 * entry;
}

void SceneTitle::buildMenu() {
    GameManager* gm = GameManager::getInstance();
    const int w = static_cast<int>(visibleSize.width);
    for (int i = 0; i < kMenuCount; ++i) {
        const int x = menuLeft(w), y = menuBottom(i);
        const int opacity = isUsable(i) ? 255 : kUnusableOpacity;
        BoardBuilder::createMessageBoard(mainLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont,
                                         20, menuLabels[i], kMenuTag + i, kMenuTag + i, opacity, x, y,
                                         kBoardWidth, kBoardHeight);
        BoardBuilder::createMessageBoard(mainLayer, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont,
                                         20, menuLabels[i], kHighlightTag + i, kHighlightTag + i, 0, x, y,
                                         kBoardWidth, kBoardHeight);
    }
    // A small button in the free top-right corner, clear of the seven entries.
    BoardBuilder::createMessageBoard(mainLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 18,
                                     "Options", kOptionsTag, kOptionsTag, 255, w - 124,
                                     static_cast<int>(visibleSize.height) - 44, 120, 40);
    BoardBuilder::createMessageBoard(mainLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20,
                                     "Sauthpaw Off", kSouthpawOffTag, kSouthpawOffTag,
                                     gm->southpaw == 0 ? kSouthpawOpacity : 0, 0, 0, kBoardWidth,
                                     kBoardHeight);
    BoardBuilder::createMessageBoard(
        mainLayer, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 20, "Sauthpaw On", kSouthpawOnTag,
        kSouthpawOnTag, gm->southpaw == 1 ? kSouthpawOpacity : 0, 0, 0, kBoardWidth, kBoardHeight);
    // The saved replays, in the free space beside the southpaw switch in the bottom-left corner.
    BoardBuilder::createMessageBoard(mainLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 16,
                                     "Replays", kReplaysTag, kReplaysTag, kSouthpawOpacity, kBoardWidth + 6,
                                     0, 110, 44);
    BoardBuilder::createMessageBoard(mainLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 16,
                                     "Versus", kVersusTag, kVersusTag, kSouthpawOpacity, kBoardWidth + 122, 0,
                                     110, 44);
}

void SceneTitle::buildPanels() {
    const int w = static_cast<int>(visibleSize.width), h = static_cast<int>(visibleSize.height);

    // The tutorial panel: a dark full-screen backdrop for the page with a "Back" button exactly over
    // the menu's "Quit", which it hides. Its title and first button have no use here and stay empty
    // and hidden.
    BoardBuilder::createPauseMenuBoard(mainLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre,
                                       kAmber, kFont, kTutorialPanelTag, kTutorialPanelTag, 0, 0, w, h, "",
                                       w / 2, h / 2, 20, "", 0, 0, 20, "Back", menuLeft(w), menuBottom(Quit),
                                       20);
    if (eng::Node* panel = node(kTutorialPanelTag)) {
        if (eng::Node* unused = panel->getChildByTag(2)) unused->setVisible(false);
    }

    BoardBuilder::createInputBoard(mainLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber,
                                   kFont, kInputBoardTag, kInputBoardTag, 0, 0, w / 2, h, "Input your name",
                                   w / 4, 4 * h / 5, 20, "no name", w / 4, h / 2, 20, "OK", w / 4 - 85, h / 5,
                                   28);
}

void SceneTitle::registerHandlers() {
    listeners_.add(this, {[this](const eng::Touch& t) { return onTouchBegan(t); }, nullptr,
                          [this](eng::KeyCode k) { onKeyReleased(k); }, [this] { return focusItems(); },
                          [this] { return getChildByTag(kTutorialViewTag); }});
}

// What a touch could press now, in the order onTouchBegan tries them.
std::vector<eng::Node*> SceneTitle::focusItems() const {
    if (options_.isOpen()) return options_.focusItems();
    const auto buttonOf = [](eng::Node* board, int tag) -> std::vector<eng::Node*> {
        if (board == nullptr) return {};
        return {board->getChildByTag(tag)};
    };
    if (entryResultShown) return buttonOf(getChildByTag(kResultBoardTag), 2);
    if (entryFailShown) return buttonOf(getChildByTag(kFailBoardTag), 2);
    if (inputBoardShown) {
        eng::Node* board = node(kInputBoardTag);
        // OK first: Return ends the typing, and the next Return sends the name.
        return {board->getChildByTag(2), board->getChildByTag(3)};
    }
    if (choiceMade) return {};
    if (eng::Node* panel = node(kTutorialPanelTag); panel && panel->isVisible())
        return tutorialLoaded || tutorialFailed ? buttonOf(panel, 3) : std::vector<eng::Node*>{};
    std::vector<eng::Node*> items;
    for (int i = 0; i < kMenuCount; ++i) {
        if (isUsable(i)) items.push_back(node(kMenuTag + i));
    }
    items.push_back(node(GameManager::getInstance()->southpaw == 1 ? kSouthpawOnTag : kSouthpawOffTag));
    items.push_back(node(kOptionsTag));
    items.push_back(node(kReplaysTag));
    items.push_back(node(kVersusTag));
    return items;
}

// Returns whether the title claims the touch. Touches the title has no use for while a board or
// the tutorial page is open are passed on, so the text box can take its focus clicks and the page
// its scrolling drags.
bool SceneTitle::onTouchBegan(const eng::Touch& touch) {
    const eng::Vec2 p = touch.location;
    if (entryResultShown) {
        eng::Node* board = getChildByTag(kResultBoardTag);
        if (board && hits(board->getChildByTag(2), p)) {
            board->setVisible(false);
            entryResultShown = false;
        }
        return true;
    }
    if (entryFailShown) {
        eng::Node* board = getChildByTag(kFailBoardTag);
        if (board && hits(board->getChildByTag(2), p)) {
            board->setVisible(false);
            entryFailShown = false;
        }
        return true;
    }
    if (inputBoardShown) return touchInputBoard(p);
    if (choiceMade) return true;
    // The panel covers the menu while the tutorial is open, and its Back button sits over "Quit":
    // the menu stays inert until the panel is closed, and Back answers once the page has loaded
    // (or failed to).
    if (childByTag(mainLayer, kTutorialPanelTag).isVisible())
        return (tutorialLoaded || tutorialFailed) && touchTutorialPanel(p);
    if (hits(node(kOptionsTag), p)) {
        options_.open(this);
        return true;
    }
    if (touchReplays(p)) return true;
    if (touchVersus(p)) return true;
    touchMenu(p);
    touchSouthpaw(p);
    return true;
}

bool SceneTitle::touchReplays(const eng::Vec2& location) {
    if (!hits(node(kReplaysTag), location)) return false;
    GameManager::getInstance()->versus = false;
    choiceMade = true;
    SceneRouter::go(SceneRouter::Destination::Replays, listeners_);
    return true;
}

bool SceneTitle::touchVersus(const eng::Vec2& location) {
    if (!hits(node(kVersusTag), location)) return false;
    GameManager* gm = GameManager::getInstance();
    gm->gameMode = GameMode::kFreeFight;
    gm->versus = true;
    eng::audio().playEffect(kChoiceSound, false, 1.0f, 0.0f, 1.0f);
    choiceMade = true;
    SceneRouter::go(SceneRouter::Destination::Select, listeners_);
    return true;
}

bool SceneTitle::touchInputBoard(const eng::Vec2& location) {
    eng::Node* board = node(kInputBoardTag);
    if (board && hits(board->getChildByTag(2), location)) {
        enterName();
        return true;
    }
    return false;
}

void SceneTitle::enterName() {
    eng::Node* board = node(kInputBoardTag);
    auto* box = board->getChildByTag<eng::EditBox>(3);
    const std::string name = box ? box->getText() : std::string();
    if (name.size() <= 2) {
        if (auto* prompt = board->getChildByTag<eng::Label>(1)) prompt->setString(kShortNameText);
        return;
    }
    if (box) box->unfocus();
    board->setVisible(false);
    inputBoardShown = false;
    // The player uses the menu (offline) while the reply is awaited.
    sendRegistration(name);
}

bool SceneTitle::touchTutorialPanel(const eng::Vec2& location) {
    eng::Node* panel = node(kTutorialPanelTag);
    if (panel && hits(panel->getChildByTag(3), location)) {
        panel->setVisible(false);
        deleteTutorial();
        return true;
    }
    return false;
}

void SceneTitle::touchMenu(const eng::Vec2& location) {
    int chosen = -1;
    for (int i = 0; i < kMenuCount; ++i) {
        if (isUsable(i) && hits(node(kMenuTag + i), location)) {
            chosen = i;
            break;
        }
        childByTag(mainLayer, kHighlightTag + i).setOpacity(0);
    }
    if (chosen < 0) return;
    if (chosen == Quit) {
        funcInFinish();
        return;
    }
    if (chosen == Tutorial) {
        childByTag(mainLayer, kTutorialPanelTag).setVisible(true);
        makeTutorial();
        return;
    }
    childByTag(mainLayer, kHighlightTag + chosen).setOpacity(255);
    GameManager::getInstance()->gameMode = chosen;
    GameManager::getInstance()->versus = false;
    eng::audio().playEffect(kChoiceSound, false, 1.0f, 0.0f, 1.0f);
    choiceMade = true;
    leaveFrames = 0;
    eng::Node* flash = node(kFlashTag);
    flash->stopAllActions();
    flash->setOpacity(255);
    flash->runAction(eng::fadeOut(kFlashSeconds));
}

void SceneTitle::touchSouthpaw(const eng::Vec2& location) {
    GameManager* gm = GameManager::getInstance();
    eng::Node* on = node(kSouthpawOnTag);
    eng::Node* off = node(kSouthpawOffTag);
    if (gm->southpaw == 1 && hits(on, location)) {
        on->setOpacity(0);
        off->setOpacity(kSouthpawOpacity);
        gm->southpaw = 0;
        eng::settings().setInt(kSouthpawKey, 0);
    } else if (gm->southpaw == 0 && hits(off, location)) {
        on->setOpacity(kSouthpawOpacity);
        off->setOpacity(0);
        gm->southpaw = 1;
        eng::settings().setInt(kSouthpawKey, 1);
    }
}

bool SceneTitle::editBoxFocused() const {
    eng::Node* board = node(kInputBoardTag);
    auto* box = board ? board->getChildByTag<eng::EditBox>(3) : nullptr;
    return inputBoardShown && box && box->isFocused();
}

void SceneTitle::onKeyReleased(eng::KeyCode key) {
    // Back closes the options board, and only that.
    if (key == eng::KeyCode::Back && options_.isOpen()) {
        options_.close();
        return;
    }
    // While the nickname is being typed, back only closes the keyboard (ends the typing) instead of
    // ending the game. (The host never reports the M of typed text as the menu key.)
    if (key == eng::KeyCode::Back && editBoxFocused()) {
        if (auto* box = childByTag(mainLayer, kInputBoardTag).getChildByTag<eng::EditBox>(3)) box->unfocus();
        return;
    }
    if (key == eng::KeyCode::Back) {
        funcInFinish();
    } else if (key == eng::KeyCode::Menu) {
        GameManager::getInstance()->switchSoundMode();
    }
}

void SceneTitle::update(float /*dt*/) {
    if (choiceMade) {
        if (leaveFrames == kLeaveFrames) leaveForChoice();
        leaveFrames += 1;
    }
    GameManager::getInstance()->changeBackgroundMusic();
}

void SceneTitle::leaveForChoice() {
    GameManager* gm = GameManager::getInstance();
    using Destination = SceneRouter::Destination;
    switch (gm->gameMode) {
        case SingleMode:
            resetScoresOnSingle();
            loadFromScoresOnSingle();
            SceneRouter::go(Destination::Select, listeners_);
            break;
        case Continue:
            loadFromScoresOnSingle();
            gm->stageNum = gm->scoreStage;
            gm->playerChara = gm->scoreCharacter;
            gm->enemyChara = roster::opponentForStage(gm->stageNum);
            SceneRouter::go(Destination::Fight, listeners_);
            break;
        case FreeFight:
        case Practice:
            SceneRouter::go(Destination::Select, listeners_);
            break;
        case WebRanking:
            SceneRouter::go(Destination::Ranking, listeners_);
            break;
        default:
            listeners_.remove();
            break;
    }
}

void SceneTitle::funcInFinish() {
    listeners_.remove();
    eng::Director::getInstance().end();
}

void SceneTitle::loadFromScoresOnSingle() {
    RunRecord::load(*GameManager::getInstance());
}

void SceneTitle::resetScoresOnSingle() {
    RunRecord::clear();
}

void SceneTitle::makeTutorial() {
    GameManager* gm = GameManager::getInstance();
    deleteTutorial();
    auto view = eng::WebView::create();
    view->setAnchorPoint({0.5f, 0.5f});
    view->setContentSize({visibleSize.width * 2 / 3, visibleSize.height});
    view->setPosition(visibleSize.width / 3, visibleSize.height / 2);
    view->setScalesPageToFit(true);
    view->setVisible(true);
    view->setFocused(false);
    view->setFocusEnabled(false);
    // The callbacks run from the view's own update, which stops when the view leaves the scene, so
    // the scene (its parent) is alive whenever they run.
    view->onShouldStartLoading = [](eng::WebView&, const std::string&) { return true; };
    view->onDidFinishLoading = [this](eng::WebView&, const std::string&) { tutorialLoaded = true; };
    view->onDidFailLoading = [this](eng::WebView&, const std::string&) { tutorialFailed = true; };
    view->onTouched = [](eng::WebView& v) {
        v.setFocused(false);
        v.setFocusEnabled(false);
    };
    eng::WebView* raw = view.get();
    addChild(view, kTutorialViewTag, kTutorialViewTag);
    raw->loadFile(tutorialPagePath(gm->language, "index.html"));
}

void SceneTitle::deleteTutorial() {
    removeChildByTag(kTutorialViewTag, true);
    tutorialLoaded = false;
    tutorialFailed = false;
}
