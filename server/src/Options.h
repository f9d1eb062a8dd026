// Command line and environment of zarvok-ranking. Every option has an environment variable;
// the command line wins over the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HttpFront.h"
#include "RankingService.h"
#include "Verifier.h"

namespace ranking {

struct Options {
    HttpSettings http;
    ServiceSettings service;
    VerifierSettings verifier;
    std::string database;  // empty: the default file in the user's data folder
    // A SQLite database in a folder that does not exist is made, folder and all, only when
    // asked (or at the default place): otherwise a mistyped path would open a new, empty ranking.
    bool createDatabase = false;
    bool help = false;
};

struct ParsedOptions {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

using GetEnv = std::function<const char*(const char*)>;

ParsedOptions parseOptions(const std::vector<std::string>& args, const GetEnv& getEnv);

std::string helpText();

// $XDG_DATA_HOME/zarvok/ranking.db, else ~/.local/share/zarvok/ranking.db.
std::string defaultDatabasePath(const GetEnv& getEnv);

}  // namespace ranking
