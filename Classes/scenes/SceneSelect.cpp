// The character select scene: layout, choosing by touch or by dragging over the grid, the
// free-fight two-step with the sliding grid, the confirmation flash, the VS screen and the way back
// to the title.
#include "SceneSelect.h"

#include "BoardBuilder.h"
#include "ChildLookup.h"
#include "FighterSheets.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "GameStates.h"
#include "Roster.h"
#include "RunRecord.h"
#include "SceneRouter.h"
#include "eng/Actions.h"
#include "eng/Audio.h"
#include "eng/Clock.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Random.h"
#include "eng/Settings.h"
#include "eng/Sprite.h"

#include <algorithm>
#include <filesystem>

using namespace frontend;

// Runs the choice of fighters, from the grid of names to the VS screen. setUp starts a new run,
// builds the nodes under mainLayer_ and registers the input; touches, keys and controllers lead to
// choose, which stores the character in GameManager, and to confirm. In a free fight selectStep
// goes from 1 (player) through 2 (the grid slides) to 3 (opponent), while the other modes confirm
// once and get their opponent from the roster. After the last confirmation update counts
// leaveFrames up to the VS screen and the fight. The methods find their nodes by tag.
const char* SceneSelect::slotName(int slot) {
    return isSlotOfCharacter(slot) ? roster::character(slot + 1).name : "";
}

const char* SceneSelect::portraitOf(int chara) {
    return roster::character(chara).portrait;
}

namespace {

const char* const kConfirmSound = "sound/ahhh2.mp3";
const char* const kChangeSound = "sound/furi_kick.mp3";
constexpr eng::Rect kPortraitRect{0, 0, 400, 480};
constexpr float kSlideSeconds = 0.4f;
constexpr float kSlideRate = 4.0f;
constexpr float kFlashSeconds = 0.2f;
// The chosen character's name starts at the screen's middle and must end before "Back" (180 wide,
// at the upper right) with a little air; the opponent's name, right-aligned at the middle, has the
// same room.
constexpr float kNameRoom = 800.0f - 180.0f - 400.0f - 8.0f;
// For the slots past the last character, which have a board but no name.
constexpr std::uint8_t kBlankOpacity = 127;
constexpr std::uint8_t kBackOpacity = 200;

// Lower-left corner of grid slot i before the slide: two columns of eight.
eng::Vec2 slotCorner(int i, float h) {
    // With h = 480, slot 0 has y 420 and slot 7 has 0; slot 8 has 900 - 480 = 420 and slot 15 has
    // 0, so the two columns line up at that height.
    return i <= 7 ? eng::Vec2(20, h - 60 - 60 * i) : eng::Vec2(200, 900 - 60 * i);
}
// Centre of grid slot i after the slide to the right half.
eng::Vec2 slidCentre(int i, float w, float h) {
    // Boards are created by their corner but moved by their centre, hence the second formula. On a
    // screen of 800 by 480, slot 0 goes to (510, 450) and slot 8 to (690, 450), one board width of
    // 180 apart.
    return i <= 7 ? eng::Vec2(w - 290, h - 30 - 60 * i) : eng::Vec2(w - 110, 930 - 60 * i);
}

// The whole layout moves with this one time and rate, so the end of one node's slide can stand for
// the end of all of them.
eng::IntervalPtr slideTo(const eng::Vec2& centre) {
    return eng::easeOut(eng::moveTo(kSlideSeconds, centre), kSlideRate);
}

}  // namespace

std::shared_ptr<eng::Scene> SceneSelect::createScene() {
    auto scene = eng::Scene::create();
    auto select = eng::make<SceneSelect>();
    scene->addChild(select, 0, 0);
    select->setUp();
    return scene;
}

SceneSelect* SceneSelect::from(eng::Scene* scene) {
    return scene == nullptr ? nullptr : scene->getChildByTag<SceneSelect>(0);
}

SceneSelect::SceneSelect() = default;

SceneSelect::~SceneSelect() = default;

eng::Node* SceneSelect::node(int tag) const {
    // Null before buildLayout has run. Callers that cast the result and use it at once rely on the
    // layout being there, which is why setUp builds it before registering the handlers.
    return mainLayer_ ? mainLayer_->getChildByTag(tag) : nullptr;
}

void SceneSelect::setUp() {
    auto& director = eng::Director::getInstance();
    GameManager* gm = GameManager::getInstance();
    selectStep = 1;
    choiceMade = false;
    backShown = true;
    leaveFrames = 0;
    visibleSize = director.getVisibleSize();
    visibleOrigin = director.getVisibleOrigin();
    setContentSize(visibleSize);

    // A new run record in memory.
    gm->stageNum = 1;
    RunRecord::startNewRun(*gm);

    buildLayout();
    registerHandlers();
    scheduleUpdate();
}

void SceneSelect::buildLayout() {
    GameManager* gm = GameManager::getInstance();
    const float w = visibleSize.width, h = visibleSize.height;
    const float ox = visibleOrigin.x, oy = visibleOrigin.y;
    auto& cache = eng::Director::getInstance().getTextureCache();
    // Loads all portraits up front, so that dragging over the grid finds each picture in the cache
    // already.
    for (const Character& c : roster::kCharacters) cache.addImage(c.portrait);

    auto layer = eng::LayerColor::create(kBackground, w, h);
    // A plain pointer for lookups; the scene graph owns the layer once it is added below.
    mainLayer_ = layer.get();
    addChild(layer, kMainLayerTag, kMainLayerTag);

    auto ring = eng::Sprite::create(kRing);
    ring->setPosition(ox + w / 2, oy + ring->getContentSize().height / 2);
    // The tag is passed as the z-order too, so changing a tag's value also changes what is drawn
    // above what.
    mainLayer_->addChild(ring, kRingTag, kRingTag);

    auto flash = eng::Sprite::create();
    flash->setTextureRect({0, 0, w, h});
    flash->setColor(eng::colors::White);
    // Flash and cover both fill the screen unseen until confirm and showVersus raise their
    // opacity.
    flash->setOpacity(0);
    flash->setPosition(w / 2, h / 2);
    mainLayer_->addChild(flash, kFlashTag, kFlashTag);

    auto cover = eng::Sprite::create();
    cover->setTextureRect({0, 0, w, h});
    cover->setColor(eng::colors::Black);
    cover->setOpacity(0);
    cover->setPosition(w / 2, h / 2);
    mainLayer_->addChild(cover, kCoverTag, kCoverTag);

    // Without a stored choice the first character's name and portrait are shown, but nothing is
    // highlighted and OK stays without effect until a character is chosen.
    const int shown = roster::isCharacter(gm->playerChara) ? gm->playerChara : 1;
    auto name = eng::Label::createWithTTF(nameText(shown, false), kFont, 48);
    styleAsTitle(*name);
    fitToWidth(*name, kNameRoom);
    placeByUpperLeft(*name, ox + 400, oy + h);
    mainLayer_->addChild(name, kNameTag, kNameTag);

    for (int i = 0; i < kSlots; ++i) {
        const eng::Vec2 corner = slotCorner(i, h);
        const int x = static_cast<int>(corner.x), y = static_cast<int>(corner.y);
        BoardBuilder::createMessageBoard(mainLayer_, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont,
                                         20, slotName(i), kEntryTag + i, kEntryTag + i,
                                         i < kCharacters ? 255 : kBlankOpacity, x, y, kBoardWidth,
                                         kBoardHeight);
        // A character's entry is two boards in the same place, black below and yellow for the
        // highlight; choosing changes the opacity of the yellow one. Blank slots have no yellow
        // board, so loops over highlights must stop at kCharacters.
        if (i < kCharacters) {
            BoardBuilder::createMessageBoard(mainLayer_, kFrameYellow, kFrameSource, kFrameCentre, kDark,
                                             kFont, 20, slotName(i), kHighlightTag + i, kHighlightTag + i, 0,
                                             x, y, kBoardWidth, kBoardHeight);
        }
    }
    const int okX = static_cast<int>(w) - 180;
    BoardBuilder::createMessageBoard(mainLayer_, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 32,
                                     "OK!!", kOkTag, kOkTag, 255, okX, 0, kBoardWidth, kBoardHeight);
    BoardBuilder::createMessageBoard(mainLayer_, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 32,
                                     "OK!!", kOkHighlightTag, kOkHighlightTag, 0, okX, 0, kBoardWidth,
                                     kBoardHeight);

    auto portrait = eng::Sprite::createWithTexture(cache.addImage(portraitOf(shown)), kPortraitRect);
    // Half of the 400 by 480 portrait, measured from the upper right corner, so the picture sits
    // flush in it.
    portrait->setPosition(w - 200, h - 240);
    mainLayer_->addChild(portrait, kPortraitTag, kPortraitTag);

    BoardBuilder::createMessageBoard(mainLayer_, kFrameYellow, kFrameSource, kFrameCentre, kDark, kFont, 32,
                                     "Back", kBackTag, kBackTag, kBackOpacity, okX, static_cast<int>(h) - 60,
                                     kBoardWidth, kBoardHeight);

    // Characters count from 1 and slots from 0: character 3 lights kHighlightTag + 2.
    if (roster::isCharacter(gm->playerChara))
        childByTag(mainLayer_, kHighlightTag + gm->playerChara - 1).setOpacity(255);
}

void SceneSelect::registerHandlers() {
    listeners_.add(
        this, {[this](const eng::Touch& t) { return onTouchBegan(t); },
               [this](const eng::Touch& t) { onTouchMoved(t); }, [this](eng::KeyCode k) { onKeyReleased(k); },
               [this] { return focusItems(); }, nullptr});
    if (!GameManager::getInstance()->versus) return;
    // Versus: each person chooses with their own keys (the keyboard's two sets) or controller; the
    // menu focus stays off, so the keys are the scene's.
    versusKeys_ =
        VersusBindings::load(std::filesystem::path(eng::settings().filePath()).parent_path().string());
    auto pad = eng::PadListener::create();
    // The first controller is the right-hand person's, a second one the left-hand person's.
    pad->onControllerReleased = [this](int controller, eng::PadButton button) {
        // Every index but 0 counts as the left hand, so a third controller would act together with
        // the second.
        const int hand = controller == 0 ? kRightHand : kLeftHand;
        const KeyBindings& keys = hand == kRightHand ? versusKeys_.right : versusKeys_.left;
        if (const auto action = keys.actionFor(button)) versusAction(hand, *action);
    };
    eng::Director::getInstance().getEventDispatcher().addListenerWithSceneGraphPriority(pad, this);
}

std::string SceneSelect::nameText(int chara, bool asOpponent) {
    const std::string name = roster::character(chara).name;
    if (!GameManager::getInstance()->versus) return name;
    return (asOpponent ? "2P " : "1P ") + name;
}

void SceneSelect::versusAction(int hand, FightKeyAction action) {
    GameManager* gm = GameManager::getInstance();
    // The left hand may act in step 1 and the right hand in step 3. During the slide, and once the
    // choice is made, both are ignored.
    if (choiceMade || selectStep != (hand == kLeftHand ? 1 : 3)) return;
    const int current = hand == kLeftHand ? gm->playerChara : gm->enemyChara;
    // With nothing chosen yet the steps count from 1, so a first FlickDown picks 2.
    int chara = roster::isCharacter(current) ? current : 1;
    switch (action) {
        case FightKeyAction::Tap:
            pressOk();
            return;
        case FightKeyAction::FlickUp:
            chara = chara == 1 ? kCharacters : chara - 1;
            break;
        case FightKeyAction::FlickDown:
            // The remainder wraps the end round to the start: 5 gives 6, and 12 gives 12 % 12 + 1
            // = 1.
            chara = chara % kCharacters + 1;
            break;
        // With two columns, left and right do the same. 2 goes to 10 and back to 2; 6 would go to
        // 14, is held at 12, and from there returns to 4.
        case FightKeyAction::FlickLeft:
        case FightKeyAction::FlickRight:
            // The grid's two columns: entries 1-8 and 9-12.
            chara = chara <= 8 ? std::min(chara + 8, kCharacters) : chara - 8;
            break;
        default:
            return;
    }
    choose(chara);
}

// The characters' entries, OK and Back while a choice may be made; Back alone after it.
std::vector<eng::Node*> SceneSelect::focusItems() const {
    std::vector<eng::Node*> items;
    if (GameManager::getInstance()->versus) return items;
    if (!choiceMade) {
        for (int i = 0; i < kCharacters; ++i) items.push_back(node(kEntryTag + i));
        items.push_back(node(kOkTag));
    }
    if (backShown) items.push_back(node(kBackTag));
    return items;
}

void SceneSelect::showCharacter(int chara, bool asOpponent) {
    auto& cache = eng::Director::getInstance().getTextureCache();
    auto* portrait = static_cast<eng::Sprite*>(node(kPortraitTag));
    portrait->setTexture(cache.addImage(portraitOf(chara)));
    portrait->setTextureRect(kPortraitRect);
    auto* name = static_cast<eng::Label*>(node(kNameTag));
    name->setString(nameText(chara, asOpponent));
    // The fit follows the new text, whose width differs, and comes before the placing, because it
    // changes the size at which the name is shown.
    fitToWidth(*name, kNameRoom);
    const float x = visibleOrigin.x + 400, y = visibleOrigin.y + visibleSize.height;
    // The name stays over the portrait: it starts at x 400 while the portrait is on the right and
    // ends there once it has slid to the left.
    if (asOpponent) {
        placeByUpperRight(*name, x, y);
    } else {
        placeByUpperLeft(*name, x, y);
    }
}

// Tests the entry nodes where they are now, so the touch areas follow the grid when it slides.
// Blank slots are not tested.
bool SceneSelect::selectChara(const eng::Touch& touch) {
    for (int i = 0; i < kCharacters; ++i) {
        if (!hits(node(kEntryTag + i), touch.location)) continue;
        choose(i + 1);
        return true;
    }
    return false;
}

// Expects a character from 1 to kCharacters, since the highlight's tag is worked out from it
// without a check.
void SceneSelect::choose(int chara) {
    GameManager* gm = GameManager::getInstance();
    childByTag(mainLayer_, kHighlightTag + chara - 1).setOpacity(255);
    const bool opponent = gm->gameMode == GameMode::kFreeFight && selectStep == 3;
    int& target = opponent ? gm->enemyChara : gm->playerChara;
    // A drag calls this for every move inside the same entry; comparing with the stored choice
    // keeps the sound to real changes.
    if (chara != target) eng::audio().playEffect(kChangeSound, false, 1.0f, 0.0f, 1.0f);
    target = chara;
    showCharacter(chara, opponent);
    for (int j = 0; j < kCharacters; ++j) {
        if (j + 1 != chara) childByTag(mainLayer_, kHighlightTag + j).setOpacity(0);
    }
}

void SceneSelect::moveButtons() {
    GameManager* gm = GameManager::getInstance();
    const float w = visibleSize.width, h = visibleSize.height;
    const int enemy = roster::isCharacter(gm->enemyChara) ? gm->enemyChara : 1;

    auto* name = static_cast<eng::Label*>(node(kNameTag));
    name->setString(nameText(enemy, true));
    fitToWidth(*name, kNameRoom);
    const eng::Size ns = name->getContentSize();
    // The slide aims at the name's centre, so half the scaled size is taken off to put its right
    // edge at 400. A name shown 200 wide and 48 high, with h = 480 and no origin offset, goes to
    // (300, 456).
    name->runAction(slideTo({visibleOrigin.x + 400 - ns.width * name->getScaleX() / 2,
                             visibleOrigin.y + h - ns.height * name->getScaleY() / 2}));

    for (int i = 0; i < kSlots; ++i)
        childByTag(mainLayer_, kEntryTag + i).runAction(slideTo(slidCentre(i, w, h)));
    for (int i = 0; i < kCharacters; ++i) {
        eng::Node* highlight = node(kHighlightTag + i);
        // Compares with the stored number and not with the fallback above: with no opponent
        // chosen, character 1 is shown but no entry lights up.
        highlight->setOpacity(i + 1 == gm->enemyChara ? 255 : 0);
        highlight->runAction(slideTo(slidCentre(i, w, h)));
    }

    const eng::Vec2 okCentre(90, 30);
    // "Back" leaves the upper right, where the grid comes, for the place above "OK!!".
    childByTag(mainLayer_, kBackTag).runAction(slideTo({okCentre.x, okCentre.y + kBoardHeight + 10}));
    eng::Node* ok = node(kOkTag);
    ok->setOpacity(255);
    // Step 3 begins when the slide has ended. Until then OK does nothing, so a quick second press
    // cannot confirm an opponent nobody has looked at.
    ok->runAction(eng::sequence({slideTo(okCentre), eng::callFunc([this] { selectStep = 3; })}));
    eng::Node* okHighlight = node(kOkHighlightTag);
    // Puts out the highlight that confirm(false) lit just before, so OK looks ready for the second
    // choice.
    okHighlight->setOpacity(0);
    okHighlight->runAction(slideTo(okCentre));

    auto* portrait = static_cast<eng::Sprite*>(node(kPortraitTag));
    portrait->setTexture(eng::Director::getInstance().getTextureCache().addImage(portraitOf(enemy)));
    portrait->setTextureRect(kPortraitRect);
    portrait->runAction(slideTo({200, 240}));
}

// Called with false after the player's choice in a free fight, which gives the flash and sound
// alone, and with true for the last choice, which also closes Back and starts the count in update.
void SceneSelect::confirm(bool leaving) {
    childByTag(mainLayer_, kOkHighlightTag).setOpacity(255);
    eng::audio().playEffect(kConfirmSound, false, 1.0f, 0.0f, 1.0f);
    if (leaving) {
        // The choice is made: the way back closes.
        childByTag(mainLayer_, kBackTag).setVisible(false);
        backShown = false;
    }
    eng::Node* flash = node(kFlashTag);
    // A fade still running would go on changing the opacity alongside the new one.
    flash->stopAllActions();
    flash->setOpacity(255);
    flash->runAction(eng::fadeOut(kFlashSeconds));
    if (leaving) {
        choiceMade = true;
        leaveFrames = 0;
    }
}

// Returns true on every path, so the scene keeps the touch and receives its moves; dragging over
// the grid depends on that.
bool SceneSelect::onTouchBegan(const eng::Touch& touch) {
    GameManager* gm = GameManager::getInstance();
    if (backShown && hits(node(kBackTag), touch.location)) {
        backTitleScene();
        return true;
    }
    if (choiceMade) return true;
    const bool onOk = hits(node(kOkTag), touch.location);
    if (gm->gameMode == GameMode::kFreeFight) {
        if (onOk) {
            pressOk();
            return true;
        }
    } else if (onOk && roster::isCharacter(gm->playerChara)) {
        // Confirming before the opponent is set works because the fighters are first read in the
        // next update, when enemyChara has been filled in below.
        confirm(true);
        gm->scoreCharacter = gm->playerChara;
        // Seeding from the time lets practice opponents differ from one visit to the next.
        eng::random().seed(static_cast<long>(eng::clock().timeSeconds()));
        // Practice draws a stage at random; the remainder starts at 0 and stages at 1, hence the +
        // 1. The other modes use stageNum, which setUp has set to 1.
        gm->enemyChara =
            gm->gameMode == GameMode::kPractice
                ? roster::opponentForStage(static_cast<int>(eng::random().next() % roster::kStages) + 1)
                : roster::opponentForStage(gm->stageNum);
        return true;
    }
    selectChara(touch);
    return true;
}

void SceneSelect::pressOk() {
    GameManager* gm = GameManager::getInstance();
    if (selectStep == 1 && roster::isCharacter(gm->playerChara)) {
        confirm(false);
        // Set before the slide starts, because the slide's end moves the step on to 3.
        selectStep = 2;
        moveButtons();
    } else if (selectStep == 3 && roster::isCharacter(gm->enemyChara)) {
        confirm(true);
    }
}

void SceneSelect::onTouchMoved(const eng::Touch& touch) {
    if (!choiceMade) selectChara(touch);
}

void SceneSelect::onKeyReleased(eng::KeyCode key) {
    if (GameManager::getInstance()->versus) {
        // A key bound for both people acts once: versusAction turns away the hand whose step it is
        // not, and a left Tap moves to step 2, where the right hand is refused as well.
        if (const auto action = versusKeys_.left.actionFor(key)) versusAction(kLeftHand, *action);
        if (const auto action = versusKeys_.right.actionFor(key)) versusAction(kRightHand, *action);
    }
    if (key == eng::KeyCode::Back) {
        backTitleScene();
    } else if (key == eng::KeyCode::Menu) {
        GameManager::getInstance()->switchSoundMode();
    }
}

void SceneSelect::showVersus() {
    GameManager* gm = GameManager::getInstance();
    const float w = visibleSize.width, h = visibleSize.height;
    childByTag(mainLayer_, kCoverTag).setOpacity(255);
    auto makeLabel = [&](const std::string& text, int tag) {
        auto label = eng::Label::createWithTTF(text, kFont, 32);
        label->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
        label->setAlignment(eng::TextAlign::Center);
        eng::Label* raw = label.get();
        mainLayer_->addChild(label, tag, tag);
        return raw;
    };
    makeLabel("VS", kVsTag)->setPosition(w / 2, h / 2);
    const int player = roster::isCharacter(gm->playerChara) ? gm->playerChara : 1;
    const int enemy = roster::isCharacter(gm->enemyChara) ? gm->enemyChara : 1;
    eng::Label* p = makeLabel(roster::character(player).name, kVsPlayerTag);
    const eng::Size ps = p->getContentSize();
    // Shifting by half the width makes the player's name end at the middle, above "VS", and the
    // opponent's start there, below it. The width is cut to whole numbers first: 201 gives 100, so
    // at w = 800 the name is centred at x 300.
    p->setPosition(w / 2 - static_cast<float>(static_cast<int>(ps.width) / 2), h / 2 + ps.height);
    eng::Label* e = makeLabel(roster::character(enemy).name, kVsEnemyTag);
    const eng::Size es = e->getContentSize();
    e->setPosition(w / 2 + static_cast<float>(static_cast<int>(es.width) / 2), h / 2 - es.height);
}

void SceneSelect::update(float /*dt*/) {
    GameManager* gm = GameManager::getInstance();
    // The count grows after the checks and each check is for one exact value, so every step runs
    // once per choice: decoding at 0, the VS screen at kVsFrame, leaving at kLeaveFrames.
    if (choiceMade) {
        // Both fighters are known from the frame after the choice: their pictures are decoded
        // while the confirmation and the VS screen run.
        if (leaveFrames == 0) decodeFightPicturesAhead(gm->playerChara, gm->enemyChara);
        if (leaveFrames == kVsFrame) showVersus();
        if (leaveFrames == kLeaveFrames) {
            SceneRouter::go(SceneRouter::Destination::Fight, listeners_);
        }
        leaveFrames += 1;
    }
    gm->changeBackgroundMusic();
}

void SceneSelect::backTitleScene() {
    // Of the two ways out, this one asks for an advertisement; going to the fight keeps the
    // default of None.
    SceneRouter::go(SceneRouter::Destination::Title, listeners_, SceneRouter::Advertisement::Request);
}
