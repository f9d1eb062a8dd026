// The ranking scene of this build: header, emblem and a notice board; the online ranking itself
// is not part of this build.
#include "WebRankingScene.h"

#include "FrontendStyle.h"
#include "GameManager.h"
#include "SceneRouter.h"
#include "eng/Director.h"
#include "eng/Label.h"
#include "eng/Sprite.h"

using namespace frontend;

const char* const WebRankingScene::kNoticeText = "The online ranking is\nnot available in this build.";

std::shared_ptr<eng::Scene> WebRankingScene::createScene() {
    auto scene = eng::Scene::create();
    auto ranking = eng::make<WebRankingScene>();
    scene->addChild(ranking, 0, 0);
    ranking->setUp();
    return scene;
}

WebRankingScene* WebRankingScene::from(eng::Scene* scene) {
    return scene == nullptr ? nullptr : scene->getChildByTag<WebRankingScene>(0);
}

WebRankingScene::WebRankingScene() = default;
WebRankingScene::~WebRankingScene() = default;

void WebRankingScene::setUp() {
    auto& director = eng::Director::getInstance();
    GameManager* gm = GameManager::getInstance();
    const eng::Size vs = director.getVisibleSize();
    const eng::Vec2 vo = director.getVisibleOrigin();
    const eng::Size ds = director.getDesignSize();
    const float vw = vs.width, vh = vs.height, w = ds.width, h = ds.height;
    setContentSize(vs);

    addChild(eng::LayerColor::create(kBackground, vw, vh), kBackgroundTag, kBackgroundTag);

    auto emblem = eng::Sprite::create(kRing);
    emblem->setPosition(vw / 2 + vo.x, vh * 3 / 8 + vo.y);
    addChild(emblem, kEmblemTag, kEmblemTag);

    auto header = eng::Sprite::create();
    header->setAnchorPoint({0, 0});
    header->setTextureRect({0, 0, w, h * 2 / 20});
    header->setColor({31, 31, 31});
    header->setOpacity(240);
    header->setPosition(0, vh - h * 2 / 20);
    addChild(header, kHeaderTag, kHeaderTag);

    auto title = eng::Label::createWithTTF("Web Ranking", kFont, 32);
    title->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    title->setOpacity(240);
    title->setPosition(vw / 2, vh - h / 20);
    addChild(title, kTitleTag, kTitleTag);

    gm->createMessageBoard(this, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20, "Back", kBackTag,
                           kBackTag, 200, static_cast<int>(vw - w * 2 / 20 - 4),
                           static_cast<int>(vh - h * 2 / 20 + 2), static_cast<int>(w * 2 / 20),
                           static_cast<int>(h * 2 / 20 - 4));

    // The notice fills most of the area below the header. Its frame keeps all four borders at
    // their size (the boards' shared centre rectangle would stretch the right and bottom borders).
    const float noticeW = vw - 80, noticeH = vh * 18 / 20 - 120;
    auto notice = eng::NineSlice::create(kFrameBlack, kFrameSource, {10, 10, 160, 40});
    notice->setContentSize({noticeW, noticeH});
    notice->setPosition(40 + noticeW / 2, 60 + noticeH / 2);
    notice->setOpacity(230);
    auto text = eng::Label::createWithTTF(kNoticeText, kFont, 28);
    text->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    text->setPosition(noticeW / 2, noticeH / 2);
    notice->addChild(text, 1, 1);
    addChild(notice, kNoticeTag, kNoticeTag);

    listeners_.add(this, {[this](const eng::Touch& t) { return onTouchBegan(t); }, nullptr,
                          [this](eng::KeyCode k) { onKeyReleased(k); }});
}

bool WebRankingScene::onTouchBegan(const eng::Touch& touch) {
    if (hits(getChildByTag(kBackTag), touch.location)) backTitleScene();
    return true;
}

void WebRankingScene::onKeyReleased(eng::KeyCode key) {
    if (key == eng::KeyCode::Back) backTitleScene();
}

void WebRankingScene::backTitleScene() {
    SceneRouter::fadeTo(SceneRouter::Destination::Title, kFadeSeconds, listeners_);
}
