// PostgreSQL storage: a small pool of connections, each with the service's statements
// prepared once; several service processes can share one database. Concurrent score writes share
// one transaction (group commit).
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "Storage.h"

namespace ranking {

namespace {

constexpr int poolSize = 32;
// Batches of score writes stored at a time. One: the writes that arrive while a batch commits all
// go into the next, so each WAL flush holds more runs (and the server spends less per run) than
// with several smaller batches committing side by side.
constexpr int concurrentBatches = 1;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnDeleter>;

std::string numericColumns(const char* prefix) {
    std::string out;
    for (const char* name : runFieldNames) out += std::string(", ") + prefix + name;
    return out;
}

struct Prepared {
    const char* name;
    std::string sql;
};

std::vector<Prepared> statements() {
    std::string insertRun = "INSERT INTO runs (player_id, code01, code02" + numericColumns("") +
                            ", entry_date) VALUES ($1, $2, $3";
    for (std::size_t i = 0; i < RunFieldCount; ++i) insertRun += ", $" + std::to_string(i + 4);
    insertRun += ", $" + std::to_string(RunFieldCount + 4) + ") RETURNING id";
    // A run with the id it was given and the text of its place.
    std::string insertRunAs = "INSERT INTO runs (id, player_id, code01, code02" + numericColumns("") +
                              ", entry_date, place) VALUES ($1";
    for (std::size_t i = 0; i < RunFieldCount + 5; ++i) insertRunAs += ", $" + std::to_string(i + 2);
    insertRunAs += ")";
    // A run that takes the next id, with the text of its place.
    std::string insertRunNew = "INSERT INTO runs (player_id, code01, code02" + numericColumns("") +
                               ", entry_date, place) VALUES ($1";
    for (std::size_t i = 0; i < RunFieldCount + 4; ++i) insertRunNew += ", $" + std::to_string(i + 2);
    insertRunNew += ") RETURNING id";
    const std::string verified =
        "EXISTS (SELECT 1 FROM replays v WHERE v.run_id = r.id AND v.status = 'verified')";
    const std::string top = "SELECT r.id, r.player_id, p.public_id, p.nickname, r.code01, r.code02" +
                            numericColumns("r.") + ", r.entry_date, " + verified +
                            " FROM runs r JOIN players p ON p.id = r.player_id";
    const std::string order = " ORDER BY r.score_sum DESC, r.id ASC LIMIT $1";
    // The counts of the runs ahead of a score walk the ranking index from its top: without the
    // order, the planner's generic plan scans the whole table for the few runs above a high score.
    const std::string rankOrder = " ORDER BY score_sum DESC, id ASC";
    return {
        {"insert_player",
         "INSERT INTO players (public_id, nickname, secret_salt, secret_hash, entry_date)"
         " VALUES ($1, $2, $3, $4, $5) RETURNING id"},
        {"find_player", "SELECT id, secret_salt, secret_hash FROM players WHERE public_id = $1"},
        {"insert_run", insertRun},
        // A new run's id and the runs ahead of it, counted before it is stored (each count stops at
        // $2).
        {"count_ahead", "SELECT n.id, (SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum > $1" +
                            rankOrder +
                            " LIMIT $2) t),"
                            " (SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum = $1 AND id < n.id" +
                            rankOrder +
                            " LIMIT $2) t)"
                            " FROM (SELECT nextval(pg_get_serial_sequence('runs', 'id')) AS id) n"},
        {"insert_run_as", insertRunAs},
        {"insert_run_new", insertRunNew},
        {"score_at_place", "SELECT score_sum FROM runs ORDER BY score_sum DESC, id ASC LIMIT 1 OFFSET $1"},
        {"count_higher",
         "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum > $1" + rankOrder + " LIMIT $2) t"},
        {"count_earlier_ties", "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum = $1 AND id < $2" +
                                   rankOrder + " LIMIT $3) t"},
        {"top", top + order},
        {"top_verified", top + " WHERE " + verified + order},
        {"set_place", "UPDATE runs SET place = $2 WHERE id = $1"},
        // A conflict on the run or on the digest stores nothing; the caller then asks which.
        {"insert_replay",
         "INSERT INTO replays (run_id, bytes, status, reason, uploaded_at, digest)"
         " SELECT r.id, decode($3, 'hex'), 'pending', '', $4, $5 FROM runs r WHERE r.player_id = $1"
         " AND r.place = $2 AND NOT EXISTS (SELECT 1 FROM replays x WHERE x.run_id = r.id)"
         " ORDER BY r.id DESC LIMIT 1 ON CONFLICT DO NOTHING RETURNING id, run_id"},
        {"digest_known", "SELECT COUNT(*) FROM replays WHERE digest = $1"},
        {"schema_version", "SELECT version FROM schema_version"},
        {"count_placed", "SELECT COUNT(*) FROM runs WHERE player_id = $1 AND place = $2"},
        {"replay_job", "SELECT x.id, x.run_id, r.player_id, p.public_id, r.code01, r.code02" +
                           numericColumns("r.") +
                           ", encode(x.bytes, 'hex') FROM replays x JOIN runs r ON r.id = x.run_id"
                           " JOIN players p ON p.id = r.player_id WHERE x.id = $1"},
        {"pending_replays", "SELECT id FROM replays WHERE status = 'pending' ORDER BY id LIMIT $1"},
        {"set_replay_result", "UPDATE replays SET status = $2, reason = $3, checked_at = $4 WHERE id = $1"},
        {"replay_of_run", "SELECT status, reason FROM replays WHERE run_id = $1"},
        {"count", "SELECT COUNT(*) FROM runs"},
        {"count_players", "SELECT COUNT(*) FROM players"},
    };
}

std::int64_t toInt(const char* text) {
    return std::strtoll(text, nullptr, 10);
}

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string fromHex(const char* hex) {
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2) out += static_cast<char>(value(p[0]) * 16 + value(p[1]));
    return out;
}

class PostgresStorage final : public Storage {
  public:
    explicit PostgresStorage(const std::string& url) : url_(url), writes_(concurrentBatches) {
        for (int i = 0; i < poolSize; ++i) {
            Connection conn = connect();
            if (i == 0) migrate(conn.get());
            prepare(conn.get());
            free_.push_back(std::move(conn));
        }
    }

    std::int64_t addPlayer(const std::string& publicId, const std::string& nickname,
                           const SecretDigest& secret, const std::string& entryDate) override {
        Lease c(*this);
        const Result r = run(c, "insert_player", {publicId, nickname, secret.salt, secret.hash, entryDate},
                             PGRES_TUPLES_OK);
        return toInt(PQgetvalue(r.get(), 0, 0));
    }

    std::optional<PlayerRecord> findPlayer(const std::string& publicId) override {
        Lease c(*this);
        const Result r = run(c, "find_player", {publicId}, PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return PlayerRecord{toInt(PQgetvalue(r.get(), 0, 0)),
                            {PQgetvalue(r.get(), 0, 1), PQgetvalue(r.get(), 0, 2)}};
    }

    std::int64_t addRun(std::int64_t playerId, const SubmittedRun& run_,
                        const std::string& entryDate) override {
        std::vector<std::string> params{std::to_string(playerId), run_.code01, run_.code02};
        for (const std::int32_t v : run_.values) params.push_back(std::to_string(v));
        params.push_back(entryDate);
        Lease c(*this);
        const Result r = run(c, "insert_run", params, PGRES_TUPLES_OK);
        return toInt(PQgetvalue(r.get(), 0, 0));
    }

    StoredRun addRunWithPlace(std::int64_t playerId, const SubmittedRun& run_, const std::string& entryDate,
                              std::int64_t limit, const PlaceText& placeText) override {
        GroupCommit::Entry entry;
        entry.playerId = playerId;
        entry.run = &run_;
        entry.entryDate = &entryDate;
        entry.limit = limit;
        entry.placeText = &placeText;
        return writes_.submit(entry,
                              [this](const std::vector<GroupCommit::Entry*>& batch) { storeBatch(batch); });
    }

    std::int64_t placeOf(std::int64_t runId, std::int32_t score, std::int64_t limit) override {
        Lease c(*this);
        const Result higher =
            run(c, "count_higher", {std::to_string(score), std::to_string(limit)}, PGRES_TUPLES_OK);
        std::int64_t ahead = toInt(PQgetvalue(higher.get(), 0, 0));
        if (ahead < limit) {
            const Result ties =
                run(c, "count_earlier_ties",
                    {std::to_string(score), std::to_string(runId), std::to_string(limit - ahead)},
                    PGRES_TUPLES_OK);
            ahead += toInt(PQgetvalue(ties.get(), 0, 0));
        }
        return ahead + 1;
    }

    void setRunPlace(std::int64_t runId, const std::string& place) override {
        Lease c(*this);
        run(c, "set_place", {std::to_string(runId), place}, PGRES_COMMAND_OK);
    }

    std::vector<RankingRow> topRuns(int count, bool verifiedOnly) override {
        Lease c(*this);
        const Result r =
            run(c, verifiedOnly ? "top_verified" : "top", {std::to_string(count)}, PGRES_TUPLES_OK);
        std::vector<RankingRow> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            RankingRow row;
            row.runId = toInt(PQgetvalue(r.get(), i, 0));
            row.playerId = toInt(PQgetvalue(r.get(), i, 1));
            row.publicId = PQgetvalue(r.get(), i, 2);
            row.nickname = PQgetvalue(r.get(), i, 3);
            row.run.code01 = PQgetvalue(r.get(), i, 4);
            row.run.code02 = PQgetvalue(r.get(), i, 5);
            for (std::size_t f = 0; f < RunFieldCount; ++f)
                row.run.values[f] =
                    static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), i, static_cast<int>(f + 6))));
            row.entryDate = PQgetvalue(r.get(), i, static_cast<int>(RunFieldCount + 6));
            row.verified = PQgetvalue(r.get(), i, static_cast<int>(RunFieldCount + 7))[0] == 't';
            rows.push_back(std::move(row));
        }
        return rows;
    }

    ReplayClaim addReplay(std::int64_t playerId, const std::string& place, const std::string& bytes,
                          const std::string& digest, const std::string& uploadedAt) override {
        Lease c(*this);
        const std::string player = std::to_string(playerId);
        ReplayClaim claim;
        const Result r =
            run(c, "insert_replay", {player, place, toHex(bytes), uploadedAt, digest}, PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 1) {
            claim.outcome = ReplayClaim::Outcome::Stored;
            claim.replayId = toInt(PQgetvalue(r.get(), 0, 0));
            claim.runId = toInt(PQgetvalue(r.get(), 0, 1));
            return claim;
        }
        const Result known = run(c, "digest_known", {digest}, PGRES_TUPLES_OK);
        if (toInt(PQgetvalue(known.get(), 0, 0)) > 0) {
            claim.outcome = ReplayClaim::Outcome::ReplayReused;
            return claim;
        }
        const Result placed = run(c, "count_placed", {player, place}, PGRES_TUPLES_OK);
        claim.outcome = toInt(PQgetvalue(placed.get(), 0, 0)) > 0 ? ReplayClaim::Outcome::AlreadyHasReplay
                                                                  : ReplayClaim::Outcome::NoSuchRun;
        return claim;
    }

    std::optional<ReplayJob> replayJob(std::int64_t replayId) override {
        Lease c(*this);
        const Result r = run(c, "replay_job", {std::to_string(replayId)}, PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        ReplayJob job;
        job.replayId = toInt(PQgetvalue(r.get(), 0, 0));
        job.runId = toInt(PQgetvalue(r.get(), 0, 1));
        job.playerId = toInt(PQgetvalue(r.get(), 0, 2));
        job.publicId = PQgetvalue(r.get(), 0, 3);
        job.run.code01 = PQgetvalue(r.get(), 0, 4);
        job.run.code02 = PQgetvalue(r.get(), 0, 5);
        for (std::size_t f = 0; f < RunFieldCount; ++f)
            job.run.values[f] =
                static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), 0, static_cast<int>(f + 6))));
        job.bytes = fromHex(PQgetvalue(r.get(), 0, static_cast<int>(RunFieldCount + 6)));
        return job;
    }

    std::vector<std::int64_t> pendingReplays(int count) override {
        Lease c(*this);
        const Result r = run(c, "pending_replays", {std::to_string(count)}, PGRES_TUPLES_OK);
        std::vector<std::int64_t> ids;
        for (int i = 0; i < PQntuples(r.get()); ++i) ids.push_back(toInt(PQgetvalue(r.get(), i, 0)));
        return ids;
    }

    void setReplayResult(std::int64_t replayId, ReplayStatus status, const std::string& reason,
                         const std::string& checkedAt) override {
        Lease c(*this);
        run(c, "set_replay_result", {std::to_string(replayId), replayStatusName(status), reason, checkedAt},
            PGRES_COMMAND_OK);
    }

    std::optional<ReplayRecord> replayOfRun(std::int64_t runId) override {
        Lease c(*this);
        const Result r = run(c, "replay_of_run", {std::to_string(runId)}, PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        const std::string status = PQgetvalue(r.get(), 0, 0);
        ReplayRecord record;
        record.status = status == replayStatusName(ReplayStatus::Verified)  ? ReplayStatus::Verified
                        : status == replayStatusName(ReplayStatus::Refused) ? ReplayStatus::Refused
                                                                            : ReplayStatus::Pending;
        record.reason = PQgetvalue(r.get(), 0, 1);
        return record;
    }

    std::int64_t runCount() override {
        Lease c(*this);
        const Result r = run(c, "count", {}, PGRES_TUPLES_OK);
        return toInt(PQgetvalue(r.get(), 0, 0));
    }

    std::int64_t playerCount() override {
        Lease c(*this);
        const Result r = run(c, "count_players", {}, PGRES_TUPLES_OK);
        return toInt(PQgetvalue(r.get(), 0, 0));
    }

    std::string integrityProblems() override {
        // amcheck (PostgreSQL's own B-tree checker) verifies the indexes against their tables.
        Lease c(*this);
        std::string problems;
        for (const char* sql : {"CREATE EXTENSION IF NOT EXISTS amcheck",
                                "SELECT bt_index_check(i.indexrelid, true) FROM pg_index i JOIN pg_class c"
                                " ON c.oid = i.indrelid WHERE c.relname IN ('players', 'runs', 'replays')"}) {
            const Result r(PQexec(c.get(), sql));
            const auto status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) problems += PQerrorMessage(c.get());
        }
        return problems;
    }

    int schemaVersion() override {
        Lease c(*this);
        const Result r = run(c, "schema_version", {}, PGRES_TUPLES_OK);
        return static_cast<int>(toInt(PQgetvalue(r.get(), 0, 0)));
    }

  private:
    // One pooled connection, returned to the pool when the call is done.
    class Lease {
      public:
        explicit Lease(PostgresStorage& owner) : owner_(owner) {
            std::unique_lock lock(owner_.mutex_);
            owner_.available_.wait(lock, [&] { return !owner_.free_.empty(); });
            conn_ = std::move(owner_.free_.back());
            owner_.free_.pop_back();
        }
        ~Lease() {
            std::lock_guard lock(owner_.mutex_);
            owner_.free_.push_back(std::move(conn_));
            owner_.available_.notify_one();
        }
        PGconn* get() const { return conn_.get(); }

      private:
        PostgresStorage& owner_;
        Connection conn_;
    };

    Connection connect() const {
        Connection conn(PQconnectdb(url_.c_str()));
        if (!conn || PQstatus(conn.get()) != CONNECTION_OK)
            throw StorageError("PostgreSQL database: cannot connect: " +
                               std::string(conn ? PQerrorMessage(conn.get()) : "out of memory"));
        return conn;
    }

    // The numbered changes of the layout: migration N brings a database of version N - 1 to
    // version N. A released migration is never edited; a change of the layout is a new one.
    static std::vector<std::vector<std::string>> migrations() {
        std::string runs =
            "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY,"
            " player_id BIGINT NOT NULL REFERENCES players(id), code01 TEXT NOT NULL,"
            " code02 TEXT NOT NULL";
        for (const char* name : runFieldNames) runs += std::string(", ") + name + " INTEGER NOT NULL";
        runs += ", entry_date TEXT NOT NULL)";
        const std::string later =
            " WHERE id > (SELECT MIN(y.id) FROM replays y WHERE y.digest = replays.digest)";
        return {
            // 1: players and their runs.
            {"CREATE TABLE players (id BIGSERIAL PRIMARY KEY, nickname TEXT NOT NULL,"
             " secret_salt TEXT NOT NULL, secret_hash TEXT NOT NULL, entry_date TEXT NOT NULL)",
             runs, "CREATE INDEX runs_by_rank ON runs (score_sum DESC, id ASC)"},
            // 2: replays, found by the place text their run was answered with.
            {"ALTER TABLE runs ADD COLUMN place TEXT NOT NULL DEFAULT ''",
             "CREATE TABLE replays (id BIGSERIAL PRIMARY KEY,"
             " run_id BIGINT NOT NULL UNIQUE REFERENCES runs(id), bytes BYTEA NOT NULL,"
             " status TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',"
             " uploaded_at TEXT NOT NULL, checked_at TEXT NOT NULL DEFAULT '')",
             "CREATE INDEX runs_by_player ON runs (player_id, place)",
             "CREATE INDEX replays_by_status ON replays (status, id)"},
            // 3: the id the game holds is drawn at random (players registered before keep their
            // number as it); a replay verifies one run only.
            {"ALTER TABLE players ADD COLUMN public_id TEXT",
             "UPDATE players SET public_id = CAST(id AS TEXT)",
             "CREATE UNIQUE INDEX players_by_public_id ON players (public_id)",
             "ALTER TABLE replays ADD COLUMN digest TEXT",
             "UPDATE replays SET digest = encode(sha256(bytes), 'hex')",
             "UPDATE replays SET status = 'refused', reason = '" + std::string(reusedReplayReason) + "'" +
                 later,
             "UPDATE replays SET digest = NULL" + later,
             "CREATE UNIQUE INDEX replays_by_digest ON replays (digest)"},
        };
    }

    // Brings the database to currentSchemaVersion in one transaction. The advisory lock keeps
    // service processes starting together from migrating the same database at once.
    static void migrate(PGconn* conn) {
        static_assert(currentSchemaVersion == 3, "a new schema version needs its migration");
        const auto exec = [&](const std::string& sql) {
            Result r(PQexec(conn, sql.c_str()));
            const auto status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw StorageError("PostgreSQL database: cannot bring the tables up to date: " +
                                   std::string(PQerrorMessage(conn)));
            return r;
        };
        const auto value = [&](const std::string& sql) {
            const Result r = exec(sql);
            return PQntuples(r.get()) > 0 ? std::string(PQgetvalue(r.get(), 0, 0)) : std::string();
        };
        exec("BEGIN");
        try {
            exec("SELECT pg_advisory_xact_lock(864201)");
            int version = 0;
            if (value("SELECT to_regclass('schema_version') IS NOT NULL") == "t") {
                version = static_cast<int>(toInt(value("SELECT version FROM schema_version").c_str()));
            } else {
                // A database from before versions were kept: its tables tell which it is.
                version = value("SELECT to_regclass('replays') IS NOT NULL") == "t"   ? 2
                          : value("SELECT to_regclass('players') IS NOT NULL") == "t" ? 1
                                                                                      : 0;
                exec("CREATE TABLE schema_version (version INTEGER NOT NULL)");
                exec("INSERT INTO schema_version (version) VALUES (" + std::to_string(version) + ")");
            }
            if (version > currentSchemaVersion)
                throw StorageError("PostgreSQL database has schema version " + std::to_string(version) +
                                   "; this zarvok-ranking knows versions up to " +
                                   std::to_string(currentSchemaVersion) + " (use a newer one)");
            const auto steps = migrations();
            for (; version < currentSchemaVersion; ++version) {
                for (const std::string& sql : steps[static_cast<std::size_t>(version)]) exec(sql);
                exec("UPDATE schema_version SET version = " + std::to_string(version + 1));
            }
            exec("COMMIT");
        } catch (...) {
            Result(PQexec(conn, "ROLLBACK"));
            throw;
        }
    }

    static void prepare(PGconn* conn) {
        for (const Prepared& p : statements()) {
            const Result r(PQprepare(conn, p.name, p.sql.c_str(), 0, nullptr));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                throw StorageError("PostgreSQL database: cannot prepare a statement: " +
                                   std::string(PQerrorMessage(conn)));
        }
    }

    // Runs a prepared statement with text parameters. A broken connection is re-established
    // once (its statements prepared again) before the call is given up.
    // Inside a transaction (`mayReconnect` false) a broken connection is not re-established: the
    // statements before it would be lost with it.
    Result run(Lease& c, const char* name, const std::vector<std::string>& params, ExecStatusType expected,
               bool mayReconnect = true) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        for (int attempt = 0;; ++attempt) {
            Result r(PQexecPrepared(c.get(), name, static_cast<int>(values.size()), values.data(), nullptr,
                                    nullptr, 0));
            if (PQresultStatus(r.get()) == expected) return r;
            if (mayReconnect && attempt == 0 && PQstatus(c.get()) != CONNECTION_OK) {
                PQreset(c.get());
                if (PQstatus(c.get()) == CONNECTION_OK) {
                    try {
                        prepare(c.get());
                        continue;
                    } catch (const StorageError&) {
                    }
                }
            }
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(c.get())));
        }
    }

    // The runs of one batch in one transaction on one connection: one WAL flush for all of them,
    // and at most two round trips to the server (libpq's pipeline mode): the first sends BEGIN and
    // the place counts of the runs that need one, the second every run's insert, with the text of
    // its place, and COMMIT. (Counted before the inserts, a place adds the batch's earlier runs
    // itself.) A failure rolls the whole batch back; nothing of it was acknowledged. A connection
    // found broken before anything of the batch could be committed is re-established once and the
    // batch sent again.
    void storeBatch(const std::vector<GroupCommit::Entry*>& batch) {
        Lease c(*this);
        for (int attempt = 0;; ++attempt) {
            if (PQstatus(c.get()) != CONNECTION_OK) reconnect(c.get());
            try {
                storeBatchOn(c.get(), batch);
                return;
            } catch (const LostBeforeCommit&) {
                if (attempt > 0) throw;
            }
        }
    }

    // The connection broke before the batch's COMMIT was sent: nothing of it is stored.
    struct LostBeforeCommit : StorageError {
        using StorageError::StorageError;
    };

    void storeBatchOn(PGconn* conn, const std::vector<GroupCommit::Entry*>& batch) {
        // Runs are only ever added (by any process sharing the database), so the score of the
        // limit-th run only rises: below a score it had once, a run has at least `limit` runs ahead
        // of it, and it is stored without counting.
        const std::int32_t threshold = threshold_;
        const std::int64_t thresholdLimit = thresholdLimit_;
        std::vector<bool> counted(batch.size());
        std::int64_t lookUpLimit = 0;  // the limit a count reached, whose score is looked up again
        std::int32_t lookedUp = 0;
        if (PQenterPipelineMode(conn) != 1)
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
        bool committing = false;
        try {
            sendSql(conn, "BEGIN");
            std::size_t countedRuns = 0;
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const GroupCommit::Entry& e = *batch[i];
                const std::int32_t score = e.run->values[ScoreSum];
                counted[i] = !(e.limit == thresholdLimit && score < threshold);
                if (!counted[i]) continue;
                send(conn, "count_ahead", {std::to_string(score), std::to_string(e.limit)});
                ++countedRuns;
            }
            // A batch of runs that all score below the limit-th run needs no counts: it is stored in
            // one round trip.
            std::vector<Result> counts;
            if (countedRuns > 0) counts = collect(conn, countedRuns + 1);
            const std::size_t first = countedRuns > 0 ? 0 : 1;  // BEGIN's result, when still to come
            std::vector<std::string> params;
            for (std::size_t i = 0, c = 1; i < batch.size(); ++i) {
                GroupCommit::Entry& e = *batch[i];
                const std::int32_t score = e.run->values[ScoreSum];
                if (!counted[i]) {
                    e.stored.place = e.limit + 1;
                    params.clear();
                } else {
                    const PGresult* r = counts[c++].get();
                    e.stored.runId = toInt(PQgetvalue(r, 0, 0));
                    // The batch's earlier runs are not stored yet: those scoring as much (with a
                    // smaller id) are ahead as well.
                    std::int64_t ahead = toInt(PQgetvalue(r, 0, 1)) + toInt(PQgetvalue(r, 0, 2));
                    for (std::size_t j = 0; j < i; ++j) ahead += batch[j]->run->values[ScoreSum] >= score;
                    ahead = std::min(ahead, e.limit);
                    e.stored.place = ahead + 1;
                    if (ahead >= e.limit) lookUpLimit = e.limit;
                    params.assign({std::to_string(e.stored.runId)});
                }
                params.insert(params.end(), {std::to_string(e.playerId), e.run->code01, e.run->code02});
                for (const std::int32_t v : e.run->values) params.push_back(std::to_string(v));
                params.push_back(*e.entryDate);
                params.push_back(*e.placeText ? (*e.placeText)(e.stored.place) : std::string());
                send(conn, counted[i] ? "insert_run_as" : "insert_run_new", params);
            }
            if (lookUpLimit > 0) send(conn, "score_at_place", {std::to_string(lookUpLimit - 1)});
            committing = true;
            sendSql(conn, "COMMIT");
            const std::size_t sent = first + batch.size() + 1 + (lookUpLimit > 0 ? 1 : 0);
            const std::vector<Result> finished = collect(conn, sent);
            for (std::size_t i = 0; i < batch.size(); ++i)
                if (!counted[i]) batch[i]->stored.runId = toInt(PQgetvalue(finished[first + i].get(), 0, 0));
            if (lookUpLimit > 0) {
                const PGresult* at = finished[sent - 2].get();
                if (PQntuples(at) == 1)
                    lookedUp = static_cast<std::int32_t>(toInt(PQgetvalue(at, 0, 0)));
                else
                    lookUpLimit = 0;
            }
            PQexitPipelineMode(conn);
        } catch (const StorageError& e) {
            const bool lost = PQstatus(conn) != CONNECTION_OK;
            abandon(conn);
            if (lost && !committing) throw LostBeforeCommit(e.what());
            throw;
        } catch (...) {
            abandon(conn);
            throw;
        }
        if (lookUpLimit > 0) {
            threshold_ = lookedUp;
            thresholdLimit_ = lookUpLimit;
        }
    }

    static void sendSql(PGconn* conn, const char* sql) {
        if (PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
    }

    static void send(PGconn* conn, const char* name, const std::vector<std::string>& params) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        if (PQsendQueryPrepared(conn, name, static_cast<int>(values.size()), values.data(), nullptr, nullptr,
                                0) != 1)
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
    }

    // Ends the pipeline's round trip: the results of the `count` statements sent since the last
    // one, in order. Throws the first failure (the server skips every statement after it).
    static std::vector<Result> collect(PGconn* conn, std::size_t count) {
        if (PQpipelineSync(conn) != 1) throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
        std::vector<Result> results;
        std::string error;
        for (std::size_t i = 0; i < count; ++i) {
            Result r(PQgetResult(conn));
            if (!r) throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
            const auto status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && error.empty())
                error =
                    status == PGRES_PIPELINE_ABORTED ? "statement skipped" : PQresultErrorMessage(r.get());
            if (PQstatus(conn) != CONNECTION_OK)
                throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
            // Each statement's results end with a null one.
            while (PGresult* more = PQgetResult(conn)) PQclear(more);
            results.push_back(std::move(r));
        }
        const Result sync(PQgetResult(conn));
        if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(conn)));
        if (!error.empty()) throw StorageError("PostgreSQL: " + error);
        return results;
    }

    // After a failure inside the pipeline the connection is established anew: the server rolls
    // back the transaction it leaves, and the pool gets a connection with nothing in flight. (When
    // that fails, its next user tries again.)
    void abandon(PGconn* conn) {
        try {
            reconnect(conn);
        } catch (const StorageError&) {
        }
    }

    void reconnect(PGconn* conn) {
        PQreset(conn);
        PQexitPipelineMode(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            throw StorageError("PostgreSQL: cannot connect again: " + std::string(PQerrorMessage(conn)));
        prepare(conn);
    }

    void exec(Lease& c, const char* sql, bool mayReconnect) {
        for (int attempt = 0;; ++attempt) {
            const Result r(PQexec(c.get(), sql));
            if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) return;
            if (mayReconnect && attempt == 0 && PQstatus(c.get()) != CONNECTION_OK) {
                PQreset(c.get());
                if (PQstatus(c.get()) == CONNECTION_OK) {
                    prepare(c.get());
                    continue;
                }
            }
            throw StorageError("PostgreSQL: " + std::string(PQerrorMessage(c.get())));
        }
    }

    std::string url_;
    GroupCommit writes_;
    // The score of the thresholdLimit_-th run when last looked up (0: not looked up), shared by
    // the batches being stored at once.
    std::atomic<std::int32_t> threshold_{0};
    std::atomic<std::int64_t> thresholdLimit_{0};
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<Connection> free_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& url) {
    return std::make_unique<PostgresStorage>(url);
}

}  // namespace ranking
