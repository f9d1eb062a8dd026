// The verifier's sandbox and the verification queue, with a stub program in the game's place
// (VerifierStub.cpp): what the child process gets and what it is denied, its limits, and the
// service answering while replays are verified.
#include <gtest/gtest.h>
#include <picojson.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"

namespace ranking::test {
namespace {

namespace fs = std::filesystem;
// The one key start() hands to the service; each request below has to carry it as app_key.
const std::string appKey = "ABCDEFGHIJKL";

// The base the tests copy before tightening one limit. 20 s and 512 MiB leave ample room for the
// stub's short commands, so when a test lowers one value, that value is what stops the child.
VerifierSettings stubSettings() {
    VerifierSettings s;
    s.program = ZARVOK_VERIFIER_STUB;
    s.resources = "/nonexistent/resources";
    s.wallTime = std::chrono::seconds(20);
    s.cpuSeconds = 20;
    s.memoryBytes = std::size_t(512) << 20;
    return s;
}

// A closing newline adds no empty element, so "a\nb\n" gives two lines; empty text gives an empty
// vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(RankingVerifierSandbox, TheChildGetsOnlyTheDummyDriversAndAFreshHome) {
    ::setenv("ZARVOK_TEST_CANARY", "secret-value", 1);
    // The canary is set in this process just before the run, so a child that inherited the
    // parent's environment would print it and fail the comparison of names below.
    const VerifierRun run = runVerifier(stubSettings(), "environment");
    ::unsetenv("ZARVOK_TEST_CANARY");
    ASSERT_TRUE(run.started) << run.problem;
    EXPECT_EQ(run.exitCode, 0);
    std::map<std::string, std::string> seen;
    // Splits at the first '=', so a value may itself contain that character.
    for (const std::string& line : lines(run.output))
        seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    // The names have to be collected before the lookups below: seen[...] inserts a missing key
    // with an empty value, so a set taken later would contain variables that the child never
    // printed.
    std::set<std::string> names;
    for (const auto& [name, value] : seen) names.insert(name);
    const std::string home = seen["HOME"], cwd = seen["cwd"];
    EXPECT_EQ(seen["SDL_VIDEODRIVER"], "dummy");
    EXPECT_EQ(seen["SDL_AUDIODRIVER"], "dummy");
    EXPECT_EQ(seen["resources"], "/nonexistent/resources");
    // rfind with position 0 matches only at the very start, which makes it a prefix test. The
    // added slash keeps a sibling folder whose name merely begins like cwd from passing.
    for (const char* folder :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        EXPECT_EQ(seen[folder].rfind(cwd + "/", 0), 0u) << folder << "=" << seen[folder];
    // Compares the whole set, so an extra variable fails as surely as a missing one. The entries
    // cwd and resources are lines the stub prints itself, not environment variables.
    EXPECT_EQ(names, (std::set<std::string>{"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "HOME", "XDG_CONFIG_HOME",
                                            "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR",
                                            "cwd", "resources"}))
        << run.output;
    EXPECT_EQ(home, cwd + "/home");
    EXPECT_EQ(home.rfind(fs::temp_directory_path().string(), 0), 0u) << home;
    // Checked as soon as runVerifier() has returned, so the removal has to be finished by then and
    // not left to later cleanup.
    EXPECT_FALSE(fs::exists(cwd)) << "the temporary folder is removed after the run";

    // The home is writable (also inside a user namespace of its own) and new for every run.
    const VerifierRun write = runVerifier(stubSettings(), "write");
    EXPECT_NE(write.output.find(" ok"), std::string::npos) << write.output;
    // The stub prints the full path below $HOME; finding the first run's folder in it would mean
    // that the folder was used again.
    EXPECT_EQ(write.output.find(cwd), std::string::npos);
}

// Started as root, the service runs the verifier as an unprivileged user: it cannot write the
// database (a root-owned file it can reach), and its home is still its own to write.
TEST(RankingVerifierSandbox, UnderRootTheChildRunsAsAnUserThatCannotWriteTheDatabase) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as an unprivileged user already";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    // Gives the folder mode 0755, so that another user can enter it. Without this, "denied" could
    // come from the closed folder and would say nothing about the database file's own permissions.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                    fs::perms::group_read | fs::perms::others_read);
    const std::string database = (dir.path() / "rank.db").string();
    openStorage(database).reset();
    // The stub opens the path without creating it and prints "denied" for a missing file too, so
    // the file must be known to exist before that answer means anything.
    ASSERT_TRUE(fs::exists(database));
    const VerifierRun run = runVerifier(stubSettings(), "touch " + database);
    ASSERT_TRUE(run.started) << run.problem;
    EXPECT_TRUE(run.unprivileged);
    // Checks the real user id as the child itself sees it, besides the flag that runVerifier()
    // reports.
    EXPECT_EQ(run.output, "uid=" + std::to_string(nobody->pw_uid) + " denied\n");
    const VerifierRun write = runVerifier(stubSettings(), "write");
    EXPECT_NE(write.output.find(" ok"), std::string::npos) << write.output;

    VerifierSettings noSuchUser = stubSettings();
    noSuchUser.user = "zarvok-no-such-user";
    // With a user name that cannot be resolved, the run must be refused with a problem text;
    // falling back to running the child as root would fail here.
    const VerifierRun refused = runVerifier(noSuchUser, "touch " + database);
    EXPECT_FALSE(refused.started);
    EXPECT_NE(refused.problem.find("no unprivileged user"), std::string::npos) << refused.problem;
}

TEST(RankingVerifierSandbox, TheChildHasNoNetworkWhereTheSystemPermits) {
    httplib::Server listener;
    // No thread serves this listener. The bound socket already listens and the kernel completes
    // connections from its backlog, so the stub's connect succeeds unless the child has a loopback
    // interface of its own.
    const int port = listener.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    const VerifierRun run = runVerifier(stubSettings(), "connect " + std::to_string(port));
    ASSERT_TRUE(run.started) << run.problem;
    // The flag has to agree with what the child saw: claiming isolation while the connection
    // succeeds fails, and so does the reverse.
    if (run.networkIsolated) {
        EXPECT_EQ(run.output, "no network\n");
    } else {
        // Not permitted here (the service logs it): the environment still names no proxy.
        EXPECT_EQ(run.output, "connected\n");
        std::cerr
            << "note: unshare is not permitted on this system; the network check only saw no isolation\n";
    }
}

TEST(RankingVerifierSandbox, TheChildIsStoppedAtEachLimit) {
    // One row for each way a run can end without an answer: the stub command to run, the settings
    // it runs under, and a part of the text the refusal must contain.
    struct Case {
        const char* name;
        std::string replay;
        VerifierSettings settings;
        const char* reason;  // what the judgement says
    };
    VerifierSettings cpu = stubSettings();
    cpu.cpuSeconds = 1;
    VerifierSettings wall = stubSettings();
    wall.wallTime = std::chrono::seconds(1);
    VerifierSettings memory = stubSettings();
    memory.memoryBytes = std::size_t(128) << 20;
    VerifierSettings missing = stubSettings();
    missing.program = "/nonexistent/zarvok";
    // The memory case ends differently from the CPU case: under 128 MiB malloc returns null before
    // 256 blocks are reached, and the stub then exits by itself with code 1, so no signal is
    // involved. The flood case keeps the base limits, because the amount of output is what must
    // stop it.
    const Case cases[] = {
        {"CPU time", "spin", cpu, "signal"},
        {"wall clock", "sleep 30", wall, "did not finish within 1 s"},
        {"address space", "allocate 256", memory, "no answer (exit code 1)"},
        {"endless output", "flood", stubSettings(), "too long"},
        {"missing program", "exit 0", missing, "could not be started"},
    };
    for (const Case& c : cases) {
        const VerifierRun run = runVerifier(c.settings, c.replay);
        // An empty job is enough, since these runs must be refused for how they ended, before any
        // answer could be compared with a submission. The wall time is passed for the message,
        // here "within 1 s".
        const auto refusal = judgeVerifierRun(run, ReplayJob{}, c.settings.wallTime);
        // An empty result would mean that the run was accepted, so this must hold before the text
        // is dereferenced below.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_NE(refusal->find(c.reason), std::string::npos)
            << c.name << ": " << *refusal << " / " << run.output;
    }
    // Within its limits the same program answers.
    const VerifierRun fine = runVerifier(memory, "allocate 16");
    EXPECT_EQ(fine.output, "allocated\n");
}

// The service with the stub as its verifier.
class RankingVerificationQueue : public ::testing::Test {
  protected:
    // Settings arrive by value, and the key and the three per-minute limits are overwritten
    // whatever the test passed. The limits must not get in the way, as the tests send several
    // requests in a row.
    void start(VerifierSettings verifier, ServiceSettings settings = {}) {
        settings.appKeys = {appKey};
        settings.submissionsPerMinute = 0;
        settings.registrationsPerMinute = 0;
        settings.uploadsPerMinute = 0;
        // The database path is the same at each call, so a second start() finds the earlier data.
        // The new service is built before the assignment destroys the old one, so a test that
        // restarts must call service_.reset() first to avoid two services on one file.
        service_ = std::make_unique<ServiceUnderTest>(openStorage((dir_.path() / "ranking.db").string()),
                                                      settings, HttpSettings{}, verifier);
    }

    struct Player {
        std::string id, secret;
    };

    // The nickname goes into the URL unescaped, so pass plain letters and digits only. to_str()
    // gives text whether the service sends the id as a number or as a string.
    Player registerPlayer(const std::string& nickname) {
        const auto res = service_->get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + nickname);
        picojson::value v;
        picojson::parse(v, res->body);
        return {v.get("id").to_str(), v.get("secret_id").to_str()};
    }

    // Submits the usual run with this score; its place text.
    std::string submit(const Player& who, int score) {
        // The score stays in values_ after the call. That is why answer() takes its score as an
        // argument: after submitting 900, 800, 700 and 600, answer(alice, 900) still has to
        // describe the first run.
        values_[ScoreSum] = score;
        // The %20 stands for a space, so code01 is the same "Karate Man" that answer() gives as
        // the character.
        std::string q = "/makescore_zarvok02?app_key=" + appKey + "&id=" + who.id +
                        "&secret_id=" + who.secret + "&code01=Karate%20Man&code02=----";
        for (std::size_t f = 0; f < RunFieldCount; ++f)
            q += std::string("&") + runFieldNames[f] + "=" + std::to_string(values_[f]);
        const auto res = service_->get(q);
        picojson::value v;
        picojson::parse(v, res->body);
        return v.get("result").to_str();
    }

    // Takes the place text that submit() returned, such as "1st". A request without a response
    // gives -1, which matches no HTTP status.
    int upload(const Player& who, const std::string& place, const std::string& replay) {
        const auto res = service_->post("/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + who.id +
                                            "&secret_id=" + who.secret + "&place=" + place,
                                        replay);
        return res ? res->status : -1;
    }

    // The answer the game gives for the usual run with this score, played by `who`.
    std::string answer(const Player& who, int score) {
        // Only the fields before CountFree01 belong to the run object. The leading word "answer "
        // is the stub's command: it prints everything after the first space, so the verifier's
        // output is the bare JSON line.
        std::string run = "{";
        for (std::size_t f = 0; f < CountFree01; ++f)
            run += (f ? "," : "") + std::string("\"") + runFieldNames[f] +
                   "\":" + std::to_string(f == ScoreSum ? score : values_[f]);
        return "answer {\"fights\":12,\"outcome\":1,\"run\":" + run + "},\"user_id\":\"" + who.id +
               "\",\"character\":\"Karate Man\",\"verified\":true}\n";
    }

    picojson::array ranking() {
        const auto res = service_->get("/genrateranking_zarvok02?app_key=" + appKey);
        picojson::value v;
        picojson::parse(v, res->body);
        return v.get<picojson::array>();
    }

    // Waits until the run's replay is no longer pending.
    std::optional<ReplayRecord> checked(std::int64_t runId) {
        // Polls the storage, where the verdict ends up: 1000 tries 20 ms apart, so about 20 s at
        // the least before giving up.
        for (int i = 0; i < 1000; ++i) {
            const auto record = service_->storage().replayOfRun(runId);
            if (record && record->status != ReplayStatus::Pending) return record;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // After the time is up the record is returned as it stands, pending or absent, so that the
        // caller's expectation fails instead of the test hanging.
        return service_->storage().replayOfRun(runId);
    }

    // Members are destroyed in reverse order, so service_ goes first, while the folder with its
    // database is still there. Keep dir_ declared before it.
    TempDir dir_;
    // The usual run, in the order of runFieldNames; submit() replaces the entry at ScoreSum. A
    // field added without a value here would be sent as 0.
    std::array<std::int32_t, RunFieldCount> values_{500, 10, 2, 1, 1, 2, 1, 0, 1, 3, 1, 2, 40, 3};
    std::unique_ptr<ServiceUnderTest> service_;
};

TEST_F(RankingVerificationQueue, AGenuineAnswerMarksTheRunAndAnyDifferenceRefusesIt) {
    ServiceSettings settings;
    settings.cacheLifetime = std::chrono::hours(1);  // only the verification may refresh the ranking
    start(stubSettings(), settings);
    const Player alice = registerPlayer("alice");
    const Player bob = registerPlayer("bob");
    ASSERT_EQ(submit(alice, 900), "1st");
    ASSERT_EQ(submit(alice, 800), "2nd");
    ASSERT_EQ(submit(alice, 700), "3rd");
    ASSERT_EQ(submit(alice, 600), "4th");
    ASSERT_EQ(ranking().size(), 4u);  // cached now
    ASSERT_EQ(upload(alice, "1st", answer(alice, 900)), 200);
    ASSERT_EQ(upload(alice, "2nd", answer(alice, 801)), 200);  // the replay scores otherwise
    ASSERT_EQ(upload(alice, "3rd", answer(bob, 700)), 200);    // bob's replay sent as alice's run
    // A reason quoting the replay is kept to one line of valid UTF-8.
    ASSERT_EQ(upload(alice, "4th", "answer {\"verified\":false,\"reason\":\"claims \\n\xff\xfe\"}\n"), 200);

    // Rows come in order of place, so runs[0] to runs[3] are the runs with 900, 800, 700 and 600
    // points, matching the uploads "1st" to "4th".
    const picojson::array before = ranking();
    std::vector<std::int64_t> runs;
    for (const auto& row : before) runs.push_back(std::stoll(row.get("id").to_str()));
    const auto first = checked(runs[0]);
    const auto second = checked(runs[1]);
    const auto third = checked(runs[2]);
    const auto fourth = checked(runs[3]);
    ASSERT_TRUE(first && second && third && fourth);
    // The JSON escape decodes to one newline, and ff and fe are not valid UTF-8; each of the three
    // becomes one question mark.
    EXPECT_EQ(fourth->reason, "the replay does not verify: claims ???");
    EXPECT_EQ(first->status, ReplayStatus::Verified) << first->reason;
    EXPECT_EQ(second->status, ReplayStatus::Refused);
    EXPECT_EQ(second->reason, "score_sum is 800 in the submission, 801 in the replay");
    EXPECT_EQ(third->status, ReplayStatus::Refused);
    // The score of 700 agrees with the submission, so the user id is the difference that has to be
    // noticed.
    EXPECT_NE(third->reason.find("another player"), std::string::npos) << third->reason;

    const picojson::array rows = ranking();
    // Refused runs keep their rows and places; only the verified flag tells them apart.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].get("verified").get<bool>());
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].get("verified").get<bool>()) << i;
}

TEST_F(RankingVerificationQueue, TheServiceAnswersWhileVerifyingAndAFullQueueIsRefused) {
    VerifierSettings verifier = stubSettings();
    verifier.workers = 1;
    // The capacity counts the replay being verified as well as those waiting: with one worker the
    // first upload runs, the second waits, and the third is already over the limit of 2.
    verifier.queueCapacity = 2;
    start(verifier);
    const Player who = registerPlayer("carol");
    ASSERT_EQ(submit(who, 900), "1st");
    ASSERT_EQ(submit(who, 800), "2nd");
    ASSERT_EQ(submit(who, 700), "3rd");
    // A verifier that takes far longer than the test: one being verified, one waiting.
    ASSERT_EQ(upload(who, "1st", "sleep 60 first"), 200);
    ASSERT_EQ(upload(who, "2nd", "sleep 60 second"), 200);
    // Posted directly instead of through upload(), because the body is checked as well as the
    // status.
    const auto res = service_->post("/uploadreplay_zarvok02?app_key=" + appKey + "&id=" + who.id +
                                        "&secret_id=" + who.secret + "&place=3rd",
                                    "sleep 60 third");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429);
    EXPECT_NE(res->body.find("queue is full"), std::string::npos) << res->body;

    // Reads, registrations and submissions are answered meanwhile; both replays still wait.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(ranking().size(), 3u);
    const Player dave = registerPlayer("dave");
    EXPECT_FALSE(dave.id.empty());
    EXPECT_EQ(submit(dave, 100), "4th");
    // The refused third upload must leave nothing pending, so the storage and the queue both count
    // two.
    EXPECT_EQ(service_->storage().pendingReplays(10).size(), 2u);
    EXPECT_EQ(service_->queue()->outstanding(), 2);
    // Stopping the service kills the sleeping verifier at once; its replay stays pending.
    const auto stopAt = std::chrono::steady_clock::now();
    service_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(20));
}

TEST_F(RankingVerificationQueue, ReplaysLeftPendingAreVerifiedAtTheNextStartThoughMoreThanTheQueueHolds) {
    start({});  // no verifier: uploads are kept, unverified
    const Player who = registerPlayer("erin");
    const int scores[] = {900, 800, 700};
    for (const int score : scores) {
        const std::string place = submit(who, score);
        ASSERT_EQ(upload(who, place, answer(who, score)), 200);
    }
    std::vector<std::int64_t> runs;
    for (const auto& row : ranking()) runs.push_back(std::stoll(row.get("id").to_str()));
    ASSERT_EQ(runs.size(), 3u);
    // Shows that nothing has judged the replay before the restart, so a later Verified can only
    // come from the second service.
    EXPECT_EQ(service_->storage().replayOfRun(runs[0])->status, ReplayStatus::Pending);
    service_.reset();

    VerifierSettings verifier = stubSettings();
    verifier.workers = 1;
    verifier.queueCapacity = 1;
    start(verifier);
    // Only one of the three pending replays fits into a queue of capacity 1, so the call reports
    // 1. The loop below then needs the other two to be taken up without another call from the
    // test.
    EXPECT_EQ(service_->queue()->resumePending(), 1);
    for (const std::int64_t run : runs) {
        const auto record = checked(run);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, ReplayStatus::Verified) << run << ": " << record->reason;
    }
    // The worker gives its place back just after it stores the last result.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Bounded to 5 s, so that a place never given back fails the expectation below instead of
    // looping forever.
    while (service_->queue()->outstanding() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(service_->queue()->outstanding(), 0);
}

}  // namespace
}  // namespace ranking::test
