// Test support for the ranking service.
#include "TestSupport.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace ranking::test {

namespace fs = std::filesystem;

// mkdtemp replaces the six X characters inside the buffer itself, so the pattern must be a
// writable string and path_ is taken from it only after the call.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zarvok-ranking-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload reports a failed removal without throwing, since an exception leaving a
// destructor would end the test process.
TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

// Binding to port 0 makes the kernel pick a port, and getsockname then reads the choice back into
// addr in network byte order, hence ntohs.
int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(s);
        throw std::runtime_error("no free loopback port");
    }
    ::close(s);
    return ntohs(addr.sin_port);
}

namespace {

// Runs a program (as `user` when given) and waits; its exit status, -1 if it did not start.
int runProgram(const std::vector<std::string>& args, const std::string& user = "",
               const std::string& log = "/dev/null") {
    // argv holds bare pointers into these strings, so the vector must be complete before argv is
    // filled and must not change afterwards.
    std::vector<std::string> full;
    // With user "nobody" the command becomes runuser -u nobody -- program args. The "--" ends
    // runuser's own options, so that flags such as -D reach the program.
    if (!user.empty()) full = {"runuser", "-u", user, "--"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (FILE* out = std::fopen(log.c_str(), "a")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        // execvp returns only on failure. _exit then leaves without running the exit handlers or
        // flushing the stdio buffers copied from the parent, and the caller sees status 127.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit status and also gives -1, so callers need only
    // compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A set ZARVOK_PG_BIN is returned as it stands and skips the search. A missing /usr/lib/postgresql
// only sets ec, which leaves the list empty and the result "".
std::string findPostgresBin() {
    if (const char* env = std::getenv("ZARVOK_PG_BIN")) return env;
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(entry.path() / "bin" / "initdb") && fs::exists(entry.path() / "bin" / "pg_ctl"))
            found.push_back(entry.path() / "bin");
    if (found.empty()) return "";
    // Paths sort as text, so with folders 14 and 16 the one under 16 comes last and is used.
    std::sort(found.begin(), found.end());
    return found.back().string();
}

std::unique_ptr<PostgresCluster>& sharedCluster() {
    static std::unique_ptr<PostgresCluster> cluster;
    return cluster;
}

std::string& reason() {
    static std::string why;
    return why;
}

}  // namespace

// Only the first call tries to start a server. A failure is remembered too: later calls return
// nullptr at once, and reason() keeps the text that start() wrote.
PostgresCluster* PostgresCluster::shared() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<PostgresCluster> cluster(new PostgresCluster());
        if (cluster->start(reason())) sharedCluster() = std::move(cluster);
    }
    return sharedCluster().get();
}

const std::string& PostgresCluster::unavailableReason() {
    return reason();
}

bool PostgresCluster::start(std::string& why) {
    bin_ = findPostgresBin();
    if (bin_.empty()) {
        why =
            "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; "
            "scripts/install-deps.sh installs it)";
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "zarvok-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "cannot make a temporary folder";
        return false;
    }
    dir_ = pattern;
    // initdb refuses to run as root: the cluster then belongs to the unprivileged "nobody".
    std::string user;
    if (geteuid() == 0) {
        // The handover must come before initdb, which runs as this user and creates its data
        // folder inside dir_.
        const passwd* pw = getpwnam("nobody");
        if (!pw || chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
            why = "running as root and cannot hand the cluster folder to the user nobody";
            return false;
        }
        user = "nobody";
    }
    port_ = freeLoopbackPort();
    const std::string data = (dir_ / "data").string(), log = (dir_ / "server.log").string();
    // The superuser name and the trust setting match the URLs built in createDatabase(), which
    // carry the user zarvok and no password.
    if (runProgram({bin_ + "/initdb", "-D", data, "-U", "zarvok", "--auth=trust", "-E", "UTF8", "--no-locale",
                    "--no-sync"},
                   user) != 0) {
        why = "initdb failed";
        return false;
    }
    // The Unix socket goes into the cluster's own folder, and -F turns fsync off, which is
    // acceptable for data that is thrown away.
    const std::string serverOptions =
        "-k " + dir_.string() + " -p " + std::to_string(port_) + " -h 127.0.0.1 -F -c max_connections=300";
    if (runProgram({bin_ + "/pg_ctl", "-D", data, "-o", serverOptions, "-l", log, "-w", "start"}, user) !=
        0) {
        why = "pg_ctl could not start the server (see its log in " + log + ")";
        return false;
    }

    // The reaper waits until this process is gone (its end of the pipe closes), then stops the
    // server and removes the folder.
    int fds[2];
    if (pipe(fds) != 0) {
        why = "pipe failed";
        return false;
    }
    // The command is built before the fork, so the child only has to execute it. The semicolon
    // lets rm run even if pg_ctl fails.
    const std::string stop = (user.empty() ? "" : "runuser -u " + user + " -- ") + bin_ + "/pg_ctl -D '" +
                             data + "' -m immediate -w stop >/dev/null 2>&1; rm -rf '" + dir_.string() + "'";
    const pid_t reaper = fork();
    if (reaper == 0) {
        ::close(fds[1]);
        setsid();  // outside the test's process group, so a kill of the group reaches it last
        char byte;
        // Nothing is ever written to the pipe, so read blocks until end of file. That is why the
        // child closed its own copy of the write end first.
        while (::read(fds[0], &byte, 1) > 0) {
        }
        execl("/bin/sh", "sh", "-c", stop.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[0]);
    reaperPipe_ = fds[1];
    return true;
}

PostgresCluster::~PostgresCluster() {
    // Closing the pipe lets the reaper stop the server; wait for it so nothing is left behind.
    if (reaperPipe_ >= 0) ::close(reaperPipe_);
    int status = 0;
    // wait collects any child of this process and the loop normally ends when none is left, so
    // other children still running would hold it up too.
    while (wait(&status) > 0 || errno == EINTR) {
    }
}

std::string PostgresCluster::createDatabase() {
    // In process 4242 the first call gives zarvok_test_4242_1 and the next zarvok_test_4242_2.
    const std::string name = "zarvok_test_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    const std::string admin = "postgresql://zarvok@127.0.0.1:" + std::to_string(port_) + "/postgres";
    query(admin, "CREATE DATABASE " + name);
    return "postgresql://zarvok@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

// Each call opens and closes its own connection. Rows come back with a newline after each, so
// values 3 and 7 give "3\n7\n"; a command without rows gives "". Failures throw, but only after
// the connection is released.
std::string PostgresCluster::query(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    std::string out, error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult* r = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
        } else if (status != PGRES_COMMAND_OK) {
            error = PQerrorMessage(conn);
        }
        PQclear(r);
    }
    PQfinish(conn);
    if (!error.empty()) throw std::runtime_error("PostgreSQL: " + error);
    return out;
}

ServiceUnderTest::ServiceUnderTest(std::unique_ptr<Storage> storage, ServiceSettings service,
                                   HttpSettings http, VerifierSettings verifier)
    : storage_(std::move(storage)) {
    service_ = std::make_unique<RankingService>(*storage_, std::move(service));
    if (!verifier.program.empty()) {
        // The callback reaches through service_, so the service has to exist before the queue.
        queue_ = std::make_unique<VerificationQueue>(*storage_, std::move(verifier),
                                                     [this] { service_->runVerified(); });
        service_->setReplaySink(queue_.get());
    }
    // Host and port from the caller are overwritten; tests learn the real port from port().
    http.host = "127.0.0.1";
    http.port = 0;
    front_ = std::make_unique<HttpFront>(*service_, http);
    // Binding happens before the thread starts, so a failure throws while there is no thread to
    // join.
    if (const auto error = front_->bind()) throw std::runtime_error(*error);
    thread_ = std::thread([this] { front_->run(); });
    while (!front_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters: stop() lets run() return so that join() can finish, and the queue goes while
// the service its callback uses still exists.
ServiceUnderTest::~ServiceUnderTest() {
    front_->stop();
    thread_.join();
    queue_.reset();  // kills a verifier still running
}

// Every request uses a fresh client, with limits of 5 seconds to connect and 15 to read. A
// transport failure shows up in the Result, which must be checked before its response is used.
httplib::Result ServiceUnderTest::get(const std::string& target) {
    httplib::Client client("127.0.0.1", port());
    client.set_connection_timeout(5);
    client.set_read_timeout(15);
    return client.Get(target.c_str());
}

httplib::Result ServiceUnderTest::post(const std::string& target, const std::string& body) {
    httplib::Client client("127.0.0.1", port());
    client.set_connection_timeout(5);
    client.set_read_timeout(15);
    return client.Post(target.c_str(), body, "application/octet-stream");
}

}  // namespace ranking::test
