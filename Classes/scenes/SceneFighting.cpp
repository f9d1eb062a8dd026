// The fight scene: set-up of the scene tree and the fighters, the per-step match loop, gauges,
// fighter pictures, the ring camera, retry in place and the scene changes.
#include "SceneFighting.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>
#include <utility>
#include <vector>

#include "BoardBuilder.h"
#include "ChildLookup.h"
#include "FightControls.h"
#include "FightScoring.h"
#include "FightReplay.h"
#include "FighterSheets.h"
#include "GameManager.h"
#include "GaugeLength.h"
#include "ReplayOverlay.h"
#include "ReplayWatch.h"
#include "Roster.h"
#include "SceneRouter.h"
#include "TrainingLab.h"
#include "MatchClock.h"
#include "eng/Actions.h"
#include "eng/Device.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Particles.h"
#include "eng/Random.h"
#include "eng/Settings.h"
#include "eng/Sprite.h"
#include "eng/WebView.h"

namespace {

// Builds the node tree of a fight, runs the match one step per tick and shows what came of it.
// update() passes the held guard and the pause state to match.step(), turns the returned events
// into labels, sparks and banners, then redraws pictures, camera and gauges from the fighters'
// state. Live input comes through the listeners, which note it for a running recorder and hand it
// to controls_; during a replay they drop it and replayInput() feeds the same controls. A retry
// reuses the built scene, while the scene changes go through SceneRouter and unregister the
// listeners.
constexpr eng::Color3B kAmber{255, 185, 0};
constexpr eng::Color3B kDark{15, 15, 15};
const char* const kFont = "fonts/Coda-Heavy.ttf";
const char* const kFrameBlack = "frame_black.png";
const char* const kFrameYellow = "frame_yellow.png";
constexpr eng::Rect kFrameSource{0, 0, 180, 60};
constexpr eng::Rect kFrameCentre{10, 10, 170, 50};

// Gauge bars: tag k - 1 indexes these.
struct GaugeBar {
    eng::Color3B colour;
    // updateGageBoard() has the same lengths, 301 and 280, as plain numbers, so a change here must
    // be made there too.
    int fullLength;
    int yBelowTop;  // centre y = mask height - this
};
constexpr GaugeBar kGaugeBars[4] = {
    {{173, 188, 0}, 301, 22},  // 1: hp ceiling
    {{255, 120, 0}, 301, 22},  // 2: hp
    {{173, 188, 0}, 280, 47},  // 3: stamina ceiling
    {{255, 60, 0}, 280, 47},   // 4: stamina
};
constexpr int kGaugeBarHeight = 13;
// The order in which the bars are made and updated. It does not decide what is drawn on top: each
// bar's z is its tag, so hp (2) lies over its ceiling (1) and stamina (4) over its ceiling (3).
constexpr int kGaugeOrder[4] = {2, 1, 4, 3};

GameManager& gm() {
    return *GameManager::getInstance();
}

// Damage types that hit the head: sparks high, head-shot labels and counts.
bool isHeadType(int type) {
    return type == 1 || type == 2 || type == 3 || type == 7;
}

// The offset is added to the struck fighter's posY in spark(): with posY at 200, a head blow
// sparks at 260 and type 5 at 100.
float sparkHeight(int type) {
    if (isHeadType(type)) return 60.0f;
    if (type == 5) return -100.0f;
    return 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Factories and set-up

std::shared_ptr<eng::Scene> SceneFighting::createScene() {
    auto scene = eng::Scene::create();
    // Tag 0 is how running() finds the fight again, so the two must keep the same number. If
    // create() fails, the scene stays empty.
    if (auto layer = create()) scene->addChild(layer, 0, 0);
    return scene;
}

std::shared_ptr<SceneFighting> SceneFighting::create() {
    auto scene = eng::make<SceneFighting>();
    // Must be set before init(), because registerListeners() and the ring zoom copy self_ into
    // their callbacks. Copied while still empty, it would never lock and the input would be
    // dropped.
    scene->self_ = scene;
    if (!scene->init()) return nullptr;
    return scene;
}

SceneFighting::SceneFighting()
    : match(*GameManager::getInstance()),
      controls_(std::make_unique<FightControls>([this] { return fightView(); })) {}

// The handlers hold only a weak reference to the scene, so a listener that outlives it does
// nothing; the scene changes unregister them before the scene goes.
SceneFighting::~SceneFighting() = default;

bool SceneFighting::init() {
    auto& director = eng::Director::getInstance();
    GameManager& g = gm();
    session_ = FightSession(g, this);
    controls_->gestures().setInputObserver(&session_);
    visibleSize = director.getVisibleSize();
    visibleOrigin = director.getVisibleOrigin();
    setContentSize(visibleSize);
    const float W = visibleSize.width;
    const float H = visibleSize.height;

    auto base = eng::LayerColor::create({31, 31, 31, 255}, W, H);
    base->setPosition(0, 0);
    baseLayer = base.get();

    auto ring = eng::Sprite::create("octagon.png");
    ringSprite = ring.get();
    ring->setPosition(W / 2, H / 2);
    const eng::Size ringSize = ring->getContentSize();

    auto flashNode = eng::Sprite::create();
    flashNode->setTextureRect({0, 0, W, H});
    flashNode->setColor(eng::colors::White);
    flashNode->setPosition(W / 2, H / 2);
    flashSprite = flashNode.get();
    auto curtain = eng::Sprite::create();
    curtain->setTextureRect({0, 0, W, H});
    curtain->setColor(eng::colors::Black);
    curtain->setPosition(W / 2, H / 2);
    curtainSprite = curtain.get();

    addChild(base, kTagBaseLayer, kTagBaseLayer);
    baseLayer->addChild(ring, kTagRing, kTagRing);
    addArenaBeside(*ring);
    ring->setPosition(visibleOrigin.x + W / 2, visibleOrigin.y + ringSize.height / 2);
    ring->setScale(1.0f);
    flashNode->setOpacity(0);
    baseLayer->addChild(flashNode, kTagFlash, kTagFlash);
    curtain->setOpacity(255);
    baseLayer->addChild(curtain, kTagCurtain, kTagCurtain);

    createGageBoard(1);
    createGageBoard(2);

    auto sparksOnOpponent = eng::ParticleSystem::create("particles/damage.plist");
    sparksOnOpponent->setAngle(175.0f);
    auto sparksOnPlayer = eng::ParticleSystem::create("particles/damage.plist");
    hitSparks[0] = sparksOnOpponent.get();
    hitSparks[1] = sparksOnPlayer.get();
    ringSprite->addChild(sparksOnOpponent, kTagSparksOnOpponent, kTagSparksOnOpponent);
    ringSprite->addChild(sparksOnPlayer, kTagSparksOnPlayer, kTagSparksOnPlayer);
    auto limitPlayer = eng::ParticleSystem::create("particles/hpmax_delete.plist");
    limitPlayer->setAngle(231.0f);
    auto limitOpponent = eng::ParticleSystem::create("particles/hpmax_delete.plist");
    limitSparks[0] = limitPlayer.get();
    limitSparks[1] = limitOpponent.get();
    childByTag(baseLayer, kTagGaugePlayer)
        .addChild(limitPlayer, kTagLimitSparksPlayer, kTagLimitSparksPlayer);
    childByTag(baseLayer, kTagGaugeOpponent)
        .addChild(limitOpponent, kTagLimitSparksOpponent, kTagLimitSparksOpponent);

    buildMessageBoards();
    // A replay plays one person's recorded input; versus is played live only.
    if (g.versus && !session_.replaying()) setUpVersus();
    buildButtons();
    buildMenus();

    const RingLimits ringLimits{ringSize.width, ringSize.height};
    ringCenterX = ringLimits.centerX();
    groundY = ringLimits.groundY();

    if (!match.loadFighters(characterFileFor(g.playerChara), characterFileFor(g.enemyChara), loadError)) {
        showLoadError();
        registerListeners();
        scheduleUpdate();
        return true;
    }
    loadTextures();

    auto banner = eng::Sprite::create();
    banner->setTextureRect({0, 0, W, W * 300 / 800});
    bannerSprite = banner.get();
    baseLayer->addChild(banner, kTagBanner, kTagBanner);
    banner->setPosition(W / 2, H / 2);
    banner->setOpacity(0);

    match.begin(ringLimits);
    buildFighterSprites();

    BoardBuilder::createMessageBoard(baseLayer, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 28,
                                     match.player->name, kTagNamePlayer, kTagNamePlayer, 255, 0,
                                     static_cast<int>(3 * H / 4), 270, 60);
    BoardBuilder::createMessageBoard(baseLayer, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 28,
                                     match.opponent->name, kTagNameOpponent, kTagNameOpponent, 255,
                                     static_cast<int>(W - 270), static_cast<int>(3 * H / 4), 270, 60);

    resetStageState();
    resetScoresOnOneGame();
    buildOpeningLabels();
    registerListeners();
    if (!roster::character(g.playerChara).hasGuard) childByTag(baseLayer, kTagGuardButton).setVisible(false);
    if (rightControls_) buildVersusButtons();
    if (g.gameMode == GameMode::kPractice && !session_.replaying()) {
        lab_ = std::make_unique<TrainingLab>(match, controls_->gestures(), *baseLayer, *ringSprite, [this] {
            resetControlVal();
            guardHeldSteps[0] = guardHeldSteps[1] = -1;
            childByTag(ringSprite, kTagPlayerSprite).setPosition(match.player->posX, match.player->posY);
            childByTag(ringSprite, kTagOpponentSprite)
                .setPosition(match.opponent->posX, match.opponent->posY);
            changeMotionPicture_Plyer01();
            changeMotionPicture_Plyer02();
            updateStageCondition();
        });
    }
    updateStageCondition();
    scheduleUpdate();
    session_.built(g);
    if (session_.replaying())
        addChild(ReplayOverlay::create([this] { leaveReplay(); }), kTagReplayOverlay, kTagReplayOverlay);
    // The build has freed the scene before and the decoders' buffers: hand that memory back after
    // the first frame, where the walk of the heap adds nothing to the build's time.
    runAction(eng::sequence({eng::delayTime(0.0f), eng::callFunc([] { eng::returnFreedMemory(); })}));
    return true;
}

// The cage's ends and the arena beyond the ring's sides hang on the ring, so they move and zoom with
// the camera and the screen never shows empty space when the fighters stand near a side. The wings
// carry the floor, the fence and the front posts past the ring picture's edges, where a fighter at a
// limit stands; the arena is drawn behind them, and their outer edges fade into it. The fighters'
// limits stay the ring's own width.
void SceneFighting::addArenaBeside(eng::Sprite& ring) {
    constexpr float kOverlap = 40.0f;  // columns of each arena picture under a wing's faded edge
    // Columns of each wing under the ring picture's edge (the ring's own pixels, drawn by the ring
    // generator), so that no seam shows between them at any zoom.
    constexpr float kWingUnderRing = 2.0f;
    const float width = ring.getContentSize().width;
    auto wingLeft = eng::Sprite::create("octagon_left.png");
    wingLeft->setAnchorPoint({1.0f, 0.0f});
    wingLeft->setPosition(kWingUnderRing, 0.0f);
    ring.addChild(wingLeft, -1, kTagRingWingLeft);
    auto wingRight = eng::Sprite::create("octagon_right.png");
    wingRight->setAnchorPoint({0.0f, 0.0f});
    wingRight->setPosition(width - kWingUnderRing, 0.0f);
    ring.addChild(wingRight, -1, kTagRingWingRight);
    const float wings = wingLeft->getContentSize().width - kWingUnderRing;
    auto left = eng::Sprite::create("arena_left.png");
    left->setAnchorPoint({1.0f, 0.0f});
    left->setPosition(-wings + kOverlap, 0.0f);
    ring.addChild(left, -2, kTagArenaLeft);
    auto right = eng::Sprite::create("arena_right.png");
    right->setAnchorPoint({0.0f, 0.0f});
    right->setPosition(width + wings - kOverlap, 0.0f);
    ring.addChild(right, -2, kTagArenaRight);
}

void SceneFighting::buildMessageBoards() {
    GameManager& g = gm();
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    BoardBuilder::createMessageBoard(baseLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 28,
                                     "GameOver", kTagMessage, kTagMessage, 255, W / 4, H / 2 - 120, W / 2,
                                     60);
    childByTag(baseLayer, kTagMessage).setOpacity(0);
    struct SideLabel {
        int tag;
        const char* text;
        int x;
        int y;
    };
    const SideLabel labels[] = {
        {kTagCounterPlayer, "Counter!!", -180, 2 * H / 5},
        {kTagHeadShotPlayer, "HeadShot!!", -180, 2 * H / 5 - 60},
        {kTagOverHeatPlayer, "OverHeat!!", -180, 2 * H / 5 - 120},
        {kTagCounterOpponent, "Counter!!", W, 2 * H / 5},
        {kTagHeadShotOpponent, "HeadShot!!", W, 2 * H / 5 - 60},
        {kTagOverHeatOpponent, "OverHeat!!", W, 2 * H / 5 - 120},
    };
    for (const SideLabel& l : labels) {
        BoardBuilder::createMessageBoard(baseLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont,
                                         28, l.text, l.tag, l.tag, 255, l.x, l.y, 180, 60);
    }
    BoardBuilder::createMessageBoard(baseLayer, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 28,
                                     g.gameMode == GameMode::kPractice ? "--:--:--" : "02:00.000", kTagClock,
                                     kTagClock, 255, W / 2 - 90, 3 * H / 4, 180, 60);
}

void SceneFighting::buildButtons() {
    GameManager& g = gm();
    const int W = static_cast<int>(visibleSize.width);
    const bool southpaw = g.southpaw != 0;
    struct Button {
        int tag;
        const char* text;
        int x;
        int xSouthpaw;
    };
    // Versus: each person's Guard and Switch at their own corner, Pause between them.
    const std::vector<Button> buttons =
        rightControls_ ? std::vector<Button>{{kTagGuardButton, "Guard", 0, 0},
                                             {kTagSwitchButton, "Switch", 80, 80},
                                             {kTagPauseButton, "Pause", W / 2 - 80, W / 2 - 80},
                                             {kTagSwitchButtonRight, "Switch", W - 160, W - 160},
                                             {kTagGuardButtonRight, "Guard", W - 80, W - 80}}
                       : std::vector<Button>{{kTagGuardButton, "Guard", 0, W - 80},
                                             {kTagSwitchButton, "Switch", 80, W - 160},
                                             {kTagPauseButton, "Pause", W - 80, 0}};
    for (const Button& b : buttons) {
        BoardBuilder::createCtrlButton(baseLayer, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20,
                                       b.text, b.tag, b.tag, southpaw ? b.xSouthpaw : b.x, 0, 80, 80);
    }
    for (const int tag : {kTagSwitchButton, kTagSwitchButtonRight}) {
        eng::Node* button = baseLayer->getChildByTag(tag);
        if (button == nullptr) continue;
        // The active move set, in the Switch button's upper corner.
        auto set = eng::Label::createWithTTF("A", kFont, 18);
        set->setTextColor({255, 255, 255, 255});
        set->setAlignment(eng::TextAlign::Center);
        set->setPosition(66, 66);
        button->addChild(set, kTagMoveSet, kTagMoveSet);
    }
    for (const int tag : {kTagChargeGlow, kTagChargeGlowRight}) {
        if (tag == kTagChargeGlowRight && !rightControls_) continue;
        // The glow of a charged touch: the soft round spark in amber, under the boards and menus.
        auto glow = eng::Sprite::create("particles/spark.png");
        glow->setColor(kAmber);
        glow->setScale(2.0f);
        glow->setVisible(false);
        baseLayer->addChild(glow, tag, tag);
    }
}

void SceneFighting::buildMenus() {
    GameManager& g = gm();
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    const auto menu = [&](int tag, const char* title, int tx, int ty, float ts, const char* b2, int x2,
                          int y2, float s2, const char* b3, int x3, int y3, float s3) {
        BoardBuilder::createPauseMenuBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre,
                                           kAmber, kFont, tag, tag, 0, 0, W, H, title, tx, ty, ts, b2, x2, y2,
                                           s2, b3, x3, y3, s3);
    };
    menu(kTagPauseMenu, "Pause", W / 4, H / 2 + 60, 32, "Continue", W / 4 - 180, H / 2 - 120, 20,
         GameMode::isSingleRun(g.gameMode) ? "Save&Back" : "Back", W / 4, H / 2 - 120, 20);
    BoardBuilder::createMessageBoard(baseLayer->getChildByTag(kTagPauseMenu), kFrameBlack, kFrameSource,
                                     kFrameCentre, kAmber, kFont, 20, "Options",
                                     FightControls::kPauseOptionsButton, FightControls::kPauseOptionsButton,
                                     255, W / 4 - 90, H / 2 - 190, 180, 50);
    menu(kTagQuitDialog, "Quit game?", W / 2, H / 2, 32, "Yes", W / 2 - 270, H / 2 - 120, 28, "No",
         W / 2 + 90, H / 2 - 120, 28);
    menu(kTagRetryDialog, "Retry?", W / 2, H / 2 + 60, 32, "Yes", W / 2 - 180, H / 2 - 120, 20, "No", W / 2,
         H / 2 - 120, 20);
    // The retry question and its answers read on a board of their own, over the stage's last
    // message and the HUD.
    BoardBuilder::addBoardPlate(baseLayer->getChildByTag(kTagRetryDialog), kFrameBlack);
}

void SceneFighting::loadTextures() {
    auto& cache = eng::Director::getInstance().getTextureCache();
    Fighter* fighters[2] = {match.player.get(), match.opponent.get()};
    const char* logNames[2] = {"imagePlayer01", "imagePlayer02"};
    const bool mirrorMatch = match.player->number == match.opponent->number;
    for (int f = 0; f < 2; ++f) {
        eng::logInfo("%s load...", logNames[f]);
        fighterPictures[f].load(*fighters[f], f == 1, mirrorMatch);
        eng::logInfo("%s loaded", logNames[f]);
    }
    for (int f = 0; f < 2; ++f) downEffectTextures[f] = cache.addImage(fighters[f]->imageDownEffect);
}

void SceneFighting::buildFighterSprites() {
    const auto breathe = [] {
        return eng::repeatForever(eng::sequence(
            {eng::easeOut(eng::scaleTo(2.0f, 1.02f), 4.0f), eng::easeIn(eng::scaleTo(2.0f, 1.0f), 4.0f)}));
    };
    const auto makeSprite = [&](int index, Fighter& f, int tag) {
        // The first picture comes from sheet 1; a character without it still gets a sprite of the
        // right size, and the first picture update shows its real cell.
        std::shared_ptr<eng::Sprite> sprite = eng::Sprite::create();
        sprite->setTextureRect({0, 0, 256, 256});
        fighterPictures[index].show(*sprite, 1, 0);
        ringSprite->addChild(sprite, tag, tag);
        sprite->setPosition(f.posX, f.posY);
        sprite->setFlippedX(index == 1);
        sprite->runAction(breathe());
    };
    makeSprite(0, *match.player, kTagPlayerSprite);
    makeSprite(1, *match.opponent, kTagOpponentSprite);
}

void SceneFighting::buildOpeningLabels() {
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    const auto make = [&](const std::string& text) {
        auto label = eng::Label::createWithTTF(text, kFont, 32);
        label->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
        label->setAlignment(eng::TextAlign::Center);
        return label;
    };
    auto vs = make("VS");
    vs->setPosition(W / 2, H / 2);
    baseLayer->addChild(vs, kTagOpeningVs, kTagOpeningVs);
    auto playerName = make(match.player->name);
    {
        const int w = static_cast<int>(playerName->getContentSize().width);
        const int h = static_cast<int>(playerName->getContentSize().height);
        playerName->setPosition(W / 2 - static_cast<float>(w / 2), H / 2 + static_cast<float>(h));
    }
    baseLayer->addChild(playerName, kTagOpeningPlayerName, kTagOpeningPlayerName);
    auto opponentName = make(match.opponent->name);
    {
        const int w = static_cast<int>(opponentName->getContentSize().width);
        const int h = static_cast<int>(opponentName->getContentSize().height);
        opponentName->setPosition(W / 2 + static_cast<float>(w / 2), H / 2 - static_cast<float>(h));
    }
    baseLayer->addChild(opponentName, kTagOpeningOpponentName, kTagOpeningOpponentName);
    if (!GameMode::isSingleRun(gm().gameMode)) return;
    // In a single-player run the VS screen and the clock tell which stage this is and the score so far.
    const std::string line = runLine(gm());
    auto opening = make(line);
    opening->setPosition(W / 2, H / 2 - 3 * opening->getContentSize().height);
    baseLayer->addChild(opening, kTagOpeningRunLine, kTagOpeningRunLine);
    auto underClock = eng::Label::createWithTTF(line, kFont, 16);
    underClock->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    underClock->enableShadow({0, 0, 0, 255}, {1, -1}, 0);
    underClock->setAlignment(eng::TextAlign::Center);
    underClock->setPosition(W / 2, 3 * H / 4 - underClock->getContentSize().height / 2 - 2);
    baseLayer->addChild(underClock, kTagClockRunLine, kTagClockRunLine);
}

// Stage 3 with a sum of 1200 gives "Stage 3  Score 1200".
std::string SceneFighting::runLine(const GameManager& g) {
    return "Stage " + std::to_string(g.stageNum) + "  Score " + std::to_string(g.scoreSum);
}

// The lab's button and menu take touches, under the pause menu and the quit dialog when those are
// open; its keys are its own unless the fight binds them.
bool SceneFighting::labTakes(int kind, const eng::Touch& t) {
    return kind == ReplayInput::TouchBegan && lab_ && labCalled_ && !pauseMenuShown && !quitDialogShown &&
           lab_->touchBegan(t.location);
}

bool SceneFighting::labTakes(int kind, eng::KeyCode key) {
    return kind == ReplayInput::KeyPressed && lab_ && labCalled_ &&
           lab_->keyPressed(key, controls().keyBindings());
}

bool SceneFighting::labTakes(int /*kind*/, eng::PadButton /*button*/) {
    return false;
}

// A live input's handler: nothing for a scene that has gone or that plays a replay; the lab's own
// inputs go to the lab; any other is handled by the controls, while the session notes what of it
// reaches the match. A touch-down the lab took counts as claimed.
template <class Input, class Handle>
auto SceneFighting::liveInput(std::weak_ptr<SceneFighting> weak, int kind, Handle handle) {
    return [weak, kind, handle](const Input& in) {
        using Result = decltype(handle(std::declval<SceneFighting&>(), in));
        auto s = weak.lock();
        if (!s || s->session_.replaying()) return Result();
        if (s->labTakes(kind, in)) {
            if constexpr (std::is_void_v<Result>) {
                return;
            } else {
                return Result(true);
            }
        }
        const FightSession::Handling handling(s->session_);
        return handle(*s, in);
    };
}

void SceneFighting::registerListeners() {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    std::weak_ptr<SceneFighting> weak = self_;
    // A replay's fight takes only the replay's input; a recorded one notes each input it takes.
    touchListener = eng::TouchListener::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan =
        liveInput<eng::Touch>(weak, ReplayInput::TouchBegan, [](SceneFighting& s, const eng::Touch& t) {
            if (s.rightControls_ && s.rightControls_->takesTouch(t))
                return s.carryOut(s.rightControls_->onTouchBegan(t), kOpponentSide);
            return s.carryOut(s.controls().onTouchBegan(t));
        });
    touchListener->onTouchMoved =
        liveInput<eng::Touch>(weak, ReplayInput::TouchMoved, [](SceneFighting& s, const eng::Touch& t) {
            s.carryOut(s.controls().onTouchMoved(t));
            if (s.rightControls_) s.carryOut(s.rightControls_->onTouchMoved(t), kOpponentSide);
        });
    touchListener->onTouchEnded =
        liveInput<eng::Touch>(weak, ReplayInput::TouchEnded, [](SceneFighting& s, const eng::Touch& t) {
            s.carryOut(s.controls().onTouchEnded(t));
            if (s.rightControls_) s.carryOut(s.rightControls_->onTouchEnded(t), kOpponentSide);
        });
    touchListener->onTouchCancelled = [](const eng::Touch&) {};
    dispatcher.addListenerWithFixedPriority(touchListener, 100);

    keyListener = eng::KeyListener::create();
    keyListener->onKeyPressed =
        liveInput<eng::KeyCode>(weak, ReplayInput::KeyPressed, [](SceneFighting& s, const eng::KeyCode& key) {
            s.carryOut(s.controls().onKeyPressed(key));
            if (s.rightControls_) s.carryOut(s.rightControls_->onKeyPressed(key), kOpponentSide);
        });
    keyListener->onKeyReleased = liveInput<eng::KeyCode>(
        weak, ReplayInput::KeyReleased, [](SceneFighting& s, const eng::KeyCode& key) {
            s.carryOut(s.controls().onKeyReleased(key));
            if (s.rightControls_) s.carryOut(s.rightControls_->onKeyReleased(key), kOpponentSide);
        });
    dispatcher.addListenerWithSceneGraphPriority(keyListener, this);
    padListener = eng::PadListener::create();
    padListener->onButtonPressed = liveInput<eng::PadButton>(
        weak, ReplayInput::PadPressed, [](SceneFighting& s, const eng::PadButton& button) {
            // Versus tells the controllers apart (below).
            if (!s.rightControls_) s.carryOut(s.controls().onPadPressed(button));
        });
    padListener->onButtonReleased = liveInput<eng::PadButton>(
        weak, ReplayInput::PadReleased, [](SceneFighting& s, const eng::PadButton& button) {
            if (!s.rightControls_) s.carryOut(s.controls().onPadReleased(button));
        });
    if (rightControls_) {
        // Versus: the first controller is the right-hand person's (beside the keyboard's left-hand
        // set), a second one the left-hand person's.
        padListener->onControllerPressed = [weak](int controller, eng::PadButton button) {
            if (auto s = weak.lock()) {
                if (controller == 0) {
                    s->carryOut(s->rightControls_->onPadPressed(button), kOpponentSide);
                } else {
                    s->carryOut(s->controls_->onPadPressed(button));
                }
            }
        };
        padListener->onControllerReleased = [weak](int controller, eng::PadButton button) {
            if (auto s = weak.lock()) {
                if (controller == 0) {
                    s->carryOut(s->rightControls_->onPadReleased(button), kOpponentSide);
                } else {
                    s->carryOut(s->controls_->onPadReleased(button));
                }
            }
        };
    }
    dispatcher.addListenerWithSceneGraphPriority(padListener, this);
    // The menus and boards without a mouse; a replay's fight takes no live input.
    frontend::MenuFocus::Setup focus;
    focus.items = [weak]() -> std::vector<eng::Node*> {
        auto s = weak.lock();
        if (!s || s->session_.replaying()) return {};
        if (s->optionsOpen()) return s->options_.focusItems();
        return s->controls().focusItems();
    };
    focus.scrollArea = [this] { return getChildByTag(kTagTutorial); };
    focus.frameParent = baseLayer;
    menuFocus_.add(this, std::move(focus));
    // The fight's keys: the defaults, remapped by controls.conf beside the settings; in versus the
    // keyboard's two sets.
    const std::string configFolder = std::filesystem::path(eng::settings().filePath()).parent_path().string();
    if (rightControls_) {
        VersusBindings versusKeys = VersusBindings::load(configFolder);
        controls_->setKeyBindings(std::move(versusKeys.left));
        rightControls_->setKeyBindings(std::move(versusKeys.right));
    } else {
        controls_->setKeyBindings(KeyBindings::load(configFolder));
    }

    eng::setAccelerometerEnabled(true);
    accelerationListener = eng::AccelerationListener::create();
    accelerationListener->onAcceleration = [](const eng::Acceleration&) {};
    dispatcher.addListenerWithSceneGraphPriority(accelerationListener, this);
}

// Passed to SceneRouter::go() by each of the scene changes. Each listener pointer is checked and
// then reset, so a later call does not try to remove the same listener again.
void SceneFighting::unregisterListeners() {
    auto& dispatcher = eng::Director::getInstance().getEventDispatcher();
    if (touchListener) dispatcher.removeListener(touchListener.get());
    if (keyListener) dispatcher.removeListener(keyListener.get());
    if (padListener) dispatcher.removeListener(padListener.get());
    menuFocus_.remove();
    if (accelerationListener) dispatcher.removeListener(accelerationListener.get());
    touchListener.reset();
    keyListener.reset();
    padListener.reset();
    accelerationListener.reset();
}

// A refused character file leaves the fighters unusable: instead of the fight, one full-screen
// board names the file and the reasons, and its OK leaves the fight.
void SceneFighting::showLoadError() {
    loadFailed = true;
    eng::log(eng::LogLevel::Error, "%s", loadError.c_str());
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    BoardBuilder::createScoreBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber,
                                   kFont, kTagLoadErrorBoard, kTagLoadErrorBoard, 0, 0, W, H,
                                   "Character file error", 5, H - 5, 28, loadError, 5, H - 45, 18, "OK",
                                   W - 180, 0, 28);
    childByTag(baseLayer, kTagLoadErrorBoard).setVisible(true);
    curtainSprite->setOpacity(0);
}

// ---------------------------------------------------------------------------------------------
// Match loop

void SceneFighting::update(float /*dt*/) {
    GameManager& g = gm();
    if (loadFailed) {
        g.changeBackgroundMusic();
        return;
    }
    const bool paused = pauseMenuShown || quitDialogShown;
    MatchInput input{paused, controls_->gestures().guardHeld()};
    if (rightControls_) input.opponentGuardHeld = rightControls_->gestures().guardHeld();
    // The lab's step control may hold this tick's step back.
    if (lab_ && labCalled_ && !lab_->beforeStep(input)) {
        showControlState(paused);
        g.changeBackgroundMusic();
        return;
    }
    const MatchStepResult result = match.step(input);
    session_.stepped(match, g);
    if (result.clockCounted && g.gameMode != GameMode::kPractice) {
        BoardBuilder::updateMessageBoard(baseLayer, result.clockText, kTagClock);
    }
    bool timedOut = false;
    for (const MatchEvent& e : result.events) {
        if (e.type == MatchEvent::Type::ControlsTimedOut) timedOut = true;
        showEvent(e);
    }
    // One flash for the step, whichever side's landed blow had an impact.
    const auto impactLanded = [](const MatchEvent& e) {
        return e.type == MatchEvent::Type::Hit && e.impact > 0 && e.landed();
    };
    if (std::any_of(result.events.begin(), result.events.end(), impactLanded)) flash();

    if (!paused) {
        countHeldGuard(input);
        changeMotionPicture_Plyer01();
        changeMotionPicture_Plyer02();
    }
    updateStageCondition();
    updateGageBoard(1);
    updateGageBoard(2);

    if (match.fightPhase <= FightPhase::kKnockOutCalled) {
        controls_->gestures().holdTimer(matchclock::now());
        if (rightControls_) rightControls_->gestures().holdTimer(matchclock::now());
        if (timedOut) resetControlVal();
    }
    showControlState(paused);
    if (lab_ && labCalled_) lab_->afterStep(result);
    g.changeBackgroundMusic();
}

// What the controls are doing, where the player looks: the active move set on the Switch button,
// a glow at a touch held past the charge time (its release will be a charged move), and the
// Guard button pressed in while it is held.
void SceneFighting::showControlState(bool paused) {
    showSideControlState(kPlayerSide, paused);
    if (rightControls_) showSideControlState(kOpponentSide, paused);
}

void SceneFighting::showSideControlState(int side, bool paused) {
    const bool left = side == kPlayerSide;
    const FightControls& controls = left ? *controls_ : *rightControls_;
    const GestureRecogniser& gestures = controls.gestures();
    const Fighter& fighter = left ? *match.player : *match.opponent;
    if (auto* set =
            baseLayer->getChildByTag(controls.side().switchTag)->getChildByTag<eng::Label>(kTagMoveSet)) {
        const char* const shown = fighter.ctrlSet == 0 ? "A" : "B";
        if (set->getString() != shown) set->setString(shown);
    }
    eng::Node* glow = baseLayer->getChildByTag(left ? kTagChargeGlow : kTagChargeGlowRight);
    const bool charged = !paused && gestures.tracking() && gestures.charged();
    glow->setVisible(charged);
    if (charged) glow->setPosition(gestures.touchStart());
    eng::Node* guard = baseLayer->getChildByTag(controls.side().guardTag);
    const bool pressed = !paused && gestures.guardHeld();
    guard->setScale(pressed ? kPressedScale : 1.0f);
    guard->setColor(pressed ? eng::Color3B{170, 170, 170} : eng::colors::White);
}

void SceneFighting::showEvent(const MatchEvent& e) {
    const bool byPlayer = e.side == kPlayerSide;
    switch (e.type) {
        case MatchEvent::Type::PhaseChanged:
            showPhaseChange(e.phase);
            break;
        case MatchEvent::Type::Message:
            showMessage(rightControls_ ? versusMessage(e.text) : e.text, e.fade, e.hold);
            break;
        case MatchEvent::Type::OverHeat:
            slideLabel(byPlayer ? kTagOverHeatPlayer : kTagOverHeatOpponent, byPlayer);
            break;
        case MatchEvent::Type::OpponentSwitchedSet:
            changeMotionPicture_Plyer02();
            break;
        case MatchEvent::Type::FightersMoved:
            childByTag(ringSprite, kTagPlayerSprite).setPosition(match.player->posX, match.player->posY);
            childByTag(ringSprite, kTagOpponentSprite)
                .setPosition(match.opponent->posX, match.opponent->posY);
            break;
        case MatchEvent::Type::Hit:
            if (e.damageType >= 1 && e.damageType <= 7) {
                spark(hitSparks[byPlayer ? 0 : 1], byPlayer ? *match.opponent : *match.player, e.damageType);
            }
            if (byPlayer) {
                gaugeSpark(kTagGaugeOpponent, limitSparks[1], true);
            } else {
                gaugeSpark(kTagGaugePlayer, limitSparks[0], false);
            }
            break;
        case MatchEvent::Type::Counter:
            slideLabel(byPlayer ? kTagCounterPlayer : kTagCounterOpponent, byPlayer);
            break;
        case MatchEvent::Type::HeadShot:
            slideLabel(byPlayer ? kTagHeadShotPlayer : kTagHeadShotOpponent, byPlayer);
            break;
        case MatchEvent::Type::KnockOut:
            if (e.impact > 0) runImpactBanner(byPlayer ? 0 : 1, e.impact);
            if (rightControls_) versusDecision_ = versusDecision(e);
            break;
        case MatchEvent::Type::TimeOut:
            if (rightControls_) versusDecision_ = versusDecision(e);
            break;
        case MatchEvent::Type::Guard:
        case MatchEvent::Type::ControlsTimedOut:
            break;
    }
}

void SceneFighting::showPhaseChange(int phase) {
    if (phase == FightPhase::kGetSet) {
        for (int tag : {kTagOpeningPlayerName, kTagOpeningVs, kTagOpeningOpponentName, kTagOpeningRunLine}) {
            if (eng::Node* n = baseLayer->getChildByTag(tag)) n->setOpacity(0);
        }
        curtainSprite->setOpacity(0);
    } else if (phase == FightPhase::kStageOver) {
        if (rightControls_) {
            showVersusResult();
        } else if (match.stageOutcome == StageOutcome::kPlayerWon) {
            makeScoreboard();
            // The next stage's opponent is decoded while the scoreboard is read.
            GameManager& g = gm();
            if (GameMode::isSingleRun(g.gameMode) && roster::isStage(g.stageNum + 1))
                decodeFightPicturesAhead(g.playerChara, roster::opponentForStage(g.stageNum + 1));
        } else {
            childByTag(baseLayer, kTagRetryDialog).setVisible(true);
        }
    }
}

// The curtain and the banner with the winner's knock-out picture, cut to the band of the impact.
void SceneFighting::runImpactBanner(int winnerIndex, int impact) {
    // Called once for the curtain and once for the banner, since each node needs an action of its
    // own. With the same times they stay in step: 0.25 + 0.05 + 2 + 1 = 3.3 seconds.
    const auto bannerSequence = [] {
        return eng::sequence(
            {eng::delayTime(0.25f), eng::fadeIn(0.05f), eng::delayTime(2.0f), eng::fadeOut(1.0f)});
    };
    curtainSprite->stopAllActions();
    curtainSprite->runAction(bannerSequence());
    const std::shared_ptr<eng::Texture>& picture = downEffectTextures[winnerIndex];
    if (picture) {
        // The picture has bands for impact 1 and 2 only; a larger impact shows the lower band
        // rather than a rectangle outside the picture.
        const int band = std::clamp(impact, 1, 2);
        const int w = picture->width();
        const int h = picture->height();
        bannerSprite->setTexture(picture);
        // Takes the upper half for impact 1 and the lower half for impact 2. With a picture 600
        // high the cut starts at 0 or at 300 and is 300 high.
        bannerSprite->setTextureRect(
            {0, static_cast<float>(h * (band - 1) / 2), static_cast<float>(w), static_cast<float>(h / 2)});
    }
    bannerSprite->stopAllActions();
    bannerSprite->runAction(bannerSequence());
}

void SceneFighting::showMessage(const std::string& text, float fade, float hold) {
    eng::Node* board = &childByTag(baseLayer, kTagMessage);
    BoardBuilder::updateMessageBoard(baseLayer, text, kTagMessage);
    board->stopAllActions();
    board->runAction(eng::sequence({eng::easeOut(eng::fadeIn(fade), 4.0f), eng::delayTime(hold),
                                    eng::easeIn(eng::fadeOut(fade), 4.0f)}));
}

// The side announcements slide in from beyond their screen edge, wait, and slide back out.
void SceneFighting::slideLabel(int tag, bool fromLeft) {
    eng::Node* label = &childByTag(baseLayer, tag);
    const float dx = fromLeft ? 180.0f : -180.0f;
    label->stopAllActions();
    // The moves are relative, so the label must start from a known place: a slide cut off by
    // stopAllActions() would otherwise leave it shifted. From a centre of -90 it moves 180 to 90,
    // where a label 180 wide touches the left edge, and it is gone again after 1.2 seconds.
    label->setPositionX(fromLeft ? -90.0f : visibleSize.width + 90.0f);
    label->runAction(eng::sequence({eng::easeOut(eng::moveBy(0.4f, {dx, 0}), 4.0f), eng::delayTime(0.4f),
                                    eng::easeIn(eng::moveBy(0.4f, {-dx, 0}), 4.0f)}));
}

// The white flash of an impact blow: full white for a frame, then a 0.2 s fade. With the stored
// "reduce flashes" setting (for players sensitive to flashing) it starts at a low opacity instead.
void SceneFighting::flash() {
    // 40 of 255 is about 16 percent, and it fades over the same 0.2 seconds as the full flash.
    constexpr std::uint8_t kReducedFlashOpacity = 40;
    flashSprite->stopAllActions();
    flashSprite->setOpacity(gm().reduceFlashes() ? kReducedFlashOpacity : 255);
    flashSprite->runAction(eng::fadeOut(0.2f));
}

void SceneFighting::spark(eng::ParticleSystem* emitter, const Fighter& target, int damageType) {
    // Emitter and fighters are children of the ring, so the fighter's position is used without
    // conversion and the burst moves and zooms with the camera. One emitter per side is reused: a
    // blow that follows quickly restarts it at the new place.
    emitter->setPosition(target.posX, target.posY + sparkHeight(damageType));
    emitter->resetSystem();
}

void SceneFighting::gaugeSpark(int boardTag, eng::ParticleSystem* emitter, bool rightEnd) {
    // Tag 1 is the hp ceiling bar, a sibling of the emitter, so its position can be used directly.
    // The spark goes to the end that moves as the bar shrinks, left for the player and right for
    // the opponent. Events are shown before the gauges are refreshed, so this is the bar as it was
    // before the blow.
    const eng::Node* bar = &childByTag(&childByTag(baseLayer, boardTag), 1);
    const float halfWidth = bar->getContentSize().width / 2;
    emitter->setPosition(bar->getPositionX() + (rightEnd ? halfWidth : -halfWidth), bar->getPositionY());
    emitter->resetSystem();
}

// ---------------------------------------------------------------------------------------------
// Gauges, pictures, ring camera

void SceneFighting::createGageBoard(int side) {
    const bool isPlayer = side == 1;
    const float W = visibleSize.width;
    const float H = visibleSize.height;
    auto mask = eng::Sprite::create("gage_frame_mask.png");
    const eng::Size m = mask->getContentSize();
    const int tag = isPlayer ? kTagGaugePlayer : kTagGaugeOpponent;
    baseLayer->addChild(mask, tag, tag);
    mask->setPosition(isPlayer ? m.width / 2 : W - m.width / 2, H - m.height / 2);
    if (!isPlayer) mask->setFlippedX(true);

    const int index = isPlayer ? 0 : 1;
    for (int tagK : kGaugeOrder) {
        const GaugeBar& gauge = kGaugeBars[tagK - 1];
        auto bar = eng::Sprite::create();
        bar->setTextureRect({0, 0, static_cast<float>(gauge.fullLength), kGaugeBarHeight});
        bar->setColor(gauge.colour);
        mask->addChild(bar, tagK, tagK);
        // The bars' inner ends line up near 319 units from the board's outer edge: for the player
        // 168 + 301 / 2 is 318.5 and 179 + 280 / 2 is 319. updateGageBoard() then keeps that end
        // in place as the lengths change.
        const bool hpBar = tagK <= 2;
        float x;
        if (isPlayer) {
            x = hpBar ? 168.0f : 179.0f;
        } else {
            x = m.width - (hpBar ? 168.0f : 178.0f);
        }
        bar->setPosition(x, m.height - static_cast<float>(gauge.yBelowTop));
        // Kept so that updateGageBoard(), which runs twice per step, need not look the bars up by
        // tag.
        gageBars[index][tagK - 1] = bar.get();
    }
    auto frame = eng::Sprite::create("gage_frame.png");
    const eng::Size f = frame->getContentSize();
    // With z 5 the frame is drawn over the bars, whose z runs from 1 to 4.
    mask->addChild(frame, 5, 5);
    frame->setPosition(f.width / 2, f.height / 2);
    if (!isPlayer) frame->setFlippedX(true);
}

void SceneFighting::updateGageBoard(int side) {
    const bool isPlayer = side == 1;
    const Fighter& f = isPlayer ? *match.player : *match.opponent;
    const int lengths[4] = {gaugeLength(301, f.hpLimit, f.hpMax), gaugeLength(301, f.hp, f.hpMax),
                            gaugeLength(280, f.staminaLimit, f.stmnMax),
                            gaugeLength(280, f.stamina, f.stmnMax)};
    const float maskWidth = childByTag(baseLayer, kTagGaugePlayer).getContentSize().width;
    const int index = isPlayer ? 0 : 1;
    for (int tagK : kGaugeOrder) {
        eng::Sprite* bar = gageBars[index][tagK - 1];
        const int l = lengths[tagK - 1];
        bar->setTextureRect({0, 0, static_cast<float>(l), kGaugeBarHeight});
        bar->setColor(kGaugeBars[tagK - 1].colour);
        const float x =
            isPlayer ? static_cast<float>(319 - l / 2) : maskWidth - 318.0f + static_cast<float>(l / 2);
        bar->setPositionX(x);
    }
}

// The guard stance's entry while side `index` shows its guard held: in the stance (the player's,
// which only a held Guard starts; the opponent's while the lab keeps its guard up), or in the step
// in which the stance ran out while still held and fell back to its next motion: the next step's
// request starts the stance again before anything moves or strikes, so the guard stays on show.
const MotionItem* SceneFighting::heldGuardEntry(int index) const {
    const Fighter& f = index == 0 ? *match.player : *match.opponent;
    const Motion* guard = f.findMotion(f.ctrlSet * 100 + 103);
    if (guard == nullptr || guard->items.empty()) return nullptr;
    const bool held = index == 0 ? controls_->gestures().guardHeld() : opponentGuardRequested;
    if (f.curAct == f.ctrlSet * 100 + 103) return index == 0 || held ? &guard->items[0] : nullptr;
    const bool handedOver = held && match.fightPhase == FightPhase::kFight && f.curAct == guard->next &&
                            f.curItem == 0 && f.itemFrames == 0;
    return handedOver ? &guard->items[0] : nullptr;
}

void SceneFighting::countHeldGuard(const MatchInput& input) {
    // Stored before the loop, because heldGuardEntry(1) reads it.
    opponentGuardRequested = input.opponentGuardHeld;
    for (int index = 0; index < 2; ++index) {
        int& steps = guardHeldSteps[index];
        // -1 means that no held guard is shown. The first step that shows one gives 0, the next 1,
        // and so on; the first step without it goes back to -1.
        steps = heldGuardEntry(index) ? (steps < 0 ? 0 : steps + 1) : -1;
    }
}

void SceneFighting::showPicture(int index) {
    const Fighter& f = index == 0 ? *match.player : *match.opponent;
    const MotionItem* guard = guardHeldSteps[index] >= 0 ? heldGuardEntry(index) : nullptr;
    const int picture =
        guard ? guard->heldPictureAt(guardHeldSteps[index]) : f.currentItem().pictureAt(f.itemFrames);
    const int sheet = picture / 100;
    const int cell = picture % 100;
    auto* sprite = &childByTag<eng::Sprite>(&childByTag(&childByTag(this, kTagBaseLayer), kTagRing),
                                            index == 0 ? kTagPlayerSprite : kTagOpponentSprite);
    // A frame entry that names a sheet the character has not loaded, or a cell outside the grid,
    // keeps the picture shown before instead of drawing from a missing texture.
    if (cell < 0 || cell > 23 || !fighterPictures[index].hasSheet(sheet)) {
        eng::log(eng::LogLevel::Warning, "%s: frame %d names no loaded sheet cell", f.name.c_str(), picture);
        return;
    }
    fighterPictures[index].show(*sprite, sheet, cell);
    shownPicture[index] = picture;
    if (index == 1) sprite->setFlippedX(true);
}

void SceneFighting::changeMotionPicture_Plyer01() {
    showPicture(0);
}

void SceneFighting::changeMotionPicture_Plyer02() {
    showPicture(1);
}

void SceneFighting::updateStageCondition() {
    const eng::Size ring = ringSprite->getContentSize();
    const float s = ringSprite->getScale();
    const float W = visibleSize.width;
    const float y = s * ring.height / 2;
    const float m = (match.opponent->posX + match.player->posX) / 2;
    const float x = s * (ring.width - m) - (s * ring.width - W) / 2;
    ringSprite->setPosition(x, y);
    const float d = match.opponent->posX - match.player->posX;
    runOctagonScaleAnimation(0.8f, d < 300 ? 1.0f : 0.8f);
}

void SceneFighting::runOctagonScaleAnimation(float duration, float scale) {
    // One zoom at a time. A request made during a zoom is dropped, not kept, but
    // updateStageCondition() asks again on later steps, so a change of distance takes effect once
    // the running zoom is over.
    if (ringZooming) return;
    std::weak_ptr<SceneFighting> weak = self_;
    ringSprite->runAction(
        eng::sequence({eng::easeInOut(eng::scaleTo(duration, scale), 2.0f), eng::callFunc([weak] {
                           if (auto s = weak.lock()) s->resetOctagonScaleAnimation();
                       })}));
    ringZooming = true;
}

void SceneFighting::resetOctagonScaleAnimation() {
    ringZooming = false;
}

// ---------------------------------------------------------------------------------------------
// Control state, scoring and records

void SceneFighting::resetControlVal() {
    match.resetControls();
    clearGestures();
}

void SceneFighting::clearGestures() {
    controls_->gestures().clear();
    if (rightControls_) rightControls_->gestures().clear();
}

void SceneFighting::makeScoreboard() {
    // The match scored the stage when its result came due.
    const std::string text = match.stageScore ? match.stageScore->text : std::string();
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    BoardBuilder::createScoreBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber,
                                   kFont, kTagResultBoard, kTagResultBoard, 0, 0, W, H, "", 5, H - 5, 32,
                                   text, 5, H - 5, 28, "OK", W - 180, 0, 28);
    childByTag(baseLayer, kTagResultBoard).setVisible(true);
}

void SceneFighting::makeClearSummaryBoard() {
    GameManager& g = gm();
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    baseLayer->removeChildByTag(kTagClearSummary);
    BoardBuilder::createScoreBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber,
                                   kFont, kTagClearSummary, kTagClearSummary, 0, 0, W, H, g.userName, 5,
                                   H - 5, 28, RunRecord::summaryText(g), 5, H - 25, 20, "OK", W - 180, 0, 28);
    clearSummaryBoard = &childByTag(baseLayer, kTagClearSummary);
    clearSummaryBoard->setVisible(true);
}

void SceneFighting::resetScoresOnOneGame() {
    RunRecord::resetStage(gm());
}

void SceneFighting::saveScoresOnSingle() {
    RunRecord::save(gm());
}

void SceneFighting::resetScoresOnSingle() {
    RunRecord::clear();
}

// ---------------------------------------------------------------------------------------------
// Retry and scene changes

void SceneFighting::retryGame() {
    GameManager& g = gm();
    if (g.gameMode != GameMode::kPractice)
        BoardBuilder::updateMessageBoard(baseLayer, "02:00.000", kTagClock);
    resetControlVal();
    match.retry();
    const eng::Size ring = ringSprite->getContentSize();
    childByTag(ringSprite, kTagPlayerSprite).setPosition(match.player->posX, match.player->posY);
    childByTag(ringSprite, kTagOpponentSprite).setPosition(match.opponent->posX, match.opponent->posY);
    // A zoom still running from the lost attempt would fight the reset scale; it is stopped with
    // the rest of the attempt.
    ringSprite->stopAllActions();
    ringSprite->setPosition(visibleOrigin.x + ring.width / 2, visibleOrigin.y + ring.height / 2);
    ringSprite->setScale(1.0f);
    // The knock-out banner of the lost attempt may still be fading out when "Yes" is touched; it
    // ends with that attempt instead of darkening the new lead-in (the curtain is cleared when the
    // opening wait ends, at the next step).
    curtainSprite->stopAllActions();
    bannerSprite->stopAllActions();
    bannerSprite->setOpacity(0);
    resetStageState();
    updateStageCondition();
    updateStageCondition();
}

void SceneFighting::resetStageState() {
    pauseMenuShown = quitDialogShown = false;
    guardHeldSteps[0] = guardHeldSteps[1] = -1;
    opponentGuardRequested = false;
    ringZooming = false;
    controls_->gestures().reset(matchclock::now());
    if (rightControls_) rightControls_->gestures().reset(matchclock::now());
    versusDecision_.clear();
    if (eng::Node* board = baseLayer->getChildByTag(kTagVersusResult)) board->setVisible(false);
}

// Does not end the recording, unlike the ways to the select and title scenes, so a run of several
// fights goes into one recording. The next scene's init() begins its next fight there.
void SceneFighting::back2FightingScene() {
    SceneRouter::go(SceneRouter::Destination::Fight, [this] { unregisterListeners(); });
}

void SceneFighting::back2SelectScene() {
    endRecordedFight();
    SceneRouter::go(SceneRouter::Destination::Select, [this] { unregisterListeners(); });
}

void SceneFighting::backTitleScene() {
    endRecordedFight();
    SceneRouter::go(
        SceneRouter::Destination::Title, [this] { unregisterListeners(); },
        SceneRouter::Advertisement::Request);
}

void SceneFighting::endRecordedFight() {
    session_.left();
}

void SceneFighting::leaveReplay() {
    replaywatch::leave([this] { unregisterListeners(); });
}

void SceneFighting::leaveFight() {
    const int mode = gm().gameMode;
    if (mode == GameMode::kFreeFight || mode == GameMode::kPractice) {
        back2SelectScene();
    } else {
        backTitleScene();
    }
}

// ---------------------------------------------------------------------------------------------
// Pause menu and tutorial

// The game went to the background (focus lost, window minimised): wherever Pause could be touched
// now, the pause menu opens as if it had been, so the match clock stops and the player resumes
// from the menu on return.
void SceneFighting::pauseForBackground() {
    if (session_.replaying()) return;
    session_.background();
    backgroundPause();
}

void SceneFighting::replayInput(const ReplayInput& in) {
    eng::Touch touch;
    touch.location = touch.startLocation = touch.previousLocation = {in.x, in.y};
    switch (in.kind) {
        case ReplayInput::TouchBegan:
            carryOut(controls_->onTouchBegan(touch));
            break;
        case ReplayInput::TouchMoved:
            carryOut(controls_->onTouchMoved(touch));
            break;
        case ReplayInput::TouchEnded:
            carryOut(controls_->onTouchEnded(touch));
            break;
        case ReplayInput::KeyPressed:
            carryOut(controls_->onKeyPressed(static_cast<eng::KeyCode>(static_cast<int>(in.x))));
            break;
        case ReplayInput::KeyReleased:
            carryOut(controls_->onKeyReleased(static_cast<eng::KeyCode>(static_cast<int>(in.x))));
            break;
        case ReplayInput::PadPressed:
            carryOut(controls_->onPadPressed(static_cast<eng::PadButton>(static_cast<int>(in.x))));
            break;
        case ReplayInput::PadReleased:
            carryOut(controls_->onPadReleased(static_cast<eng::PadButton>(static_cast<int>(in.x))));
            break;
        case ReplayInput::Background:
            backgroundPause();
            break;
    }
}

void SceneFighting::backgroundPause() {
    if (loadFailed || pauseMenuShown || quitDialogShown) return;
    if (match.fightPhase < FightPhase::kGetSet || match.fightPhase == FightPhase::kStageOver) return;
    openPauseMenu();
}

SceneFighting* SceneFighting::running() {
    eng::Scene* scene = eng::Director::getInstance().getRunningScene();
    return scene ? scene->getChildByTag<SceneFighting>(0) : nullptr;
}

void SceneFighting::openPauseMenu() {
    childByTag(baseLayer, kTagPauseMenu).setVisible(true);
    // From the next tick on, update() passes this to the match as paused.
    pauseMenuShown = true;
    gm().stopTimeAttack();
    makeTutorial();
}

void SceneFighting::makeTutorial() {
    GameManager& g = gm();
    // Character numbers start at 1 and the page list at 0. Any language value other than 9 puts e_
    // before the page's name.
    const int chara = roster::character(g.playerChara).number;
    const std::string path =
        std::string("tutorial/") + (g.language == 9 ? "" : "e_") + g.tutorialPages[chara - 1];
    // One web view serves all the pauses of this fight, so it must leave the tree before it is
    // added again below.
    removeChildByTag(kTagTutorial);
    if (!tutorialView_) tutorialView_ = eng::WebView::create();
    const std::shared_ptr<eng::WebView> view = tutorialView_;
    view->setContentSize({visibleSize.width / 2, visibleSize.height});
    view->setAnchorPoint({0.5f, 0.5f});
    // Centred at three quarters of the width and half as wide as the view, the page fills the
    // right half: 400 to 800 in a view of 800. The pause menu's title and buttons stay on the
    // left.
    view->setPosition(visibleSize.width * 3 / 4, visibleSize.height / 2);
    view->setScalesPageToFit(true);
    addChild(view, kTagTutorial, kTagTutorial);
    view->setVisible(true);
    // Keeps the keyboard focus off the page. A touch can bring it back, so onTouched takes it away
    // again.
    view->setFocused(false);
    view->setFocusEnabled(false);
    view->onShouldStartLoading = [](eng::WebView&, const std::string&) { return true; };
    view->onDidFinishLoading = [](eng::WebView&, const std::string&) {};
    view->onDidFailLoading = [](eng::WebView&, const std::string&) {};
    view->onTouched = [](eng::WebView& v) {
        v.setFocused(false);
        v.setFocusEnabled(false);
    };
    // Last, so that the callbacks are in place when loading starts.
    view->loadFile(path);
}

// Over the pause menu, which stays open beneath it; a replayed fight opens nothing.
void SceneFighting::openOptions() {
    if (session_.replaying()) return;
    options_.open(this);
}

void SceneFighting::deleteTutorial() {
    // Only takes the page out of the tree; tutorialView_ still holds the view for the next pause.
    removeChildByTag(kTagTutorial);
}
