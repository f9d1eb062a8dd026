// Fuzz target: the ranking service's reading of requests, from the request target on ("path?query"
// as the HTTP front receives it) through the query parser, the three operations and the run check,
// on a small in-memory store that starts with one registered player (the input: up to eight
// targets, one a line, sent in turn). Beyond "no crash": every reply is a JSON
// object; a refusal names its reason and stores nothing; a stored run passes the run check and holds
// exactly the numbers sent; the query parser reads its own encoding of what it parsed the same.
#include <picojson.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "RankingService.h"
#include "Run.h"
#include "Secrets.h"
#include "Storage.h"
#include "Text.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The fuzzed player's id and secret (the seeds use them, so submissions get past the secret check).
constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";
constexpr const char* kAppKey = "ZarvokLocal1";

struct MemoryStorage : ranking::Storage {
    struct Player {
        std::string publicId;
        std::string nickname;
        ranking::SecretDigest secret;
    };
    struct StoredRun {
        std::int64_t playerId;
        ranking::SubmittedRun run;
    };
    std::vector<Player> players;
    std::vector<StoredRun> runs;

    std::int64_t addPlayer(const std::string& publicId, const std::string& nickname,
                           const ranking::SecretDigest& secret, const std::string&) override {
        players.push_back({publicId, nickname, secret});
        return static_cast<std::int64_t>(players.size());
    }
    std::optional<ranking::PlayerRecord> findPlayer(const std::string& publicId) override {
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (players[i].publicId == publicId)
                return ranking::PlayerRecord{static_cast<std::int64_t>(i) + 1, players[i].secret};
        }
        return std::nullopt;
    }
    std::int64_t addRun(std::int64_t playerId, const ranking::SubmittedRun& run,
                        const std::string&) override {
        runs.push_back({playerId, run});
        return static_cast<std::int64_t>(runs.size());
    }
    std::int64_t placeOf(std::int64_t runId, std::int32_t score, std::int64_t limit) override {
        std::int64_t place = 1;
        for (std::size_t i = 0; i < runs.size() && place <= limit; ++i) {
            const std::int32_t other = runs[i].run.values[ranking::ScoreSum];
            if (other > score || (other == score && static_cast<std::int64_t>(i) + 1 < runId)) ++place;
        }
        return place;
    }
    void setRunPlace(std::int64_t, const std::string&) override {}
    std::vector<ranking::RankingRow> topRuns(int count, bool /*verifiedOnly*/) override {
        std::vector<ranking::RankingRow> rows;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const auto& r = runs[i];
            const Player& player = players[static_cast<std::size_t>(r.playerId - 1)];
            rows.push_back({static_cast<std::int64_t>(i) + 1, r.playerId, player.publicId, player.nickname,
                            r.run, "2026-12-24"});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.run.values[ranking::ScoreSum] > b.run.values[ranking::ScoreSum];
        });
        if (rows.size() > static_cast<std::size_t>(count)) rows.resize(static_cast<std::size_t>(count));
        return rows;
    }
    // Replay uploads are not what this target reads: none is ever stored.
    ranking::ReplayClaim addReplay(std::int64_t, const std::string&, const std::string&, const std::string&,
                                   const std::string&) override {
        return {};
    }
    std::optional<ranking::ReplayJob> replayJob(std::int64_t) override { return std::nullopt; }
    std::vector<std::int64_t> pendingReplays(int) override { return {}; }
    void setReplayResult(std::int64_t, ranking::ReplayStatus, const std::string&,
                         const std::string&) override {}
    std::optional<ranking::ReplayRecord> replayOfRun(std::int64_t) override { return std::nullopt; }
    std::int64_t runCount() override { return static_cast<std::int64_t>(runs.size()); }
    std::int64_t playerCount() override { return static_cast<std::int64_t>(players.size()); }
    std::string integrityProblems() override { return {}; }
    int schemaVersion() override { return ranking::currentSchemaVersion; }
};

std::string encode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out += '%';
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

picojson::object replyObject(const ranking::Reply& reply) {
    picojson::value value;
    check(picojson::parse(value, reply.text()).empty());
    check(value.is<picojson::object>());
    return value.get<picojson::object>();
}

const std::string* stringMember(const picojson::object& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? &it->second.get<std::string>() : nullptr;
}

// One request on `service`; traps when its reply or what it stored breaks a rule above.
void request(std::string_view target, MemoryStorage& storage, ranking::RankingService& service) {
    const std::size_t mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    const auto params =
        ranking::parseQuery(mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1));
    if (!params) return;

    // What the parser gave, written back fully encoded, parses to the same pairs.
    std::string again;
    for (const auto& [key, value] : *params) again += encode(key) + "=" + encode(value) + "&";
    const auto reparsed = ranking::parseQuery(again);
    check(reparsed && *reparsed == *params);

    const std::int64_t players = storage.playerCount(), runs = storage.runCount();
    ranking::Reply reply;
    const bool registration = path == "/makeuser_zarvok02", score = path == "/makescore_zarvok02";
    if (registration) {
        reply = service.registerPlayer(*params, "127.0.0.1");
    } else if (score) {
        reply = service.submitScore(*params, "127.0.0.1");
    } else if (path == "/genrateranking_zarvok02") {
        reply = service.ranking(*params);
    } else {
        return;
    }
    check(reply.status == 200 || (reply.status >= 400 && reply.status < 600));
    picojson::value value;
    check(picojson::parse(value, reply.text()).empty());

    if (!registration && !score && reply.status == 200) {
        // The ranking: the best runs stored, best first.
        check(value.is<picojson::array>());
        const picojson::array& rows = value.get<picojson::array>();
        check(rows.size() == std::min<std::size_t>(storage.runs.size(), ranking::rankingSize));
        double previous = 1e300;
        for (const picojson::value& row : rows) {
            check(row.is<picojson::object>() && row.get("score_sum").is<double>());
            check(row.get("score_sum").get<double>() <= previous);
            previous = row.get("score_sum").get<double>();
        }
        return;
    }
    check(value.is<picojson::object>());
    const picojson::object& o = value.get<picojson::object>();
    const std::string* error = stringMember(o, "error");
    check(storage.playerCount() - players == (registration && reply.status == 200 ? 1 : 0));
    check(storage.runCount() - runs == (score && reply.status == 200 ? 1 : 0));

    if (reply.status != 200) {
        check(error && !error->empty());
    } else if (registration) {
        const std::string& nickname = storage.players.back().nickname;
        // The game's rule: sent as more than 2 bytes and at most 16 characters, kept without the
        // white space around it unless nothing else is left.
        const auto length = ranking::utf8Length(nickname);
        check(length && *length >= 1 && *length <= 16 && !ranking::hasControlCharacter(nickname));
        check(ranking::trimSpace(nickname) == nickname || ranking::trimSpace(nickname).empty());
        const std::string* secret = stringMember(o, "secret_id");
        check(secret && ranking::secretMatches(storage.players.back().secret, *secret));
    } else {
        check(error && error->empty() && stringMember(o, "result"));
        const ranking::SubmittedRun& run = storage.runs.back().run;
        check(!ranking::checkRun(run));
        for (std::size_t f = 0; f < ranking::RunFieldCount; ++f) {
            const auto sent = params->find(ranking::runFieldNames[f]);
            check(sent != params->end() && ranking::parseDecimal(sent->second) == run.values[f]);
        }
    }
}

}  // namespace

// The input is up to eight request targets, one a line, sent in turn to one service.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    static const ranking::SecretDigest digest = [] {
        const auto d = ranking::digestNewSecret(kSecret);
        check(d.has_value());
        return *d;
    }();
    MemoryStorage storage;
    // The id the corpus's requests name.
    storage.addPlayer("1", "Zed", digest, "2026-12-24");
    ranking::ServiceSettings settings;
    settings.appKeys = {kAppKey};
    settings.registrationsPerMinute = 0;
    settings.submissionsPerMinute = 0;
    ranking::RankingService service(storage, settings);
    for (int n = 0; n < 8 && !input.empty(); ++n) {
        const std::size_t end = input.find('\n');
        request(input.substr(0, end), storage, service);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    return 0;
}
