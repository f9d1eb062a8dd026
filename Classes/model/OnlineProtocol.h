// The game's side of the web service: where it is (configuration), how the three request
// addresses are written (urlEncode, parameters in their fixed order), the run title sent with a
// score, and how each reply is read. No scene nodes here; the scenes send and show.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RankingDataUnit.h"

class GameManager;

namespace eng {
struct HttpResponse;
}

// Where the web service is and the key the game presents. Read at start-up from "online.conf" in
// the user's configuration folder (beside settings.txt), then the environment, then the command
// line; the later source wins. The defaults point at the service that scripts/play.sh starts.
struct OnlineConfig {
    static constexpr const char* kDefaultServiceBaseAddress = "http://127.0.0.1:8642/";
    static constexpr const char* kDefaultAppKey = "ZarvokLocal1";
    static constexpr const char* kFileName = "online.conf";
    static constexpr const char* kAddressVariable = "ZARVOK_SERVICE_BASE_ADDRESS";
    static constexpr const char* kAppKeyVariable = "ZARVOK_APP_KEY";
    static constexpr const char* kAddressOption = "service-base-address";
    static constexpr const char* kAppKeyOption = "app-key";

    std::string serviceBaseAddress = kDefaultServiceBaseAddress;
    std::string appKey = kDefaultAppKey;

    // The file holds "serviceBaseAddress = ..." and "appKey = ..." lines; '#' starts a comment
    // line. A missing file keeps the defaults; an unreadable line or unknown key is logged with
    // its line number and skipped. An address without its final "/" gets one; an empty or
    // malformed one (not http or https, no host, a query, spaces) is refused with a log line and
    // the address before it is kept. Every value is percent-encoded where it goes into an address.
    static OnlineConfig load(const std::string& configFolder,
                             const std::map<std::string, std::string>& options);
    // One "key = value" text applied over `into`; `where` names it in log lines.
    static void applyFileText(const std::string& text, const std::string& where, OnlineConfig& into);
};

namespace online {

inline constexpr const char* kRegisterPath = "makeuser_zarvok02";
inline constexpr const char* kScorePath = "makescore_zarvok02";
inline constexpr const char* kRankingPath = "genrateranking_zarvok02";
// The replay of a run whose score was accepted, sent after it (a POST of the replay file's bytes).
inline constexpr const char* kUploadPath = "uploadreplay_zarvok02";
// Larger replays are not sent: the service refuses them.
inline constexpr std::size_t kMaxUploadBytes = 1024 * 1024;

// Percent-encoding of a query value, byte by byte: letters, digits and "-_.~" stay, every other
// byte becomes "%" and two lower-case hexadecimal digits.
std::string urlEncode(const std::string& text);

std::string registerUrl(const OnlineConfig& config, const std::string& nickname);
// The score of the finished run in `gm` (scoreSum and the counters), with the player's character
// name and the run title.
std::string scoreUrl(const OnlineConfig& config, const GameManager& gm, const std::string& characterName,
                     const std::string& runTitle);
std::string rankingUrl(const OnlineConfig& config);
// The upload of the replay of the run `gm`'s identity submitted, which the service placed `place`
// (the score reply's "result", as it was answered).
std::string uploadUrl(const OnlineConfig& config, const GameManager& gm, const std::string& place);

// The title of a run from its counters: the first threshold met, else "----".
std::string runTitle(const GameManager& gm);

// A reply's body as text: its bytes up to the first NUL.
std::string bodyText(const eng::HttpResponse& response);

// What became of a request, as the player is told of it. Only no reply, a server failure (5xx) or
// a refusal that is not the service's JSON is "offline"; a refusal with the service's reason is an
// answer the player can act on (a name to change, a key to update), and online stays on.
struct ServiceOutcome {
    enum class Kind { Answered, Refused, Offline } kind = Kind::Offline;
    std::string reason;          // the service's "error" text of a refusal
    bool unknownPlayer = false;  // the service does not know the identity sent (drop it)
};
ServiceOutcome classifyReply(const eng::HttpResponse& response, const char* handler);

// A short excerpt of outside text for the log: at most `limit` bytes, every byte outside
// printable ASCII shown as "?", "..." when cut.
std::string logExcerpt(const std::string& text, std::size_t limit = 60);

struct RegisteredIdentity {
    std::string nickname, id, secretId, entryDate;
};
// The identity of a registration reply, or nothing when the reply is not an object with the four
// strings, or one of nickname, id and secret id is empty or holds bytes that cannot travel
// unencoded in a query (then nothing of it may be kept). `handler` names the caller in the log.
std::optional<RegisteredIdentity> readRegisterReply(const std::string& text, const char* handler);
// The answer of a score reply ("error" when not empty, else "result"), or nothing when the reply
// is not an object holding at least one of the two as a string (and no other type there).
std::optional<std::string> readScoreReply(const std::string& text, const char* handler);
// The run's place when a score reply accepted the run: its "result" when that is a non-empty string
// and "error" is an empty string or absent. Nothing for a refusal or a reply of another shape.
std::optional<std::string> acceptedPlace(const std::string& text, const char* handler);
// The rows of a ranking reply, ranked by their position in the array; an element that is not a
// row of the listed shape is skipped with "JSON-Error.<position>" in the log. Nothing when the
// reply is not an array, or is no JSON at all (a parse error fails every reply).
std::optional<std::vector<RankingDataUnit>> readRankingReply(const std::string& text, const char* handler);

}  // namespace online
