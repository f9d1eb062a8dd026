// Unit tests of the ranking service's parts that need no server: text checks, run bounds,
// places, options and the rate limit.
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <map>

#include "Options.h"
#include "RankingService.h"
#include "RateLimiter.h"
#include "Run.h"
#include "Text.h"
#include "Verifier.h"

namespace ranking {
namespace {

// Only the one canonical spelling of a 32-bit number parses: no leading zeros, plus sign, minus
// zero, blanks, exponent, hex or fraction. Both ends of the range are tried with their neighbours,
// so 2147483647 is read and 2147483648 gives an empty result instead of wrapping round.
TEST(RankingText, DecimalsAreAcceptedOnlyInTheFormTheGameWrites) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {{"0", 0},
                                                                         {"7", 7},
                                                                         {"-5", -5},
                                                                         {"2147483647", INT32_MAX},
                                                                         {"-2147483648", INT32_MIN},
                                                                         {"2147483648", {}},
                                                                         {"-2147483649", {}},
                                                                         {"99999999999", {}},
                                                                         {"", {}},
                                                                         {"-", {}},
                                                                         {"-0", {}},
                                                                         {"007", {}},
                                                                         {"+7", {}},
                                                                         {" 7", {}},
                                                                         {"7 ", {}},
                                                                         {"1e3", {}},
                                                                         {"0x10", {}},
                                                                         {"1.0", {}}};
    // The text is printed on failure because all the cases share this one expectation.
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseDecimal(text), expected) << text;
}

// The length counts code points, not bytes: the six-byte text below counts as 2 and the four-byte
// one as 1. Malformed input gives an empty result, which differs from a length of 0.
TEST(RankingText, Utf8IsCheckedCountedAndTrimmed) {
    EXPECT_EQ(utf8Length("abc"), 3u);
    EXPECT_EQ(utf8Length("\xe5\xb1\xb1\xe7\x94\xb0"), 2u);
    EXPECT_EQ(utf8Length("\xf0\x9f\x98\x80"), 1u);
    // In order: a byte that can't start a character, overlong forms in two and three bytes, a
    // surrogate, a value above U+10FFFF, a character cut short, and a continuation byte with
    // nothing before it.
    for (const char* bad :
         {"\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe5\xb1", "a\x80"})
        EXPECT_FALSE(utf8Length(bad)) << bad;
    // The last one is U+0085, a control character that takes two bytes in UTF-8, so a test of
    // single bytes below 0x20 would miss it.
    for (const char* control : {"a\x01", "a\tb", "\x7f", "a\xc2\x85"})
        EXPECT_TRUE(hasControlCharacter(control)) << control;
    EXPECT_FALSE(hasControlCharacter("plain \xe5\xb1\xb1"));
    // Trimming covers Unicode blanks as well as ASCII ones: the ideographic space U+3000 here and
    // the no-break space U+00A0 next. The blank between a and b stays.
    EXPECT_EQ(trimSpace("  a b \xe3\x80\x80"), "a b");
    EXPECT_EQ(trimSpace("\xc2\xa0x"), "x");
    EXPECT_EQ(trimSpace("   "), "");
}

TEST(RankingText, JsonStringsReadBackAsWritten) {
    // The zero byte is added as a char of its own, since a literal converted to std::string would
    // end at it and the rest of the text would be lost.
    const std::string nasty =
        std::string("quote\" back\\ nl\n tab\t nul") + '\0' + " del\x7f " + "\xe5\xb1\xb1 </script>";
    std::string json;
    appendJsonString(json, nasty);
    picojson::value v;
    // picojson returns its error message, so an empty string means the text parsed. The assertion
    // stops the test before a value that isn't a string is read.
    ASSERT_EQ(picojson::parse(v, json), "");
    EXPECT_EQ(v.get<std::string>(), nasty);
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

// Builds a run whose title agrees with its counters, so that a test which alters a counter isn't
// refused merely for a stale title. The values must be set before the title is worked out from
// them.
SubmittedRun makeRun(std::array<std::int32_t, RunFieldCount> values) {
    SubmittedRun run;
    run.code01 = "Karate Man";
    run.values = values;
    run.code02 = std::string(runTitle(run));
    return run;
}

// Each row lists values by field index, and those left out are zero. Rows that differ in one
// counter show which title it earns, while rows with two high counters fix the order: in the
// first, 9 at index 5 would be enough for "The Sniper", but 7 decisions win.
TEST(RankingRunChecks, TitlesFollowTheCountersInOrder) {
    const std::pair<std::array<std::int32_t, RunFieldCount>, const char*> cases[] = {
        {{0, 5, 7, 0, 0, 9}, "The Boredom"},  // decisions are tested first
        {{0, 12, 0, 7}, "The Lightning"},
        {{0, 12, 0, 0, 7}, "The Tough"},
        {{0, 12, 0, 0, 0, 0, 0, 0, 6, 0, 0, 6}, "The Sugar"},  // 6 untouchable wins are not 7
        {{0, 12, 0, 0, 0, 0, 6}, "The Rapture"},
        {{0, 12, 0, 0, 0, 0, 0, 6}, "The Scratcher"},
        {{0, 12, 0, 0, 0, 6}, "The Sniper"},
        {{0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, "The Untouchable"},
        {{0, 12}, "----"}};
    for (const auto& [values, title] : cases) {
        SubmittedRun run;
        run.values = values;
        EXPECT_EQ(runTitle(run), title);
    }
}

// Pins both ends of the allowed score, which depends on the counters. The best run scores 157 * 12
// = 1884 and 1885 is refused; the worst scores 360 - 100 = 260 and 259 is refused.
TEST(RankingRunChecks, TheBestAndWorstPossibleRunsPassAndOneMoreFails) {
    // Twelve 80-point K.O. wins with impact, counter, sweet and counter first shot: 157 each.
    auto best = makeRun({157 * 12, 12, 0, 12, 0, 12, 12, 0, 12, 0, 12, 0, 0, 0});
    EXPECT_EQ(checkRun(best), std::nullopt);
    // Only the score moves here; the counters and the title stay as they were, so the refusal
    // comes from the bound.
    best.values[ScoreSum] += 1;
    EXPECT_NE(checkRun(best), std::nullopt);

    // Twelve plain 30-point K.O. wins after 20 retries.
    auto worst = makeRun({30 * 12 - 5 * 20, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20});
    EXPECT_EQ(checkRun(worst), std::nullopt);
    worst.values[ScoreSum] -= 1;
    EXPECT_NE(checkRun(worst), std::nullopt);

    // Head hits raise the ceiling one point each.
    auto headHits = makeRun({157 * 12 + 300, 12, 0, 12, 0, 12, 12, 0, 12, 0, 12, 0, 300, 0});
    // With 300 head hits the ceiling is 1884 + 300 = 2184, and a run exactly at it still passes.
    EXPECT_EQ(checkRun(headHits), std::nullopt);
}

// Takes one run that passes and spoils one field at a time, so each refusal can be traced to that
// field.
TEST(RankingRunChecks, ForgedCountersAreRefused) {
    const std::array<std::int32_t, RunFieldCount> ok = {500, 10, 2, 1, 1, 2, 1, 0, 1, 3, 1, 2, 40, 3};
    // The baseline has to pass first; otherwise the refusals below would prove nothing about the
    // changed field.
    ASSERT_EQ(checkRun(makeRun(ok)), std::nullopt);
    const std::pair<RunField, std::int32_t> changes[] = {
        {CountKo, 11},         {CountDecision, -1}, {CountShorttimeKo, 11},
        {CountFulltimeKo, 10}, {CountSweet, 11},    {CountFirstC, 8},
        {CountUntouchble, 11}, {CountRetry, 10000}, {CountHeadShot, 7200 * 13 + 1},
        {CountFree01, 1},      {CountFree04, -1},   {ScoreSum, INT32_MAX}};
    // Several values are impossible only beside the others: 11 K.O.s with the baseline's 2
    // decisions make 13 fights, and 11 short-time K.O.s are more than its 10 K.O.s. makeRun works
    // out the title again from the changed values.
    for (const auto& [field, value] : changes) {
        auto values = ok;
        values[field] = value;
        EXPECT_NE(checkRun(makeRun(values)), std::nullopt) << runFieldNames[field] << "=" << value;
    }
    // The counters are left valid here, so the title alone is at odds with them.
    SubmittedRun wrongTitle = makeRun(ok);
    wrongTitle.code02 = "The Sugar";
    EXPECT_NE(checkRun(wrongTitle), std::nullopt);
    SubmittedRun longName = makeRun(ok);
    longName.code01 = std::string(33, 'x');
    EXPECT_NE(checkRun(longName), std::nullopt);
}

// 11, 12 and 13 take "th" despite their last digit, and so does 111, which means the last two
// digits must be looked at: 102 is "102nd" but 111 is "111th".
TEST(RankingPlaces, OrdinalsReadAsEnglish) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},     {11, "11th"},      {12, "12th"},
        {13, "13th"}, {21, "21st"}, {102, "102nd"}, {111, "111th"}, {10000, "10000th"}};
    for (const auto& [place, text] : cases) EXPECT_EQ(ordinal(place), text);
}

TEST(RankingOptions, CommandLineOverridesTheEnvironment) {
    const std::map<std::string, std::string> env = {{"ZARVOK_RANKING_PORT", "9000"},
                                                    {"ZARVOK_RANKING_APP_KEYS", "ENVKEY000001,ENVKEY000002"},
                                                    {"ZARVOK_RANKING_HOST", "127.0.0.2"},
                                                    {"HOME", "/home/p"}};
    // Stands in for the process environment, so the result doesn't depend on the machine. The
    // pointer it returns points into the map, which must outlive the parsing.
    const GetEnv getEnv = [&](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    auto fromEnv = parseOptions({}, getEnv);
    ASSERT_TRUE(fromEnv.options) << fromEnv.error;
    EXPECT_EQ(fromEnv.options->http.port, 9000);
    EXPECT_EQ(fromEnv.options->http.host, "127.0.0.2");
    EXPECT_EQ(fromEnv.options->service.appKeys, (std::vector<std::string>{"ENVKEY000001", "ENVKEY000002"}));
    // No database is named in this environment, so the path is built from HOME.
    EXPECT_EQ(fromEnv.options->database, "/home/p/.local/share/zarvok/ranking.db");

    auto fromArgs = parseOptions({"--port", "8642", "--app-key", "A", "--app-key", "B", "--database",
                                  "postgresql://u@h/db", "--base-path", "x"},
                                 getEnv);
    ASSERT_TRUE(fromArgs.options) << fromArgs.error;
    EXPECT_EQ(fromArgs.options->http.port, 8642);
    // Repeated --app-key options add up among themselves but replace the list from the
    // environment; neither ENVKEY entry remains.
    EXPECT_EQ(fromArgs.options->service.appKeys, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(fromArgs.options->database, "postgresql://u@h/db");
    EXPECT_EQ(normaliseBasePath(fromArgs.options->http.basePath), "/x/");
}

// Apart from the last two, the cases give a usable key, so the refusal is due to the other option:
// an unknown name, a missing value, a port out of range, trailing letters or zero threads. The
// last two have no key or an empty one.
TEST(RankingOptions, BadOptionsAreRefusedWithAReason) {
    const GetEnv none = [](const char*) -> const char* { return nullptr; };
    const std::vector<std::vector<std::string>> cases = {{"--app-key", "K", "--bogus"},
                                                         {"--app-key", "K", "--port"},
                                                         {"--app-key", "K", "--port", "70000"},
                                                         {"--app-key", "K", "--port", "80x"},
                                                         {"--app-key", "K", "--threads", "0"},
                                                         {"--port", "8642"},
                                                         {"--app-key", ""}};
    for (const auto& args : cases) {
        const auto parsed = parseOptions(args, none);
        EXPECT_FALSE(parsed.options) << args.back();
        EXPECT_FALSE(parsed.error.empty());
    }
    // The normal form starts and ends with a slash and collapses doubled ones at the ends; an
    // empty path becomes the single slash.
    EXPECT_EQ(normaliseBasePath(""), "/");
    EXPECT_EQ(normaliseBasePath("//a/b//"), "/a/b/");
}

TEST(RankingOptions, TheVerifierOptionsComeFromTheEnvironmentOrTheCommandLine) {
    const std::map<std::string, std::string> env = {{"ZARVOK_RANKING_APP_KEYS", "K"},
                                                    {"ZARVOK_RANKING_VERIFIER", "/bin/true"},
                                                    {"ZARVOK_RANKING_VERIFIER_RESOURCES", "/"},
                                                    {"ZARVOK_RANKING_VERIFIED_ONLY", "1"},
                                                    {"ZARVOK_RANKING_VERIFIER_TIME", "30"}};
    const GetEnv getEnv = [&](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // The program and the resource folder exist on common Unix systems, which matters because
    // parsing refuses names that don't exist, as the last cases of this test show.
    auto fromEnv = parseOptions({}, getEnv);
    ASSERT_TRUE(fromEnv.options) << fromEnv.error;
    EXPECT_EQ(fromEnv.options->verifier.program, "/bin/true");
    EXPECT_EQ(fromEnv.options->verifier.resources, "/");
    EXPECT_TRUE(fromEnv.options->service.verifiedOnly);
    // One setting feeds two limits: 30 becomes both the wall-clock time and the processor seconds.
    EXPECT_EQ(fromEnv.options->verifier.wallTime, std::chrono::seconds(30));
    EXPECT_EQ(fromEnv.options->verifier.cpuSeconds, 30);

    const GetEnv none = [](const char*) -> const char* { return nullptr; };
    auto fromArgs = parseOptions(
        {"--app-key", "K", "--verifier", "/bin/true", "--verifier-resources", "/tmp", "--verifier-workers",
         "3", "--verifier-queue", "5", "--verifier-memory", "0", "--upload-limit", "7", "--verified-only"},
        none);
    ASSERT_TRUE(fromArgs.options) << fromArgs.error;
    EXPECT_EQ(fromArgs.options->verifier.workers, 3);
    EXPECT_EQ(fromArgs.options->verifier.queueCapacity, 5);
    // Zero is a valid memory setting, whereas a queue of zero is refused further down.
    EXPECT_EQ(fromArgs.options->verifier.memoryBytes, 0u);
    EXPECT_EQ(fromArgs.options->service.uploadsPerMinute, 7);
    EXPECT_TRUE(fromArgs.options->service.verifiedOnly);
    // Relative names are made absolute: the verifier runs in a folder of its own.
    const auto relative =
        parseOptions({"--app-key", "K", "--verifier", std::filesystem::relative("/bin/true").string(),
                      "--verifier-resources", "."},
                     none);
    ASSERT_TRUE(relative.options) << relative.error;
    // Only the leading slash is compared, because std::filesystem::relative resolves symbolic
    // links: where /bin is a link, the path comes back under the link's target and not as
    // /bin/true.
    EXPECT_EQ(relative.options->verifier.program.front(), '/');
    // The name is joined to the current folder without being tidied, hence the trailing "/." in
    // the expected path.
    EXPECT_EQ(relative.options->verifier.resources, std::filesystem::current_path().string() + "/.");

    const auto defaults = parseOptions({"--app-key", "K"}, none);
    ASSERT_TRUE(defaults.options);
    // An empty program name is how the options say that no verifier was asked for.
    EXPECT_TRUE(defaults.options->verifier.program.empty());
    EXPECT_FALSE(defaults.options->service.verifiedOnly);

    // Program and resources must be given together, and both must exist. Every list starts with a
    // usable key, so the missing key can't be the cause of a refusal.
    const std::vector<std::vector<std::string>> refused = {
        {"--app-key", "K", "--verifier", "/bin/true"},
        {"--app-key", "K", "--verifier-resources", "/"},
        {"--app-key", "K", "--verifier", "/nonexistent/zarvok", "--verifier-resources", "/"},
        {"--app-key", "K", "--verifier", "/bin/true", "--verifier-resources", "/nonexistent"},
        {"--app-key", "K", "--verifier-queue", "0"}};
    for (const auto& args : refused) {
        const auto parsed = parseOptions(args, none);
        EXPECT_FALSE(parsed.options) << args[2] << " " << args.back();
        EXPECT_FALSE(parsed.error.empty());
    }
}

// The answer of a verifier that accepts the run of player 7 below.
std::string genuineAnswer() {
    // Kept free of blanks because the cases below edit it by exact text search. Its numbers agree
    // with the job they are judged against: 12 fights, 12 K.O.s and a score of 960.
    return R"({"fights":12,"outcome":1,"stageScores":[80],"run":{"score_sum":960,"count_decision":0,)"
           R"("count_ko":12,"count_counter_ko":0,"count_impact_ko":0,"count_fulltime_ko":0,)"
           R"("count_shorttime_ko":0,"count_retry":0,"count_scratcher":0,"count_sweet":0,"count_first":0,)"
           R"("count_first_c":0,"count_untouchble":0,"count_head_shot":0},"user_id":"7",)"
           R"("character":"Karate","verified":true})";
}

// Changes the first occurrence only. It throws when the text isn't found, so a case whose search
// text no longer matches fails loudly and doesn't go on to test an unaltered answer.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::invalid_argument("no " + from);
    return text.replace(at, from.size(), to);
}

// Starts from an answer that is accepted and varies one circumstance per case. judgeVerifierRun
// returns nothing when the run is verified and otherwise the reason for refusing it.
TEST(RankingVerifier, ARunIsVerifiedOnlyWhenTheVerifierComputedExactlyItsNumbersForItsPlayer) {
    ReplayJob job;
    job.playerId = 7;
    job.publicId = "7";
    job.run.code01 = "Karate";
    job.run.code02 = "----";
    job.run.values[ScoreSum] = 960;
    job.run.values[CountKo] = 12;
    VerifierRun ok;
    ok.started = true;
    ok.exitCode = 0;
    // A log line comes before the answer, so the judge has to find the JSON within the output and
    // can't parse the whole of it.
    ok.output = "[info] loading\n" + genuineAnswer() + "\n";

    struct Case {
        const char* name;
        VerifierRun run;
        const char* reason;  // part of the refusal; nullptr: verified
    };
    // Copies the good run and replaces just its output and exit code, so the process still counts
    // as started and finished in time.
    const auto with = [&](const std::string& output, int exitCode = 0) {
        VerifierRun r = ok;
        r.output = output;
        r.exitCode = exitCode;
        return r;
    };
    VerifierRun notStarted;
    notStarted.problem = "No such file or directory";
    // This run and the flood below keep the genuine answer in their output, which shows that
    // running out of time or writing too much outweighs a good answer.
    VerifierRun slow = ok;
    slow.timedOut = true;
    VerifierRun killed = ok;
    killed.output.clear();
    killed.exitCode = -1;
    killed.signal = 9;
    VerifierRun flood = ok;
    flood.outputTooLong = true;
    const std::string genuine = genuineAnswer();
    // A claim of verified isn't enough: the exit code, player, character, score, counters, fight
    // count and last outcome must fit too. A spare counter of 0 is tolerated, but an unknown
    // member is refused. When the verifier gives its own reason, the refusal quotes it even though
    // the exit code is also not zero.
    const Case cases[] = {
        {"genuine", ok, nullptr},
        {"genuine without a log before it", with(genuine), nullptr},
        {"spare counters reported as 0",
         with(replaced(genuine, "\"count_head_shot\":0", "\"count_head_shot\":0,\"count_free01\":0")),
         nullptr},
        {"not started", notStarted, "could not be started"},
        {"out of time", slow, "did not finish within 60 s"},
        {"killed by a limit", killed, "signal 9"},
        {"endless output", flood, "too long"},
        {"no answer", with("Segmentation fault\n", 139), "no answer"},
        {"damaged replay", with(R"({"verified":false,"reason":"damaged replay: check sum"})", 2),
         "does not verify: damaged replay: check sum"},
        {"claims that do not hold",
         with(replaced(genuine, "\"verified\":true",
                       "\"verified\":false,\"reason\":\"fight 3 ended otherwise\""),
              1),
         "fight 3 ended otherwise"},
        {"verified but a failing exit code", with(genuine, 1), "exited with code 1"},
        {"no user id", with(replaced(genuine, "\"user_id\":\"7\",", "")), "who recorded"},
        {"another player's replay", with(replaced(genuine, "\"user_id\":\"7\"", "\"user_id\":\"8\"")),
         "another player"},
        {"a replay of no registered player", with(replaced(genuine, "\"user_id\":\"7\"", "\"user_id\":\"\"")),
         "another player"},
        {"another character", with(replaced(genuine, "\"Karate\"", "\"Boxer\"")),
         "fought with Boxer, the run with Karate"},
        {"no character", with(replaced(genuine, "\"character\":\"Karate\",", "")), "which character"},
        {"forged score", with(replaced(genuine, "\"score_sum\":960", "\"score_sum\":950")),
         "score_sum is 960 in the submission, 950 in the replay"},
        {"forged counter", with(replaced(genuine, "\"count_head_shot\":0", "\"count_head_shot\":3")),
         "count_head_shot"},
        {"missing counter", with(replaced(genuine, "\"count_retry\":0,", "")), "did not give count_retry"},
        {"unknown counter",
         with(replaced(genuine, "\"count_first\":0", "\"count_first\":0,\"count_bonus\":1")),
         "unknown run member count_bonus"},
        {"fractional counter", with(replaced(genuine, "\"count_sweet\":0", "\"count_sweet\":0.5")),
         "no whole number"},
        {"no run", with(replaced(genuine, "\"run\":{", "\"counters\":{")), "no run score"},
        {"one fight left before its end",
         with(replaced(replaced(genuine, "\"fights\":12", "\"fights\":1"), "\"outcome\":1", "\"outcome\":0")),
         "fewer than 12 fights"},
        {"a run whose last fight was lost", with(replaced(genuine, "\"outcome\":1", "\"outcome\":2")),
         "last fight was not won"},
        {"no fight count", with(replaced(genuine, "\"fights\":12,", "")), "fewer than 12 fights"},
    };
    for (const Case& c : cases) {
        // The 60 seconds passed here are used for the wording of the refusal, which the
        // out-of-time case expects to read "60 s".
        const auto refusal = judgeVerifierRun(c.run, job, std::chrono::seconds(60));
        if (!c.reason) {
            EXPECT_EQ(refusal, std::nullopt) << c.name;
        } else {
            // Must be an assertion, since the next line dereferences the refusal. It ends the
            // whole test, so later cases don't run after such a failure.
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
        }
    }
}

// The time is passed in, so refilling is tested without waiting. With 2 requests a minute a bucket
// holds two tokens and regains one every 30 seconds.
TEST(RankingRateLimit, EachAddressGetsItsOwnBucketThatRefills) {
    RateLimiter limiter(2);
    const auto t0 = RateLimiter::Clock::now();
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
    EXPECT_TRUE(limiter.allow("10.0.0.2", t0));
    EXPECT_TRUE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(30)));  // one token back
    // The token regained at 30 seconds was just spent, and one more second brings back only a
    // thirtieth of the next.
    EXPECT_FALSE(limiter.allow("10.0.0.1", t0 + std::chrono::seconds(31)));
    // A limit of zero turns limiting off; it doesn't refuse everything.
    RateLimiter off(0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("x", t0));
}

}  // namespace
}  // namespace ranking
