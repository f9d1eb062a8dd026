// The title scene's registration with the web service: the request for an accepted nickname, the
// stored identity (nickname and user id in the settings, the secret id in protected storage
// only), and the result, failure and not-online boards.
#include "SceneTitle.h"

#include "BoardBuilder.h"
#include "FrontendStyle.h"
#include "GameManager.h"
#include "OnlineProtocol.h"
#include "eng/Credentials.h"
#include "eng/Http.h"
#include "eng/Log.h"
#include "eng/Settings.h"

using namespace frontend;

const char* const SceneTitle::kOfflineEntryText =
    "Sorry, \ncan't make your data of online. \nbacause of offline.";
const char* const SceneTitle::kNotOnlineText = "Not Online.Check your mobile.";
const char* const SceneTitle::kRefusedEntryText = "Sorry, \ncan't make your data of online. \n";

namespace {

// Keeps the identity only as a whole: the secret first, into protected storage, and the nickname
// and user id only once it is there, so a stored identity is never partial.
void storeIdentity(const online::RegisteredIdentity& identity) {
    if (!eng::credentials().write("secretId", identity.secretId)) {
        eng::logInfo(
            "registration: the secret id could not be stored; the identity is kept for this run only");
        return;
    }
    eng::settings().setString("userName", identity.nickname);
    eng::settings().setString("userId", identity.id);
}

}  // namespace

void SceneTitle::sendRegistration(const std::string& nickname) {
    GameManager* gm = GameManager::getInstance();
    if (!gm->netAvailable) {
        gm->nameEntryDeclined = true;
        showEntryBoard(kFailBoardTag, "", kNotOnlineText);
        entryFailShown = true;
        return;
    }
    auto request = eng::HttpRequest::create();
    request->setUrl(online::registerUrl(gm->onlineConfig, nickname));
    request->setRequestType(eng::HttpRequest::Type::Get);
    // The request holds the scene until the reply is handled, even after the player has left it.
    request->setResponseCallback(shared(), [this](const eng::HttpResponse& r) { callbackHttpRequest(r); });
    eng::http().send(std::move(request));
}

void SceneTitle::callbackHttpRequest(const eng::HttpResponse& response) {
    GameManager* gm = GameManager::getInstance();
    const online::ServiceOutcome outcome = online::classifyReply(response, "SceneTitle::callbackHttpRequest");
    if (outcome.kind == online::ServiceOutcome::Kind::Refused) {
        // The service answered and said why (a nickname it does not take, say): online stays
        // on, and the name board comes again at the title's next build.
        showEntryBoard(kFailBoardTag, "", std::string(kRefusedEntryText) + outcome.reason);
        entryFailShown = true;
        return;
    }
    std::optional<online::RegisteredIdentity> identity;
    if (outcome.kind == online::ServiceOutcome::Kind::Answered) {
        identity = online::readRegisterReply(online::bodyText(response), "SceneTitle::callbackHttpRequest");
        if (!identity) eng::logInfo("registration: the reply is not of the expected shape");
    }
    if (!identity) {
        // No reply, or a reply of the wrong shape (which counts as none): nothing of it is kept.
        gm->netAvailable = false;
        gm->nameEntryDeclined = true;
        showEntryBoard(kFailBoardTag, "", kOfflineEntryText);
        entryFailShown = true;
        return;
    }
    gm->userName = identity->nickname;
    gm->userId = identity->id;
    gm->secretId = identity->secretId;
    storeIdentity(*identity);
    showEntryBoard(kResultBoardTag, identity->nickname + " is entryed!!",
                   "ID:" + identity->id + "\nEntry Date:" + identity->entryDate + "\n");
    entryResultShown = true;
}

void SceneTitle::showEntryBoard(int tag, const std::string& title, const std::string& body) {
    const int w = static_cast<int>(visibleSize.width), h = static_cast<int>(visibleSize.height);
    // The failure board has no title, so its body starts at the top.
    const int bodyTop = title.empty() ? h - 5 : h - 5 - 32;
    removeChildByTag(tag);
    BoardBuilder::createScoreBoard(this, kFrameYellow, kFrameBlack, kFrameSource, kFrameCentre, kAmber, kFont,
                                   tag, tag, 0, 0, w, h, title, 5, h - 5, 32, body, 5, bodyTop, 32, "OK",
                                   w - 180, 0, 28);
    if (eng::Node* board = getChildByTag(tag)) board->setVisible(true);
}
