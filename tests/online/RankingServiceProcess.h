// The real ranking service (zarvok-ranking) as a child process for the end-to-end tests: a
// temporary SQLite database, 127.0.0.1 on a free port (the service picks it and prints it), no
// rate limits, stopped (and waited for) when the object goes, and killed with this process
// should the test die first.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace onlinetest {

class RankingServiceProcess {
  public:
    static constexpr const char* kAppKey = "ZarvokTest01";

    RankingServiceProcess() = default;
    ~RankingServiceProcess() {
        stop();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    RankingServiceProcess(const RankingServiceProcess&) = delete;
    RankingServiceProcess& operator=(const RankingServiceProcess&) = delete;

    // False with the reason when the service did not come up within ten seconds.
    bool start(const std::string& executable, std::string& why) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvok-e2e-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return fail(why, "no temporary folder");
        dir_ = pattern;
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return fail(why, "no pipe");
        const std::string database = (dir_ / "rank.db").string();
        std::vector<std::string> args = {executable, "--host",           "127.0.0.1", "--port",
                                         "0",        "--database",       database,    "--app-key",
                                         kAppKey,    "--register-limit", "0",         "--submit-limit",
                                         "0"};
        // Everything the child needs is made before the fork: it only calls what is safe there.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) return fail(why, "fork failed");
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = out[0];
        // "zarvok-ranking: listening on http://127.0.0.1:PORT/ with ..."
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string marker = "listening on http://127.0.0.1:";
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(output_, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
            const auto at = text.find(marker);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                port_ = std::stoi(text.substr(at + marker.size()));
                return port_ > 0 || fail(why, "no port in: " + text);
            }
        }
        stop();
        return fail(why, "the service did not start; it wrote: " + text);
    }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (output_ >= 0) {
            ::close(output_);
            output_ = -1;
        }
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    static bool fail(std::string& why, const std::string& reason) {
        why = reason;
        return false;
    }
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
};

}  // namespace onlinetest
