// zarvok-ranking: the online ranking service of Zarvok (register, submit a run, ranking).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "HttpFront.h"
#include "LogLines.h"
#include "Options.h"
#include "RankingService.h"
#include "Storage.h"
#include "Verifier.h"

namespace {

bool isPostgres(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ranking;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                              [](const char* name) { return std::getenv(name); });
    if (!parsed.options) {
        std::cerr << "zarvok-ranking: " << parsed.error << "\n";
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    // Every line of the log (the access log, refusals, the verifier's findings) says when.
    const StampedLines stampedOutput(std::cout, STDOUT_FILENO);
    const StampedLines stampedErrors(std::cerr, STDERR_FILENO);

    // SIGINT and SIGTERM are taken by one watcher thread, which stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<Storage> storage;
    try {
        if (!isPostgres(options.database)) {
            const auto folder = std::filesystem::path(options.database).parent_path();
            std::error_code ignored;  // a failure shows when the database is opened
            if (!folder.empty() && !std::filesystem::exists(folder, ignored)) {
                if (!options.createDatabase) {
                    std::cerr << "zarvok-ranking: the folder " << folder.string() << " of the database "
                              << options.database
                              << " does not exist; check the path, or give --create-database to make it\n";
                    return 3;
                }
                std::filesystem::create_directories(folder, ignored);
            }
        }
        storage = openStorage(options.database);
    } catch (const StorageError& e) {
        std::cerr << "zarvok-ranking: " << e.what() << "\n";
        return 3;
    }

    RankingService service(*storage, options.service);
    // Declared after the service and before the front: the front stops first, then the queue.
    std::unique_ptr<VerificationQueue> verifier;
    if (!options.verifier.program.empty()) {
        verifier =
            std::make_unique<VerificationQueue>(*storage, options.verifier, [&] { service.runVerified(); });
        service.setReplaySink(verifier.get());
        if (const int resumed = verifier->resumePending())
            std::cout << "zarvok-ranking: " << resumed << " replays left pending are verified again"
                      << std::endl;
    }
    HttpFront front(service, options.http);
    if (const auto error = front.bind()) {
        std::cerr << "zarvok-ranking: " << *error << "\n";
        return 4;
    }
    // The versus lobby, its relay on UDP at the HTTP port's number.
    Lobby lobby({}, [&](const Params& params, std::int64_t& id) { return service.checkPlayer(params, id); });
    if (const auto error = lobby.startRelay(options.http.host, front.port()))
        std::cerr << "zarvok-ranking: versus relay off: " << *error << "\n";
    front.setLobby(&lobby);
    // The PostgreSQL address is not shown: it may hold a password.
    std::cout << "zarvok-ranking: listening on http://" << options.http.host << ":" << front.port()
              << normaliseBasePath(options.http.basePath) << " with "
              << (isPostgres(options.database) ? std::string("PostgreSQL") : "SQLite " + options.database)
              << (options.verifier.program.empty() ? ", replays kept unverified" : ", replays verified")
              << (options.service.verifiedOnly ? ", listing verified runs only" : "") << std::endl;

    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        front.stop();
    });
    front.run();
    // A stop not caused by a signal (should not happen) still lets the watcher end.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::cout << "zarvok-ranking: stopped" << std::endl;
    return 0;
}
