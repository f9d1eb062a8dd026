// The sandboxed verifier process, the comparison of its answer with the submitted run, and the
// verification queue.
#include "Verifier.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <picojson.h>

#include "Text.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace ranking {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The verifier's "outcome" of a fight the player won.
constexpr double playerWonOutcome = 1;

// A temporary folder for one verifier run: the replay file and the child's home.
class Workspace {
  public:
    explicit Workspace(const std::string& root) {
        std::error_code ec;
        const fs::path under = root.empty() ? fs::temp_directory_path(ec) : fs::path(root);
        std::string pattern = (under / "zarvok-verify-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Workspace() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int fds[2];
        // Close-on-exec from the moment of creation: another worker may fork at any time, and its
        // verifier must not inherit these ends, or the reader here would wait for an end of file
        // that comes late.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0], write = fds[1];
        return true;
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
    void closeWrite() {
        if (write >= 0) ::close(write);
        // Marks the end as closed so the destructor does not close the same number again, which by
        // then may belong to another thread's file.
        write = -1;
    }
};

// Writes all of `text` (async-signal-safe, for the child before exec).
bool writeAll(int fd, const char* text, std::size_t size) {
    // write may take only a part of the text, so it goes on from where the last call stopped.
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text += n, size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, text.data(), text.size());
    ::close(fd);
    return ok;
}

// In the child: a network namespace of its own (no interface but a down loopback). Needs
// CAP_SYS_ADMIN, or else a user namespace of its own first, mapping only this user.
bool isolateNetwork(const std::string& uidMap, const std::string& gidMap) {
    if (::unshare(CLONE_NEWNET) == 0) return true;
    // Asking for a user namespace needs a process with a single thread, which the child is after
    // fork even though the service has several.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    // Without a mapping this user could create no file; map it to itself.
    writeProcFile("/proc/self/setgroups", "deny");
    return writeProcFile("/proc/self/uid_map", uidMap) && writeProcFile("/proc/self/gid_map", gidMap);
}

// The user a verifier runs as instead of root.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<Account> lookUpAccount(const std::string& name) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return Account{found->pw_uid, found->pw_gid};
}

// Hands the workspace to the verifier's user: its home must be writable by it.
bool handOver(const fs::path& folder, const Account& to) {
    bool ok = ::lchown(folder.c_str(), to.uid, to.gid) == 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        ok = ::lchown(it->path().c_str(), to.uid, to.gid) == 0 && ok;
    return ok && !ec;
}

void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// The reason quotes text out of the replay (a claimed character, a user id): one line of
// bounded length before it goes to the log and the database.
// Also valid UTF-8, which a PostgreSQL text column insists on.
std::string logSafe(const std::string& text) {
    constexpr std::size_t maxLength = 400;
    // Moves the cut back to the start of a character: if a three-byte one begins at byte 399, byte
    // 400 is a continuation byte and the cut becomes 399.
    std::size_t cut = std::min(text.size(), maxLength);
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    // When the kept part is not well-formed, every byte of 0x80 and above becomes '?', since what
    // remains is then plain ASCII.
    const bool utf8 = utf8Length(text.substr(0, cut)).has_value();
    std::string out;
    for (const char c : text.substr(0, cut)) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x20 || b == 0x7f || (!utf8 && b >= 0x80) ? '?' : c;
    }
    if (cut < text.size()) out += "...";
    return out;
}

}  // namespace

VerifierRun runVerifier(const VerifierSettings& settings, const std::string& replay,
                        const std::atomic<bool>* stop) {
    VerifierRun result;
    // Run as root, the service hands the verifier to an unprivileged user: a replay is outside
    // input, and root's verifier could write the database (and everything else).
    std::optional<Account> account;
    if (::geteuid() == 0) {
        account = lookUpAccount(settings.user);
        if (!account || account->uid == 0) {
            result.problem =
                "no unprivileged user \"" + settings.user + "\" to run the verifier as (--verifier-user)";
            return result;
        }
    }
    Workspace work(settings.workRoot);
    if (work.path().empty()) {
        result.problem = "no temporary folder";
        return result;
    }
    const fs::path home = work.path() / "home";
    std::error_code ec;
    for (const fs::path& folder : {home / ".config", home / ".local" / "share", home / ".cache",
                                   work.path() / "tmp", work.path() / "run"})
        fs::create_directories(folder, ec);
    fs::permissions(work.path() / "run", fs::perms::owner_all, ec);
    const fs::path file = work.path() / "upload.replay";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(replay.data(), static_cast<std::streamsize>(replay.size()));
        if (!out) {
            result.problem = "cannot write the replay to a temporary file";
            return result;
        }
    }
    if (account && !handOver(work.path(), *account)) {
        result.problem = "cannot hand the temporary folder to the user " + settings.user;
        return result;
    }

    // Everything the child needs is made before fork: after it, only system calls.
    std::vector<std::string> args = {settings.program,   "--headless", "--resources",
                                     settings.resources, "--verify",   file.string()};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                    "SDL_AUDIODRIVER=dummy",
                                    "HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
                                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                                    "XDG_RUNTIME_DIR=" + (work.path() / "run").string(),
                                    "TMPDIR=" + (work.path() / "tmp").string()};
    env.insert(env.end(), settings.extraEnvironment.begin(), settings.extraEnvironment.end());
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string uidMap = std::to_string(::geteuid()) + " " + std::to_string(::geteuid()) + " 1";
    const std::string gidMap = std::to_string(::getegid()) + " " + std::to_string(::getegid()) + " 1";
    const std::string workDir = work.path().string();
    const rlim_t cpu = static_cast<rlim_t>(settings.cpuSeconds);
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit memoryLimit{settings.memoryBytes, settings.memoryBytes};
    const rlimit noCore{0, 0};
    const pid_t service = ::getpid();

    Pipe output, status;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0 || !output.open() || !status.open()) {
        if (devNull >= 0) ::close(devNull);
        result.problem = "cannot make the pipes";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(devNull);
        result.problem = std::string("fork failed: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        const char isolated = isolateNetwork(uidMap, gidMap) ? '1' : '0';
        ::setrlimit(RLIMIT_CPU, &cpuLimit);
        if (settings.memoryBytes > 0) ::setrlimit(RLIMIT_AS, &memoryLimit);
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::dup2(devNull, 0);
        ::dup2(output.write, 1);
        ::dup2(devNull, 2);
        int report = status.write;
        if (report != 3) report = ::dup3(status.write, 3, O_CLOEXEC);
        ::close_range(4, ~0U, 0);
        writeAll(report, &isolated, 1);
        bool ready = true;
        if (account)
            ready =
                ::setgroups(0, nullptr) == 0 && ::setgid(account->gid) == 0 && ::setuid(account->uid) == 0;
        // Nothing it runs gains privileges, and it dies with the service (even a killed one):
        // set last, because a change of credentials clears the parent-death signal.
        ready = ready && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0;
        if (ready && ::getppid() != service) ::_exit(127);  // the service ended before the signal was set
        if (ready && ::chdir(workDir.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        writeAll(report, "E", 1);
        writeAll(report, reinterpret_cast<const char*>(&error), sizeof error);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(devNull);
    output.closeWrite();
    status.closeWrite();

    // The status pipe closes at exec (or at the child's end).
    char report[1 + 1 + sizeof(int)] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got < sizeof report && (n = ::read(status.read, report + got, sizeof report - got)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got += static_cast<std::size_t>(n);
    }
    result.networkIsolated = got >= 1 && report[0] == '1';
    if (got >= 2 && report[1] == 'E') {
        int error = 0;
        std::memcpy(&error, report + 2, sizeof error);
        result.problem = "cannot run " + settings.program + ": " + std::strerror(error);
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
    result.started = true;
    result.unprivileged = account.has_value();

    const auto deadline = Clock::now() + settings.wallTime;
    const auto stopped = [&] { return stop && stop->load(); };
    bool ended = false;
    char buf[4096];
    while (!ended) {
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
        if (stopped()) break;
        pollfd p{output.read, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        const ssize_t n = ::read(output.read, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            break;
        }
        const std::size_t room = settings.outputLimit - std::min(settings.outputLimit, result.output.size());
        result.output.append(buf, std::min(room, static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) > room) {
            result.outputTooLong = true;
            break;
        }
    }
    // The output is closed (or given up on): the process must end within the same time.
    int wstatus = 0;
    pid_t done = 0;
    while (ended && (done = ::waitpid(pid, &wstatus, WNOHANG)) == 0) {
        if (Clock::now() >= deadline) {
            result.timedOut = true;
            break;
        }
        if (stopped()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done != pid) {
        killGroup(pid);
        while ((done = ::waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
        }
    } else {
        ::kill(-pid, SIGKILL);  // anything the verifier left behind in its group
    }
    if (WIFEXITED(wstatus)) result.exitCode = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

std::optional<std::string> judgeVerifierRun(const VerifierRun& run, const ReplayJob& job,
                                            std::chrono::seconds wallTime) {
    if (!run.started) return "the verifier could not be started: " + run.problem;
    if (run.timedOut) return "the verifier did not finish within " + std::to_string(wallTime.count()) + " s";
    if (run.outputTooLong) return std::string("the verifier's answer is too long");
    if (run.signal != 0)
        return "the verifier was ended by signal " + std::to_string(run.signal) + " (a CPU or memory limit)";

    // The answer is the last line that is a JSON object; the program may log before it.
    picojson::value answer;
    std::size_t end = run.output.size();
    while (end > 0 && !answer.is<picojson::object>()) {
        const std::size_t start = run.output.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        const std::string line = run.output.substr(from, end - from);
        if (!line.empty() && line.front() == '{') {
            picojson::value v;
            if (picojson::parse(v, line).empty() && v.is<picojson::object>()) answer = v;
        }
        end = start == std::string::npos ? 0 : start;
    }
    if (!answer.is<picojson::object>())
        return "the verifier gave no answer (exit code " + std::to_string(run.exitCode) + ")";
    const picojson::value& verified = answer.get("verified");
    if (!verified.is<bool>() || !verified.get<bool>()) {
        const picojson::value& reason = answer.get("reason");
        return "the replay does not verify: " +
               (reason.is<std::string>() ? reason.get<std::string>() : std::string("no reason given"));
    }
    if (run.exitCode != 0) return "the verifier exited with code " + std::to_string(run.exitCode);

    const picojson::value& userId = answer.get("user_id");
    if (!userId.is<std::string>()) return std::string("the verifier did not say who recorded the replay");
    if (job.publicId.empty() || userId.get<std::string>() != job.publicId)
        return "the replay was recorded by another player (user id \"" + userId.get<std::string>() + "\")";
    const picojson::value& character = answer.get("character");
    if (!character.is<std::string>()) return std::string("the verifier did not say which character fought");
    if (character.get<std::string>() != job.run.code01)
        return "the replay was fought with " + character.get<std::string>() + ", the run with " +
               job.run.code01;

    // A verified mark means a finished run: at least one fight a stage (retries add fights) and
    // the last one, the twelfth stage, won. The counters compared below then hold twelve wins.
    const picojson::value& fights = answer.get("fights");
    const picojson::value& lastOutcome = answer.get("outcome");
    if (!fights.is<double>() || fights.get<double>() < bounds::stages)
        return std::string("the replay is no finished run: it holds fewer than 12 fights");
    if (!lastOutcome.is<double>() || lastOutcome.get<double>() != playerWonOutcome)
        return std::string("the replay is no finished run: its last fight was not won");

    const picojson::value& numbers = answer.get("run");
    if (!numbers.is<picojson::object>()) return std::string("the verifier gave no run score and counters");
    const picojson::object& given = numbers.get<picojson::object>();
    for (const auto& [name, value] : given) {
        std::size_t f = 0;
        while (f < RunFieldCount && name != runFieldNames[f]) ++f;
        if (f == RunFieldCount) return "the verifier gave an unknown run member " + name;
        if (!value.is<double>() || std::floor(value.get<double>()) != value.get<double>())
            return "the verifier gave " + name + " as no whole number";
    }
    for (std::size_t f = ScoreSum; f < RunFieldCount; ++f) {
        const auto it = given.find(runFieldNames[f]);
        // The four spare counters are 0 in every accepted submission and need not be reported.
        if (it == given.end()) {
            if (f >= CountFree01) continue;
            return std::string("the verifier did not give ") + runFieldNames[f];
        }
        const double computed = it->second.get<double>();
        if (computed != job.run.values[f])
            return std::string(runFieldNames[f]) + " is " + std::to_string(job.run.values[f]) +
                   " in the submission, " + std::to_string(static_cast<long long>(computed)) +
                   " in the replay";
    }
    return std::nullopt;
}

namespace {

constexpr const char* verifierFolderPrefix = "zarvok-verifier-";

// A folder of the sweep: made by this user, a real folder (not a link to elsewhere), and not
// locked by a living service. A folder whose lock file is not made yet may be one a starting
// service is making: only one older than a minute is taken as left behind.
bool staleVerifierFolder(const fs::directory_entry& entry) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const int lock = ::open((entry.path() / "lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0) return errno == ENOENT && ::time(nullptr) - info.st_mtime > 60;
    const bool unheld = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    return unheld;
}

}  // namespace

VerifierFolder::VerifierFolder() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp, ec))
        if (entry.path().filename().string().rfind(verifierFolderPrefix, 0) == 0 &&
            staleVerifierFolder(entry))
            stale.push_back(entry.path());
    for (const fs::path& folder : stale) {
        std::error_code ignored;
        if (fs::remove_all(folder, ignored) > 0) ++swept_;
    }
    std::string pattern = (temp / (verifierFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return;
    // Others may pass through to the workspace handed to the verifier's user, not list it.
    ::chmod(pattern.c_str(), 0711);
    lock_ = ::open((fs::path(pattern) / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX) != 0) {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
        return;
    }
    path_ = pattern;
}

VerifierFolder::~VerifierFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(lock_);
}

VerificationQueue::VerificationQueue(Storage& storage, VerifierSettings settings,
                                     std::function<void()> verified)
    : storage_(storage), settings_(std::move(settings)), verified_(std::move(verified)) {
    if (folder_.swept() > 0)
        std::cerr << "zarvok-ranking: removed " << folder_.swept()
                  << " temporary folders left by verifiers of a service that did not stop cleanly\n";
    if (settings_.workRoot.empty()) settings_.workRoot = folder_.path();
    for (int i = 0; i < std::max(1, settings_.workers); ++i) workers_.emplace_back([this] { work(); });
}

VerificationQueue::~VerificationQueue() {
    {
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up. Running verifiers see the same flag through `stop`. Replays
        // still waiting are dropped here but remain pending in the storage.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

// Takes a place in the queue before there is an id to queue. Each success must be followed by
// exactly one submit() or release(), or the place stays occupied. `outstanding_` therefore counts
// reserved, waiting and running replays together.
bool VerificationQueue::reserve() {
    std::lock_guard lock(mutex_);
    if (stopping_ || outstanding_ >= settings_.queueCapacity) return false;
    ++outstanding_;
    return true;
}

// For a place that was reserved but will not be followed by submit().
void VerificationQueue::release() {
    std::lock_guard lock(mutex_);
    --outstanding_;
}

// Uses up a place taken with reserve(); it does not check the capacity itself.
void VerificationQueue::submit(std::int64_t replayId) {
    {
        std::lock_guard lock(mutex_);
        // Already queued from the storage's pending ones (a refill read it as soon as it was stored).
        if (!queued_.insert(replayId).second) {
            // The entry already queued holds a place of its own, so this second one is given back.
            --outstanding_;
            return;
        }
        waiting_.push_back(replayId);
    }
    wake_.notify_one();
}

// Fills the free places with replays the storage still lists as pending and returns how many it
// submitted. Workers call it again through work() when a backlog is left. It must be called
// without the mutex, which it and the methods it uses lock themselves.
int VerificationQueue::resumePending() {
    std::size_t known = 0;
    {
        std::lock_guard lock(mutex_);
        known = queued_.size();
    }
    // Those already queued come first among the pending ones: read past them.
    const int wanted = settings_.queueCapacity + static_cast<int>(known);
    std::vector<std::int64_t> ids;
    try {
        ids = storage_.pendingReplays(wanted);
    } catch (const StorageError& e) {
        std::cerr << "zarvok-ranking: cannot read the pending replays: " << e.what() << "\n";
        return 0;
    }
    int queued = 0;
    bool full = false;
    for (const std::int64_t id : ids) {
        {
            std::lock_guard lock(mutex_);
            // Skipped before reserve(), so a known replay neither takes a place nor makes the
            // queue look full.
            if (queued_.count(id)) continue;
        }
        if (!reserve()) {
            full = true;
            break;
        }
        submit(id);
        ++queued;
    }
    std::lock_guard lock(mutex_);
    // As many rows as asked for means that the storage may hold more, so the workers should read
    // again once the waiting list is empty.
    backlog_ = full || static_cast<int>(ids.size()) == wanted;
    return queued;
}

int VerificationQueue::outstanding() {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

// The loop of each worker thread: take the oldest waiting id, check it without holding the mutex,
// then free its place.
void VerificationQueue::work() {
    for (;;) {
        std::int64_t id = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // Tested before the list is used, since the wait also ends with an empty list when
            // stopping.
            if (stopping_) return;
            id = waiting_.front();
            waiting_.pop_front();
        }
        const bool checked = check(id);
        bool refill = false;
        {
            std::lock_guard lock(mutex_);
            --outstanding_;
            // The id stays in `queued_` until its check is over, so that a refill running
            // meanwhile on another worker skips it although the storage still lists it as pending.
            queued_.erase(id);
            // Not after a storage failure: the same pending replay would come straight back.
            refill = checked && backlog_ && waiting_.empty() && !stopping_;
        }
        // Outside the locked block, because resumePending() locks the mutex again.
        if (refill) resumePending();
    }
}

// Verifies one replay and stores the verdict. False means only that the storage failed, which
// keeps work() from refilling; a refused, vanished or interrupted replay returns true.
bool VerificationQueue::check(std::int64_t replayId) {
    try {
        const std::optional<ReplayJob> job = storage_.replayJob(replayId);
        if (!job) return true;
        const VerifierRun run = runVerifier(settings_, job->bytes, &stopping_);
        // Must come before the judging: a verifier killed for the shutdown ends by a signal and
        // would be stored as refused.
        if (stopping_) return true;  // cut short: it stays pending for the next start
        // Static, so the note appears once per process, not once per replay or worker.
        static std::once_flag isolationNote;
        if (run.started && !run.networkIsolated)
            std::call_once(isolationNote, [] {
                std::cerr << "zarvok-ranking: the verifier runs without a network namespace of its own"
                             " (unshare is not permitted here); its environment names no proxy\n";
            });
        std::optional<std::string> refusal = judgeVerifierRun(run, *job, settings_.wallTime);
        if (refusal) refusal = logSafe(*refusal);
        if (!refusal) {
            storage_.setReplayResult(replayId, ReplayStatus::Verified, "", utcNow("%Y-%m-%d %H:%M:%S"));
            std::cerr << "zarvok-ranking: run " << job->runId << " verified\n";
            // Called on the worker's thread after the result is stored, so the callback can
            // already read the run as verified.
            if (verified_) verified_();
        } else {
            storage_.setReplayResult(replayId, ReplayStatus::Refused, *refusal, utcNow("%Y-%m-%d %H:%M:%S"));
            std::cerr << "zarvok-ranking: replay of run " << job->runId << " refused: " << *refusal << "\n";
        }
        return true;
    } catch (const StorageError& e) {
        std::cerr << "zarvok-ranking: storage error while verifying replay " << replayId << ": " << e.what()
                  << "\n";
        return false;
    }
}

}  // namespace ranking
