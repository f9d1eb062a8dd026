// The three operations of the ranking service.
#include "RankingService.h"

#include <algorithm>
#include <iostream>

#include "Secrets.h"
#include "Text.h"

namespace ranking {

namespace {

constexpr std::size_t minNicknameBytes = 3;
constexpr std::size_t maxNicknameLength = 16;
constexpr std::size_t secretBytes = 16;
// The id the game is given: random, so that no other player, and no player of another service
// or of a new database, ever has the same one (a replay names its player by it).
constexpr std::size_t publicIdBytes = 16;
constexpr std::size_t maxPublicIdLength = 64;

// {"error": message} (and an empty "result" for the score operation, whose reply the game
// reads as an object with both members).
Reply refuse(int status, const std::string& message, bool withResult = false) {
    std::string body = "{\"error\":";
    // The message may carry text built at run time, such as the problem checkRun reports, so it
    // goes through appendJsonString instead of being pasted in.
    appendJsonString(body, message);
    if (withResult) body += ",\"result\":\"\"";
    body += "}";
    return {status, body};
}

// The identity the game holds is not one of this service's players (a new database, another
// service): "unknown_player" tells the game to drop it and register again.
Reply unknownPlayer() {
    return {403, "{\"error\":\"unknown id or wrong secret_id\",\"result\":\"\",\"unknown_player\":true}"};
}

// Old players keep their decimal number; new ones have lower-case hex.
bool looksLikePublicId(const std::string& id) {
    return !id.empty() && id.size() <= maxPublicIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The exception's text goes to stderr only; the client gets a fixed sentence with status 500.
Reply storageFailed(const StorageError& e, bool withResult) {
    std::cerr << "zarvok-ranking: storage error: " << e.what() << "\n";
    return refuse(500, "the ranking database failed; try again later", withResult);
}

// The single value of `key`; nullptr when it is missing or given more than once.
const std::string* single(const Params& params, const std::string& key) {
    const auto [first, last] = params.equal_range(key);
    // The first test must come first: std::next is only valid once the range is known not to be
    // empty. The returned pointer refers into params and lasts only as long as that entry.
    if (first == last || std::next(first) != last) return nullptr;
    return &first->second;
}

// The "id" and "secret_id" a submission or an upload names, each given once.
struct Identity {
    const std::string* publicId = nullptr;
    const std::string* secret = nullptr;
    // When this is set the caller must return it and leave the other members alone, since secret
    // may be null.
    std::optional<Reply> refusal;
};

Identity readIdentity(const Params& params) {
    Identity who;
    const std::string* id = single(params, "id");
    who.secret = single(params, "secret_id");
    if (!id || !who.secret) {
        who.refusal = refuse(400, "id and secret_id must be given once", true);
        return who;
    }
    if (!looksLikePublicId(*id)) {
        who.refusal = refuse(400, "id is not a player id", true);
        return who;
    }
    who.publicId = id;
    return who;
}

}  // namespace

// The limiters read settings_, not the parameter, which has been moved from by then. Members are
// initialised in declaration order, so settings_ has to be declared before the three limiters.
RankingService::RankingService(Storage& storage, ServiceSettings settings)
    : storage_(storage),
      settings_(std::move(settings)),
      registrations_(settings_.registrationsPerMinute),
      submissions_(settings_.submissionsPerMinute),
      uploads_(settings_.uploadsPerMinute) {}

bool RankingService::appKeyAccepted(const Params& params) const {
    const std::string* key = single(params, "app_key");
    if (!key) return false;
    bool accepted = false;
    // The loop goes on after a match, and |= always evaluates the comparison, so the number of
    // comparisons does not tell which key matched. With no configured keys every request is
    // refused.
    for (const std::string& k : settings_.appKeys) accepted |= constantTimeEqual(*key, k);
    return accepted;
}

std::optional<Reply> RankingService::checkPlayer(const Params& params, std::int64_t& playerId) {
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key");
    const Identity who = readIdentity(params);
    if (who.refusal) return who.refusal;
    try {
        const auto player = acceptedPlayer(*who.publicId, *who.secret);
        if (!player) return unknownPlayer();
        playerId = *player;
    } catch (const StorageError& e) {
        return storageFailed(e, false);
    }
    return std::nullopt;
}

Reply RankingService::registerPlayer(const Params& params, const std::string& address) {
    if (!registrations_.allow(address))
        return refuse(429, "too many registrations from this address; try again in a minute");
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key");
    const std::string* raw = single(params, "nickname");
    if (!raw) return refuse(400, "nickname must be given once");
    if (!utf8Length(*raw)) return refuse(400, "nickname is not valid UTF-8");
    if (hasControlCharacter(*raw)) return refuse(400, "nickname holds a control character");
    // The game's own rule: more than 2 bytes of UTF-8 (one Japanese character is 3), at most 16
    // characters (code points) as its name box holds. White space around the name is not kept,
    // unless nothing else is left.
    if (raw->size() < minNicknameBytes) return refuse(400, "nickname must be longer than 2 bytes");
    if (*utf8Length(*raw) > maxNicknameLength) return refuse(400, "nickname must be at most 16 characters");
    const std::string trimmed(trimSpace(*raw));
    const std::string nickname = trimmed.empty() ? *raw : trimmed;

    const auto secret = randomHex(secretBytes);
    const auto digest = secret ? digestNewSecret(*secret) : std::nullopt;
    const auto publicId = randomHex(publicIdBytes);
    if (!digest || !publicId) return refuse(500, "no secure random numbers available; try again later");
    const std::string date = utcNow("%Y-%m-%d");
    try {
        storage_.addPlayer(*publicId, nickname, *digest, date);
    } catch (const StorageError& e) {
        return storageFailed(e, false);
    }
    std::string body = "{\"nickname\":";
    appendJsonString(body, nickname);
    body +=
        ",\"id\":\"" + *publicId + "\",\"secret_id\":\"" + *secret + "\",\"entry_date\":\"" + date + "\"}";
    return {200, body};
}

Reply RankingService::submitScore(const Params& params, const std::string& address) {
    if (!submissions_.allow(address))
        return refuse(429, "too many scores from this address; try again in a minute", true);
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key", true);

    const Identity who = readIdentity(params);
    if (who.refusal) return *who.refusal;

    SubmittedRun run;
    for (const auto& [key, target] : {std::pair{"code01", &run.code01}, {"code02", &run.code02}}) {
        const std::string* value = single(params, key);
        if (!value) return refuse(400, std::string(key) + " must be given once", true);
        *target = *value;
    }
    for (std::size_t f = 0; f < RunFieldCount; ++f) {
        const std::string* value = single(params, runFieldNames[f]);
        if (!value) return refuse(400, std::string(runFieldNames[f]) + " must be given once", true);
        const auto number = parseDecimal(*value);
        if (!number)
            return refuse(400, std::string(runFieldNames[f]) + " is not a 32-bit decimal number", true);
        run.values[f] = *number;
    }

    try {
        const auto player = acceptedPlayer(*who.publicId, *who.secret);
        if (!player) return unknownPlayer();
        if (const auto problem = checkRun(run)) return refuse(422, "run refused: " + *problem, true);

        const auto placeText = [](std::int64_t place) {
            return place > placeCountLimit ? "below " + ordinal(placeCountLimit) : ordinal(place);
        };
        // The run keeps the text of its place in the transaction that stores it: its replay,
        // uploaded after this answer, names its run by this text.
        const std::int64_t place =
            storage_.addRunWithPlace(*player, run, utcNow("%Y-%m-%d"), placeCountLimit, placeText).place;
        // Only a run that enters the top rows changes the ranking reply. (A rebuild that read the
        // rows before this run was stored is then not cached: the generation moved on.)
        if (place <= rankingSize) invalidateRanking();
        const std::string text = placeText(place);
        std::string body = "{\"error\":\"\",\"result\":";
        appendJsonString(body, text);
        body += "}";
        return {200, body};
    } catch (const StorageError& e) {
        return storageFailed(e, true);
    }
}

Reply RankingService::uploadReplay(const Params& params, const std::string& body,
                                   const std::string& address) {
    if (!uploads_.allow(address))
        return refuse(429, "too many replays from this address; try again in a minute", true);
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key", true);
    const Identity who = readIdentity(params);
    if (who.refusal) return *who.refusal;
    const std::string* place = single(params, "place");
    if (!place || place->empty()) return refuse(400, "place must be given once and not be empty", true);
    if (body.size() > maxReplayBytes) return refuse(413, "the replay is larger than 1 MiB", true);

    const std::string digest = sha256Hex(body);
    try {
        const auto player = acceptedPlayer(*who.publicId, *who.secret);
        if (!player) return unknownPlayer();
        if (sink_ && !sink_->reserve())
            return refuse(429, "the verification queue is full; try again later", true);
        ReplayClaim claim;
        try {
            claim = storage_.addReplay(*player, *place, body, digest, utcNow("%Y-%m-%d"));
        } catch (...) {
            if (sink_) sink_->release();
            throw;
        }
        if (claim.outcome != ReplayClaim::Outcome::Stored) {
            if (sink_) sink_->release();
            switch (claim.outcome) {
                case ReplayClaim::Outcome::AlreadyHasReplay:
                    return refuse(409, "that run already has a replay", true);
                case ReplayClaim::Outcome::ReplayReused:
                    return refuse(409,
                                  "this replay was uploaded for another run; a replay verifies one run only",
                                  true);
                default:
                    return refuse(404, "no run of this player was answered with that place", true);
            }
        }
        if (sink_) sink_->submit(claim.replayId);
        return {200, "{\"error\":\"\",\"result\":\"queued\"}"};
    } catch (const StorageError& e) {
        return storageFailed(e, true);
    }
}

std::optional<PlayerRecord> RankingService::storedPlayer(const std::string& publicId) {
    {
        std::lock_guard lock(secretsMutex_);
        const auto found = secrets_.find(publicId);
        if (found != secrets_.end()) return found->second;
    }
    auto player = storage_.findPlayer(publicId);
    if (player) {
        std::lock_guard lock(secretsMutex_);
        if (secrets_.size() >= maxKeptSecrets) secrets_.clear();
        secrets_.emplace(publicId, *player);
    }
    return player;
}

std::optional<std::int64_t> RankingService::acceptedPlayer(const std::string& publicId,
                                                           const std::string& secret) {
    const auto player = storedPlayer(publicId);
    // An unknown id costs the same hash as a known one and gets the same answer.
    const SecretDigest& checked = player ? player->secret : SecretDigest{"00", ""};
    if (!secretMatches(checked, secret) || !player) return std::nullopt;
    return player->id;
}

Reply RankingService::ranking(const Params& params) {
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key");
    try {
        // The body travels as a shared pointer in the third member, so replies can share one
        // cached text.
        return {200, {}, rankingBody()};
    } catch (const StorageError& e) {
        return storageFailed(e, false);
    }
}

std::optional<Reply> RankingService::cachedRanking(const Params& params) {
    if (!appKeyAccepted(params)) return refuse(403, "wrong or missing app_key");
    std::lock_guard lock(cacheMutex_);
    if (cached_ && std::chrono::steady_clock::now() - cachedAt_ < settings_.cacheLifetime)
        return Reply{200, {}, cached_};
    return std::nullopt;
}

Reply RankingService::health() {
    try {
        const int version = storage_.schemaVersion();
        return {200, "{\"status\":\"ok\",\"schema_version\":" + std::to_string(version) + "}"};
    } catch (const StorageError& e) {
        std::cerr << "zarvok-ranking: health check: storage error: " << e.what() << "\n";
        return {503, "{\"status\":\"failing\",\"error\":\"the ranking database does not answer\"}"};
    }
}

void RankingService::invalidateRanking() {
    std::lock_guard lock(cacheMutex_);
    // The counter moves even when nothing is cached, because a rebuild may be under way and
    // compares it before storing its result. Both changes happen under one lock.
    ++generation_;
    cached_.reset();
}

std::shared_ptr<const std::string> RankingService::rankingBody() {
    // Returns a shared pointer taken under the lock, so the text stays alive for the caller even
    // if invalidateRanking resets cached_ right after. A lifetime of zero means the cache is never
    // used.
    const auto current = [&]() -> std::shared_ptr<const std::string> {
        std::lock_guard lock(cacheMutex_);
        if (cached_ && std::chrono::steady_clock::now() - cachedAt_ < settings_.cacheLifetime) return cached_;
        return nullptr;
    };
    if (auto body = current()) return body;

    // Lets one thread at a time query the rows. The order is rebuildMutex_ first, then
    // cacheMutex_; the latter is not held during the query, so invalidateRanking never waits for
    // the database.
    std::lock_guard rebuild(rebuildMutex_);
    if (auto body = current()) return body;  // another thread rebuilt it while this one waited
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(cacheMutex_);
        // Must be read before the rows. If it is 7 here and a new score raises it to 8 during the
        // query, the check below fails and the old rows are not cached.
        generation = generation_;
    }
    auto body = std::make_shared<const std::string>(
        rankingJson(storage_.topRuns(rankingSize, settings_.verifiedOnly)));
    std::lock_guard lock(cacheMutex_);
    // A write that landed during the read may be missing from it: serve it once, cache nothing.
    if (generation == generation_) {
        cached_ = body;
        cachedAt_ = std::chrono::steady_clock::now();
    }
    return body;
}

std::string rankingJson(const std::vector<RankingRow>& rows) {
    std::string out = "[";
    for (const RankingRow& row : rows) {
        if (out.size() > 1) out += ',';
        out += "{\"id\":\"" + std::to_string(row.runId) + "\",\"user_id\":";
        appendJsonString(out, row.publicId);
        out += ",\"nickname\":";
        appendJsonString(out, row.nickname);
        out += ",\"code01\":";
        appendJsonString(out, row.run.code01);
        out += ",\"code02\":";
        appendJsonString(out, row.run.code02);
        for (std::size_t f = 0; f < RunFieldCount; ++f)
            out += ",\"" + std::string(runFieldNames[f]) + "\":" + std::to_string(row.run.values[f]);
        out += ",\"entry_date\":";
        appendJsonString(out, row.entryDate);
        out += row.verified ? ",\"verified\":true}" : ",\"verified\":false}";
    }
    out += ']';
    return out;
}

std::string ordinal(std::int64_t place) {
    const std::int64_t lastTwo = place % 100;
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 112 leaves 12 and gives "112th", while 122 leaves
    // 22, goes on to the last digit and gives "122nd".
    if (lastTwo < 11 || lastTwo > 13) {
        switch (place % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return std::to_string(place) + suffix;
}

}  // namespace ranking
