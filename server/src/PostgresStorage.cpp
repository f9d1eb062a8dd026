// PostgreSQL storage: a small pool of connections, each with the service's statements
// prepared once; several service processes can share one database.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "Storage.h"

namespace ranking {

namespace {

constexpr int poolSize = 32;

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
    return {
        {"insert_player",
         "INSERT INTO players (nickname, secret_salt, secret_hash, entry_date)"
         " VALUES ($1, $2, $3, $4) RETURNING id"},
        {"find_secret", "SELECT secret_salt, secret_hash FROM players WHERE id = $1"},
        {"insert_run", insertRun},
        {"count_higher", "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum > $1 LIMIT $2) t"},
        {"count_earlier_ties",
         "SELECT COUNT(*) FROM (SELECT 1 FROM runs WHERE score_sum = $1 AND id < $2 LIMIT $3) t"},
        {"top", "SELECT r.id, r.player_id, p.nickname, r.code01, r.code02" + numericColumns("r.") +
                    ", r.entry_date FROM runs r JOIN players p ON p.id = r.player_id"
                    " ORDER BY r.score_sum DESC, r.id ASC LIMIT $1"},
        {"count", "SELECT COUNT(*) FROM runs"},
        {"count_players", "SELECT COUNT(*) FROM players"},
    };
}

std::int64_t toInt(const char* text) {
    return std::strtoll(text, nullptr, 10);
}

class PostgresStorage final : public Storage {
  public:
    explicit PostgresStorage(const std::string& url) : url_(url) {
        for (int i = 0; i < poolSize; ++i) {
            Connection conn = connect();
            if (i == 0) createSchema(conn.get());
            prepare(conn.get());
            free_.push_back(std::move(conn));
        }
    }

    std::int64_t addPlayer(const std::string& nickname, const SecretDigest& secret,
                           const std::string& entryDate) override {
        Lease c(*this);
        const Result r =
            run(c, "insert_player", {nickname, secret.salt, secret.hash, entryDate}, PGRES_TUPLES_OK);
        return toInt(PQgetvalue(r.get(), 0, 0));
    }

    std::optional<SecretDigest> findSecret(std::int64_t playerId) override {
        Lease c(*this);
        const Result r = run(c, "find_secret", {std::to_string(playerId)}, PGRES_TUPLES_OK);
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return SecretDigest{PQgetvalue(r.get(), 0, 0), PQgetvalue(r.get(), 0, 1)};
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

    std::vector<RankingRow> topRuns(int count) override {
        Lease c(*this);
        const Result r = run(c, "top", {std::to_string(count)}, PGRES_TUPLES_OK);
        std::vector<RankingRow> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            RankingRow row;
            row.runId = toInt(PQgetvalue(r.get(), i, 0));
            row.playerId = toInt(PQgetvalue(r.get(), i, 1));
            row.nickname = PQgetvalue(r.get(), i, 2);
            row.run.code01 = PQgetvalue(r.get(), i, 3);
            row.run.code02 = PQgetvalue(r.get(), i, 4);
            for (std::size_t f = 0; f < RunFieldCount; ++f)
                row.run.values[f] =
                    static_cast<std::int32_t>(toInt(PQgetvalue(r.get(), i, static_cast<int>(f + 5))));
            row.entryDate = PQgetvalue(r.get(), i, static_cast<int>(RunFieldCount + 5));
            rows.push_back(std::move(row));
        }
        return rows;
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
                                " ON c.oid = i.indrelid WHERE c.relname IN ('players', 'runs')"}) {
            const Result r(PQexec(c.get(), sql));
            const auto status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) problems += PQerrorMessage(c.get());
        }
        return problems;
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

    void createSchema(PGconn* conn) const {
        std::string runs =
            "CREATE TABLE IF NOT EXISTS runs (id BIGSERIAL PRIMARY KEY,"
            " player_id BIGINT NOT NULL REFERENCES players(id), code01 TEXT NOT NULL,"
            " code02 TEXT NOT NULL";
        for (const char* name : runFieldNames) runs += std::string(", ") + name + " INTEGER NOT NULL";
        runs += ", entry_date TEXT NOT NULL)";
        // The advisory lock keeps service processes starting together from racing on the schema.
        for (const std::string& sql :
             {std::string("SELECT pg_advisory_lock(864201)"),
              std::string("CREATE TABLE IF NOT EXISTS players (id BIGSERIAL PRIMARY KEY,"
                          " nickname TEXT NOT NULL, secret_salt TEXT NOT NULL,"
                          " secret_hash TEXT NOT NULL, entry_date TEXT NOT NULL)"),
              runs, std::string("CREATE INDEX IF NOT EXISTS runs_by_rank ON runs (score_sum DESC, id ASC)"),
              std::string("SELECT pg_advisory_unlock(864201)")}) {
            const Result r(PQexec(conn, sql.c_str()));
            const auto status = PQresultStatus(r.get());
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw StorageError("PostgreSQL database: cannot create the tables: " +
                                   std::string(PQerrorMessage(conn)));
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
    Result run(Lease& c, const char* name, const std::vector<std::string>& params, ExecStatusType expected) {
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        for (int attempt = 0;; ++attempt) {
            Result r(PQexecPrepared(c.get(), name, static_cast<int>(values.size()), values.data(), nullptr,
                                    nullptr, 0));
            if (PQresultStatus(r.get()) == expected) return r;
            if (attempt == 0 && PQstatus(c.get()) != CONNECTION_OK) {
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

    std::string url_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<Connection> free_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& url) {
    return std::make_unique<PostgresStorage>(url);
}

}  // namespace ranking
