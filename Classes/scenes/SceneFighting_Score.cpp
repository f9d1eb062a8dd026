// The fight scene's score submission after the last stage of a run: the access board, the
// request with the run's score, and the service's answer or the offline text on that board.
#include "SceneFighting.h"

#include "BoardBuilder.h"
#include "FightReplay.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "OnlineIdentity.h"
#include "OnlineProtocol.h"
#include "Roster.h"
#include "eng/Files.h"
#include "eng/Http.h"
#include "eng/Label.h"
#include "eng/Log.h"

using namespace frontend;

const char* const SceneFighting::kOfflineScoreText =
    "Sorry, \ncan't make your data of online. \nbacause of offline.";
const char* const SceneFighting::kRefusedScoreText = "Sorry, \ncan't make your data of online. \n";

void SceneFighting::sendScore() {
    GameManager& g = *GameManager::getInstance();
    const int W = static_cast<int>(visibleSize.width);
    const int H = static_cast<int>(visibleSize.height);
    if (clearSummaryBoard) clearSummaryBoard->setVisible(false);
    baseLayer->removeChildByTag(kTagAccessBoard);
    BoardBuilder::createScoreBoard(baseLayer, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber,
                                   kFont, kTagAccessBoard, kTagAccessBoard, 0, 0, W, H,
                                   g.userName + "(" + match.player->name + ")", 5, H - 5, 32, "Now Access...",
                                   5, H - 5 - 32, 32, "OK", W - 180, 0, 28);
    accessBoard = baseLayer->getChildByTag(kTagAccessBoard);
    accessBoard->setVisible(true);
    accessBoard->getChildByTag(2)->setVisible(false);

    // The finished run's replay is saved now, with the fights as far as this summary.
    session_.finishRun();
    const bool identityComplete = !g.userName.empty() && !g.userId.empty() && !g.secretId.empty();
    // A run watched again as a replay never sends its score a second time.
    if (!g.netAvailable || !identityComplete || session_.replaying()) {
        // Nothing is sent; without an identity the board still offers its way out.
        finishAccessBoard(kOfflineScoreText);
        return;
    }
    auto request = eng::HttpRequest::create();
    request->setUrl(online::scoreUrl(g.onlineConfig, g, match.player->name, online::runTitle(g)));
    request->setRequestType(eng::HttpRequest::Type::Get);
    // The request holds the scene until the reply is handled, even after the player has left it.
    request->setResponseCallback(shared(), [this](const eng::HttpResponse& r) { callbackHttpRequest(r); });
    eng::http().send(std::move(request));
}

void SceneFighting::callbackHttpRequest(const eng::HttpResponse& response) {
    GameManager& g = *GameManager::getInstance();
    const online::ServiceOutcome outcome =
        online::classifyReply(response, "SceneFighting::callbackHttpRequest");
    if (outcome.kind == online::ServiceOutcome::Kind::Refused) {
        // The service answered and said why; online stays on. An identity it does not know (a
        // new database, another service) is dropped, so the title asks for a name again.
        if (outcome.unknownPlayer) onlineidentity::forget(g);
        finishAccessBoard(std::string(kRefusedScoreText) + outcome.reason);
        return;
    }
    std::optional<std::string> answer;
    if (outcome.kind == online::ServiceOutcome::Kind::Answered) {
        answer = online::readScoreReply(online::bodyText(response), "SceneFighting::callbackHttpRequest");
        if (!answer) eng::logInfo("score: the reply is not of the expected shape");
    }
    if (!answer) {
        // No reply, or a reply of the wrong shape (which counts as none).
        g.netAvailable = false;
        finishAccessBoard(kOfflineScoreText);
        return;
    }
    finishAccessBoard("You are ranking." + *answer + "!!");
    if (const auto place =
            online::acceptedPlace(online::bodyText(response), "SceneFighting::callbackHttpRequest"))
        uploadRunReplay(*place);
}

// After the service accepted the run's score, the run's replay follows it, so the service can
// check the score by playing it again. Quietly: whatever the answer, only the log hears of it; the
// board, the score and netAvailable stay as they are.
void SceneFighting::uploadRunReplay(const std::string& place) {
    const std::string path = session_.lastRunFile();
    if (path.empty()) {
        eng::logInfo("replay upload: the run has no saved replay");
        return;
    }
    const eng::FileRead bytes = eng::readBoundedFile(path, eng::FileKind::Replay);
    if (!bytes.ok() || bytes.bytes.empty() || bytes.bytes.size() > online::kMaxUploadBytes) {
        eng::logInfo("replay upload: the run's replay cannot be read or is too large; not sent");
        return;
    }
    GameManager& g = *GameManager::getInstance();
    auto request = eng::HttpRequest::create();
    request->setUrl(online::uploadUrl(g.onlineConfig, g, place));
    request->setRequestType(eng::HttpRequest::Type::Post);
    request->setRequestData(bytes.bytes, "application/octet-stream");
    request->setResponseCallback(nullptr, [](const eng::HttpResponse& r) {
        const auto answer = online::readScoreReply(online::bodyText(r), "replay upload");
        if (r.succeeded)
            eng::logInfo("replay upload: %s", answer ? answer->c_str() : "done");
        else
            eng::logInfo("replay upload: not taken (%s%s%s)", r.error.c_str(), answer ? ": " : "",
                         answer ? answer->c_str() : "");
    });
    eng::http().send(std::move(request));
}

void SceneFighting::finishAccessBoard(const std::string& body) {
    if (clearSummaryBoard) clearSummaryBoard->setVisible(false);
    if (!accessBoard) return;
    accessBoard->getChildByTag(2)->setVisible(true);
    if (auto* text = accessBoard->getChildByTag<eng::Label>(1)) {
        // The answer keeps the top edge of "Now Access...", under the title: an answer of two
        // lines grows downward, not up over the title.
        const float top = text->getPositionY() + text->getContentSize().height / 2;
        text->setString(body);
        // Positioned by its centre: half its width puts its left edge on the board's left edge.
        text->setPositionX(static_cast<float>(static_cast<int>(text->getContentSize().width / 2)));
        text->setPositionY(top - text->getContentSize().height / 2);
    }
}

void SceneFighting::prepareFinishedRun(GameManager& g) {
    g.gameMode = 0;
    g.stageNum = 13;
    g.enemyChara = roster::opponentForStage(12);
    g.scoreSum = 960;
    g.countKo = 12;
}

void SceneFighting::showFinishedRun() {
    match.fightPhase = 7;
    match.stageOutcome = 1;
    makeClearSummaryBoard();
}
