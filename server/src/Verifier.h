// Verifying uploaded replays: the game program re-simulates a replay in a sandboxed child process
// (its own empty environment and temporary home, CPU, memory and wall-clock limits, no network
// where the system permits) and prints what the replay computes; a run is marked verified only
// when that equals what was submitted. A bounded queue and a few workers keep uploads from
// overloading the service.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RankingService.h"
#include "Storage.h"

namespace ranking {

struct VerifierSettings {
    std::string program;    // the game program; empty: uploads are kept and stay unverified
    std::string resources;  // its resources folder
    int workers = 2;
    // Replays accepted and not yet checked (waiting or being checked); an upload beyond is 429.
    int queueCapacity = 16;
    std::chrono::seconds wallTime{120};
    int cpuSeconds = 120;
    std::size_t memoryBytes = std::size_t(2048) << 20;  // address space; 0 = no limit
    std::size_t outputLimit = 64 * 1024;                // bytes of its standard output kept
    // More NAME=VALUE entries for the child's environment (tests run it under sanitizers).
    std::vector<std::string> extraEnvironment;
    // The user the verifier runs as when the service runs as root: it must not be able to
    // write the database (nor anything else of the service's). Ignored otherwise.
    std::string user = "nobody";
    // Where each verification gets its temporary folder; empty: the system's temporary folder.
    // The queue sets its own (see VerifierFolder).
    std::string workRoot;
};

// The folder under the system's temporary folder ("zarvok-verifier-PID-XXXXXX") that holds the
// temporary folders of one service process's verifications, locked for as long as that process
// lives. Making one first removes every such folder that no living process holds: what a
// service killed before it could clean up left behind.
class VerifierFolder {
  public:
    VerifierFolder();
    ~VerifierFolder();
    VerifierFolder(const VerifierFolder&) = delete;
    VerifierFolder& operator=(const VerifierFolder&) = delete;
    // Empty when it could not be made (verifications then use the temporary folder itself).
    const std::string& path() const { return path_; }
    // How many stale folders the sweep removed.
    int swept() const { return swept_; }

  private:
    std::string path_;
    int lock_ = -1;
    int swept_ = 0;
};

// How one verifier process went.
struct VerifierRun {
    bool started = false;
    std::string problem;  // why it did not start
    bool timedOut = false;
    bool outputTooLong = false;
    int exitCode = -1;  // -1 unless it exited
    int signal = 0;     // the signal that ended it, if one did
    std::string output;
    bool networkIsolated = false;
    bool unprivileged = false;  // it ran as VerifierSettings::user (the service runs as root)
};

// Runs `PROGRAM --headless --resources DIR --verify FILE` on `replay` in the sandbox. `stop`, when
// set, ends the process early (the service is stopping).
VerifierRun runVerifier(const VerifierSettings& settings, const std::string& replay,
                        const std::atomic<bool>* stop = nullptr);

// nullopt when the verifier's run shows that the replay is `job`'s run as submitted and played by
// its player; otherwise the reason it is refused.
std::optional<std::string> judgeVerifierRun(const VerifierRun& run, const ReplayJob& job,
                                            std::chrono::seconds wallTime);

// The bounded queue of stored replays and the workers that verify them.
class VerificationQueue final : public ReplaySink {
  public:
    // `verified` is called (on a worker thread) each time a run is marked verified.
    VerificationQueue(Storage& storage, VerifierSettings settings, std::function<void()> verified);
    // Stops the workers; a verifier still running is killed, its replay stays pending.
    ~VerificationQueue() override;
    VerificationQueue(const VerificationQueue&) = delete;
    VerificationQueue& operator=(const VerificationQueue&) = delete;

    bool reserve() override;
    void release() override;
    void submit(std::int64_t replayId) override;

    // Queues replays left pending by an earlier run of the service, as many as there is room for
    // (the rest follow as the queue drains); how many were queued.
    int resumePending();
    // Replays accepted and not yet checked.
    int outstanding();

  private:
    void work();
    // False when the storage failed (the replay stays pending).
    bool check(std::int64_t replayId);

    VerifierFolder folder_;
    Storage& storage_;
    VerifierSettings settings_;
    std::function<void()> verified_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::int64_t> waiting_;
    std::set<std::int64_t> queued_;  // waiting or being checked
    int outstanding_ = 0;            // reserved + waiting + being checked
    bool backlog_ = false;           // the storage may hold pending replays not queued
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

}  // namespace ranking
