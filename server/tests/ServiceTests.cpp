// The ranking service over HTTP on a free loopback port, run against each storage engine:
// SQLite always, PostgreSQL when it is installed (a real server started for the run).
#include <gtest/gtest.h>
#include <picojson.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "TestSupport.h"

namespace ranking::test {
namespace {

const std::string appKey = "ABCDEFGHIJKL";

// EXPECT is used because gtest's ASSERT macros need a function returning void, so a broken body is
// reported here and the test goes on with whatever was parsed. In picojson an absent member reads
// as null and its to_str gives "null", so a test that expects "" also proves that the member is
// there.
picojson::value parseJson(const std::string& text) {
    picojson::value v;
    const std::string error = picojson::parse(v, text);
    EXPECT_EQ(error, "") << text;
    return v;
}

// Both values are kept as the text the service answered and go into later queries unchanged.
// Refusal tests also put invented or percent-encoded text here.
struct Identity {
    std::string id, secret;
};

// The numeric part of a run, in query order, with the title that matches it.
struct RunValues {
    // Names and titles are kept percent-encoded, because runQuery copies them into the URL as they
    // are. The stored value of this one reads "Karate Man".
    std::string code01 = "Karate%20Man";
    std::string code02 = "----";
    // The values stand in the order of runFieldNames: score 500, then 10 K.O. wins and 2
    // decisions, which make the twelve stages of a full run, down to 3 retries at the end. Several
    // refusal cases search the query for texts such as "count_ko=10", so changing a default here
    // means changing them too.
    std::array<std::int64_t, RunFieldCount> v{500, 10, 2, 1, 1, 2, 1, 0, 1, 3, 1, 2, 40, 3};
};

// Asks the service's own runTitle for the title, so the tests hold no second copy of its rules.
// Only the numbers are filled in, and only spaces are encoded, so a title with other reserved
// characters would need more work here.
std::string titleOf(const RunValues& values) {
    SubmittedRun run;
    // The test values are 64 bits wide and the service's are 32, so a value passed through here
    // has to fit in 32 bits.
    for (std::size_t f = 0; f < RunFieldCount; ++f) run.values[f] = static_cast<std::int32_t>(values.v[f]);
    return std::regex_replace(std::string(runTitle(run)), std::regex(" "), "%20");
}

// Nothing is encoded here, so callers pass text that is already percent-encoded. The exact layout
// matters: with the defaults the query holds "&score_sum=500&count_ko=10" and ends in
// "&count_retry=3", and the refusal tests cut and replace these pieces.
std::string runQuery(const Identity& who, const RunValues& run, const std::string& key = appKey) {
    std::string q = "app_key=" + key + "&id=" + who.id + "&secret_id=" + who.secret +
                    "&code01=" + run.code01 + "&code02=" + run.code02;
    for (std::size_t f = 0; f < RunFieldCount; ++f)
        q += std::string("&") + runFieldNames[f] + "=" + std::to_string(run.v[f]);
    return q;
}

enum class Engine { SQLite, PostgreSQL };

// The engine is the test parameter, so each test body runs once per engine on a new, empty
// database. The server does not start by itself: a test calls start() once it has chosen its
// settings, and may drop service_ and call start() again to reopen the same database or another
// one.
class RankingServiceTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            PostgresCluster* cluster = PostgresCluster::shared();
            // GTEST_SKIP returns from SetUp and keeps the test body from running, so the null
            // cluster is not used below.
            if (!cluster) GTEST_SKIP() << "PostgreSQL run skipped: " << PostgresCluster::unavailableReason();
            database_ = cluster->createDatabase();
        } else {
            database_ = (dir_.path() / "ranking.db").string();
        }
    }

    // A limit of 0 means no limit: one test sends 105 runs from one address this way. The key list
    // and these two limits overwrite whatever the given settings hold, while the rest, such as
    // uploadsPerMinute or verifiedOnly, passes through. The new service is built before the old
    // one in service_ is destroyed, so a test that restarts resets service_ first.
    ServiceUnderTest& start(int registerLimit = 0, int submitLimit = 0, HttpSettings http = {},
                            ServiceSettings settings = {}) {
        // The second key lets a test show that any key of the list is accepted, not just the
        // first.
        settings.appKeys = {appKey, "SECONDKEY123"};
        settings.registrationsPerMinute = registerLimit;
        settings.submissionsPerMinute = submitLimit;
        service_ = std::make_unique<ServiceUnderTest>(openStorage(database_), settings, http);
        return *service_;
    }

    // Submits the run and answers the place text the service gave it.
    std::string submitForPlace(const Identity& who, const RunValues& run) {
        // The place text, such as "1st", is what a later upload names its run by, so tests hand
        // this result on to upload().
        auto res = submit(who, run);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        return parseJson(res->body).get("result").to_str();
    }

    // The identity and the place travel in the query and the replay's raw bytes are the whole POST
    // body. The place must already be percent-encoded; the raw result is returned so that refusals
    // can be checked as well.
    httplib::Result upload(const Identity& who, const std::string& encodedPlace, const std::string& bytes,
                           const std::string& key = appKey) {
        return service_->post("/uploadreplay_zarvok02?app_key=" + key + "&id=" + who.id +
                                  "&secret_id=" + who.secret + "&place=" + encodedPlace,
                              bytes);
    }

    // Goes through HTTP like the game does, so the identity it returns is one the service itself
    // made and will recognise. The secret is given out in this answer, so the test must keep it.
    Identity registerPlayer(const std::string& encodedNickname) {
        auto res = service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + encodedNickname);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        const picojson::value reply = parseJson(res->body);
        return {reply.get("id").to_str(), reply.get("secret_id").to_str()};
    }

    // Returns the raw result, for tests that look at the status or expect a refusal;
    // submitForPlace is the variant for runs that must succeed.
    httplib::Result submit(const Identity& who, const RunValues& run) {
        return service_->get("/makescore_zarvok02?" + runQuery(who, run));
    }

    // Reads the ranking over HTTP, and so through the service's cache, instead of from the
    // storage. Tests on caching and on verified runs depend on that. The array is copied out
    // before the parsed temporary is destroyed.
    picojson::array ranking() {
        auto res = service_->get("/genrateranking_zarvok02?app_key=" + appKey);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        return parseJson(res->body).get<picojson::array>();
    }

    // Everything the database holds, as text, to look for values that must not be there.
    std::string databaseText() {
        // Casting a whole row to text shows all its columns, so a secret would be found in
        // whichever column it had ended up.
        if (GetParam() == Engine::PostgreSQL)
            return PostgresCluster::query(database_, "SELECT t::text FROM players t") +
                   PostgresCluster::query(database_, "SELECT t::text FROM runs t");
        std::string all;
        // In SQLite's write-ahead mode recent changes may still lie in the -wal file and not in
        // the main one, so all three files are searched. One that does not exist fails to open and
        // adds nothing.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::ifstream in(database_ + suffix, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), {});
        }
        return all;
    }

    // Members are destroyed in reverse order, so the service and its open storage are gone before
    // the directory that holds the SQLite file.
    TempDir dir_;
    // What openStorage is given: a file path for SQLite, the new database's connection text for
    // PostgreSQL. Tests change it between two starts to move the service to another database.
    std::string database_;
    std::unique_ptr<ServiceUnderTest> service_;
};

TEST_P(RankingServiceTest, RegistrationAnswersTheIdentityWithTheListedTypes) {
    start();
    // A Japanese nickname, percent-encoded byte by byte as the game sends it, with spaces
    // around it that the service trims.
    auto res = service_->get("/makeuser_zarvok02?app_key=" + appKey +
                             "&nickname=%20%e5%b1%b1%e7%94%b0%e5%a4%aa%e9%83%8e%20");
    // The result is false when no answer came at all; ASSERT ends the test here, before res is
    // dereferenced.
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const picojson::value reply = parseJson(res->body);
    for (const char* member : {"nickname", "id", "secret_id", "entry_date"})
        EXPECT_TRUE(reply.get(member).is<std::string>()) << member;
    // The expected text is the four characters, 12 bytes of UTF-8, without the space on either
    // side.
    EXPECT_EQ(reply.get("nickname").to_str(), "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e");
    EXPECT_TRUE(std::regex_match(reply.get("entry_date").to_str(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
    EXPECT_TRUE(std::regex_match(reply.get("secret_id").to_str(), std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(service_->storage().playerCount(), 1);

    // A second player shows that id and secret are made per player and are not fixed values.
    const Identity second = registerPlayer("abc");
    EXPECT_NE(second.id, reply.get("id").to_str());
    EXPECT_NE(second.secret, reply.get("secret_id").to_str());
}

// The service takes every name the game sends: more than 2 bytes, at most 16 characters.
TEST_P(RankingServiceTest, EveryNicknameTheGameSendsIsTaken) {
    start();
    // Each pair is the nickname as sent and as it must be answered. The lower bound applies to the
    // name before trimming: " ab  " is 5 bytes and passes although "ab" is left, while a plain
    // "ab" is refused in the next test but one. The upper bound counts characters, not bytes: the
    // last name is 16 characters in 48 bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"%e5%b1%b1", "\xe5\xb1\xb1"},             // one Japanese character: 3 bytes
        {"%20ab%20%20", "ab"},                     // trimmed to 2 characters
        {"%20%20%20", "   "},                      // nothing but white space is kept as sent
        {"abcdefghijklmnop", "abcdefghijklmnop"},  // 16 characters
        {"%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%"
         "b1%b1"
         "%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1%e5%b1%b1",
         "\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1"
         "\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1\xb1\xe5\xb1"
         "\xb1"},  // 16 of 3 bytes
    };
    for (const auto& [sent, stored] : cases) {
        auto res = service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + sent);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << sent << ": " << res->body;
        EXPECT_EQ(parseJson(res->body).get("nickname").to_str(), stored) << sent;
    }
}

// A replay names its player by the id the game was given: no player of a new database, nor of
// another service, may be given the same one.
TEST_P(RankingServiceTest, EachPlayerIsGivenAnIdNoOtherDatabaseGivesAgain) {
    start();
    const Identity first = registerPlayer("alice");
    EXPECT_TRUE(std::regex_match(first.id, std::regex("[0-9a-f]{32}"))) << first.id;
    // The first service has to be closed before database_ changes, since start() would otherwise
    // build the second one beside it.
    service_.reset();
    database_ = GetParam() == Engine::PostgreSQL ? PostgresCluster::shared()->createDatabase()
                                                 : (dir_.path() / "another.db").string();
    start();
    // Both players are the first of their database and have the same nickname, so an id made from
    // the row number or the name would repeat here.
    const Identity again = registerPlayer("alice");
    EXPECT_TRUE(std::regex_match(again.id, std::regex("[0-9a-f]{32}"))) << again.id;
    EXPECT_NE(again.id, first.id);
    // The first database's player is unknown here, and told so.
    const auto res = submit(first, RunValues());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    // An absent member reads as null, which evaluates to false, so this also checks that the
    // member is there. The flag tells an unknown player apart from the other reasons for a 403.
    EXPECT_TRUE(parseJson(res->body).get("unknown_player").evaluate_as_boolean()) << res->body;
}

TEST_P(RankingServiceTest, RefusedRegistrationsAnswerAClearErrorAndStoreNothing) {
    start();
    // One character more than the longest name the service takes.
    const std::string longName(17, 'a');
    struct Case {
        const char* what;
        std::string query;
        int status;
    };
    // Problems with the key answer 403, also when the right key is sent twice; problems with the
    // nickname answer 400. "%c3%a9" is one character of two bytes and a name must have more than
    // two, "%ff%fe" are bytes that never occur in UTF-8, and "%c0%af" is a two-byte form of "/",
    // which UTF-8 forbids. The last name decodes to 26 characters and is refused for its length.
    const Case cases[] = {
        {"wrong key", "app_key=WRONGKEY1234&nickname=abc", 403},
        {"missing key", "nickname=abc", 403},
        {"repeated key", "app_key=" + appKey + "&app_key=" + appKey + "&nickname=abc", 403},
        {"two bytes", "app_key=" + appKey + "&nickname=ab", 400},
        {"one character of two bytes", "app_key=" + appKey + "&nickname=%c3%a9", 400},
        {"seventeen characters", "app_key=" + appKey + "&nickname=" + longName, 400},
        {"missing nickname", "app_key=" + appKey, 400},
        {"repeated nickname", "app_key=" + appKey + "&nickname=abc&nickname=def", 400},
        {"invalid UTF-8", "app_key=" + appKey + "&nickname=ab%ff%fe", 400},
        {"overlong UTF-8", "app_key=" + appKey + "&nickname=ab%c0%afc", 400},
        {"control character", "app_key=" + appKey + "&nickname=ab%01cd", 400},
        {"line break", "app_key=" + appKey + "&nickname=ab%0acd", 400},
        {"SQL-looking and too long",
         "app_key=" + appKey + "&nickname=x%27%29%3b%20DROP%20TABLE%20players%3b--", 400},
    };
    // All cases share one server, which runs without a registration limit, so no refusal here can
    // come from earlier requests.
    for (const Case& c : cases) {
        auto res = service_->get("/makeuser_zarvok02?" + c.query);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        const picojson::value reply = parseJson(res->body);
        EXPECT_TRUE(reply.get("error").is<std::string>() && !reply.get("error").to_str().empty())
            << c.what << ": " << res->body;
        // A refusal must not hand out an identity, since no player was stored that it could belong
        // to.
        EXPECT_FALSE(reply.contains("secret_id")) << c.what;
    }
    EXPECT_EQ(service_->storage().playerCount(), 0);
}

TEST_P(RankingServiceTest, SqlLookingTextIsStoredAsPlainText) {
    start();
    // 14 characters: accepted, and stored and answered exactly as sent.
    const Identity who = registerPlayer("a%27%3b%20DROP%20TABLE--");
    RunValues run;
    run.code01 = "x%27%29%3b--%22%5c";
    ASSERT_EQ(submit(who, run)->status, 200);
    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("nickname").to_str(), "a'; DROP TABLE--");
    EXPECT_EQ(rows[0].get("code01").to_str(), "x');--\"\\");
    // The statements inside the texts did not run: the players table is still there with its one
    // row, and the storage reports no problems.
    EXPECT_EQ(service_->storage().playerCount(), 1);
    EXPECT_EQ(service_->storage().integrityProblems(), "");
}

TEST_P(RankingServiceTest, AnAcceptedRunAnswersItsPlaceAndJoinsTheRanking) {
    start();
    const Identity alice = registerPlayer("alice");
    const Identity bob = registerPlayer("bob");
    RunValues run;
    auto res = submit(alice, run);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    picojson::value reply = parseJson(res->body);
    EXPECT_EQ(reply.get("error").to_str(), "");
    EXPECT_EQ(reply.get("result").to_str(), "1st");

    run.v[ScoreSum] = 900;
    // A place is one more than the number of stored runs with at least the same score. Bob's 900
    // has none ahead of it; his 500 then has the 900 and Alice's 500 ahead and gets "3rd"; the -55
    // below has three ahead and gets "4th".
    EXPECT_EQ(parseJson(submit(bob, run)->body).get("result").to_str(), "1st");
    run.v[ScoreSum] = 500;  // a tie goes to the earlier run
    EXPECT_EQ(parseJson(submit(bob, run)->body).get("result").to_str(), "3rd");
    // Twelve decisions after many retries: a negative score, sent with its sign.
    RunValues poor;
    poor.code02 = "The%20Boredom";
    // Score -55, no K.O. win and twelve decisions, so the run still has its twelve stages.
    poor.v = {-55, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    res = submit(alice, poor);
    EXPECT_EQ(parseJson(res->body).get("result").to_str(), "4th") << res->body;

    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 4u);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"bob", 900}, {"alice", 500}, {"bob", 500}, {"alice", -55}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].get("nickname").to_str(), expected[i].first) << i;
        // JSON numbers are read as double, which holds scores of this size exactly, so comparing
        // for equality is sound.
        EXPECT_EQ(rows[i].get("score_sum").get<double>(), expected[i].second) << i;
    }
    EXPECT_EQ(rows[1].get("user_id").to_str(), alice.id);
    EXPECT_EQ(rows[2].get("user_id").to_str(), bob.id);
    // Run ids are answered as text. They are compared as numbers because as text "10" would sort
    // before "9".
    EXPECT_LT(std::stoll(rows[1].get("id").to_str()), std::stoll(rows[2].get("id").to_str()));

    const picojson::value& row = rows[1];
    for (const char* member : {"id", "user_id", "nickname", "code01", "code02", "entry_date"})
        EXPECT_TRUE(row.get(member).is<std::string>()) << member;
    // The score and the counters are answered as JSON numbers, while ids, names and dates are
    // strings. Going through runFieldNames covers a newly added counter by itself.
    for (const char* member : runFieldNames) EXPECT_TRUE(row.get(member).is<double>()) << member;
    EXPECT_EQ(row.get("code01").to_str(), "Karate Man");
    EXPECT_EQ(row.get("count_head_shot").get<double>(), 40);
    EXPECT_EQ(row.get("count_retry").get<double>(), 3);
    EXPECT_TRUE(std::regex_match(row.get("entry_date").to_str(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

TEST_P(RankingServiceTest, RefusedRunsAnswerAClearErrorAndStoreNothing) {
    start();
    const Identity who = registerPlayer("carol");
    // Dave exists only to lend a secret that is real but belongs to another player.
    const Identity other = registerPlayer("dave");
    const std::string good = runQuery(who, RunValues());
    // Changes the first occurrence of a piece of the good query. The piece must be there: if
    // find() gave npos, replace() would throw std::out_of_range, so a changed default in RunValues
    // shows up at once instead of leaving a case without effect.
    const auto replace = [&](const std::string& from, const std::string& to) {
        std::string q = good;
        q.replace(q.find(from), from.size(), to);
        return q;
    };
    // The good run with one value changed, titled as the game would title it (or as given).
    const auto with = [](RunField f, std::int64_t value, const char* title = nullptr,
                         RunValues run = RunValues()) {
        // The title is worked out again after the change, so the run is refused for the changed
        // value and not because its title no longer fits. A given title overrides that, for the
        // case in which the title itself is wrong.
        run.v[f] = value;
        run.code02 = title ? title : titleOf(run);
        return run;
    };
    // Twelve K.O. wins and no decision: the score is bounded tightly by the counters.
    RunValues koRun;
    // Its accepted scores run from 345 to 1909. The cases below try 344 and 1910, just outside,
    // and the loop at the end tries the two edges themselves.
    koRun.v = {900, 12, 0, 2, 2, 3, 1, 1, 2, 3, 1, 2, 40, 3};
    struct Case {
        const char* what;
        std::string query;
        int status;
    };
    // The status tells the kinds of refusal apart: 403 for a wrong key or identity, 400 for a
    // query that cannot be read as the expected parameters, 422 for a readable run that breaks the
    // rules of the game. The stage cases follow from the 2 decisions in the defaults: 11 K.O. wins
    // make 13 stages and 9 make 11, where twelve are needed.
    const Case cases[] = {
        {"wrong key", runQuery(who, RunValues(), "WRONGKEY1234"), 403},
        {"missing key", replace("app_key=" + appKey + "&", ""), 403},
        {"wrong secret", runQuery({who.id, other.secret}, RunValues()), 403},
        {"secret of the wrong length", runQuery({who.id, who.secret + "00"}, RunValues()), 403},
        {"empty secret", runQuery({who.id, ""}, RunValues()), 403},
        {"unknown id", runQuery({"999999", who.secret}, RunValues()), 403},
        {"non-numeric id", runQuery({"1%20OR%201=1", who.secret}, RunValues()), 400},
        {"missing counter", replace("&count_retry=3", ""), 400},
        {"repeated counter", good + "&count_ko=10", 400},
        {"repeated secret", good + "&secret_id=" + who.secret, 400},
        {"non-numeric counter", replace("count_ko=10", "count_ko=ten"), 400},
        {"counter with a plus sign", replace("count_ko=10", "count_ko=%2b10"), 400},
        {"counter with leading zero", replace("count_ko=10", "count_ko=010"), 400},
        {"fractional score", replace("score_sum=500", "score_sum=500.5"), 400},
        {"score beyond 32 bits", replace("score_sum=500", "score_sum=99999999999"), 400},
        {"SQL in a counter", replace("count_ko=10", "count_ko=10%3bDROP%20TABLE%20runs"), 400},
        {"impossible score", runQuery(who, with(ScoreSum, 1910, nullptr, koRun)), 422},
        {"score below what the wins give", runQuery(who, with(ScoreSum, 344, nullptr, koRun)), 422},
        {"more than twelve stages", runQuery(who, with(CountKo, 11)), 422},
        {"a run left before its last stage", runQuery(who, with(CountKo, 9)), 422},
        {"nothing won at all",
         runQuery(who,
                  [] {
                      // All counters and the score are zero, so there is no stage in this run at
                      // all.
                      RunValues none;
                      none.v = {};
                      return none;
                  }()),
         422},
        {"negative counter", runQuery(who, with(CountSweet, -1)), 422},
        {"K.O. counter above the K.O. wins", runQuery(who, with(CountFirst, 11)), 422},
        {"exclusive counters together", runQuery(who, with(CountFulltimeKo, 10)), 422},
        {"too many retries", runQuery(who, with(CountRetry, 10000)), 422},
        {"title not matching the counters", runQuery(who, with(CountSweet, 1, "The%20Sugar")), 422},
        {"free counter set", runQuery(who, with(CountFree02, 1)), 422},
        {"invalid UTF-8 name", replace("code01=Karate%20Man", "code01=%ff"), 422},
        {"control character in name", replace("code01=Karate%20Man", "code01=a%00b"), 422},
        {"empty name", replace("code01=Karate%20Man", "code01="), 422},
    };
    for (const Case& c : cases) {
        auto res = service_->get("/makescore_zarvok02?" + c.query);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        const picojson::value reply = parseJson(res->body);
        EXPECT_FALSE(reply.get("error").to_str().empty()) << c.what;
        // A refusal still carries the result member, as an empty string: an absent one would read
        // as "null" here.
        EXPECT_EQ(reply.get("result").to_str(), "") << c.what;
    }
    // Must come before the accepted runs below, which do add rows.
    EXPECT_EQ(service_->storage().runCount(), 0);
    // The good query itself is accepted, so each refusal above is due to its one change.
    EXPECT_EQ(service_->get("/makescore_zarvok02?" + good)->status, 200);
    for (const std::int64_t edge : {1909, 345}) {
        const auto res =
            service_->get("/makescore_zarvok02?" + runQuery(who, with(ScoreSum, edge, nullptr, koRun)));
        EXPECT_EQ(res->status, 200) << edge << ": " << res->body;
    }
}

// Writers at once share transactions; each still gets the place its run had when it was stored,
// as if the runs had been stored one by one in the order of their ids (on PostgreSQL, at most that
// place). Scores repeat (the tie
// rule) and most runs fall below the counted places (the shortcut for runs below the last one).
TEST_P(RankingServiceTest, ConcurrentWritesEachGetThePlaceOfTheirTurn) {
    // The storage is used directly, without the HTTP server, so that the threads meet inside the
    // storage and not in front of it.
    const std::unique_ptr<Storage> storage = openStorage(database_);
    // Returns the storage's own number for the player, which the runs are stored under; it is not
    // the public id "writer". No identity is checked at this level, so the secret's values need no
    // meaning.
    const std::int64_t player = storage->addPlayer("writer", "Writer", {"00", "11"}, "2026-12-25");
    constexpr int kThreads = 8, kRuns = 40;
    // Places are counted up to 20 runs ahead; a run with more than that ahead gets 21, whatever
    // its true place.
    constexpr std::int64_t kLimit = 20;
    struct Answer {
        std::int32_t score;
        StoredRun stored;
    };
    // One list per thread, created before the threads start, so the writers share no container
    // that changes and need no lock.
    std::vector<std::vector<Answer>> answers(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The loop variable t is captured by value, because it changes while the thread runs; the
        // rest is shared by reference and outlives the threads, which are joined below.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kRuns; ++i) {
                SubmittedRun run;
                run.code01 = "C";
                run.code02 = "----";
                // Scores run from 0 to 59, for example (1 * 37 + 5 * 11) % 60 = 32. With 320 runs
                // on 60 possible scores, many must tie.
                run.values[ScoreSum] = (t * 37 + i * 11) % 60;
                answers[t].push_back(
                    {run.values[ScoreSum], storage->addRunWithPlace(player, run, "d", kLimit)});
            }
        });
    }
    // The answers may be read only after all writers have ended.
    for (std::thread& w : writers) w.join();

    std::vector<Answer> all;
    for (const auto& a : answers) all.insert(all.end(), a.begin(), a.end());
    // The ids give the order in which the runs took their turn, whichever thread sent them.
    std::sort(all.begin(), all.end(),
              [](const Answer& a, const Answer& b) { return a.stored.runId < b.stored.runId; });
    ASSERT_EQ(storage->runCount(), kThreads * kRuns);
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (n > 0) {
            ASSERT_LT(all[n - 1].stored.runId, all[n].stored.runId);  // every id once
        }
        std::int64_t ahead = 0;
        // Works the place out again the slow way: all runs with a smaller id and at least the same
        // score are ahead, since a tie goes to the earlier run.
        for (std::size_t earlier = 0; earlier < n; ++earlier) ahead += all[earlier].score >= all[n].score;
        // With 3 runs ahead the place is 4; with 35 ahead the count stops at 20 and the place is
        // 21.
        const std::int64_t turnPlace = std::min(ahead, kLimit) + 1;
        // SQLite stores one batch at a time: exactly the place of its turn. PostgreSQL stores
        // several at once, each seeing the runs committed before it: never a worse place.
        if (GetParam() == Engine::SQLite) {
            EXPECT_EQ(all[n].stored.place, turnPlace) << "run " << all[n].stored.runId;
        } else {
            EXPECT_GE(all[n].stored.place, 1) << "run " << all[n].stored.runId;
            EXPECT_LE(all[n].stored.place, turnPlace) << "run " << all[n].stored.runId;
        }
    }
}

// A run the database refuses (its player is unknown) fails its batch: nothing of it is stored,
// and the next run is stored with its place and the place's text.
TEST_P(RankingServiceTest, ARefusedWriteStoresNothingAndTheNextIsStoredWithItsPlace) {
    const std::unique_ptr<Storage> storage = openStorage(database_);
    const std::int64_t player = storage->addPlayer("writer", "Writer", {"00", "11"}, "2026-12-25");
    // The storage is given this function to turn a place into the text kept with the run. Here
    // place 1 becomes "place 1", the text addReplay looks for below.
    const PlaceText placeText = [](std::int64_t place) { return "place " + std::to_string(place); };
    SubmittedRun run;
    run.code01 = "C";
    run.code02 = "----";
    run.values[ScoreSum] = 50;
    // No player has this number, so the reference from the run to its player cannot be satisfied
    // and the storage throws.
    EXPECT_THROW(storage->addRunWithPlace(player + 1000, run, "d", 10, placeText), StorageError);
    EXPECT_EQ(storage->runCount(), 0);
    // The refused run scored 50, so had any of it been kept, the 40 would come second instead of
    // first. The 60 then beats the 40 and is first as well.
    for (const int score : {40, 60}) {
        run.values[ScoreSum] = score;
        const StoredRun stored = storage->addRunWithPlace(player, run, "d", 10, placeText);
        EXPECT_EQ(stored.place, 1) << score;
        const std::string bytes = "bytes " + std::to_string(score);
        // Both runs carry the text "place 1". In the second round the older one already has its
        // replay, so the claim must go to the run just stored.
        const ReplayClaim claim = storage->addReplay(player, "place 1", bytes, sha256Hex(bytes), "d");
        EXPECT_EQ(claim.outcome, ReplayClaim::Outcome::Stored) << score;
        EXPECT_EQ(claim.runId, stored.runId) << score;
    }
    EXPECT_EQ(storage->runCount(), 2);
}

TEST_P(RankingServiceTest, TheRankingHoldsTheTopHundredAndFollowsEveryWrite) {
    start();
    const Identity who = registerPlayer("erin");
    // This read also puts the empty ranking into the cache, which the first submission then has to
    // drop.
    ASSERT_TRUE(ranking().empty());
    for (int i = 0; i < 105; ++i) {
        RunValues run;
        // Since 37 and 200 share no factor, the 105 scores are all different and arrive out of
        // order between 400 and 599: 400, 437, 474, and at i = 6 222 % 200 gives 422.
        run.v[ScoreSum] = 400 + (i * 37) % 200;
        ASSERT_EQ(submit(who, run)->status, 200);
        if (i == 0) {
            ASSERT_EQ(ranking().size(), 1u);  // the cached empty ranking was dropped
        }
    }
    const picojson::array rows = ranking();
    // Of the 105 stored runs the five lowest are left out.
    ASSERT_EQ(rows.size(), 100u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double prev = rows[i - 1].get("score_sum").get<double>();
        const double cur = rows[i].get("score_sum").get<double>();
        // Neighbouring rows must have a falling score or, at the same score, a rising id. Checking
        // all neighbours proves the order of the whole list.
        EXPECT_TRUE(prev > cur || (prev == cur && std::stoll(rows[i - 1].get("id").to_str()) <
                                                      std::stoll(rows[i].get("id").to_str())))
            << i;
    }
}

TEST_P(RankingServiceTest, TheRankingNeedsTheAppKey) {
    start();
    // No key, a wrong one, and the right one without its last letter: a mere prefix of a key is
    // not enough.
    for (const char* query : {"", "?app_key=WRONGKEY1234", "?app_key=ABCDEFGHIJK"}) {
        auto res = service_->get(std::string("/genrateranking_zarvok02") + query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403) << query;
        EXPECT_FALSE(parseJson(res->body).get("error").to_str().empty());
    }
    EXPECT_EQ(service_->get("/genrateranking_zarvok02?app_key=SECONDKEY123")->status, 200);
}

TEST_P(RankingServiceTest, EachAddressIsLimitedInRegistrationsAndSubmissions) {
    // Every request of the test comes from the loopback address, so both players draw on the same
    // allowance.
    start(/*registerLimit=*/2, /*submitLimit=*/1);
    const Identity who = registerPlayer("frank");
    registerPlayer("grace");
    auto res = service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=heidi");
    EXPECT_EQ(res->status, 429);
    EXPECT_FALSE(parseJson(res->body).get("error").to_str().empty());
    // Registrations and submissions are counted apart: the run is still taken after the
    // registrations have run out.
    EXPECT_EQ(submit(who, RunValues())->status, 200);
    EXPECT_EQ(submit(who, RunValues())->status, 429);
    EXPECT_EQ(service_->storage().playerCount(), 2);
    EXPECT_EQ(service_->storage().runCount(), 1);
}

TEST_P(RankingServiceTest, OperationsLiveUnderTheBasePath) {
    HttpSettings http;
    // Given without slashes at its ends; the service then answers below "/zarvok/api/" and the
    // same operation at the root is not found.
    http.basePath = "zarvok/api";
    start(0, 0, http);
    EXPECT_EQ(service_->get("/zarvok/api/genrateranking_zarvok02?app_key=" + appKey)->status, 200);
    auto res = service_->get("/genrateranking_zarvok02?app_key=" + appKey);
    EXPECT_EQ(res->status, 404);
    EXPECT_FALSE(parseJson(res->body).get("error").to_str().empty());
}

TEST_P(RankingServiceTest, TheHealthCheckNeedsNoKeyAndNamesTheSchemaVersion) {
    HttpSettings http;
    http.basePath = "zarvok/api";
    start(0, 0, http);
    // Asked without app_key, although the other operations refuse such a request with 403.
    const auto res = service_->get("/zarvok/api/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const picojson::value reply = parseJson(res->body);
    EXPECT_EQ(reply.get("status").to_str(), "ok");
    // The number comes from the same constant the storage uses, so a new schema version needs no
    // change here.
    EXPECT_EQ(reply.get("schema_version").get<double>(), currentSchemaVersion);
}

TEST_P(RankingServiceTest, OversizedAndTricklingRequestsAreCutOffWithAnError) {
    HttpSettings http;
    // Short enough for the test, yet long enough for the ordinary requests before the slow one to
    // finish in time.
    http.requestDeadline = std::chrono::milliseconds(1500);
    start(0, 0, http);
    // One name makes the URL over a million characters long, the next one about 12000. Both must
    // be answered with a proper 414 and a JSON error, not with a dropped connection.
    const std::string huge(1 << 20, 'a');
    const auto big = service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + huge);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 414);
    EXPECT_FALSE(parseJson(big->body).get("error").to_str().empty());
    const auto longer =
        service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + std::string(12000, 'b'));
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->status, 414);

    // One byte every 300 ms: the request is still unfinished when its time is up.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(service_->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request =
        "GET /makeuser_zarvok02?app_key=" + appKey + "&nickname=slowpoke HTTP/1.1\r\n\r\n";
    std::string answer;
    // The request is over 70 bytes long and would take more than 20 seconds at this pace, so the
    // deadline of 1.5 seconds passes after about five bytes.
    for (const char c : request) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test program.
        if (::send(s, &c, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A poll with no waiting time just looks whether the server has answered or closed.
        // Sending stops then, as more bytes to a closed connection could cause a reset that loses
        // the answer.
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) break;
    }
    char buf[512];
    // Reads until the server closes the connection (0) or an error occurs (-1), since the answer
    // may come in several pieces.
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    ::close(s);
    // rfind with position 0 can match only at the start, so this tests that the answer begins with
    // the 408 status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    EXPECT_EQ(service_->storage().playerCount(), 0);
}

TEST_P(RankingServiceTest, TheSecretIsNeverStoredLoggedOrAnsweredAgain) {
    HttpSettings http;
    http.accessLog = true;
    std::ostringstream log;
    // The log goes to std::cerr, so its buffer is swapped before the server starts. It is put back
    // after the server has stopped, while the string stream still exists, so no server thread
    // writes to a buffer that is gone.
    std::streambuf* saved = std::cerr.rdbuf(log.rdbuf());
    start(0, 0, http);
    const Identity who = registerPlayer("ivan");
    const std::string query = runQuery(who, RunValues());
    // Four kinds of answer are gathered: an accepted run, a refused one (its counter is repeated),
    // the ranking, and a path that does not exist but carries the secret in its query.
    const std::string answers = submit(who, RunValues())->body +
                                service_->get("/makescore_zarvok02?" + query + "&count_ko=1")->body +
                                service_->get("/genrateranking_zarvok02?app_key=" + appKey)->body +
                                service_->get("/nowhere?secret_id=" + who.secret)->body;
    service_.reset();  // stops the server, so every log line is written
    std::cerr.rdbuf(saved);

    // Proves that requests were logged at all; an empty log would pass the checks below without
    // showing anything.
    EXPECT_NE(log.str().find("/makescore_zarvok02"), std::string::npos) << log.str();
    // The log is searched for the parameter name and the key as well, which shows that queries are
    // not written to it. The database is read after the service has closed it.
    for (const std::string& text : {log.str(), answers, databaseText()}) {
        EXPECT_EQ(text.find(who.secret), std::string::npos);
        EXPECT_EQ(text.find("secret_id="), std::string::npos);
        EXPECT_EQ(text.find(appKey), std::string::npos);
    }
}

// A replay's bytes as the game sends them: compressed, so any byte value, NUL included.
std::string binaryReplay(char tag) {
    // The tag makes the contents differ between replays, while the same tag gives the same bytes
    // again, so tests can compare or reuse them. The NUL would cut the data short wherever it was
    // handled as a C string.
    std::string bytes = std::string("ZRP") + tag + std::string(1, '\0');
    // 131 is odd, so any 256 steps in a row run through all 256 byte values once; 512 steps give
    // each of them twice.
    for (int i = 0; i < 512; ++i) bytes += static_cast<char>((i * 131 + tag) & 0xff);
    return bytes;
}

TEST_P(RankingServiceTest, AnUploadedReplayIsKeptWithItsRunAndTheRowStaysUnverified) {
    start();
    const Identity alice = registerPlayer("alice");
    RunValues run;
    const std::string place = submitForPlace(alice, run);
    ASSERT_EQ(place, "1st");
    const std::string bytes = binaryReplay('a');
    auto res = upload(alice, place, bytes);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    const picojson::value reply = parseJson(res->body);
    EXPECT_EQ(reply.get("error").to_str(), "");
    EXPECT_EQ(reply.get("result").to_str(), "queued");

    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 1u);
    // Checked as a real JSON boolean first, because get<bool>() on another type would throw.
    ASSERT_TRUE(rows[0].get("verified").is<bool>()) << rows[0].serialize();
    EXPECT_FALSE(rows[0].get("verified").get<bool>());
    const std::int64_t runId = std::stoll(rows[0].get("id").to_str());
    const auto record = service_->storage().replayOfRun(runId);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, ReplayStatus::Pending);
    // Lists ids of replays, not of runs; replayJob turns such an id into the bytes, the run and
    // its player.
    const auto pending = service_->storage().pendingReplays(10);
    ASSERT_EQ(pending.size(), 1u);
    const auto job = service_->storage().replayJob(pending[0]);
    ASSERT_TRUE(job);
    // Compares length and content, so a replay cut at its NUL byte would fail here.
    EXPECT_EQ(job->bytes, bytes);
    EXPECT_EQ(job->runId, runId);
    // The job names the player by the public id the game knows, not by the storage's row number.
    EXPECT_EQ(job->publicId, alice.id);
    EXPECT_EQ(job->run.code01, "Karate Man");
    EXPECT_EQ(job->run.values[CountHeadShot], 40);
}

TEST_P(RankingServiceTest, AnUploadTakesThePlayersNewestRunOfThatPlaceWithoutAReplay) {
    start();
    const Identity alice = registerPlayer("alice");
    const Identity bob = registerPlayer("bob");
    RunValues run;
    // Each place text is the one the run got when it was stored. The 500 was first then, and so
    // was the later 900, so Alice has two runs called "1st" although the 500 is now second.
    ASSERT_EQ(submitForPlace(alice, run), "1st");
    run.v[ScoreSum] = 900;
    ASSERT_EQ(submitForPlace(alice, run), "1st");
    run.v[ScoreSum] = 100;
    const std::string low = submitForPlace(bob, run);
    ASSERT_EQ(low, "3rd");

    // Bob's run has that place, but it is not Alice's.
    EXPECT_EQ(upload(alice, "3rd", binaryReplay('x'))->status, 404);
    // The first upload goes to the 900, her newest "1st", the next to the 500, which still lacks a
    // replay. The third finds both taken and answers 409, unlike the 404 for a place she never
    // had.
    ASSERT_EQ(upload(alice, "1st", binaryReplay('n'))->status, 200);
    ASSERT_EQ(upload(alice, "1st", binaryReplay('o'))->status, 200);
    auto res = upload(alice, "1st", binaryReplay('p'));
    EXPECT_EQ(res->status, 409) << res->body;
    EXPECT_FALSE(parseJson(res->body).get("error").to_str().empty());

    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 3u);
    // Finds the replay bytes kept for a ranking row. "none" means the run has no replay; "lost"
    // means it has one that is not among the pending jobs, which would fail the comparisons below.
    const auto bytesOf = [&](const picojson::value& row) {
        const auto record = service_->storage().replayOfRun(std::stoll(row.get("id").to_str()));
        if (!record) return std::string("none");
        for (const std::int64_t id : service_->storage().pendingReplays(10)) {
            const auto job = service_->storage().replayJob(id);
            if (job && job->runId == std::stoll(row.get("id").to_str())) return job->bytes;
        }
        return std::string("lost");
    };
    EXPECT_EQ(bytesOf(rows[0]), binaryReplay('n'));  // the 900 run, the newer
    EXPECT_EQ(bytesOf(rows[1]), binaryReplay('o'));
    EXPECT_EQ(bytesOf(rows[2]), "none");
}

TEST_P(RankingServiceTest, OneReplayIsTakenForOneRunOnly) {
    ServiceSettings settings;
    // 0 lifts the upload limit, so a refusal can come only from the replay itself.
    settings.uploadsPerMinute = 0;
    start(0, 0, {}, settings);
    const Identity alice = registerPlayer("alice");
    const Identity bob = registerPlayer("bob");
    RunValues run;
    run.v[ScoreSum] = 900;
    // Three equal scores take the places in the order they were sent, so each run has a place text
    // of its own.
    ASSERT_EQ(submitForPlace(alice, run), "1st");
    ASSERT_EQ(submitForPlace(alice, run), "2nd");
    ASSERT_EQ(submitForPlace(bob, run), "3rd");
    const std::string bytes = binaryReplay('r');
    ASSERT_EQ(upload(alice, "1st", bytes)->status, 200);
    // The same bytes are refused for another run of the same player and for another player's run.
    for (const auto& [who, place] : {std::pair{alice, "2nd"}, std::pair{bob, "3rd"}}) {
        const auto res = upload(who, place, bytes);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 409) << place;
        EXPECT_NE(parseJson(res->body).get("error").to_str().find("one run only"), std::string::npos)
            << res->body;
    }
    // The refused upload did not use up the run: it still takes a replay of its own.
    EXPECT_EQ(upload(alice, "2nd", binaryReplay('s'))->status, 200) << "another replay is taken";
    EXPECT_EQ(service_->storage().pendingReplays(10).size(), 2u);
}

TEST_P(RankingServiceTest, RefusedUploadsAnswerAClearErrorAndStoreNothing) {
    ServiceSettings settings;
    settings.uploadsPerMinute = 0;
    start(0, 0, {}, settings);
    const Identity who = registerPlayer("carol");
    const Identity other = registerPlayer("dave");
    RunValues run;
    // The player's one run, whose place "1st" the good upload at the end claims.
    run.v[ScoreSum] = 345;
    run.v[CountKo] = 10;
    ASSERT_EQ(submitForPlace(who, run), "1st");
    // Stops before the secret, so that cases can leave it out or put another one in; the good
    // upload below uses the same two pieces.
    const std::string target = "/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + who.id;
    const std::string secret = "&secret_id=" + who.secret;
    struct Case {
        const char* what;
        std::string target;
        std::string body;
        int status;
    };
    const std::string replay = binaryReplay('c');
    // Key and identity problems answer 403, a missing, repeated or unreadable parameter 400, and a
    // place without a run of this player 404. Dave has no run, so Carol's "1st" is not found for
    // him. The last body is one byte over the limit and answers 413.
    const Case cases[] = {
        {"wrong key", "/uploadreplay_zarvok02?app_key=WRONGKEY1234&id=" + who.id + secret + "&place=1st",
         replay, 403},
        {"unknown id", "/uploadreplay_zarvok02?app_key=" + appKey + "&id=999999" + secret + "&place=1st",
         replay, 403},
        {"wrong secret", target + "&secret_id=" + other.secret + "&place=1st", replay, 403},
        {"missing secret", target + "&place=1st", replay, 400},
        {"missing place", target + secret, replay, 400},
        {"repeated place", target + secret + "&place=1st&place=1st", replay, 400},
        {"empty place", target + secret + "&place=", replay, 400},
        {"place of no run", target + secret + "&place=2nd", replay, 404},
        {"place of another player's run",
         "/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + other.id + "&secret_id=" + other.secret +
             "&place=1st",
         replay, 404},
        {"malformed query", target + secret + "&place=%zz", replay, 400},
        {"larger than 1 MiB", target + secret + "&place=1st", std::string(maxReplayBytes + 1, 'r'), 413},
    };
    for (const Case& c : cases) {
        auto res = service_->post(c.target, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        const picojson::value reply = parseJson(res->body);
        EXPECT_FALSE(reply.get("error").to_str().empty()) << c.what << ": " << res->body;
        EXPECT_EQ(reply.get("result").to_str(), "") << c.what;
    }
    EXPECT_TRUE(service_->storage().pendingReplays(10).empty());
    // The good upload itself, as large as allowed, is accepted.
    auto res = service_->post(target + secret + "&place=1st", std::string(maxReplayBytes, 'r'));
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(service_->get(target + secret + "&place=1st")->status, 404);  // GET is no upload
}

TEST_P(RankingServiceTest, EachAddressIsLimitedInUploads) {
    ServiceSettings settings;
    settings.uploadsPerMinute = 1;
    start(0, 0, {}, settings);
    const Identity who = registerPlayer("frank");
    RunValues run;
    ASSERT_EQ(submitForPlace(who, run), "1st");
    // The second run has its own place and its replay will have other bytes, so the upload below
    // can be refused by the limit alone.
    ASSERT_EQ(submitForPlace(who, run), "2nd");
    EXPECT_EQ(upload(who, "1st", binaryReplay('f'))->status, 200);
    auto res = upload(who, "2nd", binaryReplay('g'));
    EXPECT_EQ(res->status, 429);
    EXPECT_FALSE(parseJson(res->body).get("error").to_str().empty());
    EXPECT_EQ(service_->storage().pendingReplays(10).size(), 1u);
}

TEST_P(RankingServiceTest, TheVerifiedOnlyRankingListsOnlyRunsWhoseReplayVerified) {
    ServiceSettings settings;
    settings.verifiedOnly = true;
    // The results below are written straight to the storage and not through the service. With no
    // cache lifetime the next ranking request reads the database again and sees them.
    settings.cacheLifetime = std::chrono::milliseconds(0);
    start(0, 0, {}, settings);
    const Identity who = registerPlayer("grace");
    RunValues run;
    ASSERT_EQ(submitForPlace(who, run), "1st");
    run.v[ScoreSum] = 600;
    ASSERT_EQ(submitForPlace(who, run), "1st");
    run.v[ScoreSum] = 700;
    ASSERT_EQ(submitForPlace(who, run), "1st");
    // Three stored runs, none with a replay yet, so this ranking shows nothing.
    ASSERT_TRUE(ranking().empty());
    ASSERT_EQ(upload(who, "1st", binaryReplay('v'))->status, 200);  // the 700 run
    ASSERT_EQ(upload(who, "1st", binaryReplay('w'))->status, 200);  // the 600 run
    const auto pending = service_->storage().pendingReplays(10);
    ASSERT_EQ(pending.size(), 2u);
    // The first pending entry is the earlier upload, the 700 run. Refusing it and verifying the
    // second leaves the 600 as the one row, though it is not the best score.
    service_->storage().setReplayResult(pending[0], ReplayStatus::Refused, "forged", "2026-01-01 00:00:00");
    service_->storage().setReplayResult(pending[1], ReplayStatus::Verified, "", "2026-01-01 00:00:00");
    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("score_sum").get<double>(), 600);
    EXPECT_TRUE(rows[0].get("verified").get<bool>());
    const auto refused = service_->storage().replayOfRun(service_->storage().replayJob(pending[0])->runId);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, ReplayStatus::Refused);
    EXPECT_EQ(refused->reason, "forged");
}

TEST_P(RankingServiceTest, ADatabaseFromBeforeReplaysOpensWithItsRows) {
    // The schema as it was before replays were kept: runs without their place, no replays table.
    const bool postgres = GetParam() == Engine::PostgreSQL;
    // The old tables are written out by hand instead of asking the storage, which would create the
    // present layout.
    std::string runs = std::string("CREATE TABLE runs (id ") +
                       (postgres ? "BIGSERIAL PRIMARY KEY, player_id BIGINT"
                                 : "INTEGER PRIMARY KEY AUTOINCREMENT, player_id INTEGER") +
                       " NOT NULL REFERENCES players(id), code01 TEXT NOT NULL, code02 TEXT NOT NULL";
    std::string values = "1, 'Old Boxer', '----'";
    const RunValues old;
    for (std::size_t f = 0; f < RunFieldCount; ++f) {
        runs += std::string(", ") + runFieldNames[f] + " INTEGER NOT NULL";
        values += ", " + std::to_string(old.v[f]);
    }
    runs += ", entry_date TEXT NOT NULL)";
    std::string columns = "player_id, code01, code02";
    for (const char* name : runFieldNames) columns += std::string(", ") + name;
    // The order matters: runs refers to players, so that table and the veteran's row come first,
    // and the run names player 1, the first number the new table gives out.
    const std::vector<std::string> statements = {
        std::string("CREATE TABLE players (id ") + (postgres ? "BIGSERIAL" : "INTEGER") +
            " PRIMARY KEY, nickname TEXT NOT NULL, secret_salt TEXT NOT NULL, secret_hash TEXT NOT NULL,"
            " entry_date TEXT NOT NULL)",
        runs, "CREATE INDEX runs_by_rank ON runs (score_sum DESC, id ASC)",
        "INSERT INTO players (nickname, secret_salt, secret_hash, entry_date) VALUES ('veteran', '00', '', "
        "'2025-01-01')",
        "INSERT INTO runs (" + columns + ", entry_date) VALUES (" + values + ", '2025-01-02')"};
    if (postgres) {
        for (const std::string& sql : statements) PostgresCluster::query(database_, sql);
    } else {
        // Opened with SQLite's own interface, because openStorage would already migrate the file.
        // It is closed again before the service starts.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
        for (const std::string& sql : statements)
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Opening the database is what brings the old layout up to date; no separate step is called.
    start();
    picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("nickname").to_str(), "veteran");
    EXPECT_EQ(rows[0].get("code01").to_str(), "Old Boxer");
    EXPECT_EQ(rows[0].get("entry_date").to_str(), "2025-01-02");
    EXPECT_FALSE(rows[0].get("verified").get<bool>());
    // A run of before has no place to be found by; new runs take replays as usual.
    const Identity who = registerPlayer("newcomer");
    RunValues run;
    run.v[ScoreSum] = 900;
    // The veteran's run scores 500, so the 900 is first and its upload works on the migrated
    // tables.
    ASSERT_EQ(submitForPlace(who, run), "1st");
    EXPECT_EQ(upload(who, "1st", binaryReplay('m'))->status, 200);
    EXPECT_EQ(service_->storage().runCount(), 2);
    EXPECT_EQ(service_->storage().integrityProblems(), "");
    // Opening it again changes nothing more.
    service_.reset();
    start();
    EXPECT_EQ(ranking().size(), 2u);
    EXPECT_EQ(service_->storage().pendingReplays(10).size(), 1u);
}

// The backup procedure of docs/ranking-service.md, taken while the service runs: the copy opens
// with every player, run and replay of the original.
TEST_P(RankingServiceTest, TheDocumentedBackupTakenWhileServingRestoresEverything) {
    ServiceSettings settings;
    settings.uploadsPerMinute = 0;
    start(0, 0, {}, settings);
    const Identity who = registerPlayer("alice");
    RunValues run;
    // The 900 is stored first and gets "1st", the 700 gets "2nd"; the replay is uploaded for the
    // 900.
    for (const int score : {900, 700}) {
        run.v[ScoreSum] = score;
        submitForPlace(who, run);
    }
    ASSERT_EQ(upload(who, "1st", binaryReplay('b'))->status, 200);
    // Kept as raw text, so the copy must later give the same ranking byte for byte, ids and dates
    // included.
    const std::string before = service_->get("/genrateranking_zarvok02?app_key=" + appKey)->body;

    std::string copy;
    int status = 0;
    if (GetParam() == Engine::PostgreSQL) {
        const std::string dump = (dir_.path() / "ranking.dump").string();
        // pg_restore fills an existing database, so an empty one is created for it first.
        copy = PostgresCluster::shared()->createDatabase();
        const std::string bin = PostgresCluster::shared()->bin();
        status =
            std::system((bin + "/pg_dump --format=custom --file='" + dump + "' '" + database_ + "'").c_str());
        // Checked on its own, because status is overwritten by the restore on the next line.
        ASSERT_EQ(status, 0);
        status = std::system((bin + "/pg_restore --no-owner --dbname='" + copy + "' '" + dump + "'").c_str());
    } else {
        copy = (dir_.path() / "backup.db").string();
        // The sqlite3 command-line program must be installed. Its .backup command copies a
        // consistent state while the service has the database open, where a plain file copy could
        // miss what still lies in the write-ahead log.
        status = std::system(("sqlite3 '" + database_ + "' \".backup '" + copy + "'\"").c_str());
    }
    ASSERT_EQ(status, 0);
    // The original service is stopped first, so that what follows is answered from the copy alone.
    service_.reset();
    database_ = copy;
    start(0, 0, {}, settings);
    EXPECT_EQ(service_->get("/genrateranking_zarvok02?app_key=" + appKey)->body, before);
    EXPECT_EQ(service_->storage().pendingReplays(10).size(), 1u);
    EXPECT_EQ(service_->storage().integrityProblems(), "");
    RunValues next;
    next.v[ScoreSum] = 800;
    // 800 lies between the restored 900 and 700, so "2nd" needs both old runs as well as the
    // player's secret to have survived.
    EXPECT_EQ(submitForPlace(who, next), "2nd") << "the player's identity works on the copy";
}

// A database of the last layout without a version: its players keep their numbers as ids (their
// stored identities keep working), and of two runs verified by the same replay only the first
// stays verified.
TEST_P(RankingServiceTest, ADatabaseOfTheLayoutBeforeVersionsIsMigratedKeepingItsPlayers) {
    const bool postgres = GetParam() == Engine::PostgreSQL;
    const std::string key = postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    const std::string ref = postgres ? "BIGINT" : "INTEGER";
    std::string runs = "CREATE TABLE runs (id " + key + ", player_id " + ref +
                       " NOT NULL REFERENCES players(id), code01 TEXT NOT NULL, code02 TEXT NOT NULL";
    std::string columns = "player_id, code01, code02";
    std::string values = "1, 'Old Boxer', '----'";
    const RunValues old;
    for (std::size_t f = 0; f < RunFieldCount; ++f) {
        runs += std::string(", ") + runFieldNames[f] + " INTEGER NOT NULL";
        columns += std::string(", ") + runFieldNames[f];
        values += ", " + std::to_string(old.v[f]);
    }
    runs += ", entry_date TEXT NOT NULL, place TEXT NOT NULL DEFAULT '')";
    // A real salt and hash, so that the player can identify with "oldsecret" after the migration.
    const auto digest = digestNewSecret("oldsecret");
    ASSERT_TRUE(digest);
    // The same two bytes, 01 and 02, in the literal syntax of each engine. Both replays get them,
    // which makes them the same replay used twice.
    const std::string bytes = postgres ? "'\\x0102'::bytea" : "x'0102'";
    std::vector<std::string> statements = {
        "CREATE TABLE players (id " + key +
            ", nickname TEXT NOT NULL, secret_salt TEXT NOT NULL, secret_hash TEXT NOT NULL,"
            " entry_date TEXT NOT NULL)",
        runs,
        "CREATE TABLE replays (id " + key + ", run_id " + ref +
            " NOT NULL UNIQUE REFERENCES runs(id), bytes " + (postgres ? "BYTEA" : "BLOB") +
            " NOT NULL, status TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '', uploaded_at TEXT NOT NULL,"
            " checked_at TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX runs_by_rank ON runs (score_sum DESC, id ASC)",
        "CREATE INDEX runs_by_player ON runs (player_id, place)",
        "CREATE INDEX replays_by_status ON replays (status, id)",
        "INSERT INTO players (nickname, secret_salt, secret_hash, entry_date) VALUES ('veteran', '" +
            digest->salt + "', '" + digest->hash + "', '2025-01-01')"};
    // Both runs have the same values, so the ranking orders them by id and the first row is run 1.
    for (const char* place : {"1st", "2nd"}) {
        statements.push_back("INSERT INTO runs (" + columns + ", entry_date, place) VALUES (" + values +
                             ", '2025-01-02', '" + place + "')");
    }
    // Both replays are stored as verified, a state the migration has to correct for the second.
    for (const char* run : {"1", "2"})
        statements.push_back("INSERT INTO replays (run_id, bytes, status, uploaded_at) VALUES (" +
                             std::string(run) + ", " + bytes + ", 'verified', '2025-01-02')");
    if (postgres) {
        for (const std::string& sql : statements) PostgresCluster::query(database_, sql);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
        for (const std::string& sql : statements)
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db) << ": " << sql;
        sqlite3_close(db);
    }

    start();
    EXPECT_EQ(service_->storage().schemaVersion(), currentSchemaVersion);
    const picojson::array rows = ranking();
    ASSERT_EQ(rows.size(), 2u);
    // The player had no public id, so the row number 1 took its place; the game still holds that
    // number.
    EXPECT_EQ(rows[0].get("user_id").to_str(), "1");
    EXPECT_TRUE(rows[0].get("verified").get<bool>());
    EXPECT_FALSE(rows[1].get("verified").get<bool>());
    const auto second = service_->storage().replayOfRun(std::stoll(rows[1].get("id").to_str()));
    ASSERT_TRUE(second);
    // The reason is compared with the service's own constant, so the text can change without
    // breaking the test.
    EXPECT_EQ(second->reason, reusedReplayReason);
    // The veteran's stored identity still submits.
    EXPECT_EQ(submitForPlace({"1", "oldsecret"}, RunValues()), "3rd");
    service_.reset();
    start();
    EXPECT_EQ(ranking().size(), 3u) << "opening it again changes nothing";
}

// A database written by a later version of the service is not opened by this one.
TEST_P(RankingServiceTest, ADatabaseOfALaterVersionIsRefused) {
    // Creates the current layout with its version entry; after the service has closed, that number
    // is raised by one to stand for a later version.
    start();
    service_.reset();
    const std::string sql = "UPDATE schema_version SET version = " + std::to_string(currentSchemaVersion + 1);
    if (GetParam() == Engine::PostgreSQL) {
        PostgresCluster::query(database_, sql);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Written as try and catch because the message matters too: it must tell the operator to use a
    // newer service, and any other StorageError would fail here.
    try {
        openStorage(database_);
        ADD_FAILURE() << "opened";
    } catch (const StorageError& e) {
        EXPECT_NE(std::string(e.what()).find("use a newer one"), std::string::npos) << e.what();
    }
}

// The empty prefix keeps the test names short; the engine's name is added at the end, as in
// "TheRankingNeedsTheAppKey/SQLite".
INSTANTIATE_TEST_SUITE_P(, RankingServiceTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // and they must differ from each other.
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace ranking::test
