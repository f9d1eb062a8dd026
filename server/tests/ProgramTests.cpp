// The zarvok-ranking program itself: help, refusals at start-up with their exit codes, and a
// clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Run.h"
#include "TestSupport.h"

namespace ranking::test {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Starts the program with `args`; its pid, its output collected in `outputFile`.
pid_t spawn(const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<std::string> full = {ZARVOK_RANKING_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        if (FILE* out = std::fopen(outputFile.c_str(), "w")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char*> argv;
        for (std::string& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome runToEnd(const std::vector<std::string>& args, const TempDir& dir) {
    const std::string out = (dir.path() / "out.txt").string();
    const pid_t pid = spawn(args, out);
    Outcome o;
    o.exitCode = waitExit(pid);
    o.output = readFile(out);
    return o;
}

TEST(RankingProgram, HelpListsEveryOptionAndItsVariable) {
    TempDir dir;
    const Outcome o = runToEnd({"--help"}, dir);
    EXPECT_EQ(o.exitCode, 0);
    for (const char* text : {"--host",
                             "--port",
                             "--base-path",
                             "--app-key",
                             "--database",
                             "postgresql://",
                             "--threads",
                             "--address-connections",
                             "ZARVOK_RANKING_ADDRESS_CONNECTIONS",
                             "--register-limit",
                             "--submit-limit",
                             "ZARVOK_RANKING_HOST",
                             "ZARVOK_RANKING_PORT",
                             "ZARVOK_RANKING_APP_KEYS",
                             "ZARVOK_RANKING_DATABASE",
                             "127.0.0.1",
                             "--upload-limit",
                             "--verifier",
                             "--verifier-resources",
                             "--verified-only",
                             "ZARVOK_RANKING_VERIFIER",
                             "ZARVOK_RANKING_VERIFIED_ONLY"})
        EXPECT_NE(o.output.find(text), std::string::npos) << text;
}

TEST(RankingProgram, StartUpFailuresSayWhatAndExitNonZero) {
    TempDir dir;
    const std::string db = (dir.path() / "rank.db").string();
    const std::string garbage = (dir.path() / "garbage.db").string();
    std::ofstream(garbage) << std::string(4096, 'x');

    // Keep a port busy for the whole test.
    httplib::Server blocker;
    const int busyPort = blocker.bind_to_any_port("127.0.0.1");
    ASSERT_GT(busyPort, 0);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"unknown option", {"--app-key", "K", "--colour"}, 2, "unknown option '--colour'"},
        {"missing value", {"--app-key", "K", "--port"}, 2, "--port needs a value"},
        {"no key", {"--database", db}, 2, "no application key"},
        {"not a database", {"--app-key", "K", "--database", garbage, "--port", "0"}, 3, "garbage.db"},
        {"database in a file's place",
         {"--app-key", "K", "--database", garbage + "/x.db", "--port", "0"},
         3,
         "x.db"},
        {"verifier that is no program",
         {"--app-key", "K", "--database", db, "--verifier", "/nonexistent/zarvok", "--verifier-resources",
          "/"},
         2,
         "is not an executable file"},
        {"port in use",
         {"--app-key", "K", "--database", db, "--port", std::to_string(busyPort)},
         4,
         "cannot listen on 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        const Outcome o = runToEnd(c.args, dir);
        EXPECT_EQ(o.exitCode, c.exitCode) << c.what << ": " << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.what << ": " << o.output;
    }
}

TEST(RankingProgram, ServesOnLoopbackAndStopsCleanlyOnSigterm) {
    TempDir dir;
    const int port = freeLoopbackPort();
    const std::string out = (dir.path() / "out.txt").string();
    const pid_t pid = spawn({"--port", std::to_string(port), "--app-key", "ABCDEFGHIJKL", "--database",
                             (dir.path() / "rank.db").string()},
                            out);
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/genrateranking_zarvok02?app_key=ABCDEFGHIJKL");
    for (int i = 0; i < 200 && !res; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res = client.Get("/genrateranking_zarvok02?app_key=ABCDEFGHIJKL");
    }
    ASSERT_TRUE(res) << readFile(out);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "[]");
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_NE(readFile(out).find("listening on http://127.0.0.1:" + std::to_string(port) + "/"),
              std::string::npos);
}

TEST(RankingProgram, WithAVerifierAnUploadedReplayMarksItsRun) {
    TempDir dir;
    const int port = freeLoopbackPort();
    const std::string out = (dir.path() / "out.txt").string();
    const pid_t pid = spawn({"--port", std::to_string(port), "--app-key", "ABCDEFGHIJKL", "--database",
                             (dir.path() / "rank.db").string(), "--verifier", ZARVOK_VERIFIER_STUB,
                             "--verifier-resources", dir.path().string()},
                            out);
    httplib::Client client("127.0.0.1", port);
    const std::string key = "?app_key=ABCDEFGHIJKL";
    auto res = client.Get(("/makeuser_zarvok02" + key + "&nickname=alice").c_str());
    for (int i = 0; i < 200 && !res; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res = client.Get(("/makeuser_zarvok02" + key + "&nickname=alice").c_str());
    }
    ASSERT_TRUE(res) << readFile(out);
    picojson::value identity;
    picojson::parse(identity, res->body);
    const std::string who =
        "&id=" + identity.get("id").to_str() + "&secret_id=" + identity.get("secret_id").to_str();
    std::string run = "/makescore_zarvok02" + key + who + "&code01=Karate01&code02=----";
    // Twelve plain K.O. wins.
    std::string answer = "answer {\"fights\":12,\"outcome\":1,\"run\":{";
    for (std::size_t f = 0; f < RunFieldCount; ++f) {
        const std::string value = f == ScoreSum ? "960" : f == CountKo ? "12" : "0";
        run += std::string("&") + runFieldNames[f] + "=" + value;
        if (f < CountFree01) answer += (f ? ",\"" : "\"") + std::string(runFieldNames[f]) + "\":" + value;
    }
    answer += "},\"user_id\":\"" + identity.get("id").to_str() +
              "\",\"character\":\"Karate01\",\"verified\":true}\n";
    ASSERT_EQ(client.Get(run.c_str())->status, 200);
    const auto upload = client.Post(("/uploadreplay_zarvok02" + key + who + "&place=1st").c_str(), answer,
                                    "application/octet-stream");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200) << upload->body;

    bool verified = false;
    for (int i = 0; i < 500 && !verified; ++i) {
        const auto rows = client.Get(("/genrateranking_zarvok02" + key).c_str());
        verified = rows && rows->body.find("\"verified\":true") != std::string::npos;
        if (!verified) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(verified) << readFile(out);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_NE(readFile(out).find("replays verified"), std::string::npos) << readFile(out);
}

}  // namespace
}  // namespace ranking::test
