// The ranking service's storage: one small interface, implemented by SQLite (embedded, the
// default) and PostgreSQL (shared by several service processes). Every statement is prepared
// once and run with bound parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "GroupCommit.h"
#include "Run.h"
#include "Secrets.h"

namespace ranking {

// The version of the database layout this program writes. Each engine brings an older database
// up to it through its numbered migrations, in order, and refuses a newer one.
inline constexpr int currentSchemaVersion = 3;

// The reason a replay is refused when its bytes were uploaded for an earlier run already.
inline constexpr const char* reusedReplayReason = "the same replay was uploaded for an earlier run";

// A registered player as the service finds it by the id the game holds.
struct PlayerRecord {
    std::int64_t id = 0;  // the database's own key
    SecretDigest secret;
};

struct RankingRow {
    std::int64_t runId = 0;
    std::int64_t playerId = 0;
    std::string publicId;  // the player's id as the game holds it
    std::string nickname;
    SubmittedRun run;
    std::string entryDate;  // YYYY-MM-DD
    bool verified = false;  // its replay was re-simulated and gave exactly these numbers
};

// What became of a run's uploaded replay.
enum class ReplayStatus { Pending, Verified, Refused };

// The status as the replays table stores it: "pending", "verified" or "refused".
constexpr const char* replayStatusName(ReplayStatus status) {
    return status == ReplayStatus::Verified  ? "verified"
           : status == ReplayStatus::Refused ? "refused"
                                             : "pending";
}

// A stored replay and the run it claims to be, as the verifier needs them.
struct ReplayJob {
    std::int64_t replayId = 0;
    std::int64_t runId = 0;
    std::int64_t playerId = 0;
    std::string publicId;  // the player's id as the game holds it and records it in its replays
    SubmittedRun run;
    std::string bytes;
};

struct ReplayRecord {
    ReplayStatus status = ReplayStatus::Pending;
    std::string reason;  // why it was refused; empty otherwise
};

// The answer to an upload: the replay was stored for a run, or why not.
struct ReplayClaim {
    // ReplayReused: the same bytes were uploaded for another run (a replay verifies one run only).
    enum class Outcome { Stored, NoSuchRun, AlreadyHasReplay, ReplayReused } outcome = Outcome::NoSuchRun;
    std::int64_t replayId = 0;
    std::int64_t runId = 0;
};

// Thrown by a storage engine when its database fails; the service turns it into a 500 reply.
struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Storage {
  public:
    virtual ~Storage() = default;

    // Stores a new player under `publicId` (the id the game is given; unique) and returns the
    // player's own key.
    virtual std::int64_t addPlayer(const std::string& publicId, const std::string& nickname,
                                   const SecretDigest& secret, const std::string& entryDate) = 0;
    // The player the game knows as `publicId`; nullopt for an unknown id.
    virtual std::optional<PlayerRecord> findPlayer(const std::string& publicId) = 0;
    // Stores a run (durably, before returning) and returns its id.
    virtual std::int64_t addRun(std::int64_t playerId, const SubmittedRun& run,
                                const std::string& entryDate) = 0;
    // Stores a run like addRun and answers its id and its place like placeOf, counted when it was
    // stored; when `placeText` is given, the run keeps its text of the place (as setRunPlace) in
    // the same transaction. Engines store the runs of concurrent callers in one transaction
    // (group commit).
    virtual StoredRun addRunWithPlace(std::int64_t playerId, const SubmittedRun& run,
                                      const std::string& entryDate, std::int64_t limit,
                                      const PlaceText& placeText = {}) {
        const std::int64_t id = addRun(playerId, run, entryDate);
        const StoredRun stored{id, placeOf(id, run.values[ScoreSum], limit)};
        if (placeText) setRunPlace(id, placeText(stored.place));
        return stored;
    }
    // 1-based place of a stored run in the ranking order (score descending, earlier run first),
    // counted up to `limit`; a place beyond it is reported as limit + 1.
    virtual std::int64_t placeOf(std::int64_t runId, std::int32_t score, std::int64_t limit) = 0;
    // Keeps the place text the submission was answered with, so a replay upload can name its run.
    virtual void setRunPlace(std::int64_t runId, const std::string& place) = 0;
    // The first `count` runs in ranking order, with their players' nicknames; only runs whose
    // replay verified when `verifiedOnly`.
    virtual std::vector<RankingRow> topRuns(int count, bool verifiedOnly = false) = 0;

    // Stores `bytes` as the pending replay of the player's newest run answered with `place` that
    // has no replay yet (in one statement, so two uploads cannot both take the same run), unless
    // a replay with the same `digest` (SHA-256 of the bytes, hex) is stored already.
    virtual ReplayClaim addReplay(std::int64_t playerId, const std::string& place, const std::string& bytes,
                                  const std::string& digest, const std::string& uploadedAt) = 0;
    // A stored replay with its run; nullopt when there is no such replay.
    virtual std::optional<ReplayJob> replayJob(std::int64_t replayId) = 0;
    // Replays not yet verified nor refused, oldest first, at most `count`.
    virtual std::vector<std::int64_t> pendingReplays(int count) = 0;
    virtual void setReplayResult(std::int64_t replayId, ReplayStatus status, const std::string& reason,
                                 const std::string& checkedAt) = 0;
    // The replay of a run; nullopt when none was uploaded.
    virtual std::optional<ReplayRecord> replayOfRun(std::int64_t runId) = 0;
    // Runs and players stored in total (tests and reliability checks).
    virtual std::int64_t runCount() = 0;
    virtual std::int64_t playerCount() = 0;
    // The engine's own consistency check: empty when the database is intact.
    virtual std::string integrityProblems() = 0;
    // The layout version the database holds, read from it (the health check's query).
    virtual int schemaVersion() = 0;
};

// Opens the storage named by `database`: "postgresql://..." (or "postgres://...") selects
// PostgreSQL, anything else is a SQLite file path. Creates the schema when missing and brings a
// database of an earlier schema version up to date through the numbered migrations, keeping its
// rows; refuses a database of a later version.
// Throws StorageError with a message naming the database when it cannot be opened.
std::unique_ptr<Storage> openStorage(const std::string& database);

std::unique_ptr<Storage> openSqliteStorage(const std::string& path);
std::unique_ptr<Storage> openPostgresStorage(const std::string& url);

}  // namespace ranking
