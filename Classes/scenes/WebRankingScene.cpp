// The web ranking scene: header, emblem, the ranking request, the table of rows built from the
// reply (rank, name with character and run title, score, date; own rows red) and the offline
// board.
#include "WebRankingScene.h"

#include <cstdio>

#include "BoardBuilder.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "OnlineProtocol.h"
#include "SceneRouter.h"
#include "eng/Director.h"
#include "eng/Http.h"
#include "eng/Label.h"
#include "eng/Log.h"
#include "eng/Settings.h"
#include "eng/Sprite.h"

using namespace frontend;

const char* const WebRankingScene::kOfflineText = "Sorry, \ncan't show web ranking \nbacause of offline.";
const char* const WebRankingScene::kRefusedText = "Sorry, \ncan't show web ranking \n";

namespace {

constexpr float kRowHeight = 32;
constexpr std::uint8_t kRowOpacity = 240;
constexpr float kRowTextSize = 16;

// Empties the downloaded ranking and gives its storage back.
void releaseRanking() {
    // The swap hands the old buffer to an empty temporary, which frees it at the end of the
    // statement; clear() would keep the capacity.
    std::vector<RankingDataUnit>().swap(GameManager::getInstance()->rankingList);
}

// A sprite without an image, sized by its texture rectangle. The anchor is the lower-left corner,
// so callers place that corner and not the centre.
std::shared_ptr<eng::Sprite> solidRect(float w, float h, const eng::Color3B& colour) {
    auto s = eng::Sprite::create();
    s->setAnchorPoint({0, 0});
    s->setTextureRect({0, 0, w, h});
    s->setColor(colour);
    s->setOpacity(kRowOpacity);
    s->setPosition(0, 0);
    return s;
}

}  // namespace

std::shared_ptr<eng::Scene> WebRankingScene::createScene() {
    auto scene = eng::Scene::create();
    auto ranking = eng::make<WebRankingScene>();
    scene->addChild(ranking, 0, 0);
    // setUp passes shared() to the request, so it runs on the finished, owned object and not from
    // the constructor.
    ranking->setUp();
    return scene;
}

WebRankingScene* WebRankingScene::from(eng::Scene* scene) {
    return scene == nullptr ? nullptr : scene->getChildByTag<WebRankingScene>(0);
}

WebRankingScene::WebRankingScene() = default;

WebRankingScene::~WebRankingScene() {
    // A pending request keeps the scene alive, so a late reply can still fill the list after the
    // player has left; those rows are freed here.
    releaseRanking();
}

void WebRankingScene::setUp() {
    auto& director = eng::Director::getInstance();
    GameManager* gm = GameManager::getInstance();
    const eng::Size vs = director.getVisibleSize();
    const eng::Vec2 vo = director.getVisibleOrigin();
    windowSize = director.getDesignSize();
    const float vw = vs.width, vh = vs.height, w = windowSize.width, h = windowSize.height;
    setContentSize(vs);

    addChild(eng::LayerColor::create(kBackground, vw, vh), kBackgroundTag, kBackgroundTag);
    auto emblem = eng::Sprite::create(kRing);
    emblemCenter = {vw / 2 + vo.x, vh * 3 / 8 + vo.y};
    emblem->setPosition(emblemCenter);
    addChild(emblem, kEmblemTag, kEmblemTag);

    // The table, which handles its own touches, gets the touches inside it: the scene's handler
    // passes them on (see onTouchBegan).
    listeners_.add(this, {[this](const eng::Touch& t) { return onTouchBegan(t); }, nullptr,
                          [this](eng::KeyCode k) { onKeyReleased(k); },
                          [this] {
                              std::vector<eng::Node*> items{getChildByTag(kBackTag)};
                              eng::Node* offline = getChildByTag(kOfflineTag);
                              if (offline && offline->isVisible()) items.push_back(offline->getChildByTag(2));
                              return items;
                          },
                          [this] { return getChildByTag(kTableTag); }});

    if (gm->netAvailable) {
        auto request = eng::HttpRequest::create();
        request->setUrl(online::rankingUrl(gm->onlineConfig));
        request->setRequestType(eng::HttpRequest::Type::Get);
        // The request holds the scene until the reply is handled, even after the player has left.
        request->setResponseCallback(shared(),
                                     [this](const eng::HttpResponse& r) { callbackHttpRequest(r); });
        eng::http().send(std::move(request));
    } else {
        showOfflineBoard();
    }

    auto header = solidRect(w, h * 2 / 20, {31, 31, 31});
    header->setPosition(0, vh - h * 2 / 20);
    addChild(header, kHeaderTag, kHeaderTag);

    // What the marks after the scores mean, in one line at the header's left.
    auto legend = eng::Node::create();
    legend->setPosition(8, vh - h / 20 - 8);
    legend->addChild(verifiedMark({0, 4}));
    auto legendText = eng::Label::createWithTTF(kLegendText, kFont, 14);
    legendText->setAnchorPoint({0, 0});
    legendText->setPosition(20, 0);
    legendText->setTextColor({200, 200, 200, 255});
    legend->addChild(legendText, 0, 1);
    addChild(legend, kLegendTag, kLegendTag);

    auto title = eng::Label::createWithTTF("Web Ranking", kFont, 32);
    title->setTextColor({kAmber.r, kAmber.g, kAmber.b, 255});
    title->setOpacity(240);
    title->setPosition(vw / 2, vh - h / 20);
    addChild(title, kTitleTag, kTitleTag);

    BoardBuilder::createMessageBoard(this, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont, 20, "Back",
                                     kBackTag, kBackTag, 200, static_cast<int>(vw - w * 2 / 20 - 4),
                                     static_cast<int>(vh - h * 2 / 20 + 2), static_cast<int>(w * 2 / 20),
                                     static_cast<int>(h * 2 / 20 - 4));
}

void WebRankingScene::showOfflineBoard(const std::string& body) {
    const eng::Size vs = eng::Director::getInstance().getVisibleSize();
    const int vw = static_cast<int>(vs.width), vh = static_cast<int>(vs.height);
    removeChildByTag(kOfflineTag);
    BoardBuilder::createScoreBoard(this, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont,
                                   kOfflineTag, kOfflineTag, 0, 0, vw, vh, "", 5, vh - 5, 32, body, 5, vh - 5,
                                   32, "OK", vw - 180, 0, 28);
    if (eng::Node* board = getChildByTag(kOfflineTag)) board->setVisible(true);
}

void WebRankingScene::callbackHttpRequest(const eng::HttpResponse& response) {
    const online::ServiceOutcome outcome =
        online::classifyReply(response, "WebRankingScene::callbackHttpRequest");
    if (outcome.kind == online::ServiceOutcome::Kind::Answered && makeRanking(online::bodyText(response)))
        return;
    if (outcome.kind == online::ServiceOutcome::Kind::Refused) {
        // The service answered and said why (a key it no longer takes, say): online stays on.
        showOfflineBoard(kRefusedText + outcome.reason);
        return;
    }
    // No reply, or a reply that is no ranking: the service is treated as unavailable.
    GameManager::getInstance()->netAvailable = false;
    showOfflineBoard();
}

bool WebRankingScene::makeRanking(const std::string& text) {
    GameManager* gm = GameManager::getInstance();
    auto rows = online::readRankingReply(text, "WebRankingScene::callbackHttpRequest");
    // Emptied whether or not the parse succeeded, so a false return leaves no old rows in the
    // list.
    releaseRanking();
    if (!rows) {
        eng::logInfo("ranking: the reply is not a list of rows");
        return false;
    }
    gm->rankingList = std::move(*rows);
    removeChildByTag(kTableTag);
    auto table = eng::TableView::create(this, {windowSize.width, windowSize.height * 18 / 20});
    table->setDelegate(this);
    table->setDirection(eng::TableView::Direction::Vertical);
    table->setVerticalFillOrder(eng::TableView::VerticalFillOrder::TopDown);
    table->setBounceable(false);
    table->setPosition(0, 0);
    eng::TableView* raw = table.get();
    addChild(table, kTableTag, kTableTag);
    raw->reloadData();
    return true;
}

eng::Size WebRankingScene::cellSizeForTable(eng::TableView&) {
    return {windowSize.width, kRowHeight};
}

std::size_t WebRankingScene::numberOfCellsInTableView(eng::TableView&) {
    return GameManager::getInstance()->rankingList.size();
}

std::shared_ptr<eng::TableViewCell> WebRankingScene::tableCellAtIndex(eng::TableView&, std::size_t idx) {
    const RankingDataUnit row = GameManager::getInstance()->rankingList.at(idx);
    const float w = windowSize.width;
    auto cell = eng::TableViewCell::create();
    cell->addChild(solidRect(w, kRowHeight, {31, 31, 31}), 0, kRowBackgroundTag);
    cell->addChild(solidRect(w, 1, {255, 255, 255}), 1);

    // The stored id, byte for byte: an empty stored id marks only rows whose id is empty.
    const bool own = row.userId == eng::settings().getString("userId", "");
    const eng::Color4B colour = own ? eng::Color4B{255, 0, 0, 255} : eng::Color4B{255, 255, 255, 255};
    char rank[24], score[96];
    std::snprintf(rank, sizeof rank, "%03d:", row.rank);
    std::snprintf(score, sizeof score, "SCORE: %d (%d KO, %d retry)", row.scoreSum, row.countKo,
                  row.countRetry);
    struct Text {
        std::string text;
        bool systemFont;
        float x;
        float room;  // the column's width: a longer text is drawn smaller to end before the next
        int tag;
    };
    // Room after the score for the verified tick.
    constexpr float kTickRoom = 22.0f;
    const Text texts[] = {
        {rank, false, 0.4f, w * 0.6f / 10 - 2, kRankTag},
        {row.nickname + "(" + row.code01 + ") [" + row.code02 + "]", true, w * 0.6f / 10, w * 4.6f / 10 - 8,
         kNameTag},
        {score, false, w * 5.2f / 10, w * 3.3f / 10 - kTickRoom, kScoreTag},
        {row.entryDate.substr(0, 12), false, w * 8.5f / 10, w * 1.5f / 10, kDateTag},
    };
    for (const Text& t : texts) {
        auto label = t.systemFont ? eng::Label::createWithSystemFont(t.text, "Meiryo", kRowTextSize)
                                  : eng::Label::createWithTTF(t.text, kFont, kRowTextSize);
        fitToWidth(*label, t.room);
        label->setAnchorPoint({0, 0});
        label->setPosition(t.x, 0);
        label->setTextColor(colour);
        label->setOpacity(kRowOpacity);
        cell->addChild(label, 2, t.tag);
    }
    // After the score: a small green tick for a run the service checked by playing its replay
    // again, a grey "?" for one it did not (the header's legend says which is which).
    const eng::Node* scoreLabel = cell->getChildByTag(kScoreTag);
    const eng::Vec2 markAt{
        w * 5.2f / 10 + (scoreLabel ? scoreLabel->getContentSize().width * scoreLabel->getScaleX() : 0) + 8,
        4};
    if (row.verified) {
        cell->addChild(verifiedMark(markAt), 2, kVerifiedTag);
    } else {
        auto mark = eng::Label::createWithTTF(kUnverifiedMark, kFont, kRowTextSize);
        mark->setAnchorPoint({0, 0});
        mark->setPosition(markAt.x, 0);
        mark->setTextColor({150, 150, 150, 255});
        mark->setOpacity(kRowOpacity);
        cell->addChild(mark, 2, kUnverifiedTag);
    }
    return cell;
}

// The tick, drawn from two strokes (no font needed for it), its lower left at `at`.
std::shared_ptr<eng::Node> WebRankingScene::verifiedMark(const eng::Vec2& at) {
    auto mark = eng::Node::create();
    mark->setPosition(at.x, at.y);
    const eng::Color3B green{60, 200, 90};
    auto shortStroke = solidRect(7, 3, green);
    shortStroke->setPosition(0, 6);
    shortStroke->setRotation(45);
    auto longStroke = solidRect(13, 3, green);
    longStroke->setPosition(4, 2);
    longStroke->setRotation(-50);
    mark->addChild(shortStroke);
    mark->addChild(longStroke);
    return mark;
}

bool WebRankingScene::onTouchBegan(const eng::Touch& touch) {
    eng::logInfo("backbutton0:%d", 0);
    if (hits(getChildByTag(kBackTag), touch.location)) {
        backTitleScene();
        return true;
    }
    eng::Node* offline = getChildByTag(kOfflineTag);
    if (offline && offline->isVisible() && hits(offline->getChildByTag(2), touch.location)) {
        leaveForTitle();
        return true;
    }
    // Touches inside the table are left to it (drag scrolling); every other touch is claimed.
    if (eng::Node* table = getChildByTag(kTableTag); table && table->isVisibleInTree() &&
                                                     !(offline && offline->isVisible()) &&
                                                     table->getBoundingBox().containsPoint(touch.location)) {
        return false;
    }
    return true;
}

void WebRankingScene::onKeyReleased(eng::KeyCode key) {
    if (key == eng::KeyCode::Back) leaveForTitle();
}

void WebRankingScene::backTitleScene() {
    // The list is kept here, so the table can still read its rows during the fade; the destructor
    // frees them.
    SceneRouter::fadeTo(SceneRouter::Destination::Title, kFadeSeconds, listeners_);
}

void WebRankingScene::leaveForTitle() {
    releaseRanking();
    SceneRouter::fadeTo(SceneRouter::Destination::Title, kFadeSeconds, listeners_);
}
