// Test support for the ranking service: temporary folders, a real PostgreSQL server started in
// one, and a service under test that serves on a free loopback port.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "HttpFront.h"
#include "RankingService.h"
#include "Storage.h"
#include "Verifier.h"

namespace ranking::test {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A PostgreSQL server of its own (initdb and pg_ctl from /usr/lib/postgresql/*/bin) in a
// temporary folder, on a free loopback port, trusted for the local user "zarvok". Started on
// first use and stopped when the process ends -- also when it dies, through a reaper process
// that waits for this one.
class PostgresCluster {
  public:
    // The shared cluster; nullptr when PostgreSQL is not installed or would not start
    // (unavailableReason() says why).
    static PostgresCluster* shared();
    static const std::string& unavailableReason();

    // A new, empty database; its URL.
    std::string createDatabase();
    // Runs one SQL statement on database `url` and returns the first column of every row.
    static std::string query(const std::string& url, const std::string& sql);
    // The folder of PostgreSQL's programs (pg_dump, pg_restore, ...).
    const std::string& bin() const { return bin_; }

    ~PostgresCluster();

  private:
    PostgresCluster() = default;
    bool start(std::string& why);

    std::filesystem::path dir_;
    std::string bin_;
    int port_ = 0;
    int reaperPipe_ = -1;
    int databases_ = 0;
};

// A free TCP port on 127.0.0.1 (bound and released at once).
int freeLoopbackPort();

// Storage, service and HTTP front serving on a free loopback port on a thread of its own.
class ServiceUnderTest {
  public:
    // With `verifier` naming a program, uploaded replays go through a verification queue.
    ServiceUnderTest(std::unique_ptr<Storage> storage, ServiceSettings service, HttpSettings http = {},
                     VerifierSettings verifier = {});
    ~ServiceUnderTest();

    Storage& storage() { return *storage_; }
    VerificationQueue* queue() { return queue_.get(); }
    int port() const { return front_->port(); }
    httplib::Result get(const std::string& target);
    httplib::Result post(const std::string& target, const std::string& body);

  private:
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<RankingService> service_;
    std::unique_ptr<VerificationQueue> queue_;
    std::unique_ptr<HttpFront> front_;
    std::thread thread_;
};

}  // namespace ranking::test
