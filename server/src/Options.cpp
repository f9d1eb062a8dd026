// Command line and environment of zarvok-ranking.
#include "Options.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Text.h"

namespace ranking {

namespace {

// Builds the service's settings in layers: the defaults in Options, then environment variables,
// then arguments, and last the checks that need the final values. Whole-number options are driven
// by a table of these entries, which both sources share, so the same range holds wherever a value
// comes from. The first problem ends parsing with a message and no options. Checking the verifier
// looks at the real system: the program, its resources folder and, when running as root, the user
// account.
struct IntOption {
    const char* flag;
    const char* env;
    int min, max;
};

// Both bounds are allowed values. On failure `out` keeps what it had.
bool parseInt(const std::string& text, int min, int max, int& out) {
    const auto value = parseDecimal(text);
    if (!value || *value < min || *value > max) return false;
    out = *value;
    return true;
}

// Empty pieces are skipped, so "a,,b," gives "a" and "b", and an empty text gives no keys. Spaces
// are kept as part of a key.
std::vector<std::string> splitKeys(const std::string& text) {
    std::vector<std::string> keys;
    std::string key;
    std::istringstream in(text);
    while (std::getline(in, key, ','))
        if (!key.empty()) keys.push_back(key);
    return keys;
}

}  // namespace

// The defaults here are plain text, not taken from Options: a change to a default, a flag or a
// variable name has to be made here too.
std::string helpText() {
    return R"(Usage: zarvok-ranking [OPTION]...
Serves the Zarvok online ranking over HTTP: player registration, score submission and the
top 100 runs. Every option can also be set by the environment variable named beside it; the
command line wins.

  --host ADDRESS         address to listen on (default 127.0.0.1)            ZARVOK_RANKING_HOST
  --port N               port to listen on (default 8642)                    ZARVOK_RANKING_PORT
  --base-path PATH       path prefix of the three operations (default /)     ZARVOK_RANKING_BASE_PATH
  --app-key KEY          an accepted application key; repeat for several     ZARVOK_RANKING_APP_KEYS
                         (the variable holds a comma-separated list)
  --database FILE        SQLite database file (default                       ZARVOK_RANKING_DATABASE
                         $XDG_DATA_HOME/zarvok/ranking.db or ~/.local/share/zarvok/ranking.db)
  --create-database      make the SQLite database's folder when it is missing  ZARVOK_RANKING_CREATE_DATABASE=1
                         (otherwise refused: a mistyped path would start an empty ranking;
                         the default place is always made)
  --database postgresql://USER@HOST:PORT/NAME
                         a PostgreSQL database instead (several services may share it)
  --threads N            threads for the operations that wait on the          ZARVOK_RANKING_THREADS
                         database (default 64; connections hold none)
  --address-connections N
                         open connections one client address may hold      ZARVOK_RANKING_ADDRESS_CONNECTIONS
                         (default 32; 0 = no limit, for a service behind a proxy)
  --register-limit N     registrations per minute per client address         ZARVOK_RANKING_REGISTER_LIMIT
                         (default 10; 0 = no limit)
  --submit-limit N       score submissions per minute per client address     ZARVOK_RANKING_SUBMIT_LIMIT
                         (default 30; 0 = no limit)
  --upload-limit N       replay uploads per minute per client address        ZARVOK_RANKING_UPLOAD_LIMIT
                         (default 30; 0 = no limit)
  --verifier PROGRAM     the game program that verifies uploaded replays    ZARVOK_RANKING_VERIFIER
                         (PROGRAM --headless --resources DIR --verify FILE, in a sandbox); without
                         it uploads are kept and runs stay unverified
  --verifier-resources DIR
                         the game's resources folder for the verifier       ZARVOK_RANKING_VERIFIER_RESOURCES
  --verifier-user NAME   the user the verifier runs as when the service runs ZARVOK_RANKING_VERIFIER_USER
                         as root (default nobody; it must not be able to write the database)
  --verifier-workers N   verifier processes at a time (default 2)           ZARVOK_RANKING_VERIFIER_WORKERS
  --verifier-queue N     replays waiting or being verified at most          ZARVOK_RANKING_VERIFIER_QUEUE
                         (default 16; an upload beyond is refused with 429)
  --verifier-time S      wall-clock and CPU seconds of one verification     ZARVOK_RANKING_VERIFIER_TIME
                         (default 120)
  --verifier-memory MIB  address space of one verifier process in MiB       ZARVOK_RANKING_VERIFIER_MEMORY
                         (default 2048; 0 = no limit)
  --verified-only        list only runs whose replay verified              ZARVOK_RANKING_VERIFIED_ONLY=1
  --access-log           log every request (method, path, status, address;  ZARVOK_RANKING_ACCESS_LOG=1
                         never the query string); otherwise only refusals
  --help                 show this text and exit

Exit status: 0 after a clean stop (SIGINT or SIGTERM), 2 for a bad option, 3 when the
database cannot be opened, 4 when the address cannot be listened on.
)";
}

// A variable that is set but empty counts as unset. With HOME=/home/ann and no XDG_DATA_HOME the
// result is /home/ann/.local/share/zarvok/ranking.db; with neither, the path starts at the working
// folder.
std::string defaultDatabasePath(const GetEnv& getEnv) {
    const char* xdg = getEnv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/zarvok/ranking.db";
    const char* home = getEnv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/zarvok/ranking.db";
}

// Returns either options and an empty message, or no options and the reason.
ParsedOptions parseOptions(const std::vector<std::string>& args, const GetEnv& getEnv) {
    Options o;
    const auto fail = [](std::string message) { return ParsedOptions{std::nullopt, message}; };

    // Environment first; the command line below overrides it.
    if (const char* v = getEnv("ZARVOK_RANKING_HOST")) o.http.host = v;
    if (const char* v = getEnv("ZARVOK_RANKING_BASE_PATH")) o.http.basePath = v;
    if (const char* v = getEnv("ZARVOK_RANKING_APP_KEYS")) o.service.appKeys = splitKeys(v);
    if (const char* v = getEnv("ZARVOK_RANKING_DATABASE")) o.database = v;
    // Only the exact text "1" turns a switch on; any other value, "true" included, turns it off.
    // The command line can only turn these switches on.
    if (const char* v = getEnv("ZARVOK_RANKING_ACCESS_LOG")) o.http.accessLog = std::string(v) == "1";
    if (const char* v = getEnv("ZARVOK_RANKING_CREATE_DATABASE")) o.createDatabase = std::string(v) == "1";
    if (const char* v = getEnv("ZARVOK_RANKING_VERIFIED_ONLY"))
        o.service.verifiedOnly = std::string(v) == "1";
    if (const char* v = getEnv("ZARVOK_RANKING_VERIFIER")) o.verifier.program = v;
    if (const char* v = getEnv("ZARVOK_RANKING_VERIFIER_RESOURCES")) o.verifier.resources = v;
    if (const char* v = getEnv("ZARVOK_RANKING_VERIFIER_USER")) o.verifier.user = v;
    // The table below writes plain ints, while these two settings are kept as a duration and a
    // byte count. The locals start from the defaults, so an option nobody gives comes out the same
    // after the conversion back at the end; 2147483648 bytes, for example, are 2048 MiB here.
    int verifierSeconds = static_cast<int>(o.verifier.wallTime.count());
    int verifierMegabytes = static_cast<int>(o.verifier.memoryBytes >> 20);
    const IntOption ints[] = {{"--port", "ZARVOK_RANKING_PORT", 0, 65535},
                              {"--threads", "ZARVOK_RANKING_THREADS", 1, 4096},
                              {"--address-connections", "ZARVOK_RANKING_ADDRESS_CONNECTIONS", 0, 100000},
                              {"--register-limit", "ZARVOK_RANKING_REGISTER_LIMIT", 0, 1000000},
                              {"--submit-limit", "ZARVOK_RANKING_SUBMIT_LIMIT", 0, 1000000},
                              {"--upload-limit", "ZARVOK_RANKING_UPLOAD_LIMIT", 0, 1000000},
                              {"--verifier-workers", "ZARVOK_RANKING_VERIFIER_WORKERS", 1, 64},
                              {"--verifier-queue", "ZARVOK_RANKING_VERIFIER_QUEUE", 1, 100000},
                              {"--verifier-time", "ZARVOK_RANKING_VERIFIER_TIME", 1, 86400},
                              {"--verifier-memory", "ZARVOK_RANKING_VERIFIER_MEMORY", 0, 1048576}};
    // Matched to `ints` by position alone: entry i receives the value of row i. A new option needs
    // a row in both arrays at the same place, or values land in the wrong setting.
    int* const intTargets[] = {&o.http.port,
                               &o.http.threads,
                               &o.http.connectionsPerAddress,
                               &o.service.registrationsPerMinute,
                               &o.service.submissionsPerMinute,
                               &o.service.uploadsPerMinute,
                               &o.verifier.workers,
                               &o.verifier.queueCapacity,
                               &verifierSeconds,
                               &verifierMegabytes};
    for (std::size_t i = 0; i < std::size(ints); ++i) {
        const char* v = getEnv(ints[i].env);
        // Runs before any argument is read, so a variable out of range is an error even when the
        // command line gives a good value for the same option.
        if (v && !parseInt(v, ints[i].min, ints[i].max, *intTargets[i]))
            return fail(std::string(ints[i].env) + " must be a whole number from " +
                        std::to_string(ints[i].min) + " to " + std::to_string(ints[i].max));
    }

    bool keysOnCommandLine = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Leaves at once, before the final checks, so the help can be shown without an
            // application key. Arguments after it are not looked at, but a bad one before it has
            // already failed.
            o.help = true;
            return {o, ""};
        }
        if (arg == "--access-log") {
            o.http.accessLog = true;
            continue;
        }
        if (arg == "--verified-only") {
            o.service.verifiedOnly = true;
            continue;
        }
        if (arg == "--create-database") {
            o.createDatabase = true;
            continue;
        }
        // Options are compared whole and the value is the next argument, so "--port 8642" works
        // and "--port=8642" is unknown. A new text option has to be added here and to the chain
        // below.
        const bool takesValue =
            arg == "--host" || arg == "--base-path" || arg == "--app-key" || arg == "--database" ||
            arg == "--verifier" || arg == "--verifier-resources" || arg == "--verifier-user" ||
            std::any_of(std::begin(ints), std::end(ints), [&](const IntOption& x) { return arg == x.flag; });
        if (!takesValue) return fail("unknown option '" + arg + "' (see --help)");
        if (i + 1 >= args.size()) return fail(arg + " needs a value (see --help)");
        // Steps over the value so that the loop does not read it as an option. It is taken as it
        // stands, even when it begins with dashes.
        const std::string& value = args[++i];
        if (arg == "--host") {
            o.http.host = value;
        } else if (arg == "--base-path") {
            o.http.basePath = value;
        } else if (arg == "--database") {
            o.database = value;
        } else if (arg == "--verifier") {
            o.verifier.program = value;
        } else if (arg == "--verifier-resources") {
            o.verifier.resources = value;
        } else if (arg == "--verifier-user") {
            o.verifier.user = value;
        } else if (arg == "--app-key") {
            // The first key given here discards those from the environment, and later ones add to
            // it: with "a,b" in the variable and "--app-key c --app-key d", the accepted keys are
            // c and d.
            if (!keysOnCommandLine) o.service.appKeys.clear();
            keysOnCommandLine = true;
            o.service.appKeys.push_back(value);
        } else {
            // Only flags from the table reach this branch, because takesValue let no others
            // through. An option given twice keeps its last value.
            for (std::size_t k = 0; k < std::size(ints); ++k)
                if (arg == ints[k].flag && !parseInt(value, ints[k].min, ints[k].max, *intTargets[k]))
                    return fail(arg + " must be a whole number from " + std::to_string(ints[k].min) + " to " +
                                std::to_string(ints[k].max));
        }
    }

    // From here on the values are final, so these checks hold for both sources and for the
    // defaults.
    if (o.http.host.empty()) return fail("--host must not be empty");
    if (o.service.appKeys.empty())
        return fail("no application key: give --app-key KEY (or ZARVOK_RANKING_APP_KEYS)");
    for (const std::string& key : o.service.appKeys)
        if (key.empty() || hasControlCharacter(key) || !utf8Length(key))
            return fail("an application key must be non-empty text");
    // True when exactly one of the two is empty. Past this point a verifier program implies a
    // resources folder, which the steps below rely on.
    if (o.verifier.program.empty() != o.verifier.resources.empty())
        return fail("--verifier and --verifier-resources go together");
    if (!o.verifier.program.empty() && ::access(o.verifier.program.c_str(), X_OK) != 0)
        return fail("the verifier " + o.verifier.program + " is not an executable file");
    if (!o.verifier.resources.empty() && !std::filesystem::is_directory(o.verifier.resources))
        return fail("the verifier's resources folder " + o.verifier.resources + " does not exist");
    // Matters only for root, since another user cannot switch accounts; otherwise the name is not
    // looked up. The test is on the number, so a second account name with user id 0 is refused as
    // well as root itself.
    if (!o.verifier.program.empty() && ::geteuid() == 0) {
        const passwd* account = ::getpwnam(o.verifier.user.c_str());
        if (!account || account->pw_uid == 0)
            return fail("the verifier's user " + o.verifier.user +
                        " is not an unprivileged user of this system (see --verifier-user)");
    }
    // The verifier runs in a temporary working folder: relative names would point elsewhere there.
    if (!o.verifier.program.empty()) {
        // Resolved against the folder the service was started in, so this has to happen before
        // anything changes the working folder. Started in /srv, "bin/game" becomes
        // "/srv/bin/game".
        o.verifier.program = std::filesystem::absolute(o.verifier.program).string();
        o.verifier.resources = std::filesystem::absolute(o.verifier.resources).string();
    }
    // One option sets both limits: 120 means at most 120 seconds by the clock and 120 seconds of
    // CPU time.
    o.verifier.wallTime = std::chrono::seconds(verifierSeconds);
    o.verifier.cpuSeconds = verifierSeconds;
    // Widened before the shift, because 2048 << 20 is 2147483648, one more than a 32-bit int can
    // hold. Zero stays zero, the value for no limit.
    o.verifier.memoryBytes = static_cast<std::size_t>(verifierMegabytes) << 20;
    // An empty value from the variable or the command line also ends up here and means the default
    // place.
    if (o.database.empty()) {
        o.database = defaultDatabasePath(getEnv);
        o.createDatabase = true;  // the program's own choice: no typo to guard against
    }
    return {o, ""};
}

}  // namespace ranking
