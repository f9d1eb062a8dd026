// Reliability of the real zarvok-ranking process on loopback: a bounded load of mixed reads,
// registrations and writes from many connections, and SIGKILL under write load with restarts.
// Every acknowledged write must be in the database afterwards, and the database intact.
// ZARVOK_LOAD_SECONDS and ZARVOK_LOAD_CONNECTIONS lengthen or widen the load run.
#include <gtest/gtest.h>
#include <httplib.h>
#include <picojson.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "TestSupport.h"

namespace ranking::test {
namespace {

using Clock = std::chrono::steady_clock;
// Given to the child as --app-key and put into each request target, so the two match.
const std::string appKey = "ABCDEFGHIJKL";

// An unset or empty variable gives the fallback. Text that does not begin with a number becomes 0,
// not the fallback.
int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The service as a child process on a free loopback port.
class ServiceProcess {
  public:
    // Returns once the service has answered a request, so callers can connect at once. The
    // arguments are built before the fork, which leaves the child little to do before execv.
    ServiceProcess(const std::string& database, int threads) : port_(freeLoopbackPort()) {
        const std::vector<std::string> args = {
            ZARVOK_RANKING_BINARY, "--port", std::to_string(port_), "--app-key", appKey, "--database",
            database, "--threads", std::to_string(threads), "--register-limit", "0", "--submit-limit", "0",
            // Every load client comes from this one address.
            "--address-connections", "0"};
        pid_ = fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            // execv wants non-const pointers but does not change the strings, so the cast does no
            // harm.
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // Only stdout is dropped; stderr still goes to the test's own, so error messages stay
            // visible.
            if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        httplib::Client probe("127.0.0.1", port_);
        for (int i = 0; i < 2000; ++i) {  // up to 20 s on a busy machine
            // Any HTTP response counts as started, since a result is true as soon as a response
            // arrives, whatever its status.
            if (probe.Get("/genrateranking_zarvok02?app_key=" + appKey)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A constructor cannot use the ASSERT macros, which return from the function. The failure
        // is recorded and the test goes on.
        ADD_FAILURE() << "the service did not start";
    }
    ~ServiceProcess() {
        // After an explicit stop pid_ is -1, so the process is not signalled a second time.
        if (pid_ > 0) stop(SIGTERM);
    }
    int port() const { return port_; }
    // Sends `sig` and waits for the process; its exit status (or 128 + the signal).
    int stop(int sig) {
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    int port_;
    pid_t pid_ = -1;
};

struct Identity {
    std::string id, secret;
};

// Gives nothing when no response came, the status is not 200 or the body is not JSON. The nickname
// goes into the URL unescaped, so callers pass plain letters and digits.
std::optional<Identity> registerOn(httplib::Client& client, const std::string& nickname) {
    auto res = client.Get("/makeuser_zarvok02?app_key=" + appKey + "&nickname=" + nickname);
    if (!res || res->status != 200) return std::nullopt;
    picojson::value v;
    if (!picojson::parse(v, res->body).empty()) return std::nullopt;
    return Identity{v.get("id").to_str(), v.get("secret_id").to_str()};
}

// A run of twelve wins on decision: its score may lie anywhere in a wide range, so each
// write can carry a score of its own.
std::string runTarget(const Identity& who, std::int64_t score) {
    std::string q = "/makescore_zarvok02?app_key=" + appKey + "&id=" + who.id + "&secret_id=" + who.secret +
                    "&code01=Load%20Tester&code02=The%20Boredom&score_sum=" + std::to_string(score) +
                    "&count_ko=0&count_decision=12";
    // The three fields written out above are the ones ahead of CountShorttimeKo; the loop sends
    // the rest as 0, so a field added to the end of the list is included without a change here.
    for (std::size_t f = CountShorttimeKo; f < RunFieldCount; ++f)
        q += std::string("&") + runFieldNames[f] + "=0";
    return q;
}

// Every stored score, for the checks of acknowledged writes.
std::multiset<std::int64_t> storedScores(const std::string& database) {
    // A multiset keeps duplicates, so a run stored twice shows as a count of 2 and does not vanish
    // into one entry.
    std::multiset<std::int64_t> scores;
    // The same prefix tells a server address from a file path, so callers need not say which
    // engine they use.
    if (database.rfind("postgresql://", 0) == 0) {
        std::istringstream rows(PostgresCluster::query(database, "SELECT score_sum FROM runs"));
        for (std::string line; std::getline(rows, line);) scores.insert(std::stoll(line));
        return scores;
    }
    // Opened read-only, so the check cannot change the database it judges.
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT score_sum FROM runs", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) scores.insert(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return scores;
}

// Reorders `v`, which is why it is not const. The index is p times the size, held to the last
// element: for 200 values p 0.5 takes index 100, and p 1.0 gives 200, cut to 199, the maximum.
// nth_element puts the right value at that index without sorting the rest.
double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

enum class Engine { SQLite, PostgreSQL };

class RankingReliabilityTest : public ::testing::TestWithParam<Engine> {
  protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            PostgresCluster* cluster = PostgresCluster::shared();
            // A skip in SetUp keeps the test body from running, so a machine without PostgreSQL
            // still passes the SQLite half.
            if (!cluster) GTEST_SKIP() << "PostgreSQL run skipped: " << PostgresCluster::unavailableReason();
            database_ = cluster->createDatabase();
        } else {
            database_ = (dir_.path() / "ranking.db").string();
        }
    }

    // Opens the database within the test process, so the tests call it after the service has
    // stopped. An empty string means that no problem was found.
    std::string integrity() { return openStorage(database_)->integrityProblems(); }

    TempDir dir_;
    std::string database_;
};

TEST_P(RankingReliabilityTest, ManyConnectionsMixingReadsAndWritesLoseNothing) {
    const int connections = envInt("ZARVOK_LOAD_CONNECTIONS", 200);
    const int seconds = envInt("ZARVOK_LOAD_SECONDS", 10);
    // Each client holds its connection open for the whole run, so the service gets more threads
    // than there are clients: 216 for the default 200.
    ServiceProcess service(database_, connections + 16);

    std::atomic<std::int64_t> nextScore{1}, errors{0}, registrations{0}, reads{0};
    std::string firstError;
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::vector<double> latencies;
    // Fixed before the first client starts, so all of them stop at the same moment however late
    // they began.
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < connections; ++c) {
        // `c` is copied because the loop changes it while the threads run; everything else is
        // shared by reference and outlives them, as they are joined below.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", service.port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30);
            // Seeded with the client's number, so each client draws the same sequence of requests
            // in every run.
            std::mt19937 random(static_cast<unsigned>(c));
            // Scores and times are collected per thread and merged once at the end, so the shared
            // lock does not slow the clients or distort the latencies.
            std::vector<std::int64_t> mine;
            std::vector<double> times;
            auto who = registerOn(client, "load" + std::to_string(c));
            if (!who) ++errors;
            while (who && Clock::now() < until) {
                const int pick = static_cast<int>(random() % 10);
                const auto t0 = Clock::now();
                bool ok = false;
                if (pick < 5) {  // half reads
                    auto res = client.Get("/genrateranking_zarvok02?app_key=" + appKey);
                    ok = res && res->status == 200 && res->body.front() == '[';
                    ++reads;
                } else if (pick < 6) {  // a tenth registrations
                    ok = registerOn(client, "new" + std::to_string(c)).has_value();
                    ++registrations;
                } else {  // the rest writes, each with a score of its own
                    // The shared counter gives out each number once, so a score identifies one
                    // write when the database is read back.
                    const std::int64_t score = nextScore++;
                    auto res = client.Get(runTarget(*who, score));
                    // Status 200 is not enough: the write counts as acknowledged only when the
                    // body's error field is empty too.
                    ok = res && res->status == 200 && res->body.find("\"error\":\"\"") != std::string::npos;
                    if (ok) mine.push_back(score);
                }
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // Only the failure that raises the counter from 0 writes the text, so later ones
                // do not replace it.
                if (!ok && errors++ == 0) {
                    std::lock_guard lock(mutex);
                    firstError = "request kind " + std::to_string(pick) + " failed";
                }
            }
            std::lock_guard lock(mutex);
            acknowledged.insert(acknowledged.end(), mine.begin(), mine.end());
            latencies.insert(latencies.end(), times.begin(), times.end());
        });
    }
    for (std::thread& t : clients) t.join();
    // The service must have ended before storedScores and integrity open the database, and exit
    // code 0 shows that it shut down in order after the load.
    EXPECT_EQ(service.stop(SIGTERM), 0);

    const std::multiset<std::int64_t> stored = storedScores(database_);
    std::size_t missing = 0;
    // An acknowledged score must be stored exactly once, so a lost run and a doubled one both
    // count as missing.
    for (const std::int64_t score : acknowledged) missing += stored.count(score) == 1 ? 0 : 1;
    EXPECT_EQ(errors.load(), 0) << firstError;
    EXPECT_EQ(missing, 0u);
    // No request was cut off here, so the database may hold no run beyond the acknowledged ones
    // either.
    EXPECT_EQ(stored.size(), acknowledged.size());
    EXPECT_EQ(integrity(), "");
    const double total = static_cast<double>(latencies.size());
    // The percentile calls reorder the same vector in no fixed order. That does not matter,
    // because each selects its own value from any arrangement.
    std::printf(
        "load: %d connections, %d s: %.0f requests (%.0f/s; %lld reads, %zu writes, %lld "
        "registrations), %lld errors, latency ms p50 %.2f p90 %.2f p99 %.2f max %.2f\n",
        connections, seconds, total, total / seconds, static_cast<long long>(reads.load()),
        acknowledged.size(), static_cast<long long>(registrations.load()),
        static_cast<long long>(errors.load()), percentile(latencies, 0.5), percentile(latencies, 0.9),
        percentile(latencies, 0.99), percentile(latencies, 1.0));
}

TEST_P(RankingReliabilityTest, KilledUnderWriteLoadTwentyTimesNoAcknowledgedRunIsLost) {
    const int kills = envInt("ZARVOK_KILLS", 20);
    // The writers register once, with a service that ends at the close of this block. Their
    // identities live in the database, so they stay usable through all the kills.
    std::vector<Identity> writers;
    {
        ServiceProcess service(database_, 32);
        httplib::Client client("127.0.0.1", service.port());
        for (int w = 0; w < 8; ++w) {
            auto who = registerOn(client, "writer" + std::to_string(w));
            ASSERT_TRUE(who);
            writers.push_back(*who);
        }
    }
    // Lives outside the rounds, so no score is ever used again after a restart.
    std::atomic<std::int64_t> nextScore{1};
    std::vector<std::int64_t> acknowledged;
    std::mt19937 random(20261224);
    for (int round = 0; round < kills; ++round) {
        // Each round opens the database just as the previous SIGKILL left it; a service that
        // cannot start on it is reported by the constructor.
        ServiceProcess service(database_, 32);
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::vector<std::thread> threads;
        for (const Identity& who : writers) {
            threads.emplace_back([&, who] {
                httplib::Client client("127.0.0.1", service.port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                client.set_tcp_nodelay(true);
                while (!stop) {
                    const std::int64_t score = nextScore++;
                    auto res = client.Get(runTarget(who, score));
                    if (res && res->status == 200 && res->body.find("\"error\":\"\"") != std::string::npos) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(score);
                    } else if (!res) {
                        // Once the service is dead, requests fail at once. The short pause keeps
                        // the writers from spinning until they are told to stop.
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            });
        }
        // The kill comes 100 to 399 ms into the writing, so it hits the service at a different
        // point from round to round. The fixed seed repeats the same delays in every run.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        // 137 proves that the signal ended the process, and not an exit or a crash of its own
        // before it.
        EXPECT_EQ(service.stop(SIGKILL), 128 + SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // writers see the dead socket
        stop = true;
        // Joined before the round ends, because the threads refer to its service, mutex and stop
        // flag.
        for (std::thread& t : threads) t.join();
    }
    ServiceProcess restarted(database_, 8);  // opens (and for SQLite recovers) the database
    restarted.stop(SIGTERM);

    const std::multiset<std::int64_t> stored = storedScores(database_);
    std::size_t missing = 0;
    // Only acknowledged scores are looked up. A run may have been stored just before the kill with
    // its answer lost, so the total may be higher than the acknowledged count and is not compared.
    for (const std::int64_t score : acknowledged) missing += stored.count(score) == 1 ? 0 : 1;
    // Asks for more than one acknowledged write per kill on average, at least 21 for 20 kills;
    // without writes the check for missing runs would pass for nothing.
    EXPECT_GT(acknowledged.size(), static_cast<std::size_t>(kills));
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(integrity(), "");
    std::printf(
        "kills: %d SIGKILLs under write load, %zu acknowledged runs, %zu stored, %zu "
        "missing\n",
        kills, acknowledged.size(), stored.size(), missing);
}

// The empty prefix keeps the test names short, and the function supplies the engine as their
// ending, as in /SQLite.
INSTANTIATE_TEST_SUITE_P(, RankingReliabilityTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace ranking::test
