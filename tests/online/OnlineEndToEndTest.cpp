// End to end: the real scenes, headless, against the real ranking service started on a free
// loopback port with a temporary database. Registration, a finished run's score, the ranking with
// the player's rows in red, a stopped service, a garbled reply (from a loopback double: the real
// service never sends one) and the move of an old secret id out of the settings store.
#include <httplib.h>
#include <picojson.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../frontend/FrontendTestSupport.h"
#include "FightReplay.h"
#include "LoopbackServer.h"
#include "RankingServiceProcess.h"
#include "ReplayFile.h"
#include "SceneFighting.h"
#include "SceneTitle.h"
#include "WebRankingScene.h"
#include "eng/Credentials.h"
#include "eng/EditBox.h"
#include "eng/Http.h"
#include "eng/Label.h"
#include "eng/Log.h"

using namespace std::chrono_literals;

namespace {

// The tests tap this one point to answer whichever board is up: the title's result and failure
// boards, the fight's summary and access boards, and the ranking's offline board.
const eng::Vec2 kBoardOk{710, 30};  // the OK of every full-screen board: (620, 0) + 90 x 30

// The fixture holds its own service, and googletest builds a new fixture for each test, so every
// test starts a service of its own. Tests lean on that: a first score is expected to come back as
// "1st".
class OnlineTest : public frontendtest::FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
#ifndef ZARVOK_RANKING_EXECUTABLE
        // A skip in SetUp keeps the test body from running, so no test reaches the member without
        // a started service.
        GTEST_SKIP() << "the ranking service is not part of this build";
#else
        std::string why;
        // A fatal failure in SetUp also keeps the test body from running. The address is read only
        // after this, because the port is chosen when the service starts.
        ASSERT_TRUE(service.start(ZARVOK_RANKING_EXECUTABLE, why)) << why;
        pointAt(service.base(), onlinetest::RankingServiceProcess::kAppKey);
#endif
    }

    // Changes the shared game state, not the service. SetUp points at the real service with the
    // right key; a test that wants a wrong key or a loopback double calls this again before it
    // opens the scene that sends.
    void pointAt(const std::string& base, const std::string& key) {
        gm().onlineConfig.serviceBaseAddress = base;
        gm().onlineConfig.appKey = key;
    }
    // A restart of the game: the shared state is built anew from the store (and told where the
    // service is, as start-up would).
    void restartGame() {
        // A copy, not a reference: restart() rebuilds the shared state, and the address and key
        // set by SetUp would go with it.
        const OnlineConfig config = gm().onlineConfig;
        restart();
        gm().onlineConfig = config;
    }
    // Counts requests since the count began, not those in flight. Tests compare it before and
    // after a step to show that the step sent nothing.
    std::uint64_t sent() {
        return eng::http().sentCount();
    }
    // Waits for the reply in flight and delivers it with the next tick. A reply that came so
    // fast that the ticks before already delivered it needs no wait.
    void awaitReply() {
        if (eng::http().pendingCount() > 0) {
            // A failed ASSERT leaves only this helper, so after a timeout the calling test goes
            // on, without the tick below.
            ASSERT_TRUE(eng::http().waitForFinished(15s)) << "no reply came";
        }
        director().tick();
    }

    // Null while another scene is running, which the wait for the return to the title relies on.
    // The helpers below use the result unchecked and so need the title scene to be up.
    SceneTitle* title() {
        return SceneTitle::from(running());
    }
    eng::Node* inputBoard() {
        return title()->mainLayer->getChildByTag(SceneTitle::kInputBoardTag);
    }
    std::string text(eng::Node* board, int tag) {
        return board->getChildByTag<eng::Label>(tag)->getString();
    }
    // Tag 3 is the edit box, tag 2 the button that submits, and tag 1 the message label. The box
    // is emptied first because a refused name stays on the board: "Zed" typed after "ab" would
    // otherwise be inserted next to it.
    void typeName(const std::string& name) {
        auto* box = inputBoard()->getChildByTag<eng::EditBox>(3);
        box->setText("");
        box->insertText(name);
        tapNode(inputBoard()->getChildByTag(2));
    }
    // Registers through the title scene and closes the result board.
    void registerAs(const std::string& name) {
        // Needs a game with no stored player, as the title then offers its name board. The ASSERTs
        // return only from this helper, so a failed registration shows up again in whatever the
        // test checks next.
        run(SceneTitle::createScene());
        typeName(name);
        awaitReply();
        ASSERT_TRUE(title()->entryResultShown);
        tap(kBoardOk.x, kBoardOk.y);
        ASSERT_FALSE(title()->entryResultShown);
    }

    // A fight scene whose run has just been won: the clear-summary board is up.
    SceneFighting* finishedRun() {
        // Leaves the counters and the score alone, so tests set countKo, countDecision and
        // scoreSum before they call it.
        gm().gameMode = 0;
        gm().stageNum = 13;
        gm().playerChara = 1;
        gm().enemyChara = 9;
        run(SceneFighting::createScene());
        auto* fight = running()->getChildByTag<SceneFighting>(0);
        // EXPECT with an early return, because googletest's ASSERT macros work only in functions
        // that return void. Callers therefore check the result for null themselves.
        EXPECT_NE(fight, nullptr);
        if (!fight) return nullptr;
        // The win is written straight into the match, and the board is then built by hand, so no
        // fight has to be played out. The access board comes up only when the summary's OK is
        // tapped.
        fight->match.fightPhase = 7;
        fight->match.stageOutcome = 1;
        fight->makeClearSummaryBoard();
        return fight;
    }
    eng::Node* accessBoard(SceneFighting* f) {
        return f->baseLayer->getChildByTag(SceneFighting::kTagAccessBoard);
    }

    // Opening the scene sends the ranking request when the game counts as online, so callers
    // follow with awaitReply(). When it counts as offline, the offline board is there without a
    // wait.
    WebRankingScene* openRanking() {
        run(WebRankingScene::createScene());
        return WebRankingScene::from(running());
    }

    // Registers a second player straight with the service and submits one run for it.
    void otherPlayersRun(const std::string& nickname, int scoreSum, int ko) {
        // A separate blocking client, so neither the game's identity nor its count of sent
        // requests changes, and the run is stored by the time this returns.
        httplib::Client client("127.0.0.1", service.port());
        const std::string key = onlinetest::RankingServiceProcess::kAppKey;
        auto reply = client.Get("/makeuser_zarvok02?app_key=" + key + "&nickname=" + nickname);
        ASSERT_TRUE(reply && reply->status == 200);
        picojson::value v;
        // picojson::parse returns its error text, so an empty string means the reply was read.
        ASSERT_TRUE(picojson::parse(v, reply->body).empty());
        const std::string id = v.get("id").get<std::string>(), secret = v.get("secret_id").get<std::string>();
        // The two codes come back in the ranking as the bracketed parts of the name:
        // "Other(Bajiquan) [----]".
        auto score =
            client.Get("/makescore_zarvok02?app_key=" + key + "&id=" + id + "&secret_id=" + secret +
                       "&code01=Bajiquan&code02=----&score_sum=" + std::to_string(scoreSum) +
                       "&count_ko=" + std::to_string(ko) +
                       "&count_decision=0&count_shorttime_ko=0&count_fulltime_ko=0&count_counter_ko=0"
                       "&count_impact_ko=0&count_scratcher=0&count_sweet=0&count_first=0&count_first_c=0"
                       "&count_untouchble=0&count_head_shot=0&count_retry=0&count_free01=0"
                       "&count_free02=0&count_free03=0&count_free04=0");
        // The body is read only when there is a reply, since the message is also built when the
        // connection itself failed.
        ASSERT_TRUE(score && score->status == 200) << (score ? score->body : "no reply");
    }

    onlinetest::RankingServiceProcess service;
};

// Follows a name from the board to the stores. The short name is turned down in the game itself,
// with no request sent; the second one makes exactly one request, and its answer fills the game
// state, the settings and the credentials.
TEST_F(OnlineTest, ThreeBytesRegisterTwoAreRefusedAndTheIssuedIdentityIsKept) {
    run(SceneTitle::createScene());
    typeName("ab");
    EXPECT_EQ(text(inputBoard(), 1), "Nickname must be longer than 2.");
    EXPECT_EQ(sent(), 0u);
    typeName("Zed");
    // The board closes as soon as the name is sent, before the reply is delivered.
    EXPECT_FALSE(inputBoard()->isVisible());
    EXPECT_EQ(sent(), 1u);
    awaitReply();

    ASSERT_TRUE(title()->entryResultShown);
    eng::Node* result = title()->getChildByTag(SceneTitle::kResultBoardTag);
    EXPECT_EQ(text(result, 3), "Zed is entryed!!");
    const std::string body = text(result, 1);
    // The 3 is the length of "ID:", so the text must begin with that and the whole id.
    EXPECT_EQ(body.substr(0, 3 + gm().userId.size()), "ID:" + gm().userId);
    // The sample text stands for the fixed parts and a ten-character date, 26 characters in all.
    // With a 32-character id the body must be 58 long, so nothing else can have slipped into it.
    EXPECT_EQ(body.size(), std::string("ID:\nEntry Date:YYYY-MM-DD\n").size() + gm().userId.size()) << body;
    EXPECT_EQ(body.find(gm().secretId), std::string::npos) << "the secret is never shown";

    EXPECT_EQ(eng::settings().getString("userName"), "Zed");
    EXPECT_EQ(eng::settings().getString("userId"), gm().userId);
    EXPECT_FALSE(gm().secretId.empty());
    EXPECT_EQ(eng::credentials().read("secretId").value_or(""), gm().secretId);
    // The name and id belong in the plain settings; the secret goes to the credentials store
    // alone.
    EXPECT_FALSE(eng::settings().has("secretId"));

    tap(kBoardOk.x, kBoardOk.y);
    EXPECT_FALSE(result->isVisible());
    // The restart drops what is held in memory, so the check below proves that the identity was
    // stored and read back.
    restartGame();
    run(SceneTitle::createScene());
    EXPECT_FALSE(title()->inputBoardShown) << "a registered player is not asked again";
}

TEST_F(OnlineTest, AJapaneseNicknameTravelsPercentEncodedAndComesBackWhole) {
    // Written as byte escapes so that the name does not depend on the encoding of the source file.
    // Percent-encoded, the nine bytes take 27 characters in the request.
    const std::string name = "\xE3\x82\xBC\xE3\x83\x83\xE3\x83\x88";  // three characters, nine bytes
    registerAs(name);
    EXPECT_EQ(gm().userName, name);
    EXPECT_EQ(eng::settings().getString("userName"), name);
}

// The length rule counts bytes, not characters: this single character passes with three, while the
// two letters "ab" are refused.
TEST_F(OnlineTest, AOneCharacterJapaneseNicknameOfThreeBytesIsRegistered) {
    const std::string name = "\xE5\xB1\xB1";  // one character, three bytes: the game takes it
    registerAs(name);
    EXPECT_EQ(gm().userName, name);
}

// A refusal is an answer: its reason is shown, online stays on, and the player may try again.
TEST_F(OnlineTest, ARefusalShowsTheServicesReasonAndKeepsOnlineOn) {
    // Replaces the right key from SetUp before the scene opens, so both the registration and the
    // later ranking request are refused.
    pointAt(service.base(), "WRONGKEY1234");
    run(SceneTitle::createScene());
    typeName("Keyless");
    awaitReply();
    ASSERT_TRUE(title()->entryFailShown);
    EXPECT_EQ(text(title()->getChildByTag(SceneTitle::kFailBoardTag), 1),
              "Sorry, \ncan't make your data of online. \nwrong or missing app_key");
    // Only a service that cannot be reached, or whose reply cannot be read, turns this off. A
    // refusal came from a working service.
    EXPECT_TRUE(gm().netAvailable);
    EXPECT_FALSE(eng::settings().has("userId"));
    tap(kBoardOk.x, kBoardOk.y);

    WebRankingScene* ranking = openRanking();
    // The refusal may already have been delivered by the ticks that opened the scene.
    eng::Node* board = nullptr;
    // Waits at most 1500 times 10 ms, about the 15 seconds awaitReply() allows. The board is
    // looked up anew on each pass because it may not exist until the refusal is delivered.
    for (int i = 0; i < 1500 && !(board && board->isVisible()); ++i) {
        std::this_thread::sleep_for(10ms);
        director().tick();
        board = ranking->getChildByTag(WebRankingScene::kOfflineTag);
    }
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isVisible());
    EXPECT_EQ(text(board, 1), "Sorry, \ncan't show web ranking \nwrong or missing app_key");
    EXPECT_TRUE(gm().netAvailable);
    tap(kBoardOk.x, kBoardOk.y);  // its OK still leads back to the title
    // The change of scene takes some ticks, and title() is null until it is done.
    for (int i = 0; i < 120 && !title(); ++i) director().tick();
    ASSERT_NE(title(), nullptr);
    EXPECT_TRUE(title()->inputBoardShown) << "the next visit offers the name board again";
}

// A service that does not know the stored player (a new database, another service) says so:
// the identity is dropped, and the title asks for a name again.
TEST_F(OnlineTest, AScoreOfAPlayerTheServiceDoesNotKnowDropsTheIdentityAndTheTitleAsksAgain) {
    // The player is planted in the stores, two parts in the settings and the secret in the
    // credentials, before the title opens. The title must take this as registered, or the run
    // would have no identity to send.
    eng::settings().setString("userName", "Ghost");
    eng::settings().setString("userId", "1");
    ASSERT_TRUE(eng::credentials().write("secretId", "0123456789abcdef0123456789abcdef"));
    run(SceneTitle::createScene());
    ASSERT_FALSE(title()->inputBoardShown);
    gm().countKo = 12;
    gm().scoreSum = 960;
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);
    awaitReply();
    EXPECT_EQ(text(accessBoard(fight), 1),
              "Sorry, \ncan't make your data of online. \nunknown id or wrong secret_id");
    EXPECT_TRUE(accessBoard(fight)->getChildByTag(2)->isVisible());
    EXPECT_TRUE(gm().netAvailable);
    // All three parts have to go together; a leftover one would be an incomplete identity.
    EXPECT_FALSE(eng::settings().has("userId"));
    EXPECT_FALSE(eng::settings().has("userName"));
    EXPECT_FALSE(eng::credentials().read("secretId"));
    run(SceneTitle::createScene());
    EXPECT_TRUE(title()->inputBoardShown);
    registerAs("Ghost");
    // The planted id was "1", so the length alone shows that this one was newly issued.
    EXPECT_EQ(gm().userId.size(), 32u) << "a new identity from this service";
}

TEST_F(OnlineTest, AFinishedRunIsSentWithItsTitleAndSignAndShowsInTheRankingInRed) {
    registerAs("Runner");
    gm().countKo = 5;
    gm().countDecision = 7;  // "The Boredom"
    // A negative score checks that the sign survives the request, the service and the row text.
    gm().scoreSum = -15;
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);  // the summary's OK
    eng::Node* board = accessBoard(fight);
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->isVisible());
    EXPECT_FALSE(fight->clearSummaryBoard->isVisible());
    // The fight scene is gone once the ranking opens: keep the name it showed.
    const std::string playerName = fight->match.player->name;
    EXPECT_EQ(text(board, 3), "Runner(" + playerName + ")");
    EXPECT_EQ(text(board, 1), "Now Access...");
    // The OK stays hidden until the answer is in, and the tap on its place just below must not
    // close the board.
    EXPECT_FALSE(board->getChildByTag(2)->isVisible()) << "no way out while the request is in flight";
    tap(kBoardOk.x, kBoardOk.y);
    EXPECT_TRUE(board->isVisible());
    awaitReply();
    auto* answer = board->getChildByTag<eng::Label>(1);
    EXPECT_EQ(answer->getString(), "You are ranking.1st!!");
    // The label sits at half its width, cut to a whole pixel: a width of 221 gives 110, not 110.5.
    EXPECT_EQ(answer->getPositionX(),
              static_cast<float>(static_cast<int>(answer->getContentSize().width / 2)));
    EXPECT_TRUE(board->getChildByTag(2)->isVisible());

    // Submitted after the player's own run, which could therefore be answered with "1st". Its 900
    // points then beat -15 and push that run to second place.
    otherPlayersRun("Other", 900, 12);
    WebRankingScene* ranking = openRanking();
    ASSERT_NE(ranking, nullptr);
    awaitReply();
    auto* table = ranking->getChildByTag<eng::TableView>(WebRankingScene::kTableTag);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(gm().rankingList.size(), 2u);
    struct Row {
        const char* rank;
        std::string name;
        const char* score;
        bool red;
    };
    // Highest score first. Each name shows the first code in parentheses and the title in
    // brackets; only the player's own row is red, in all four of its labels.
    const Row rows[] = {
        {"001:", "Other(Bajiquan) [----]", "SCORE: 900 (12 KO, 0 retry)", false},
        {"002:", "Runner(" + playerName + ") [The Boredom]", "SCORE: -15 (5 KO, 0 retry)", true},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        eng::TableViewCell* cell = table->cellAtIndex(i);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(text(cell, WebRankingScene::kRankTag), rows[i].rank);
        EXPECT_EQ(text(cell, WebRankingScene::kNameTag), rows[i].name);
        EXPECT_EQ(text(cell, WebRankingScene::kScoreTag), rows[i].score);
        EXPECT_EQ(text(cell, WebRankingScene::kDateTag).size(), 10u) << "YYYY-MM-DD is shown whole";
        const eng::Color4B colour =
            rows[i].red ? eng::Color4B{255, 0, 0, 255} : eng::Color4B{255, 255, 255, 255};
        for (int tag : {WebRankingScene::kRankTag, WebRankingScene::kNameTag, WebRankingScene::kScoreTag,
                        WebRankingScene::kDateTag})
            EXPECT_EQ(cell->getChildByTag<eng::Label>(tag)->getTextColor(), colour) << tag;
    }
}

TEST_F(OnlineTest, AStoppedServiceGivesTheOfflineBoardsAndNothingIsTriedAgain) {
    // Stopped before the title opens, so the registration is the first request to fail.
    service.stop();
    run(SceneTitle::createScene());
    typeName("Zed");
    awaitReply();
    EXPECT_FALSE(gm().netAvailable);
    ASSERT_TRUE(title()->entryFailShown);
    EXPECT_EQ(text(title()->getChildByTag(SceneTitle::kFailBoardTag), 1),
              "Sorry, \ncan't make your data of online. \nbacause of offline.");
    EXPECT_FALSE(eng::settings().has("userId"));
    EXPECT_FALSE(eng::credentials().read("secretId"));
    // Taken after the one failed attempt, so the later comparisons cover only the ranking, the
    // score and the second visit to the title.
    const std::uint64_t before = sent();

    WebRankingScene* ranking = openRanking();
    EXPECT_TRUE(ranking->getChildByTag(WebRankingScene::kOfflineTag)->isVisible()) << "at once";

    // A complete identity, so that a score held back below is held back for being offline and not
    // for want of a player.
    gm().userName = "Zed";
    gm().userId = "1";
    gm().secretId = "s";
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);
    EXPECT_EQ(text(accessBoard(fight), 1), "Sorry, \ncan't make your data of online. \nbacause of offline.");
    EXPECT_TRUE(accessBoard(fight)->getChildByTag(2)->isVisible());
    EXPECT_EQ(sent(), before) << "no further traffic once the service is marked unavailable";

    // With no player left the title would normally ask for a name; only the offline mark keeps the
    // board away.
    gm().userName = gm().userId = gm().secretId = "";
    run(SceneTitle::createScene());
    EXPECT_FALSE(title()->inputBoardShown) << "the name board is not offered again in this process";
    EXPECT_EQ(sent(), before);
}

TEST_F(OnlineTest, AnAcceptedNameWhileOfflineShowsNotOnline) {
    // Set by hand before anything is sent. The name is then answered with a message of its own,
    // not the one for a request that failed.
    gm().netAvailable = false;
    run(SceneTitle::createScene());
    typeName("Zed");
    EXPECT_EQ(sent(), 0u);
    ASSERT_TRUE(title()->entryFailShown);
    EXPECT_EQ(text(title()->getChildByTag(SceneTitle::kFailBoardTag), 1), "Not Online.Check your mobile.");
    tap(kBoardOk.x, kBoardOk.y);
    EXPECT_FALSE(title()->entryFailShown);
}

// No player is registered here, so the score cannot be sent. The board shows the offline text and
// its OK at once, yet the game still counts as online, because a missing identity says nothing
// about the service.
TEST_F(OnlineTest, AnIncompleteIdentitySendsNoScoreAndStillOffersOk) {
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);
    EXPECT_EQ(text(accessBoard(fight), 1), "Sorry, \ncan't make your data of online. \nbacause of offline.");
    EXPECT_TRUE(accessBoard(fight)->getChildByTag(2)->isVisible());
    EXPECT_EQ(sent(), 0u);
    EXPECT_TRUE(gm().netAvailable);
}

TEST_F(OnlineTest, GarbledRepliesGiveEachOperationsOfflineBoardAndKeepNothing) {
    onlinetest::LoopbackServer garbled;
    // One handler for every GET, set before the server starts. The JSON breaks off after a
    // believable name and id, so a reader that kept what it had parsed so far would leave them
    // behind.
    garbled.server.Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"nickname\":\"Zed\",\"id\":\"1\",", "application/json");
    });
    ASSERT_TRUE(garbled.start());
    pointAt(garbled.base(), "ZarvokTest01");

    run(SceneTitle::createScene());
    typeName("Zed");
    awaitReply();
    EXPECT_TRUE(title()->entryFailShown);
    EXPECT_TRUE(gm().userName.empty() && gm().userId.empty() && gm().secretId.empty());
    EXPECT_FALSE(eng::settings().has("userName"));
    EXPECT_FALSE(eng::credentials().read("secretId"));

    // Raised again before each further operation: a garbled reply marks the game offline, and an
    // offline game sends no request that could be garbled.
    gm().netAvailable = true;
    gm().userName = "Zed";
    gm().userId = "1";
    gm().secretId = "s";
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);
    awaitReply();
    EXPECT_EQ(text(accessBoard(fight), 1), "Sorry, \ncan't make your data of online. \nbacause of offline.");

    gm().netAvailable = true;
    WebRankingScene* ranking = openRanking();
    awaitReply();
    EXPECT_TRUE(ranking->getChildByTag(WebRankingScene::kOfflineTag)->isVisible());
    EXPECT_EQ(ranking->getChildByTag(WebRankingScene::kTableTag), nullptr);
    EXPECT_FALSE(gm().netAvailable);
}

// The service placed the run: its saved replay follows as a POST of the file's bytes with that
// place; a refused score sends nothing more. The upload's own answer (here a refusal) changes
// nothing the player sees. Against a loopback double that notes what reaches it.
TEST_F(OnlineTest, AnAcceptedScoreIsFollowedQuietlyByTheRunsReplayWithItsPlace) {
    struct Seen {
        std::string method, path, type, id, secret, place, body;
    };
    // The handlers run on the server's threads and the test reads on its own, so the notes are
    // added and checked under this lock.
    std::mutex mutex;
    std::vector<Seen> seen;
    std::string scoreReply;
    // Declared after the mutex, the notes and the reply text, and so destroyed before them: its
    // destructor stops the server and joins the thread while the things its handlers use still
    // exist.
    onlinetest::LoopbackServer double_;
    const auto note = [&](const httplib::Request& req) {
        std::lock_guard lock(mutex);
        seen.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.get_param_value("id"),
                        req.get_param_value("secret_id"), req.get_param_value("place"), req.body});
    };
    double_.server.Get("/makescore_zarvok02", [&](const httplib::Request& req, httplib::Response& res) {
        note(req);
        res.set_content(scoreReply, "application/json");
    });
    double_.server.Post("/uploadreplay_zarvok02", [&](const httplib::Request& req, httplib::Response& res) {
        note(req);
        // The upload is always refused here, so the check that the game stays online covers a
        // refused upload too.
        res.status = 429;
        res.set_content("{\"error\":\"the verifier queue is full\",\"result\":\"\"}", "application/json");
    });
    ASSERT_TRUE(double_.start());
    pointAt(double_.base(), "ZarvokTest01");
    // Recording and saving are on before the fights are made, because the upload sends the saved
    // file.
    FightRecorder& recorder = FightRecorder::start();
    recorder.setSaving(true);
    const struct {
        const char* reply;
        const char* board;
        bool uploaded;
    } cases[] = {
        {"{\"error\":\"\",\"result\":\"below 1000th\"}", "You are ranking.below 1000th!!", true},
        {"{\"error\":\"wrong key\",\"result\":\"\"}", "You are ranking.wrong key!!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The handler reads this when the score request arrives, so it is set before the run is
        // submitted.
        scoreReply = c.reply;
        seen.clear();
        gm().netAvailable = true;
        gm().userName = "Zed";
        gm().userId = "7";
        gm().secretId = "s3";
        SceneFighting* fight = finishedRun();
        ASSERT_NE(fight, nullptr);
        tap(kBoardOk.x, kBoardOk.y);
        awaitReply();
        // Delivering the score's answer is what starts the upload, so the first wait cannot cover
        // it. The refused score starts none, which the pending count below confirms.
        if (c.uploaded) awaitReply();
        EXPECT_EQ(eng::http().pendingCount(), 0u);
        EXPECT_EQ(text(accessBoard(fight), 1), c.board);
        EXPECT_TRUE(gm().netAvailable) << "the upload's refusal is only logged";
        std::lock_guard lock(mutex);
        ASSERT_EQ(seen.size(), c.uploaded ? 2u : 1u);
        if (!c.uploaded) continue;
        // The first note is the score request and the second the upload, as the upload starts only
        // after the score's answer.
        const Seen& upload = seen[1];
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.type, "application/octet-stream");
        // The place keeps its space, so it was encoded on the way out and decoded whole on
        // arrival.
        EXPECT_EQ(upload.id + " " + upload.secret + " " + upload.place, "7 s3 below 1000th");
        ASSERT_NE(recorder.lastRunFile(), "");
        std::ifstream in(recorder.lastRunFile(), std::ios::binary);
        std::ostringstream file;
        file << in.rdbuf();
        EXPECT_EQ(upload.body, file.str()) << "the replay file's bytes, as saved";
        std::string error;
        // Equal bytes show only that the file was copied; this shows that it also reads as a
        // replay.
        EXPECT_TRUE(replayFromFileBytes(upload.body, error)) << error;
    }
    FightRecorder::stop();
}

TEST_F(OnlineTest, AnOldSecretInTheSettingsMovesToProtectedStorageAndStillSubmits) {
    registerAs("Oldtimer");
    const std::string secret = gm().secretId;
    // What an earlier version left behind: the secret in the plain settings store.
    ASSERT_TRUE(eng::credentials().remove("secretId"));
    eng::settings().setString("secretId", secret);
    // Builds the state from the stores again, so the secret can only come from the settings entry
    // written above.
    restartGame();
    run(SceneTitle::createScene());
    EXPECT_FALSE(title()->inputBoardShown);
    EXPECT_EQ(gm().secretId, secret);
    EXPECT_EQ(eng::credentials().read("secretId").value_or(""), secret);
    // The move must delete the old entry, not just copy it.
    EXPECT_FALSE(eng::settings().has("secretId"));

    gm().countKo = 12;
    gm().scoreSum = 960;
    SceneFighting* fight = finishedRun();
    ASSERT_NE(fight, nullptr);
    tap(kBoardOk.x, kBoardOk.y);
    awaitReply();
    EXPECT_EQ(text(accessBoard(fight), 1), "You are ranking.1st!!");
}

}  // namespace

namespace {

// The ranking table from a reply text, without a service: rows the real service never sends (a
// missing member, long dates, a four-digit rank).
class RankingTableTest : public frontendtest::FrontendTest {};

// Even rows belong to "me" and odd ones to "u1", "u3" and so on. Scores fall by one per row, so
// row 3 has 4997 points and the rows are already in ranking order. Without withScore the score
// member is left out altogether, and row 0 alone has a time after its date.
std::string rankingRow(int i, bool withScore) {
    const std::string user = i % 2 == 0 ? "me" : "u" + std::to_string(i);
    return "{\"id\":\"" + std::to_string(i) + "\",\"user_id\":\"" + user +
           "\",\"nickname\":\"N\",\"code01\":\"Karate\",\"code02\":\"----\"," +
           (withScore ? "\"score_sum\":" + std::to_string(5000 - i) + "," : "") +
           "\"count_ko\":1,\"count_shorttime_ko\":0,\"count_fulltime_ko\":0,\"count_impact_ko\":0,"
           "\"count_counter_ko\":0,\"count_decision\":0,\"count_retry\":2,\"count_scratcher\":0,"
           "\"count_sweet\":0,\"count_untouchble\":0,\"count_first\":0,\"count_first_c\":0,"
           "\"count_head_shot\":0,\"count_free01\":0,\"count_free02\":0,\"count_free03\":0,"
           "\"count_free04\":0,\"entry_date\":\"" +
           (i == 0 ? std::string("2026-12-24 23:59:59") : std::string("2026-12-24")) + "\"}";
}

// A reply that does not parse (here nested far deeper than the parser goes) is a failed reply,
// not an empty ranking, and the log gets a short excerpt of it, not the reply.
TEST_F(RankingTableTest, AReplyThatDoesNotParseIsAFailedReplyLoggedByAnExcerpt) {
    // Keeps the scene from sending a request of its own, so the text given to makeRanking() is the
    // only reply it handles.
    gm().netAvailable = false;
    run(WebRankingScene::createScene());
    WebRankingScene* ranking = WebRankingScene::from(running());
    std::vector<std::string> lines;
    const eng::LogSink previous =
        eng::setLogSink([&](eng::LogLevel, const std::string& line) { lines.push_back(line); });
    // The brackets are balanced, so depth is the only thing wrong with this text, and at 200,000
    // characters a log line holding all of it would stand out.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const bool built = ranking->makeRanking(deep);
    // The sink refers to a local list, so the old one is put back at once, before an ASSERT can
    // leave the test.
    eng::setLogSink(previous);
    EXPECT_FALSE(built);
    EXPECT_EQ(ranking->getChildByTag(WebRankingScene::kTableTag), nullptr);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_LE(line.size(), 300u) << line.substr(0, 300);
}

TEST_F(RankingTableTest, RowsKeepTheirPlacesPastASkippedOneWithRanksZeroFilledAndDatesCut) {
    eng::settings().setString("userId", "me");
    gm().netAvailable = false;  // no request: the reply is handed over directly
    run(WebRankingScene::createScene());
    WebRankingScene* ranking = WebRankingScene::from(running());
    std::string reply = "[";
    // Only the third element lacks its score, and it has to be skipped without spoiling the rest.
    for (int i = 0; i < 1234; ++i) reply += (i ? "," : "") + rankingRow(i, i != 2);
    reply += "]";
    ASSERT_TRUE(ranking->makeRanking(reply));
    ASSERT_EQ(gm().rankingList.size(), 1233u);
    // A rank is the element's place in the reply, not in the list: index 2 holds element 3, which
    // is fourth.
    EXPECT_EQ(gm().rankingList[2].rank, 4) << "the element after the skipped third keeps rank 4";

    auto* table = ranking->getChildByTag<eng::TableView>(WebRankingScene::kTableTag);
    ASSERT_NE(table, nullptr);
    auto label = [&](std::size_t row, int tag) {
        return table->cellAtIndex(row)->getChildByTag<eng::Label>(tag);
    };
    EXPECT_EQ(label(0, WebRankingScene::kRankTag)->getString(), "001:");
    // Dates are cut to twelve characters, so "2026-12-24 23:59:59" keeps a space and one digit,
    // while a ten-character date stays whole.
    EXPECT_EQ(label(0, WebRankingScene::kDateTag)->getString(), "2026-12-24 2");
    EXPECT_EQ(label(1, WebRankingScene::kDateTag)->getString(), "2026-12-24");
    EXPECT_EQ(label(2, WebRankingScene::kRankTag)->getString(), "004:");
    EXPECT_EQ(label(0, WebRankingScene::kNameTag)->getTextColor(), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(label(1, WebRankingScene::kNameTag)->getTextColor(), (eng::Color4B{255, 255, 255, 255}));
    EXPECT_LE(table->visibleCells().size(), 14u) << "only the rows in view exist";

    // Far more than the table's height, so the view stops at the last row. Index 1232 is element
    // 1233: rank 1234, which zero-filling to three digits leaves alone, and a score of 5000 - 1233
    // = 3767.
    table->scrollBy(1e9f);
    EXPECT_EQ(label(1232, WebRankingScene::kRankTag)->getString(), "1234:");
    EXPECT_EQ(label(1232, WebRankingScene::kScoreTag)->getString(), "SCORE: 3767 (1 KO, 2 retry)");

    keyRelease(eng::KeyCode::Back);
    EXPECT_TRUE(gm().rankingList.empty());
    // clear() alone would empty the list but keep its capacity.
    EXPECT_EQ(gm().rankingList.capacity(), 0u) << "leaving releases the list's storage";

    // An empty array is a proper reply and gives a table without rows, unlike a text that does not
    // parse, which gives no table.
    EXPECT_TRUE(ranking->makeRanking("[]"));
    EXPECT_TRUE(ranking->getChildByTag<eng::TableView>(WebRankingScene::kTableTag)->visibleCells().empty());
}

TEST_F(RankingTableTest, OnlyRowsTheServiceVerifiedCarryTheMark) {
    gm().netAvailable = false;
    run(WebRankingScene::createScene());
    WebRankingScene* ranking = WebRankingScene::from(running());
    std::string reply = "[";
    // Covers the three forms a row can take: no verified member, true, and false. Only true may
    // earn the mark.
    for (int i = 0; i < 3; ++i) {
        std::string r = rankingRow(i, true);
        // Position 1 is just after the opening brace, so the new member comes first and brings its
        // own comma.
        if (i == 1) r.insert(1, "\"verified\":true,");
        if (i == 2) r.insert(1, "\"verified\":false,");
        reply += (i ? "," : "") + r;
    }
    ASSERT_TRUE(ranking->makeRanking(reply + "]"));
    auto* table = ranking->getChildByTag<eng::TableView>(WebRankingScene::kTableTag);
    ASSERT_NE(table, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table->cellAtIndex(i)->getChildByTag(WebRankingScene::kVerifiedTag) != nullptr, i == 1)
            << i;
        // Every other row is marked as not verified.
        const auto* unverified =
            table->cellAtIndex(i)->getChildByTag<eng::Label>(WebRankingScene::kUnverifiedTag);
        EXPECT_EQ(unverified != nullptr, i != 1) << i;
        if (unverified) {
            EXPECT_EQ(unverified->getString(), WebRankingScene::kUnverifiedMark);
        }
    }
    // The header says what the marks mean.
    const eng::Node* legend = ranking->getChildByTag(WebRankingScene::kLegendTag);
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->getChildByTag<eng::Label>(1)->getString(), WebRankingScene::kLegendText);
    // Left of the title, in the header.
    const auto* text = legend->getChildByTag<eng::Label>(1);
    // The label's place is relative to the legend, so both positions are added before the width to
    // get the right edge.
    const float right = legend->getPositionX() + text->getPositionX() + text->getContentSize().width;
    EXPECT_LT(right, ranking->getChildByTag(WebRankingScene::kTitleTag)->getBoundingBox().minX());
    // Heights count upwards on a screen 480 high, so the header is everything above 432.
    EXPECT_GT(legend->getPositionY(), 480 - 48);
}

}  // namespace
