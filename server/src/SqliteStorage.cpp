// SQLite storage: one connection in WAL mode, serialised by a mutex (SQLite writes one
// transaction at a time anyway), statements prepared once. Concurrent score writes share one
// transaction (group commit).
#include <sqlite3.h>

#include <limits>
#include <mutex>

#include "Storage.h"

namespace ranking {

namespace {

// Keeps players, runs and replays in a SQLite database and works out each run's place in the
// ranking. Opening it brings the tables up to date and then prepares the statements that later
// calls reuse. A public call takes the mutex, borrows a statement through a guard that resets it
// afterwards, binds, steps and copies the columns out; the private helpers take no lock and rely
// on their caller. Runs stored with their place go through a group commit, which counts and
// inserts a batch in one transaction. At the end, the database string decides between this storage
// and PostgreSQL.
class Statement {
  public:
    // An empty statement lets the members exist before the tables do; the storage's constructor
    // fills them by move assignment after migrating.
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw StorageError(std::string("SQLite: cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    // The swap hands the old statement to the temporary on the right, whose destructor finalises
    // it. Finalising a null statement does nothing.
    Statement& operator=(Statement&& other) noexcept {
        std::swap(stmt_, other.stmt_);
        return *this;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement and clears its bindings when a call is done with it, whatever happens.
class Use {
  public:
    explicit Use(const Statement& s) : stmt_(s.get()) {}
    ~Use() {
        // A SELECT that is not reset keeps its read transaction open, and a statement cannot be
        // bound again until it is reset. The result is ignored because step has already reported a
        // failure.
        sqlite3_reset(stmt_);
        // A reset leaves the bindings in place. Clearing them releases copied values, such as a
        // whole replay, and keeps them out of the next call.
        sqlite3_clear_bindings(stmt_);
    }
    sqlite3_stmt* operator*() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_;
};

// Each name gets a leading comma so the list can follow another column: the prefix "r." gives ",
// r.score_sum, r.count_ko" and so on, in RunField order. Readers and writers of these columns
// count on that order.
std::string numericColumns(const char* prefix) {
    std::string out;
    for (const char* name : runFieldNames) out += std::string(", ") + prefix + name;
    return out;
}

class SqliteStorage final : public Storage {
  public:
    explicit SqliteStorage(const std::string& path) : path_(path) {
        sqlite3* handle = nullptr;
        // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so every use of it
        // from several threads has to hold mutex_. The constructor needs no lock, since no other
        // thread has the object yet.
        const int rc = sqlite3_open_v2(
            path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(handle);  // closed on every path out, even when opening failed
        if (rc != SQLITE_OK) fail("cannot open");
        // Waits up to five seconds for a lock held by another connection before a statement fails
        // as busy. It is set first so that the journal change and the migration benefit too.
        sqlite3_busy_timeout(db(), 5000);
        // WAL keeps readers and the writer apart; synchronous=NORMAL in WAL mode loses nothing
        // when the process is killed (only a power cut can drop the last transactions).
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        // The migration that records each replay's digest computes the digests of those stored.
        sqlite3_create_function(db(), "zarvok_sha256", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                sha256Function, nullptr, nullptr);
        // Has to run after the digest function is registered, which migration 3 calls, and before
        // the statements below are prepared, as they name tables and columns that it may create.
        migrate();

        insertPlayer_ = Statement(db(),
                                  "INSERT INTO players (public_id, nickname, secret_salt, secret_hash, "
                                  "entry_date) VALUES (?1, ?2, ?3, ?4, ?5)");
        findPlayer_ =
            Statement(db(), "SELECT id, secret_salt, secret_hash FROM players WHERE public_id = ?1");
        std::string insertRun = "INSERT INTO runs (player_id, code01, code02" + numericColumns("") +
                                ", entry_date, place) VALUES (?1, ?2, ?3";
        // Parameters 1 to 3 are the player and the two codes. With 18 fields the counters take ?4
        // to ?21, the date ?22 and the place ?23; insertRun binds by the same arithmetic.
        for (std::size_t i = 0; i < RunFieldCount; ++i) insertRun += ", ?" + std::to_string(i + 4);
        insertRun +=
            ", ?" + std::to_string(RunFieldCount + 4) + ", ?" + std::to_string(RunFieldCount + 5) + ")";
        insertRun_ = Statement(db(), insertRun);
        // The inner LIMIT ends the scan after that many rows, so a low score costs no more than
        // `limit` index entries instead of a count of every better run.
        countHigher_ =
            Statement(db(), "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum > ?1 LIMIT ?2)");
        countEarlierTies_ = Statement(
            db(), "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum = ?1 AND id < ?2 LIMIT ?3)");
        // EXISTS keeps a run without a replay in the list, with 0 in this column, where an inner
        // join would drop it.
        const std::string verified =
            "EXISTS (SELECT 1 FROM replays v WHERE v.run_id = r.id AND v.status = 'verified')";
        const std::string top = "SELECT r.id, r.player_id, p.public_id, p.nickname, r.code01, r.code02" +
                                numericColumns("r.") + ", r.entry_date, " + verified +
                                " FROM runs r JOIN players p ON p.id = r.player_id";
        // Equal scores rank by id, the older run first. The tie count and scoreAtPlace_ use the
        // same order, and the three have to change together.
        const std::string order = " ORDER BY r.score_sum DESC, r.id ASC LIMIT ?1";
        top_ = Statement(db(), top + order);
        topVerified_ = Statement(db(), top + " WHERE " + verified + order);
        setPlace_ = Statement(db(), "UPDATE runs SET place = ?2 WHERE id = ?1");
        // A conflict on the run or on the digest stores nothing; the caller then asks which.
        insertReplay_ = Statement(
            db(),
            "INSERT INTO replays (run_id, bytes, status, reason, uploaded_at, digest)"
            " SELECT r.id, ?3, 'pending', '', ?4, ?5 FROM runs r WHERE r.player_id = ?1 AND r.place = ?2"
            " AND NOT EXISTS (SELECT 1 FROM replays x WHERE x.run_id = r.id) ORDER BY r.id DESC LIMIT 1"
            " ON CONFLICT DO NOTHING RETURNING id, run_id");
        digestKnown_ = Statement(db(), "SELECT COUNT(*) FROM replays WHERE digest = ?1");
        countPlaced_ = Statement(db(), "SELECT COUNT(*) FROM runs WHERE player_id = ?1 AND place = ?2");
        replayJob_ = Statement(db(), "SELECT x.id, x.run_id, r.player_id, p.public_id, r.code01, r.code02" +
                                         numericColumns("r.") +
                                         ", x.bytes FROM replays x JOIN runs r ON r.id = x.run_id"
                                         " JOIN players p ON p.id = r.player_id WHERE x.id = ?1");
        pending_ = Statement(db(), "SELECT id FROM replays WHERE status = 'pending' ORDER BY id LIMIT ?1");
        setResult_ =
            Statement(db(), "UPDATE replays SET status = ?2, reason = ?3, checked_at = ?4 WHERE id = ?1");
        replayOfRun_ = Statement(db(), "SELECT status, reason FROM replays WHERE run_id = ?1");
        scoreAtPlace_ =
            Statement(db(), "SELECT score_sum FROM runs ORDER BY score_sum DESC, id ASC LIMIT 1 OFFSET ?1");
        count_ = Statement(db(), "SELECT COUNT(*) FROM runs");
        countPlayers_ = Statement(db(), "SELECT COUNT(*) FROM players");
        version_ = Statement(db(), "SELECT version FROM schema_version");
    }

    std::int64_t addPlayer(const std::string& publicId, const std::string& nickname,
                           const SecretDigest& secret, const std::string& entryDate) override {
        std::lock_guard lock(mutex_);
        // Declared after the lock, so it is destroyed first and the statement is reset while the
        // mutex is still held.
        Use s(insertPlayer_);
        bindText(*s, 1, publicId);
        bindText(*s, 2, nickname);
        bindText(*s, 3, secret.salt);
        bindText(*s, 4, secret.hash);
        bindText(*s, 5, entryDate);
        // A public id that is already taken breaks the unique index, and the call throws
        // StorageError.
        step(*s, SQLITE_DONE);
        // Read under the same lock as the insert, because the connection remembers only its latest
        // row id.
        return sqlite3_last_insert_rowid(db());
    }

    std::optional<PlayerRecord> findPlayer(const std::string& publicId) override {
        std::lock_guard lock(mutex_);
        Use s(findPlayer_);
        bindText(*s, 1, publicId);
        if (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_DONE) return std::nullopt;
        return PlayerRecord{sqlite3_column_int64(*s, 0), {columnText(*s, 1), columnText(*s, 2)}};
    }

    std::int64_t addRun(std::int64_t playerId, const SubmittedRun& run,
                        const std::string& entryDate) override {
        std::lock_guard lock(mutex_);
        return insertRun(playerId, run, entryDate);
    }

    std::int64_t placeOf(std::int64_t runId, std::int32_t score, std::int64_t limit) override {
        std::lock_guard lock(mutex_);
        return place(runId, score, limit);
    }

    StoredRun addRunWithPlace(std::int64_t playerId, const SubmittedRun& run, const std::string& entryDate,
                              std::int64_t limit, const PlaceText& placeText) override {
        // The entry points at this call's arguments and copies none of them, so it is usable only
        // while the call is waiting in submit.
        GroupCommit::Entry entry;
        entry.playerId = playerId;
        entry.run = &run;
        entry.entryDate = &entryDate;
        entry.limit = limit;
        entry.placeText = &placeText;
        return writes_.submit(entry, [this](const std::vector<GroupCommit::Entry*>& batch) {
            std::lock_guard lock(mutex_);
            // One transaction for the batch: its commit is the one write of the WAL they share.
            exec("BEGIN IMMEDIATE");
            // The batch succeeds or fails as one: an error in any entry rolls back the runs of
            // them all.
            try {
                for (GroupCommit::Entry* e : batch) {
                    // Counted before the run is stored, with its text of the place: every stored
                    // run is older than it (one writer at a time), so each tie is ahead of it.
                    e->stored.place =
                        place(std::numeric_limits<std::int64_t>::max(), e->run->values[ScoreSum], e->limit);
                    // Inserting before moving on makes this run visible to the next entry's count.
                    // Two runs of 500 in one batch on an empty table, with a limit of 100, get
                    // places 1 and 2.
                    e->stored.runId =
                        insertRun(e->playerId, *e->run, *e->entryDate,
                                  *e->placeText ? (*e->placeText)(e->stored.place) : std::string());
                }
                exec("COMMIT");
            } catch (...) {
                // Calls SQLite directly because the exec helper would throw on a failed rollback
                // and replace the error being handled.
                sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
                thresholdLimit_ = 0;  // it may have counted runs that are now rolled back
                throw;
            }
        });
    }

    // An unknown run id changes no row and is not reported.
    void setRunPlace(std::int64_t runId, const std::string& place) override {
        std::lock_guard lock(mutex_);
        Use s(setPlace_);
        sqlite3_bind_int64(*s, 1, runId);
        bindText(*s, 2, place);
        step(*s, SQLITE_DONE);
    }

    std::vector<RankingRow> topRuns(int count, bool verifiedOnly) override {
        std::lock_guard lock(mutex_);
        Use s(verifiedOnly ? topVerified_ : top_);
        sqlite3_bind_int(*s, 1, count);
        std::vector<RankingRow> rows;
        while (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_ROW) {
            RankingRow row;
            row.runId = sqlite3_column_int64(*s, 0);
            row.playerId = sqlite3_column_int64(*s, 1);
            row.publicId = columnText(*s, 2);
            row.nickname = columnText(*s, 3);
            row.run.code01 = columnText(*s, 4);
            row.run.code02 = columnText(*s, 5);
            // Columns 0 to 5 are the ids, names and codes. The 18 fields follow as 6 to 23, then
            // the date at 24 and the verified flag at 25, so a column added to the query before
            // them shifts all of these.
            for (std::size_t i = 0; i < RunFieldCount; ++i)
                row.run.values[i] = sqlite3_column_int(*s, static_cast<int>(i + 6));
            row.entryDate = columnText(*s, static_cast<int>(RunFieldCount + 6));
            row.verified = sqlite3_column_int(*s, static_cast<int>(RunFieldCount + 7)) != 0;
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // Tries the insert first and asks for the reason only when nothing was stored. The insert
    // picks the player's newest run with this place text that has no replay yet. A known digest is
    // tested before the run, so a reused replay is reported as such even when the place matches no
    // run.
    ReplayClaim addReplay(std::int64_t playerId, const std::string& place, const std::string& bytes,
                          const std::string& digest, const std::string& uploadedAt) override {
        std::lock_guard lock(mutex_);
        ReplayClaim claim;
        {
            Use s(insertReplay_);
            sqlite3_bind_int64(*s, 1, playerId);
            bindText(*s, 2, place);
            sqlite3_bind_blob(*s, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            bindText(*s, 4, uploadedAt);
            bindText(*s, 5, digest);
            if (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_ROW) {
                claim.outcome = ReplayClaim::Outcome::Stored;
                claim.replayId = sqlite3_column_int64(*s, 0);
                claim.runId = sqlite3_column_int64(*s, 1);
                // Running the statement to its end completes the insert, so a failing commit
                // throws here; the reset in Use would ignore it.
                step(*s, SQLITE_DONE);
                return claim;
            }
        }
        {
            Use s(digestKnown_);
            bindText(*s, 1, digest);
            step(*s, SQLITE_ROW);
            if (sqlite3_column_int64(*s, 0) > 0) {
                claim.outcome = ReplayClaim::Outcome::ReplayReused;
                return claim;
            }
        }
        Use s(countPlaced_);
        sqlite3_bind_int64(*s, 1, playerId);
        bindText(*s, 2, place);
        step(*s, SQLITE_ROW);
        // The digest is new at this point, so if runs with this place exist, none was free to take
        // the replay; a count of 0 means the player has no such run.
        claim.outcome = sqlite3_column_int64(*s, 0) > 0 ? ReplayClaim::Outcome::AlreadyHasReplay
                                                        : ReplayClaim::Outcome::NoSuchRun;
        return claim;
    }

    std::optional<ReplayJob> replayJob(std::int64_t replayId) override {
        std::lock_guard lock(mutex_);
        Use s(replayJob_);
        sqlite3_bind_int64(*s, 1, replayId);
        if (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_DONE) return std::nullopt;
        ReplayJob job;
        job.replayId = sqlite3_column_int64(*s, 0);
        job.runId = sqlite3_column_int64(*s, 1);
        job.playerId = sqlite3_column_int64(*s, 2);
        job.publicId = columnText(*s, 3);
        job.run.code01 = columnText(*s, 4);
        job.run.code02 = columnText(*s, 5);
        for (std::size_t i = 0; i < RunFieldCount; ++i)
            job.run.values[i] = sqlite3_column_int(*s, static_cast<int>(i + 6));
        const int bytesColumn = static_cast<int>(RunFieldCount + 6);
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(*s, bytesColumn));
        // The blob belongs to SQLite and lasts only until the statement moves on or is reset, so
        // it is copied before Use ends. An empty blob comes back as null and leaves the bytes
        // empty.
        if (blob) job.bytes.assign(blob, static_cast<std::size_t>(sqlite3_column_bytes(*s, bytesColumn)));
        return job;
    }

    // Returns the oldest ids first and leaves their status alone, so a replay is listed again on
    // each call until setReplayResult gives it another status.
    std::vector<std::int64_t> pendingReplays(int count) override {
        std::lock_guard lock(mutex_);
        Use s(pending_);
        sqlite3_bind_int(*s, 1, count);
        std::vector<std::int64_t> ids;
        while (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(*s, 0));
        return ids;
    }

    void setReplayResult(std::int64_t replayId, ReplayStatus status, const std::string& reason,
                         const std::string& checkedAt) override {
        std::lock_guard lock(mutex_);
        Use s(setResult_);
        sqlite3_bind_int64(*s, 1, replayId);
        bindText(*s, 2, replayStatusName(status));
        bindText(*s, 3, reason);
        bindText(*s, 4, checkedAt);
        step(*s, SQLITE_DONE);
    }

    std::optional<ReplayRecord> replayOfRun(std::int64_t runId) override {
        std::lock_guard lock(mutex_);
        Use s(replayOfRun_);
        sqlite3_bind_int64(*s, 1, runId);
        if (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_DONE) return std::nullopt;
        const std::string status = columnText(*s, 0);
        ReplayRecord record;
        // A status text that is neither verified nor refused reads as pending.
        record.status = status == replayStatusName(ReplayStatus::Verified)  ? ReplayStatus::Verified
                        : status == replayStatusName(ReplayStatus::Refused) ? ReplayStatus::Refused
                                                                            : ReplayStatus::Pending;
        record.reason = columnText(*s, 1);
        return record;
    }

    std::int64_t runCount() override {
        std::lock_guard lock(mutex_);
        Use s(count_);
        step(*s, SQLITE_ROW);
        return sqlite3_column_int64(*s, 0);
    }

    std::int64_t playerCount() override {
        std::lock_guard lock(mutex_);
        Use s(countPlayers_);
        step(*s, SQLITE_ROW);
        return sqlite3_column_int64(*s, 0);
    }

    std::string integrityProblems() override {
        std::lock_guard lock(mutex_);
        Statement check(db(), "PRAGMA integrity_check");
        std::string problems;
        // The check gives a single "ok" row when it finds nothing, which is left out, and
        // otherwise rows that describe the problems.
        while (sqlite3_step(check.get()) == SQLITE_ROW) {
            const std::string line = columnText(check.get(), 0);
            if (line != "ok") problems += line + "\n";
        }
        return problems;
    }

    int schemaVersion() override {
        std::lock_guard lock(mutex_);
        Use s(version_);
        step(*s, SQLITE_ROW);
        return sqlite3_column_int(*s, 0);
    }

  private:
    // The numbered changes of the layout: migration N brings a database of version N - 1 to
    // version N. A released migration is never edited; a change of the layout is a new one.
    static std::vector<std::vector<std::string>> migrations() {
        // AUTOINCREMENT keeps ids rising and never reuses one, which lets a lower id stand for an
        // older run in the tie rule. The columns come from runFieldNames, so editing that list
        // changes the text of migration 1, which existing databases do not run again.
        std::string runs =
            "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " player_id INTEGER NOT NULL REFERENCES players(id), code01 TEXT NOT NULL,"
            " code02 TEXT NOT NULL";
        for (const char* name : runFieldNames) runs += std::string(", ") + name + " INTEGER NOT NULL";
        runs += ", entry_date TEXT NOT NULL)";
        // The entry at index N - 1 is migration N. In migration 3 the order matters: later copies
        // are refused while their digests still show them as copies, then those digests become
        // NULL, and only then can the unique index be built, as NULLs do not collide. If replays
        // 4, 7 and 9 share a digest, 4 keeps it, and 7 and 9 are refused.
        return {
            // 1: players and their runs.
            {"CREATE TABLE players (id INTEGER PRIMARY KEY AUTOINCREMENT, nickname TEXT NOT NULL,"
             " secret_salt TEXT NOT NULL, secret_hash TEXT NOT NULL, entry_date TEXT NOT NULL)",
             runs,
             // Serves the ranking order and the place count of a new run.
             "CREATE INDEX runs_by_rank ON runs (score_sum DESC, id ASC)"},
            // 2: replays, found by the place text their run was answered with.
            {"ALTER TABLE runs ADD COLUMN place TEXT NOT NULL DEFAULT ''",
             "CREATE TABLE replays (id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " run_id INTEGER NOT NULL UNIQUE REFERENCES runs(id), bytes BLOB NOT NULL,"
             " status TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '', uploaded_at TEXT NOT NULL,"
             " checked_at TEXT NOT NULL DEFAULT '')",
             "CREATE INDEX runs_by_player ON runs (player_id, place)",
             "CREATE INDEX replays_by_status ON replays (status, id)"},
            // 3: the id the game holds is drawn at random (players registered before keep their
            // number as it); a replay verifies one run only.
            {"ALTER TABLE players ADD COLUMN public_id TEXT",
             "UPDATE players SET public_id = CAST(id AS TEXT)",
             "CREATE UNIQUE INDEX players_by_public_id ON players (public_id)",
             "ALTER TABLE replays ADD COLUMN digest TEXT", "UPDATE replays SET digest = zarvok_sha256(bytes)",
             "UPDATE replays SET status = 'refused', reason = '" + std::string(reusedReplayReason) +
                 "' WHERE id > (SELECT MIN(y.id) FROM replays y WHERE y.digest = replays.digest)",
             "UPDATE replays SET digest = NULL"
             " WHERE id > (SELECT MIN(y.id) FROM replays y WHERE y.digest = replays.digest)",
             "CREATE UNIQUE INDEX replays_by_digest ON replays (digest)"},
        };
    }

    // Brings the database to currentSchemaVersion in one transaction.
    void migrate() {
        const auto steps = migrations();
        static_assert(currentSchemaVersion == 3, "a new schema version needs its migration");
        // IMMEDIATE takes the write lock before the version is read. Two processes opening the
        // same database therefore cannot both migrate it: the second waits, then finds the new
        // version.
        exec("BEGIN IMMEDIATE");
        try {
            int version = 0;
            if (hasTable("schema_version")) {
                Statement read(db(), "SELECT version FROM schema_version");
                if (sqlite3_step(read.get()) == SQLITE_ROW) version = sqlite3_column_int(read.get(), 0);
            } else {
                // A database from before versions were kept: its tables tell which it is.
                version = hasTable("replays") ? 2 : hasTable("players") ? 1 : 0;
                // Records the version just deduced, so the loop below treats old and new databases
                // alike. One with players but no replays is stored as 1 and goes on to migrations
                // 2 and 3.
                exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
                exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(version) + ")");
            }
            // Statements written for this layout may not fit a newer one, so opening stops here
            // and the rollback leaves the database as it was.
            if (version > currentSchemaVersion)
                throw StorageError("SQLite database " + path_ + " has schema version " +
                                   std::to_string(version) + "; this zarvok-ranking knows versions up to " +
                                   std::to_string(currentSchemaVersion) + " (use a newer one)");
            // The version is also the index of the next migration: at version 1, steps[1] runs and
            // 2 is recorded. A database already at the current version skips the loop.
            for (; version < currentSchemaVersion; ++version) {
                for (const std::string& sql : steps[static_cast<std::size_t>(version)]) exec(sql);
                exec("UPDATE schema_version SET version = " + std::to_string(version + 1));
            }
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    bool hasTable(const char* name) {
        Statement find(db(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        bindText(find.get(), 1, name);
        return sqlite3_step(find.get()) == SQLITE_ROW;
    }

    static void sha256Function(sqlite3_context* context, int, sqlite3_value** args) {
        // An empty blob arrives as a null pointer, which is replaced so that the view over zero
        // bytes is valid. The pointer is fetched before the size, the order SQLite asks for.
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(args[0]));
        const std::string digest = sha256Hex(
            std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(args[0]))));
        sqlite3_result_text(context, digest.c_str(), static_cast<int>(digest.size()), SQLITE_TRANSIENT);
    }

    // The statements of addRun and placeOf; the caller holds mutex_.
    std::int64_t insertRun(std::int64_t playerId, const SubmittedRun& run, const std::string& entryDate,
                           const std::string& place = {}) {
        Use s(insertRun_);
        sqlite3_bind_int64(*s, 1, playerId);
        bindText(*s, 2, run.code01);
        bindText(*s, 3, run.code02);
        for (std::size_t i = 0; i < RunFieldCount; ++i)
            sqlite3_bind_int(*s, static_cast<int>(i + 4), run.values[i]);
        bindText(*s, static_cast<int>(RunFieldCount + 4), entryDate);
        bindText(*s, static_cast<int>(RunFieldCount + 5), place);
        step(*s, SQLITE_DONE);
        return sqlite3_last_insert_rowid(db());
    }

    // Returns one more than the number of runs ahead, but never above limit + 1, which stands for
    // every place past the limit. With a limit of 100, 40 higher scores and 3 earlier ties give
    // 44, while 100 or more higher scores give 101.
    std::int64_t place(std::int64_t runId, std::int32_t score, std::int64_t limit) {
        // Runs are only ever added, so the score of the limit-th run only rises: below a score it
        // had once, a run has at least `limit` runs ahead of it. That answers most writes without
        // counting.
        if (limit == thresholdLimit_ && score < threshold_) return limit + 1;
        std::int64_t ahead = 0;
        {
            Use s(countHigher_);
            sqlite3_bind_int(*s, 1, score);
            sqlite3_bind_int64(*s, 2, limit);
            step(*s, SQLITE_ROW);
            ahead += sqlite3_column_int64(*s, 0);
        }
        if (ahead < limit) {
            Use s(countEarlierTies_);
            sqlite3_bind_int(*s, 1, score);
            sqlite3_bind_int64(*s, 2, runId);
            // Only the room left under the limit is counted: after 40 higher scores out of 100, at
            // most 60 ties. This caps the sum at the limit.
            sqlite3_bind_int64(*s, 3, limit - ahead);
            step(*s, SQLITE_ROW);
            ahead += sqlite3_column_int64(*s, 0);
        }
        // The run is past the limit, so the score at that place is remembered for the shortcut
        // above. If the 100th run has 700, a later 699 is answered with 101 at once, while 700 is
        // still counted because its ties depend on ids.
        if (ahead >= limit) {
            Use s(scoreAtPlace_);
            sqlite3_bind_int64(*s, 1, limit - 1);
            if (step(*s, SQLITE_ROW, SQLITE_DONE) == SQLITE_ROW) {
                threshold_ = sqlite3_column_int(*s, 0);
                thresholdLimit_ = limit;
            }
        }
        return ahead + 1;
    }

    [[noreturn]] void fail(const char* what) const {
        // SQLite keeps only the latest error of a connection, so this has to run before another
        // call on it. The handle is null when opening could not even allocate it.
        throw StorageError("SQLite database " + path_ + ": " + what + ": " +
                           (db_ ? sqlite3_errmsg(db()) : "out of memory"));
    }

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // The message is allocated by SQLite, so it is copied and freed before the throw.
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("SQLite database " + path_ + ": " + message);
        }
    }

    // Throws on a result the caller did not name. The default alternative, -1, is no SQLite result
    // code, so then only `expected` passes.
    int step(sqlite3_stmt* s, int expected, int alternative = -1) {
        const int rc = sqlite3_step(s);
        if (rc != expected && rc != alternative) fail("statement failed");
        return rc;
    }

    static void bindText(sqlite3_stmt* s, int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. hasTable relies on this: its name
        // becomes a temporary string that is gone before the statement is stepped.
        sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }

    static std::string columnText(sqlite3_stmt* s, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        // NULL becomes an empty text. The copy is needed because the pointer is lost at the next
        // step or reset.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                    : std::string();
    }

    sqlite3* db() const { return db_.get(); }

    struct Close {
        // sqlite3_close refuses to close a connection that still has unfinalised statements, which
        // is why the order of the members matters.
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };

    std::string path_;
    // Declared before the statements, so they are finalised before the connection closes.
    std::unique_ptr<sqlite3, Close> db_;
    // Guards the connection, the prepared statements and the remembered threshold. It is not
    // recursive, so a method that holds it must call insertRun and place, not addRun and placeOf.
    std::mutex mutex_;
    GroupCommit writes_;
    Statement insertPlayer_, findPlayer_, insertRun_, countHigher_, countEarlierTies_, scoreAtPlace_, top_,
        topVerified_, count_, countPlayers_, setPlace_, insertReplay_, countPlaced_, replayJob_, pending_,
        setResult_, replayOfRun_, digestKnown_, version_;
    // The score of the thresholdLimit_-th run when last looked up (0: not looked up).
    std::int32_t threshold_ = 0;
    std::int64_t thresholdLimit_ = 0;
};

}  // namespace

// The constructor opens, migrates and prepares, so a failure in any of these throws StorageError
// and no storage is returned.
std::unique_ptr<Storage> openSqliteStorage(const std::string& path) {
    return std::make_unique<SqliteStorage>(path);
}

std::unique_ptr<Storage> openStorage(const std::string& database) {
    // rfind with position 0 matches only at the start of the text, so it tests for a prefix. A
    // string with neither prefix is taken as the path of a SQLite file, which is created if it
    // does not exist.
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
        return openPostgresStorage(database);
    return openSqliteStorage(database);
}

}  // namespace ranking
