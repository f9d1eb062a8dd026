// The lobby's three operations: make a room, join it by its code, ask whether it was joined.
#include "Lobby.h"

#include <algorithm>
#include <cctype>

#include "Secrets.h"
#include "Text.h"

namespace ranking {
namespace {

// Requests enter through handle, which has the player checked, then the port or code and the
// per-address limits, and hands on to make, join or status. Those three work on two maps kept in
// step under mutex_: rooms by code, and the code of each maker's room. make stores a relay token
// with the room; join draws a second one and opens the relay pair with both, so a room takes up no
// relay pair until someone joins it. Expired rooms are removed as these operations run, not by a
// timer.
Reply refuse(int status, const std::string& message) {
    std::string body = "{\"error\":";
    appendJsonString(body, message);
    body += "}";
    return {status, body};
}

// Null both when the key is missing and when it is repeated, so a request with two different
// values for one key is refused instead of one being picked.
const std::string* single(const Params& params, const std::string& key) {
    const auto [first, last] = params.equal_range(key);
    if (first == last || std::next(first) != last) return nullptr;
    return &first->second;
}

std::optional<int> portOf(const Params& params) {
    const std::string* text = single(params, "port");
    if (!text) return std::nullopt;
    const auto port = parseDecimal(*text);
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    return *port;
}

// Bytes from the secure random source, as hex.
std::optional<std::vector<std::uint8_t>> randomBytes(std::size_t count) {
    const auto hex = randomHex(count);
    if (!hex) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex->size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex->substr(i, 2), nullptr, 16)));
    return bytes;
}

// A code drawn evenly from the letters (bytes past the last whole multiple are drawn again).
std::optional<std::string> newCode() {
    std::string code;
    const unsigned letters = static_cast<unsigned>(roomCodeLetters.size());
    // With 20 letters, 256 % 20 is 16, so the limit is 240 and each letter has exactly 12 byte
    // values: 239 gives index 19, while 240 to 255 are drawn again. Without the limit the first 16
    // letters would come up more often.
    const unsigned limit = 256 - 256 % letters;
    while (code.size() < roomCodeLength) {
        const auto bytes = randomBytes(16);
        if (!bytes) return std::nullopt;
        for (const std::uint8_t b : *bytes) {
            if (b < limit && code.size() < roomCodeLength) code += roomCodeLetters[b % letters];
        }
    }
    return code;
}

// The length is checked, the digits are not: std::stoi throws on a pair that does not start as
// hex, so pass only text that randomHex made. "0a" becomes the byte 10.
std::optional<Relay::Token> tokenFromHex(const std::string& hex) {
    Relay::Token token{};
    if (hex.size() != 2 * token.size()) return std::nullopt;
    for (std::size_t i = 0; i < token.size(); ++i)
        token[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return token;
}

// A typed code in upper case; nullopt when it cannot be a code at all.
std::optional<std::string> normaliseCode(const std::string& typed) {
    std::string code;
    // The cast matters: std::toupper is undefined for a negative char, which a byte above 127 can
    // be. Nothing is trimmed, so "acdefg" becomes "ACDEFG" but a trailing space makes the code too
    // long.
    for (const char c : typed) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code.size() != roomCodeLength) return std::nullopt;
    for (const char c : code) {
        if (roomCodeLetters.find(c) == std::string_view::npos) return std::nullopt;
    }
    return code;
}

// One text for a malformed, unknown or expired code and for someone else's room, so the reply does
// not tell these cases apart.
const char* const kNoSuchRoom = "no such room: the code is wrong or has expired";

}  // namespace

Lobby::Lobby(LobbySettings settings, CheckPlayer checkPlayer)
    : settings_(settings),
      checkPlayer_(std::move(checkPlayer)),
      joins_(settings.joinsPerMinute),
      makes_(settings.roomsPerMinute),
      relay_(settings.relay) {}

std::optional<std::string> Lobby::startRelay(const std::string& host, int port) {
    return relay_.start(host, port);
}

bool Lobby::serves(const std::string& operation) {
    return operation == "makeroom_zarvok02" || operation == "joinroom_zarvok02" ||
           operation == "roomstatus_zarvok02";
}

// Includes expired rooms that no sweep has removed yet.
std::size_t Lobby::rooms() const {
    std::lock_guard lock(mutex_);
    return rooms_.size();
}

// Whatever is neither a status request nor a make is handled as a join, so the caller has to ask
// serves() first.
Reply Lobby::handle(const std::string& operation, const Params& params, const std::string& address,
                    Clock::time_point now) {
    std::int64_t playerId = 0;
    if (auto refusal = checkPlayer_(params, playerId)) return *refusal;
    if (operation == "roomstatus_zarvok02") {
        const std::string* code = single(params, "code");
        if (!code) return refuse(400, "code must be given once");
        return status(playerId, *code, now);
    }
    const auto port = portOf(params);
    if (!port) return refuse(400, "port must be given once, 1 to 65535");
    if (operation == "makeroom_zarvok02") {
        // Counted only after the player and port have passed, so a request refused for those does
        // not use up the address's allowance.
        if (!makes_.allow(address))
            return refuse(429, "too many rooms made from this address; wait a minute");
        return make(playerId, *port, address, now);
    }
    const std::string* code = single(params, "code");
    if (!code) return refuse(400, "code must be given once");
    if (!joins_.allow(address))
        return refuse(429, "too many attempts to join from this address; wait a minute");
    return join(playerId, *port, *code, address, now);
}

Reply Lobby::make(std::int64_t playerId, int port, const std::string& address, Clock::time_point now) {
    // Drawn before the lock is taken, so other requests do not wait for it.
    const auto token = randomHex(16);
    if (!token) return refuse(500, "the lobby could not draw a code; try again");
    std::lock_guard lock(mutex_);
    dropExpired(now);
    // One room per maker: a new one replaces the old.
    if (const auto old = roomOfMaker_.find(playerId); old != roomOfMaker_.end()) {
        // The room goes first because its key is read from the entry that the next line erases.
        rooms_.erase(old->second);
        roomOfMaker_.erase(old);
    }
    // Checked after the maker's old room is gone, so a maker can replace a room even when the
    // lobby is at its limit.
    if (rooms_.size() >= settings_.maxRooms)
        return refuse(503, "the lobby is full; try again in a few minutes");
    std::optional<std::string> code;
    // The lock is held from this check to the insertion, so no other request can take the same
    // code in between. Six letters out of 20 give 64,000,000 codes; with 20,000 rooms about one
    // draw in 3,200 is repeated.
    do {
        code = newCode();
        if (!code) return refuse(500, "the lobby could not draw a code; try again");
    } while (rooms_.count(*code) != 0);
    Room room;
    room.makerId = playerId;
    room.makerAddress = address;
    room.makerPort = port;
    room.makerToken = *token;
    room.made = now;
    rooms_.emplace(*code, room);
    roomOfMaker_[playerId] = *code;
    return {200,
            "{\"code\":\"" + *code + "\",\"expires_in\":" + std::to_string(settings_.codeLifetime.count()) +
                ",\"relay_port\":" + std::to_string(relay_.port()) + ",\"relay_token\":\"" + *token + "\"}"};
}

Reply Lobby::join(std::int64_t playerId, int port, const std::string& typed, const std::string& address,
                  Clock::time_point now) {
    const auto code = normaliseCode(typed);
    if (!code) return refuse(404, kNoSuchRoom);
    const auto token = randomHex(16);
    if (!token) return refuse(500, "the lobby could not draw a relay token; try again");
    // Held to the end, so of two players joining at once the second finds the room already joined.
    std::lock_guard lock(mutex_);
    dropExpired(now);
    const auto found = rooms_.find(*code);
    if (found == rooms_.end() || expired(found->second, now)) return refuse(404, kNoSuchRoom);
    Room& room = found->second;
    if (room.makerId == playerId) return refuse(409, "this is your own room: give its code to your opponent");
    if (room.joined) return refuse(409, "the room is full: two players have met in it already");
    // The pair is opened before the room is marked, so when the relay refuses, the room stays
    // unjoined and the code can be tried again. Both tokens are dereferenced unchecked: the count
    // given to randomHex has to match the token's size.
    if (!relay_.openPair(*tokenFromHex(room.makerToken), *tokenFromHex(*token),
                         now + settings_.relayLifetime))
        return refuse(503, "the relay is full; try again in a few minutes");
    room.joined = true;
    room.joinerId = playerId;
    room.joinerAddress = address;
    room.joinerPort = port;
    // From here expired() counts the relay's lifetime from the same moment the pair's end was
    // worked out from.
    room.joinedAt = now;
    std::string body = "{\"peer_address\":";
    appendJsonString(body, room.makerAddress);
    body += ",\"peer_port\":" + std::to_string(room.makerPort) +
            ",\"relay_port\":" + std::to_string(relay_.port()) + ",\"relay_token\":\"" + *token + "\"}";
    return {200, body};
}

Reply Lobby::status(std::int64_t playerId, const std::string& typed, Clock::time_point now) {
    const auto code = normaliseCode(typed);
    if (!code) return refuse(404, kNoSuchRoom);
    std::lock_guard lock(mutex_);
    dropExpired(now);
    const auto found = rooms_.find(*code);
    // Only the maker learns who joined; to anyone else the room does not exist.
    if (found == rooms_.end() || found->second.makerId != playerId || expired(found->second, now))
        return refuse(404, kNoSuchRoom);
    const Room& room = found->second;
    if (!room.joined) return {200, "{\"joined\":false}"};
    std::string body = "{\"joined\":true,\"peer_address\":";
    appendJsonString(body, room.joinerAddress);
    body += ",\"peer_port\":" + std::to_string(room.joinerPort) + "}";
    return {200, body};
}

// With the default settings, a room made at second 0 is gone at second 300 if unjoined; joined at
// second 299, it lasts until second 1199.
bool Lobby::expired(const Room& room, Clock::time_point now) const {
    return room.joined ? now - room.joinedAt >= settings_.relayLifetime
                       : now - room.made >= settings_.codeLifetime;
}

// Call with mutex_ held: it changes both maps, and iterators into them do not survive the erasing
// of their room.
void Lobby::dropExpired(Clock::time_point now) {
    // A sweep at most once a second; a room found in between is checked on its own.
    if (now - lastSweep_ < std::chrono::seconds(1) && now >= lastSweep_) return;
    // A time earlier than the last sweep also gets here and moves the mark back, so sweeps do not
    // stop until the clock catches up.
    lastSweep_ = now;
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        if (!expired(it->second, now)) {
            ++it;
            continue;
        }
        const auto maker = roomOfMaker_.find(it->second.makerId);
        // The maker's entry goes only if it names this very room, which keeps the entry of a newer
        // one.
        if (maker != roomOfMaker_.end() && maker->second == it->first) roomOfMaker_.erase(maker);
        it = rooms_.erase(it);
    }
}

}  // namespace ranking
