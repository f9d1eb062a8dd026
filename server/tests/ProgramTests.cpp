// The zarvok-ranking program itself: help, refusals at start-up with their exit codes, and a
// clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "Run.h"
#include "Storage.h"
#include "TestSupport.h"

namespace ranking::test {
namespace {

// Runs the built program as a child process and judges it from outside, by its exit code, its log
// file, its HTTP answers and the files it leaves. The start-up tests go through runToEnd, which
// spawns, waits and then reads the log; the serving tests spawn, poll over HTTP until an answer
// comes, act, then signal the child and reap it with waitExit. Each test has a TempDir of its own
// for log and database, so the tests share no state. The log is complete only once the child has
// exited, so final checks of its text come after waitExit.
struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Starts the program with `args` (and `tmpdir` as its temporary folder when given); its pid, its
// output collected in `outputFile`.
pid_t spawn(const std::vector<std::string>& args, const std::string& outputFile,
            const std::string& tmpdir = "") {
    // execv expects the program's own path as the first argument, so it goes ahead of the
    // caller's.
    std::vector<std::string> full = {ZARVOK_RANKING_BINARY};
    full.insert(full.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child sees the changed TMPDIR and the test process keeps
        // its own.
        if (!tmpdir.empty()) ::setenv("TMPDIR", tmpdir.c_str(), 1);
        // Mode "w" empties the file, so when a test starts the program again with the same path,
        // the log holds only the newer process's output.
        if (FILE* out = std::fopen(outputFile.c_str(), "w")) {
            // Both descriptors share one open file and so one write position; stdout and stderr
            // follow each other in the file and do not overwrite each other.
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        std::vector<char*> argv;
        // These pointers lead into the strings of `full`, which must stay unchanged until execv
        // has copied them.
        for (std::string& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
        // from the test process, which would otherwise run or be written twice. No test here
        // expects 127, so a program that cannot be started shows up as a wrong exit code.
        _exit(127);
    }
    return pid;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string and no error; processesWith relies on
    // this for processes that end while it looks at them.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blocks until the child ends and reaps it. A child ended by a signal gives -1, so a test that
// expects 0 also fails when the program crashes.
int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome runToEnd(const std::vector<std::string>& args, const TempDir& dir) {
    const std::string out = (dir.path() / "out.txt").string();
    // Each run reuses out.txt, which spawn empties, so the output read below belongs to this run
    // alone.
    const pid_t pid = spawn(args, out);
    Outcome o;
    // The wait has to come before the read, or the output could still be incomplete.
    o.exitCode = waitExit(pid);
    o.output = readFile(out);
    return o;
}

TEST(RankingProgram, HelpListsEveryOptionAndItsVariable) {
    TempDir dir;
    const Outcome o = runToEnd({"--help"}, dir);
    EXPECT_EQ(o.exitCode, 0);
    // Each text is looked up separately, so the order and layout of the help may change without
    // breaking the test.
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
                             "--verifier-user",
                             "--create-database",
                             "ZARVOK_RANKING_VERIFIER",
                             "ZARVOK_RANKING_VERIFIED_ONLY"})
        EXPECT_NE(o.output.find(text), std::string::npos) << text;
}

TEST(RankingProgram, StartUpFailuresSayWhatAndExitNonZero) {
    TempDir dir;
    const std::string db = (dir.path() / "rank.db").string();
    const std::string garbage = (dir.path() / "garbage.db").string();
    // The temporary stream is closed at the end of this statement, so all 4096 bytes are in the
    // file before a child opens it. A run of x cannot pass for SQLite, whose files begin with a
    // fixed header text.
    std::ofstream(garbage) << std::string(4096, 'x');

    // Keep a port busy for the whole test.
    httplib::Server blocker;
    // Binding is enough to occupy the port; the server never has to run. The object lives to the
    // end of the test, so the port stays taken through all the cases.
    const int busyPort = blocker.bind_to_any_port("127.0.0.1");
    ASSERT_GT(busyPort, 0);

    // `what` only labels a failure. `message` needs to appear somewhere in the combined output, so
    // the text around it is free to change.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // The expected codes fall into groups: 2 for arguments the program refuses, 3 for a database
    // it cannot open and 4 for an address it cannot listen on. Each case is otherwise given what
    // it needs to get as far as its own failure: the busy port, for instance, comes with a key and
    // a usable database path.
    const Case cases[] = {
        {"unknown option", {"--app-key", "K", "--colour"}, 2, "unknown option '--colour'"},
        {"missing value", {"--app-key", "K", "--port"}, 2, "--port needs a value"},
        {"no key", {"--database", db}, 2, "no application key"},
        {"not a database", {"--app-key", "K", "--database", garbage, "--port", "0"}, 3, "garbage.db"},
        {"database in a folder that does not exist",
         {"--app-key", "K", "--database", (dir.path() / "typo" / "rank.db").string(), "--port", "0"},
         3,
         "does not exist; check the path, or give --create-database"},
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
        // EXPECT lets the loop go on, so one wrong case does not hide the others.
        EXPECT_EQ(o.exitCode, c.exitCode) << c.what << ": " << o.output;
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.what << ": " << o.output;
    }
}

TEST(RankingProgram, ServesOnLoopbackAndStopsCleanlyOnSigterm) {
    TempDir dir;
    const int port = freeLoopbackPort();
    const std::string out = (dir.path() / "out.txt").string();
    // Asked to, it makes the database's folder.
    const pid_t pid = spawn({"--port", std::to_string(port), "--app-key", "ABCDEFGHIJKL", "--database",
                             (dir.path() / "new" / "rank.db").string(), "--create-database"},
                            out);
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/genrateranking_zarvok02?app_key=ABCDEFGHIJKL");
    // An empty result means that no HTTP response came, as while the port is still closed. Any
    // response ends the wait, whatever its status; the limit is 200 waits of 25 ms, about 5 s.
    for (int i = 0; i < 200 && !res; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res = client.Get("/genrateranking_zarvok02?app_key=ABCDEFGHIJKL");
    }
    ASSERT_TRUE(res) << readFile(out);
    EXPECT_EQ(res->status, 200);
    // The database was created a moment ago and holds no runs, so the ranking is an empty JSON
    // array.
    EXPECT_EQ(res->body, "[]");
    kill(pid, SIGTERM);
    // Waiting here gives the exit code and also makes sure the log and the database file are final
    // before the checks below.
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_NE(readFile(out).find("listening on http://127.0.0.1:" + std::to_string(port) + "/"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "new" / "rank.db"));
    // Every line of its log starts with the time it was written.
    const std::string log = readFile(out);
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_search(
            line, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z zarvok-ranking: )")))
            << line;
    // The loop above would pass on an empty log, so the count makes sure there were lines to
    // check.
    EXPECT_GE(count, 2) << log;
}

// A monitor asks whether the service and its database answer, without the app key.
TEST(RankingProgram, TheHealthCheckAnswersWhileTheDatabaseDoes) {
    TempDir dir;
    const int port = freeLoopbackPort();
    const std::string out = (dir.path() / "out.txt").string();
    const pid_t pid = spawn({"--port", std::to_string(port), "--app-key", "ABCDEFGHIJKL", "--base-path",
                             "/zarvok/", "--database", (dir.path() / "rank.db").string()},
                            out);
    httplib::Client client("127.0.0.1", port);
    // The base path was given with a slash at both ends and is joined to the route with just one.
    // The request carries no app_key, and status 200 is still expected.
    auto res = client.Get("/zarvok/health");
    for (int i = 0; i < 200 && !res; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res = client.Get("/zarvok/health");
    }
    ASSERT_TRUE(res) << readFile(out);
    EXPECT_EQ(res->status, 200);
    // The whole body is compared, so an added field or a changed order of fields fails here. The
    // version comes from the constant of the storage code, which keeps the test valid when the
    // schema moves on.
    EXPECT_EQ(res->body,
              "{\"status\":\"ok\",\"schema_version\":" + std::to_string(currentSchemaVersion) + "}");
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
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
    // This first request does two jobs: it is repeated until the service answers, and the answer
    // holds the identity that the later requests need.
    auto res = client.Get(("/makeuser_zarvok02" + key + "&nickname=alice").c_str());
    for (int i = 0; i < 200 && !res; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        res = client.Get(("/makeuser_zarvok02" + key + "&nickname=alice").c_str());
    }
    ASSERT_TRUE(res) << readFile(out);
    picojson::value identity;
    picojson::parse(identity, res->body);
    // to_str gives the plain text whether the JSON holds a number or a string, so the query does
    // not depend on which one the service sends.
    const std::string who =
        "&id=" + identity.get("id").to_str() + "&secret_id=" + identity.get("secret_id").to_str();
    std::string run = "/makescore_zarvok02" + key + who + "&code01=Karate01&code02=----";
    // Twelve plain K.O. wins.
    std::string answer = "answer {\"fights\":12,\"outcome\":1,\"run\":{";
    // One loop fills both the submitted run and the uploaded answer, so the two agree field by
    // field. With score 960 and 12 knockouts, all other fields are 0 in both.
    for (std::size_t f = 0; f < RunFieldCount; ++f) {
        const std::string value = f == ScoreSum ? "960" : f == CountKo ? "12" : "0";
        run += std::string("&") + runFieldNames[f] + "=" + value;
        // Only the fields ahead of CountFree01 belong in the answer, while the query takes them
        // all. The first name gets just an opening quote and later ones a comma before it, which
        // gives "a":960,"b":12 with no stray comma.
        if (f < CountFree01) answer += (f ? ",\"" : "\"") + std::string(runFieldNames[f]) + "\":" + value;
    }
    // The user id and the character repeat what the run was submitted with, so the answer speaks
    // of this player and this run.
    answer += "},\"user_id\":\"" + identity.get("id").to_str() +
              "\",\"character\":\"Karate01\",\"verified\":true}\n";
    // The run is stored before its replay is uploaded, because the upload has to find a run to
    // mark.
    ASSERT_EQ(client.Get(run.c_str())->status, 200);
    const auto upload = client.Post(("/uploadreplay_zarvok02" + key + who + "&place=1st").c_str(), answer,
                                    "application/octet-stream");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200) << upload->body;

    // The upload's 200 does not yet mean that the replay is verified, so the ranking is polled
    // until the mark shows, for at least 500 waits of 20 ms, or 10 s.
    bool verified = false;
    for (int i = 0; i < 500 && !verified; ++i) {
        const auto rows = client.Get(("/genrateranking_zarvok02" + key).c_str());
        verified = rows && rows->body.find("\"verified\":true") != std::string::npos;
        if (!verified) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(verified) << readFile(out);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    // Read after the exit, so lines written during the shutdown count too.
    EXPECT_NE(readFile(out).find("replays verified"), std::string::npos) << readFile(out);
}

// The pids of the running processes whose command line holds `text` (zombies are gone).
std::vector<pid_t> processesWith(const std::string& text) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // In /proc only the folders named by digits alone are processes; this skips entries such
        // as "self" and "meminfo".
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = readFile((entry.path() / "cmdline").string());
        // The kernel separates the arguments with NUL bytes. As spaces they let `text` match
        // across several arguments as well.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        const std::string stat = readFile((entry.path() / "stat").string());
        // The stat line reads like "42 (name) S 1", and the name may itself contain spaces and
        // brackets. Searching for the last ')' passes over them: in "42 (a) b) Z 1" it finds the
        // one before " Z", and the state letter stands two characters further on.
        const std::size_t state = stat.rfind(')');
        const bool zombie = state != std::string::npos && state + 2 < stat.size() && stat[state + 2] == 'Z';
        if (!zombie && cmdline.find(text) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

std::vector<std::string> verifierFolders(const std::filesystem::path& tmp) {
    std::vector<std::string> names;
    // rfind with position 0 tests only the start of the name, so this is a prefix check.
    for (const auto& entry : std::filesystem::directory_iterator(tmp))
        if (entry.path().filename().string().rfind("zarvok-verifier-", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// A service killed with SIGKILL cannot clean up: its verifier dies with it, and the next start
// removes the temporary folders it left.
TEST(RankingProgram, AKilledServiceTakesItsVerifierAlongAndTheNextStartSweepsItsFolders) {
    TempDir dir;
    // This path reaches the service through TMPDIR and not through its arguments, so a search of
    // the command lines for it does not find the service itself, only a verifier that was given a
    // path below it.
    const std::filesystem::path tmp = dir.path() / "tmp";
    std::filesystem::create_directories(tmp);
    // Reachable by the verifier's user (the service may run as root).
    std::filesystem::permissions(dir.path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Everyone may create entries here, but the sticky bit lets only an entry's owner, the
    // folder's owner or root remove it, as is usual for /tmp.
    std::filesystem::permissions(tmp, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const int port = freeLoopbackPort();
    const std::vector<std::string> args = {
        "--port",           std::to_string(port), "--app-key",
        "ABCDEFGHIJKL",     "--database",         (dir.path() / "rank.db").string(),
        "--verifier",       ZARVOK_VERIFIER_STUB, "--verifier-resources",
        dir.path().string()};
    const std::string out = (dir.path() / "out.txt").string();
    pid_t pid = spawn(args, out, tmp.string());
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
    for (std::size_t f = 0; f < RunFieldCount; ++f)
        run += std::string("&") + runFieldNames[f] + "=" +
               (f == ScoreSum  ? "960"
                : f == CountKo ? "12"
                               : "0");
    ASSERT_EQ(client.Get(run.c_str())->status, 200);
    // The body is meant to keep the stub busy, so that a verifier is still running when the
    // service is killed.
    ASSERT_EQ(client
                  .Post(("/uploadreplay_zarvok02" + key + who + "&place=1st").c_str(), "sleep 60",
                        "application/octet-stream")
                  ->status,
              200);
    std::vector<pid_t> verifiers;
    for (int i = 0; i < 200 && verifiers.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        verifiers = processesWith(tmp.string());
    }
    // Exactly one process and one folder must exist before the kill; otherwise the checks for
    // their disappearance would prove nothing.
    ASSERT_EQ(verifiers.size(), 1u) << readFile(out);
    ASSERT_EQ(verifierFolders(tmp).size(), 1u);

    kill(pid, SIGKILL);
    // The result is ignored, since a killed process gives -1. The wait itself matters: the old
    // service must be gone before the next one takes over its port and database.
    waitExit(pid);
    // The verifier is no child of the test, so waitpid cannot wait for it; its disappearance is
    // polled instead.
    for (int i = 0; i < 200 && !processesWith(tmp.string()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(processesWith(tmp.string()).empty()) << "the verifier outlived the killed service";
    // The name is kept so that the same folder can be looked for after the restart.
    const std::vector<std::string> left = verifierFolders(tmp);
    ASSERT_EQ(left.size(), 1u) << "a killed service leaves its folder";

    // The same arguments and TMPDIR as before, so the second service meets what the first one
    // left.
    pid = spawn(args, out, tmp.string());
    bool swept = false;
    for (int i = 0; i < 200 && !swept; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        swept = readFile(out).find("removed 1 temporary folders") != std::string::npos;
    }
    EXPECT_TRUE(swept) << readFile(out);
    // Only the old name has to be missing. The list need not be empty, as the new service may
    // already have a folder of its own.
    const std::vector<std::string> now = verifierFolders(tmp);
    EXPECT_EQ(std::count(now.begin(), now.end(), left.front()), 0) << "the stale folder is gone";
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_TRUE(verifierFolders(tmp).empty()) << "a clean stop leaves nothing";
}

}  // namespace
}  // namespace ranking::test
