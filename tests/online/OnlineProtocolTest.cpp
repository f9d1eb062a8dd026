// The protocol helpers: query encoding, the three addresses with their parameters in order, the
// run title, the configuration sources, and the reading of replies of the right and wrong shape.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameManager.h"
#include "OnlineProtocol.h"
#include "eng/Http.h"
#include "eng/Log.h"

namespace {

// Each case is an exact input and output pair, so a wrong hex case or a missed byte shows at once.
// Encoding works byte by byte: one three-byte character becomes three escapes, and "&=?#%+/" is
// escaped whole, including the % sign itself.
TEST(UrlEncode, KeepsUnreservedBytesAndWritesEveryOtherByteAsLowerCaseHex) {
    // Pairs of std::string rather than plain C strings, because the NUL case needs an explicit
    // length: "\0\xff" read as a C string would end before its first byte.
    const std::pair<std::string, std::string> cases[] = {
        {"Az09-_.~", "Az09-_.~"},
        {"a b", "a%20b"},
        {"----", "----"},
        {"&=?#%+/", "%26%3d%3f%23%25%2b%2f"},
        {"\xe3\x81\x82", "%e3%81%82"},  // one Japanese character, three bytes
        {std::string("\0\xff", 2), "%00%ff"},
        {"", ""},
    };
    // The trace prints the raw input, since the expected text alone may not tell which case
    // failed.
    for (const auto& [in, out] : cases) EXPECT_EQ(online::urlEncode(in), out) << in;
}

// The whole address is compared as one string, so a renamed, missing or reordered parameter fails
// the test. The base address already ends in / and the operation name follows it directly.
TEST(OnlineAddresses, CarryTheirParametersInTheFixedOrder) {
    OnlineConfig config;
    config.serviceBaseAddress = "http://host:1/base/";
    config.appKey = "ABCDEFGHIJKL";
    // The space in the nickname checks that the value goes through urlEncode: "Zed Q" has to
    // arrive as Zed%20Q.
    EXPECT_EQ(online::registerUrl(config, "Zed Q"),
              "http://host:1/base/makeuser_zarvok02?app_key=ABCDEFGHIJKL&nickname=Zed%20Q");
    EXPECT_EQ(online::rankingUrl(config), "http://host:1/base/genrateranking_zarvok02?app_key=ABCDEFGHIJKL");

    // GameManager is one shared instance, so counters left by another test would appear in the
    // score address. It is reset here and again at the end.
    GameManager::resetForTests();
    GameManager& gm = *GameManager::getInstance();
    gm.userId = "u7";
    gm.secretId = "s3cr3t";
    // A negative sum checks the sign: - is an unreserved byte, so the address holds -15 and not
    // %2d15.
    gm.scoreSum = -15;
    // The thirteen counters get the different values 1 to 13, so two fields swapped in scoreUrl
    // change the text. With equal values such a swap would pass unseen.
    gm.countKo = 1;
    gm.countDecision = 2;
    gm.countShorttimeKo = 3;
    gm.countFulltimeKo = 4;
    gm.countCounterKo = 5;
    gm.countImpactKo = 6;
    gm.countScratcher = 7;
    gm.countSweet = 8;
    gm.countFirst = 9;
    gm.countFirstC = 10;
    gm.countUntouchble = 11;
    gm.countHeadShot = 12;
    gm.countRetry = 13;
    // The title "----" stands in code02 unescaped, while the space in "Muay Thai" becomes %20. The
    // count_free values are expected as 0 although the test sets none of them.
    EXPECT_EQ(online::scoreUrl(config, gm, "Muay Thai", "----"),
              "http://host:1/base/makescore_zarvok02?app_key=ABCDEFGHIJKL&id=u7&secret_id=s3cr3t"
              "&code01=Muay%20Thai&code02=----&score_sum=-15&count_ko=1&count_decision=2&count_shorttime_ko=3"
              "&count_fulltime_ko=4&count_counter_ko=5&count_impact_ko=6&count_scratcher=7&count_sweet=8"
              "&count_first=9&count_first_c=10&count_untouchble=11&count_head_shot=12&count_retry=13"
              "&count_free01=0&count_free02=0&count_free03=0&count_free04=0");
    // The place is free text from the score reply and may hold spaces, so it is encoded like a
    // name: "below 1000th" becomes below%201000th.
    EXPECT_EQ(online::uploadUrl(config, gm, "below 1000th"),
              "http://host:1/base/uploadreplay_zarvok02?app_key=ABCDEFGHIJKL&id=u7&secret_id=s3cr3t"
              "&place=below%201000th");
    GameManager::resetForTests();
}

// Each case sets two counters, to fix either the order of the checks or the value just short of a
// threshold. Seven decisions and nine counter KOs give "The Boredom", so decisions are looked at
// before counters. Six untouchables with six sweets give "The Sugar", but seven untouchables with
// the same sweets give "The Untouchable": that check comes earlier and needs seven.
TEST(RunTitle, TheFirstThresholdMetNamesTheRun) {
    // Pointers to members let a row name the two counters it sets, so a new case needs no new
    // code.
    struct Case {
        int GameManager::*a;
        int av;
        int GameManager::*b;
        int bv;
        const char* title;
    };
    // The last row holds values that reach no threshold, five counter KOs and six decisions, and
    // gives the "----" title.
    const Case cases[] = {
        {&GameManager::countDecision, 7, &GameManager::countCounterKo, 9, "The Boredom"},
        {&GameManager::countSweet, 6, &GameManager::countUntouchble, 6, "The Sugar"},
        {&GameManager::countShorttimeKo, 7, &GameManager::countFulltimeKo, 7, "The Lightning"},
        {&GameManager::countFulltimeKo, 7, &GameManager::countSweet, 5, "The Tough"},
        {&GameManager::countUntouchble, 7, &GameManager::countSweet, 6, "The Untouchable"},
        {&GameManager::countImpactKo, 6, &GameManager::countScratcher, 6, "The Rapture"},
        {&GameManager::countScratcher, 6, &GameManager::countDecision, 6, "The Scratcher"},
        {&GameManager::countCounterKo, 6, &GameManager::countShorttimeKo, 6, "The Sniper"},
        {&GameManager::countCounterKo, 5, &GameManager::countDecision, 6, "----"},
    };
    for (const Case& c : cases) {
        // Without a reset in every round the counters of earlier rows would stay set and an
        // earlier threshold could name the run. The instance is fetched after the reset, so no
        // reference from before it is used.
        GameManager::resetForTests();
        GameManager& gm = *GameManager::getInstance();
        gm.*c.a = c.av;
        gm.*c.b = c.bv;
        EXPECT_EQ(online::runTitle(gm), c.title);
    }
    GameManager::resetForTests();
}

// Sources are added one at a time while the earlier ones stay in place: the file still exists when
// the environment is read, and both still exist when the options are. Each step therefore proves
// precedence, not just that a source is read.
TEST(OnlineConfig, TheFileTheEnvironmentAndTheCommandLineOverrideInThatOrder) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok-online-conf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::unsetenv(OnlineConfig::kAddressVariable);
    ::unsetenv(OnlineConfig::kAppKeyVariable);

    // The folder is still empty and both variables are unset, so this load shows the built-in
    // defaults.
    OnlineConfig none = OnlineConfig::load(dir.string(), {});
    EXPECT_EQ(none.serviceBaseAddress, "http://127.0.0.1:8642/");
    EXPECT_EQ(none.appKey, "ZarvokLocal1");

    std::vector<std::string> logged;
    auto previous = eng::setLogSink([&](eng::LogLevel, const std::string& line) { logged.push_back(line); });
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before load reads it. The entries are written with and without spaces around =, and both
    // forms have to be read.
    std::ofstream(dir / "online.conf") << "# where the ranking lives\n"
                                          "serviceBaseAddress = https://rank.example/zarvok\n"
                                          "appKey=FILEKEY00001\n"
                                          "colour = red\n"
                                          "nonsense\n";
    OnlineConfig file = OnlineConfig::load(dir.string(), {});
    EXPECT_EQ(file.serviceBaseAddress, "https://rank.example/zarvok/") << "the folder's / is added";
    EXPECT_EQ(file.appKey, "FILEKEY00001");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0].find("online.conf:4: unknown key \"colour\""), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find("online.conf:5:"), std::string::npos) << logged[1];
    eng::setLogSink(previous);

    ::setenv(OnlineConfig::kAddressVariable, "http://10.0.0.1:1/", 1);
    ::setenv(OnlineConfig::kAppKeyVariable, "ENVKEY000001", 1);
    OnlineConfig env = OnlineConfig::load(dir.string(), {});
    EXPECT_EQ(env.serviceBaseAddress, "http://10.0.0.1:1/");
    EXPECT_EQ(env.appKey, "ENVKEY000001");

    // Option names are passed without their leading dashes, though log lines show them with them.
    OnlineConfig options = OnlineConfig::load(
        dir.string(), {{"service-base-address", "http://127.0.0.1:9/"}, {"app-key", "OPTKEY000001"}});
    EXPECT_EQ(options.serviceBaseAddress, "http://127.0.0.1:9/");
    EXPECT_EQ(options.appKey, "OPTKEY000001");
    ::unsetenv(OnlineConfig::kAddressVariable);
    ::unsetenv(OnlineConfig::kAppKeyVariable);
    std::filesystem::remove_all(dir);
}

// Every bad address is tried through the file and through the option, because each source must
// refuse it and name itself in its log line.
TEST(OnlineConfig, AnEmptyOrMalformedAddressIsRefusedWithALogLineAndTheOneBeforeIsKept) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("zarvok-online-bad-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::unsetenv(OnlineConfig::kAddressVariable);
    ::unsetenv(OnlineConfig::kAppKeyVariable);
    const char* const refused[] = {
        "",                           // "serviceBaseAddress =" with nothing after it
        "rank.example/zarvok/",       // no scheme
        "ftp://rank.example/",        // another scheme
        "http:///zarvok/",            // no host
        "http://rank example/",       // a space
        "http://rank.example/z?x=1",  // a query the operation names would be appended to
        "http://rank.example/z#top",  // a fragment
        "http://user@rank.example/",  // not a host name
        "http://rank.example/\x01/",  // a control character
    };
    // Both loads run under one sink, and the log must hold exactly two lines, the file's first and
    // the option's second.
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        std::vector<std::string> logged;
        auto previous =
            eng::setLogSink([&](eng::LogLevel, const std::string& line) { logged.push_back(line); });
        std::ofstream(dir / "online.conf") << "serviceBaseAddress = " << address << "\n";
        const OnlineConfig file = OnlineConfig::load(dir.string(), {});
        const OnlineConfig option = OnlineConfig::load("", {{OnlineConfig::kAddressOption, address}});
        // The sink refers to this round's vector, so it is put back before the assertions, one of
        // which can leave the function.
        eng::setLogSink(previous);
        EXPECT_EQ(file.serviceBaseAddress, OnlineConfig::kDefaultServiceBaseAddress);
        EXPECT_EQ(option.serviceBaseAddress, OnlineConfig::kDefaultServiceBaseAddress);
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_NE(logged[0].find("online.conf:1: serviceBaseAddress"), std::string::npos) << logged[0];
        EXPECT_NE(logged[1].find("--service-base-address"), std::string::npos) << logged[1];
    }
    ::setenv(OnlineConfig::kAddressVariable, "http://10.0.0.1:1/", 1);
    // A valid address from the environment comes first here, which tells keeping the earlier value
    // apart from falling back to the default.
    const OnlineConfig kept = OnlineConfig::load("", {{OnlineConfig::kAddressOption, "nonsense"}});
    EXPECT_EQ(kept.serviceBaseAddress, "http://10.0.0.1:1/") << "the earlier source's address stays";
    ::unsetenv(OnlineConfig::kAddressVariable);
    std::filesystem::remove_all(dir);
}

// Each value carries a character that would end it or start another parameter. Left raw, the id
// "u7&id=u8" would send a second id; encoded, it stays one value, u7%26id%3du8.
TEST(OnlineAddresses, EveryValueIsEncodedSoNoneCanAddParameters) {
    OnlineConfig config;
    config.serviceBaseAddress = "http://host:1/base/";
    config.appKey = "K&admin=1";
    GameManager::resetForTests();
    GameManager& gm = *GameManager::getInstance();
    gm.userId = "u7&id=u8";
    gm.secretId = "s #x";
    EXPECT_EQ(online::rankingUrl(config), "http://host:1/base/genrateranking_zarvok02?app_key=K%26admin%3d1");
    EXPECT_EQ(online::registerUrl(config, "n"),
              "http://host:1/base/makeuser_zarvok02?app_key=K%26admin%3d1&nickname=n");
    EXPECT_EQ(online::uploadUrl(config, gm, "3&x=y"),
              "http://host:1/base/uploadreplay_zarvok02?app_key=K%26admin%3d1&id=u7%26id%3du8"
              "&secret_id=s%20%23x&place=3%26x%3dy");
    // rfind with position 0 can match only at the start, so this is a prefix check. The counters
    // after it are covered by the exact comparison in the other address test.
    EXPECT_EQ(online::scoreUrl(config, gm, "c", "t")
                  .rfind("http://host:1/base/"
                         "makescore_zarvok02?app_key=K%26admin%3d1&id=u7%26id%3du8&secret_id=s%20%23x&",
                         0),
              0u);
    GameManager::resetForTests();
}

// The identity is used in later addresses, so a partial or odd one is refused whole. The accepted
// secret "ab-Z_9" shows that - and _ are allowed, while "a+b/c=" is refused.
TEST(RegisterReply, GivesTheIdentityOnlyWhenAllOfItIsThere) {
    EXPECT_TRUE(online::readRegisterReply(
        R"({"nickname":"Zed","id":"12","secret_id":"ab-Z_9","entry_date":"2026-12-24"})", "t"));
    const char* const refused[] = {
        "", "garbage", "[]",
        R"({"nickname":"Zed","id":"12","entry_date":"d"})",                             // no secret
        R"({"nickname":"Zed","id":12,"secret_id":"s","entry_date":"d"})",               // id of another type
        R"({"nickname":"","id":"12","secret_id":"s","entry_date":"d"})",                // empty nickname
        R"({"nickname":"Zed","id":"12","secret_id":"","entry_date":"d"})",              // empty secret
        R"({"nickname":"Zed","id":"1&score_sum=9","secret_id":"s","entry_date":"d"})",  // would change a
                                                                                        // query
        R"({"nickname":"Zed","id":"12","secret_id":"a+b/c=","entry_date":"d"})",
        R"({"nickname":"Zed","id":"12","secret_id":"s"})",  // no date
    };
    for (const char* text : refused) EXPECT_FALSE(online::readRegisterReply(text, "t")) << text;
}

// An absent error counts as empty, so a result alone is enough, and a non-empty error needs no
// result. An error of the wrong type makes the reply unreadable instead of falling back to the
// result.
TEST(ScoreReply, TheErrorWinsWhenItIsNotEmpty) {
    const std::pair<const char*, const char*> answered[] = {
        {R"({"error":"","result":"3rd"})", "3rd"},
        {R"({"error":"bad secret","result":"3rd"})", "bad secret"},
        {R"({"result":"12th"})", "12th"},
        {R"({"error":"too high"})", "too high"},
    };
    for (const auto& [text, answer] : answered) {
        const auto got = online::readScoreReply(text, "t");
        // Stops before the dereference below, which is undefined on an empty optional.
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, answer);
    }
    for (const char* text : {"", "nope", "[1]", "{}", R"({"error":1,"result":"x"})", R"({"result":null})"})
        EXPECT_FALSE(online::readScoreReply(text, "t")) << text;
}

// Stricter than readScoreReply: a reply with "bad secret" and "3rd" gives that function a text to
// show, but gives no place here. An empty result, or an error that is null, is refused too.
TEST(ScoreReply, OnlyAnAcceptedRunHasAPlaceToUploadItsReplayFor) {
    const std::pair<const char*, const char*> accepted[] = {
        {R"({"error":"","result":"3rd"})", "3rd"},
        {R"({"result":"below 1000th"})", "below 1000th"},
    };
    for (const auto& [text, place] : accepted) {
        const auto got = online::acceptedPlace(text, "t");
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(*got, place);
    }
    for (const char* text : {R"({"error":"bad secret","result":"3rd"})", R"({"error":"","result":""})",
                             R"({"error":null,"result":"3rd"})", R"({"error":""})", "[]", "nope"})
        EXPECT_FALSE(online::acceptedPlace(text, "t")) << text;
}

// Builds one complete row as JSON text. With withScore false the score_sum member is left out,
// which makes the row unreadable. The user is pasted in unescaped, so it must hold no quotes or
// backslashes.
std::string row(const std::string& user, int score, bool withScore = true) {
    return std::string("{\"id\":\"r\",\"user_id\":\"") + user +
           R"(","nickname":"N","code01":"C","code02":"T",)" +
           (withScore ? "\"score_sum\":" + std::to_string(score) + "," : "") +
           R"("count_ko":2,"count_shorttime_ko":0,"count_fulltime_ko":0,"count_impact_ko":0,)"
           R"("count_counter_ko":0,"count_decision":0,"count_retry":1,"count_scratcher":0,"count_sweet":0,)"
           R"("count_untouchble":0,"count_first":0,"count_first_c":0,"count_head_shot":0,"count_free01":0,)"
           R"("count_free02":0,"count_free03":0,"count_free04":0,"entry_date":"2026-12-24"})";
}

TEST(RankingReply, SkipsRowsThatCannotBeReadAndKeepsTheRanksOfTheOthers) {
    std::vector<std::string> logged;
    auto previous = eng::setLogSink([&](eng::LogLevel, const std::string& line) { logged.push_back(line); });
    // Five elements: the third lacks its score and the fifth is a bare number, so three rows
    // remain.
    const std::string text =
        "[" + row("a", 90) + "," + row("b", 80) + "," + row("c", 70, false) + "," + row("d", 60) + ",7]";
    const auto rows = online::readRankingReply(text, "t");
    // Put back before the assertions, since the sink writes into a local vector that is gone once
    // the test returns.
    eng::setLogSink(previous);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    // The rank is the position in the reply counted from 1, not in the list returned: "d" is the
    // third row kept but the fourth sent, so its rank is 4.
    EXPECT_EQ((*rows)[2].rank, 4);
    EXPECT_EQ((*rows)[2].userId, "d");
    EXPECT_EQ((*rows)[2].scoreSum, 60);
    EXPECT_EQ((*rows)[2].countRetry, 1);
    EXPECT_EQ((*rows)[2].entryDate, "2026-12-24");
    // The log lines use the same count from 1, here positions 3 and 5.
    EXPECT_EQ(logged, (std::vector<std::string>{"JSON-Error.3", "JSON-Error.5"}));
}

TEST(RankingReply, NumbersAreTruncatedTowardZeroAndStopAtTheEndsOfTheRange) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied.
    const std::pair<std::string, int> cases[] = {
        {"12.9", 12}, {"-12.9", -12}, {"-5", -5}, {"1e12", 2147483647}, {"-1e12", -2147483647 - 1}};
    for (const auto& [number, value] : cases) {
        std::string text = "[" + row("a", 0) + "]";
        // 13 is the length of "score_sum":0 with its quotes, so exactly the zero score is swapped.
        // This relies on the row being built with score 0.
        text.replace(text.find("\"score_sum\":0"), 13, "\"score_sum\":" + number);
        const auto rows = online::readRankingReply(text, "t");
        ASSERT_TRUE(rows && rows->size() == 1) << number;
        EXPECT_EQ(rows->front().scoreSum, value) << number;
    }
    EXPECT_FALSE(online::readRankingReply("{\"rows\":[]}", "t"));
    EXPECT_FALSE(online::readRankingReply("<html>", "t"));
    // An empty array is a valid ranking without rows, distinct from a reply that could not be
    // read.
    EXPECT_TRUE(online::readRankingReply("[]", "t"));
}

// picojson throws for a number beyond a double's range; found by the reply fuzz target (its input
// began "[555555E555"). A reply holding one is not read, and the game goes on.
TEST(Replies, ANumberBeyondTheRangeOfADoubleIsRefusedNotThrown) {
    std::string row999 = "[" + row("a", 0) + "]";
    // The row is otherwise complete, so the number alone is the reason for refusing it. The whole
    // reply is refused, not just this row.
    row999.replace(row999.find("\"score_sum\":0"), 13, "\"score_sum\":1e999");
    // The last two texts have the right shape for registration and score, with the huge number in
    // a member "n" added to it. It is refused even there.
    const std::string texts[] = {"[555555E555",
                                 "1e999",
                                 "-1e400",
                                 row999,
                                 R"({"nickname":"Zed","id":"12","secret_id":"s","entry_date":"d","n":1e999})",
                                 R"({"error":"","result":"3rd","n":-9e9999})"};
    // Every text goes to all four readers, as each parses the reply itself. An exception from any
    // of them would fail the test.
    for (const std::string& text : texts) {
        EXPECT_FALSE(online::readRegisterReply(text, "t")) << text;
        EXPECT_FALSE(online::readScoreReply(text, "t")) << text;
        EXPECT_FALSE(online::acceptedPlace(text, "t")) << text;
        EXPECT_FALSE(online::readRankingReply(text, "t")) << text;
    }
}

// A missing member, false and the number 1 all leave the row unmarked, but the row itself is still
// kept.
TEST(RankingReply, ARowIsMarkedVerifiedOnlyWhenItSaysTrue) {
    const std::pair<const char*, bool> cases[] = {{"", false},
                                                  {R"("verified":true,)", true},
                                                  {R"("verified":false,)", false},
                                                  {R"("verified":1,)", false}};
    for (const auto& [member, verified] : cases) {
        std::string text = "[" + row("a", 0) + "]";
        // Each non-empty member ends in a comma, so the text stays valid JSON when put before
        // "id". The empty one leaves the row as built.
        text.insert(1 + 1, member);  // after "[{"
        const auto rows = online::readRankingReply(text, "t");
        ASSERT_TRUE(rows && rows->size() == 1) << text;
        EXPECT_EQ(rows->front().verified, verified) << text;
    }
}

TEST(BodyText, EndsAtTheFirstNulByte) {
    eng::HttpResponse r;
    // The length is given because the literal holds a NUL: 7 bytes of JSON, the NUL and 4 bytes of
    // "tail" make 12. Without it the string would end at the NUL and the test would prove nothing.
    r.body = std::string("{\"a\":1}\0tail", 12);
    EXPECT_EQ(online::bodyText(r), "{\"a\":1}");
}

}  // namespace
