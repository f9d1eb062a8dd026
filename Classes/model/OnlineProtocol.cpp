// The web service's addresses, the run title and the reading of the three replies (picojson).
#include "OnlineProtocol.h"

#include <picojson.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "GameManager.h"
#include "eng/Files.h"
#include "eng/Http.h"
#include "eng/Log.h"

namespace {

std::string trim(const std::string& s) {
    // "\r" counts as blank, so a file with CRLF line ends reads the same. Text of blanks alone has
    // no first character and gives "".
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// The characters a URL query can carry without escaping. The ranges are compared directly, so the
// locale has no say. Both urlEncode and isPlainQueryText rest on this one set.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// Why `value` cannot be the service's base address ("" when it can): an absolute http or https
// address with a host, whose path takes the operation names appended (no query, no fragment, no
// spaces or control characters).
std::string addressProblem(const std::string& value) {
    if (value.empty()) return "it is empty";
    std::string lower;
    for (const char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // rfind from position 0 can match only at the very start, which makes it a prefix test. 7 and
    // 8 are the lengths of the two schemes; 0 means neither matched.
    const std::size_t schemeEnd = lower.rfind("http://", 0) == 0    ? 7
                                  : lower.rfind("https://", 0) == 0 ? 8
                                                                    : 0;
    if (schemeEnd == 0) return "it does not begin with http:// or https://";
    const std::size_t hostEnd = std::min(value.find('/', schemeEnd), value.size());
    if (hostEnd == schemeEnd) return "it names no host";
    for (std::size_t i = schemeEnd; i < hostEnd; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // ":" lets a port through and the brackets an IPv6 address. "@" is not in the set, so an
        // address with a user name is refused here.
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']' && c != '_')
            return "its host holds a character that cannot be in a host name";
    }
    // This scan runs over the whole value, but the host has already passed a narrower test, so in
    // effect it judges the path.
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7f || c == '?' || c == '#' || c == '\\' || c == '"' || c == '<' || c == '>')
            return "it holds a space, a control character or one of ?#\\\"<>";
    }
    return "";
}

// A value as a log line can show it: control and non-ASCII bytes as "?", at most 80 of them.
std::string shown(const std::string& value) {
    std::string out;
    for (const char ch : value.substr(0, 80)) {
        const auto c = static_cast<unsigned char>(ch);
        out += c < ' ' || c >= 0x7f ? '?' : ch;
    }
    // The 80 counts bytes of the value, so a multi-byte character costs several places and shows
    // as several "?".
    return value.size() > 80 ? out + "..." : out;
}

// A refused address leaves the one in use (the default or an earlier source's) as it is.
void setAddress(OnlineConfig& config, const std::string& value, const std::string& where) {
    if (const std::string problem = addressProblem(value); !problem.empty()) {
        eng::log(eng::LogLevel::Warning, "%s: serviceBaseAddress \"%s\" refused (%s); keeping %s",
                 where.c_str(), shown(value).c_str(), problem.c_str(), config.serviceBaseAddress.c_str());
        return;
    }
    // addressProblem has refused the empty string by now, so back() below has a character to read.
    config.serviceBaseAddress = value;
    // The operation paths are appended to the base, so it must end with its folder's "/".
    if (value.back() != '/') config.serviceBaseAddress += '/';
}

// Nickname, id and secret id travel in later queries as they are (only the nickname is encoded
// again), so the id and the secret must be plain query characters.
bool isPlainQueryText(const std::string& s) {
    // An empty text passes this loop, which is why readRegisterReply tests for empty values
    // separately.
    for (const char c : s) {
        if (!isUnreserved(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Parses like every reply handler: a parse error is logged as an assertion failure naming the
// handler, and reading goes on with what was parsed (null when nothing was).
picojson::value parseReply(const std::string& text, const char* handler) {
    // Both failure paths below return a fresh picojson value, which is null. It fails each
    // caller's test for an object or an array, so callers need no error channel of their own.
    picojson::value value;
    std::string error;
    try {
        error = picojson::parse(value, text);
    } catch (const std::overflow_error&) {
        // picojson throws for a number beyond the range of a double ("1e999"); such a reply is
        // not one the service writes, and nothing of it is read.
        eng::logInfo("Assert failed: %s: a number is out of range", handler);
        return picojson::value();
    }
    if (!error.empty()) {
        // The parser's message ends with the rest of the input: only its start goes to the log.
        const std::size_t near = error.find("near: ");
        // The 6 is the length of "near: ". The parser's own words and the quoted input are cut
        // separately, so a long input cannot push the words out. A message without the marker is
        // treated wholly as rest.
        const std::string what = near == std::string::npos ? std::string() : error.substr(0, near + 6);
        const std::string rest = near == std::string::npos ? error : error.substr(near + 6);
        eng::logInfo("Assert failed: %s: %s%s", handler, online::logExcerpt(what, 80).c_str(),
                     online::logExcerpt(rest).c_str());
        // A reply that is not JSON is a failed reply: nothing of what was parsed is read.
        return picojson::value();
    }
    return value;
}

// A missing key and a value of another type both give nullptr. The pointer leads into the parsed
// object, so it must not outlive the picojson value the object came from; callers copy the text
// before returning.
const std::string* stringMember(const picojson::object& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->second.is<std::string>()) return nullptr;
    return &it->second.get<std::string>();
}

// A JSON number as a signed 32-bit integer, truncated toward zero; values beyond the range stop
// at its ends instead of wrapping.
std::optional<int> intMember(const picojson::object& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->second.is<double>()) return std::nullopt;
    const double v = std::trunc(it->second.get<double>());
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 3e9 becomes 2147483647, while 2.9 becomes 2 and -2.9 becomes -2.
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Each key listed here and "entry_date" must be present with the right type, or the whole row is
// given up: a row is never filled in part. The rank is not in the reply; the caller gives it.
std::optional<RankingDataUnit> readRow(const picojson::value& element, int rank) {
    if (!element.is<picojson::object>()) return std::nullopt;
    const picojson::object& o = element.get<picojson::object>();
    // The order of both key lists is the order of the constructor's arguments below: values are
    // stored by index and passed by position. Moving a key in a list would put its number into
    // another field without a compile error, and adding one means changing the array size and the
    // loop bound too.
    const char* const stringKeys[] = {"id", "user_id", "nickname", "code01", "code02"};
    const char* const intKeys[] = {
        "score_sum",        "count_ko",       "count_shorttime_ko", "count_fulltime_ko", "count_impact_ko",
        "count_counter_ko", "count_decision", "count_retry",        "count_scratcher",   "count_sweet",
        "count_untouchble", "count_first",    "count_first_c",      "count_head_shot",   "count_free01",
        "count_free02",     "count_free03",   "count_free04"};
    std::string s[5];
    for (int i = 0; i < 5; ++i) {
        const std::string* v = stringMember(o, stringKeys[i]);
        if (!v) return std::nullopt;
        s[i] = *v;
    }
    int n[18];
    for (int i = 0; i < 18; ++i) {
        const auto v = intMember(o, intKeys[i]);
        if (!v) return std::nullopt;
        n[i] = *v;
    }
    const std::string* date = stringMember(o, "entry_date");
    if (!date) return std::nullopt;
    RankingDataUnit row(rank, s[0], s[1], s[2], s[3], s[4], n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7],
                        n[8], n[9], n[10], n[11], n[12], n[13], n[14], n[15], n[16], n[17], *date);
    // Optional: a row without it, or with another type there, is simply not marked.
    if (const auto v = o.find("verified"); v != o.end() && v->second.is<bool>())
        row.verified = v->second.get<bool>();
    return row;
}

}  // namespace

// Applies a settings text on top of what `into` already holds: keys that do not appear stay as
// they are, and a key given twice takes its last accepted value. A bad line is logged and skipped
// without stopping the rest.
void OnlineConfig::applyFileText(const std::string& text, const std::string& where, OnlineConfig& into) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the number in a log message is the line's
        // place in the file.
        number += 1;
        const std::string content = trim(line);
        // "#" opens a comment only as the first character after the blanks. Later in a line it
        // belongs to the value, so "appKey = a#b" gives "a#b".
        if (content.empty() || content[0] == '#') continue;
        // The first "=" divides the line, so a value may hold more of them: "appKey = a=b" gives
        // "a=b".
        const auto eq = content.find('=');
        if (eq == std::string::npos) {
            eng::logInfo("%s:%d: expected \"key = value\"; line skipped", where.c_str(), number);
            continue;
        }
        const std::string key = trim(content.substr(0, eq));
        const std::string value = trim(content.substr(eq + 1));
        if (key == "serviceBaseAddress") {
            setAddress(into, value, where + ":" + std::to_string(number));
        } else if (key == "appKey") {
            // The key is taken as written, even when empty; only the address is checked.
            into.appKey = value;
        } else {
            eng::logInfo("%s:%d: unknown key \"%s\" (known: serviceBaseAddress, appKey); line skipped",
                         where.c_str(), number, key.c_str());
        }
    }
}

// The sources are applied from weakest to strongest: defaults, file, environment, options. Address
// and key are settled independently, so one may come from the file and the other from an option.
// When a stronger source's address is refused, the weaker one's stays in use.
OnlineConfig OnlineConfig::load(const std::string& configFolder,
                                const std::map<std::string, std::string>& options) {
    OnlineConfig config;
    if (!configFolder.empty()) {
        const std::string path = (std::filesystem::path(configFolder) / kFileName).string();
        // A file that cannot be read changes nothing, and the later sources are still applied.
        if (const eng::FileRead file = eng::readBoundedFile(path, eng::FileKind::Config); file.ok())
            applyFileText(file.bytes, path, config);
    }
    // An environment variable that is set but empty counts as not set.
    if (const char* v = std::getenv(kAddressVariable); v && *v) setAddress(config, v, kAddressVariable);
    if (const char* v = std::getenv(kAppKeyVariable); v && *v) config.appKey = v;
    if (const auto it = options.find(kAddressOption); it != options.end())
        setAddress(config, it->second, std::string("--") + kAddressOption);
    // Unlike the variables, an option counts as soon as it is present: an empty key replaces the
    // earlier one, while an empty address is refused by setAddress with a warning.
    if (const auto it = options.find(kAppKeyOption); it != options.end()) config.appKey = it->second;
    return config;
}

namespace online {

// Works on bytes, so a UTF-8 character becomes one escape per byte: "é" (C3 A9) gives "%c3%a9". A
// space becomes "%20", not "+".
std::string urlEncode(const std::string& text) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // The byte must be unsigned before the shift: a negative char would give a negative index
        // into the digits. For C3 the shift gives 12, "c", and the mask gives 3, "3".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The path is joined to the base with nothing between them, so the base must already end with "/",
// as setAddress leaves it. The same holds for the other addresses built below.
std::string registerUrl(const OnlineConfig& config, const std::string& nickname) {
    return config.serviceBaseAddress + kRegisterPath + "?app_key=" + urlEncode(config.appKey) +
           "&nickname=" + urlEncode(nickname);
}

std::string scoreUrl(const OnlineConfig& config, const GameManager& gm, const std::string& characterName,
                     const std::string& title) {
    std::string url = config.serviceBaseAddress + kScorePath + "?app_key=" + urlEncode(config.appKey) +
                      "&id=" + urlEncode(gm.userId) + "&secret_id=" + urlEncode(gm.secretId) +
                      "&code01=" + urlEncode(characterName) + "&code02=" + urlEncode(title);
    // The numbers need no encoding, since to_string writes only digits and a minus sign. The key
    // names, odd spelling included, are the ones readRow looks for in a ranking row.
    const std::pair<const char*, int> numbers[] = {
        {"score_sum", gm.scoreSum},
        {"count_ko", gm.countKo},
        {"count_decision", gm.countDecision},
        {"count_shorttime_ko", gm.countShorttimeKo},
        {"count_fulltime_ko", gm.countFulltimeKo},
        {"count_counter_ko", gm.countCounterKo},
        {"count_impact_ko", gm.countImpactKo},
        {"count_scratcher", gm.countScratcher},
        {"count_sweet", gm.countSweet},
        {"count_first", gm.countFirst},
        {"count_first_c", gm.countFirstC},
        {"count_untouchble", gm.countUntouchble},
        {"count_head_shot", gm.countHeadShot},
        {"count_retry", gm.countRetry},
    };
    for (const auto& [key, value] : numbers) url += std::string("&") + key + "=" + std::to_string(value);
    // The four free counters are sent as 0; readRow requires them in each row it reads.
    url += "&count_free01=0&count_free02=0&count_free03=0&count_free04=0";
    return url;
}

std::string uploadUrl(const OnlineConfig& config, const GameManager& gm, const std::string& place) {
    return config.serviceBaseAddress + kUploadPath + "?app_key=" + urlEncode(config.appKey) +
           "&id=" + urlEncode(gm.userId) + "&secret_id=" + urlEncode(gm.secretId) +
           "&place=" + urlEncode(place);
}

std::string rankingUrl(const OnlineConfig& config) {
    return config.serviceBaseAddress + kRankingPath + "?app_key=" + urlEncode(config.appKey);
}

std::string runTitle(const GameManager& gm) {
    struct Title {
        int GameManager::*counter;
        int threshold;
        const char* text;
    };
    // The order of the table is the order of preference: the first counter to reach its threshold
    // names the run. With 7 in countShorttimeKo and 6 in countSweet the title is "The Lightning",
    // and moving a row changes such results.
    static constexpr Title kTitles[] = {
        {&GameManager::countDecision, 7, "The Boredom"},
        {&GameManager::countShorttimeKo, 7, "The Lightning"},
        {&GameManager::countFulltimeKo, 7, "The Tough"},
        {&GameManager::countUntouchble, 7, "The Untouchable"},
        {&GameManager::countSweet, 6, "The Sugar"},
        {&GameManager::countImpactKo, 6, "The Rapture"},
        {&GameManager::countScratcher, 6, "The Scratcher"},
        {&GameManager::countCounterKo, 6, "The Sniper"},
    };
    for (const Title& t : kTitles) {
        if (gm.*t.counter >= t.threshold) return t.text;
    }
    return "----";
}

// The text ends at the first zero byte, as a C string would; a body without one is returned whole.
std::string bodyText(const eng::HttpResponse& response) {
    const auto nul = response.body.find('\0');
    return nul == std::string::npos ? response.body : response.body.substr(0, nul);
}

// Line breaks become "?" as well, so text from a reply cannot begin a log line of its own. The
// limit counts input bytes and the "..." comes on top, so the result can be three characters
// longer.
std::string logExcerpt(const std::string& text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        out += b >= 0x20 && b < 0x7f ? text[i] : '?';
    }
    if (text.size() > limit) out += "...";
    return out;
}

// Sorts a response into an answer, a refusal with a reason, or neither. Only a 4xx reply holding a
// JSON object with a non-empty "error" string is a refusal; each other failure returns the outcome
// as it was constructed. An answered reply's body is not looked at here; that is left to the read
// functions below.
ServiceOutcome classifyReply(const eng::HttpResponse& response, const char* handler) {
    ServiceOutcome outcome;
    if (response.succeeded) {
        outcome.kind = ServiceOutcome::Kind::Answered;
        return outcome;
    }
    eng::logInfo("%s: no answer (%s)", handler, logExcerpt(response.error).c_str());
    // A refusal of the request itself (4xx) that says why, in the service's form.
    if (response.status < 400 || response.status > 499) return outcome;
    const picojson::value value = parseReply(bodyText(response), handler);
    if (!value.is<picojson::object>()) return outcome;
    const picojson::object& o = value.get<picojson::object>();
    const std::string* error = stringMember(o, "error");
    if (!error || error->empty()) return outcome;
    outcome.kind = ServiceOutcome::Kind::Refused;
    outcome.reason = *error;
    const auto unknown = o.find("unknown_player");
    // Only a JSON true sets the flag; a missing key, or the string "true", leaves it false. The
    // type is tested before get because picojson's get requires the matching type.
    outcome.unknownPlayer = unknown != o.end() && unknown->second.is<bool>() && unknown->second.get<bool>();
    return outcome;
}

std::optional<RegisteredIdentity> readRegisterReply(const std::string& text, const char* handler) {
    const picojson::value value = parseReply(text, handler);
    if (!value.is<picojson::object>()) return std::nullopt;
    const picojson::object& o = value.get<picojson::object>();
    const std::string* nickname = stringMember(o, "nickname");
    const std::string* id = stringMember(o, "id");
    const std::string* secret = stringMember(o, "secret_id");
    const std::string* date = stringMember(o, "entry_date");
    // The date must be present but may be empty; the other three must also hold text, since they
    // make up the identity.
    if (!nickname || !id || !secret || !date) return std::nullopt;
    if (nickname->empty() || id->empty() || secret->empty()) return std::nullopt;
    if (!isPlainQueryText(*id) || !isPlainQueryText(*secret)) return std::nullopt;
    return RegisteredIdentity{*nickname, *id, *secret, *date};
}

// Gives the text the service answered with: a non-empty error first, then the result, then "".
// {"error":"late","result":"12"} gives "late", {"error":"","result":"12"} gives "12" and
// {"error":""} gives "". No value means the reply was not in this form.
std::optional<std::string> readScoreReply(const std::string& text, const char* handler) {
    const picojson::value value = parseReply(text, handler);
    if (!value.is<picojson::object>()) return std::nullopt;
    const picojson::object& o = value.get<picojson::object>();
    const bool hasError = o.count("error") > 0, hasResult = o.count("result") > 0;
    const std::string* error = stringMember(o, "error");
    const std::string* result = stringMember(o, "result");
    // The has-flags tell a key with a wrong type from a missing one: {"error":5,"result":"12"} is
    // refused, while {"result":"12"} is accepted.
    if ((hasError && !error) || (hasResult && !result) || (!error && !result)) return std::nullopt;
    if (error && !error->empty()) return *error;
    return result ? *result : std::string();
}

// Stricter than readScoreReply on the same two keys: an error text or an empty result gives no
// value here, so a returned place is never an error message and never empty.
std::optional<std::string> acceptedPlace(const std::string& text, const char* handler) {
    const picojson::value value = parseReply(text, handler);
    if (!value.is<picojson::object>()) return std::nullopt;
    const picojson::object& o = value.get<picojson::object>();
    const std::string* error = stringMember(o, "error");
    const std::string* result = stringMember(o, "result");
    if ((o.count("error") > 0 && (!error || !error->empty())) || !result || result->empty())
        return std::nullopt;
    return *result;
}

// No value means the reply was no array at all; an empty array gives an empty list. A row that
// cannot be read is logged and left out without failing the others.
std::optional<std::vector<RankingDataUnit>> readRankingReply(const std::string& text, const char* handler) {
    const picojson::value value = parseReply(text, handler);
    if (!value.is<picojson::array>()) return std::nullopt;
    const picojson::array& elements = value.get<picojson::array>();
    std::vector<RankingDataUnit> rows;
    rows.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The rank is the position in the reply, not in the result: if the second of three rows is
        // unreadable, the remaining two keep ranks 1 and 3.
        const int rank = static_cast<int>(i) + 1;
        if (auto row = readRow(elements[i], rank)) {
            rows.push_back(std::move(*row));
        } else {
            eng::logInfo("JSON-Error.%d", rank);
        }
    }
    return rows;
}

}  // namespace online
