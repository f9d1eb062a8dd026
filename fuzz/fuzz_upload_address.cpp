// Fuzz target: the replay upload's address built from a place text as the service answered it
// (and an identity read from the same bytes). Beyond "no crash": the address has exactly its four
// parameters, and the place decodes back to the text it was built from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "GameManager.h"
#include "OnlineProtocol.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of a query part written by urlEncode, or nothing when it holds anything else.
std::optional<std::string> decoded(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%') {
            if (i + 2 >= value.size()) return std::nullopt;
            const int hi = hexValue(value[i + 1]), lo = hexValue(value[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (online::urlEncode(std::string(1, c)) == std::string(1, c)) {
            out += c;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    // "id NUL secret NUL place": the first two parts stand for a stored identity.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t a = input.find('\0');
    const std::size_t b = a == std::string::npos ? std::string::npos : input.find('\0', a + 1);
    GameManager& gm = *GameManager::getInstance();
    gm.userId = a == std::string::npos ? "u1" : input.substr(0, a);
    gm.secretId = b == std::string::npos ? "s1" : input.substr(a + 1, b - a - 1);
    const std::string place = b == std::string::npos ? input : input.substr(b + 1);
    const OnlineConfig config;
    const std::string url = online::uploadUrl(config, gm, place);
    const std::string prefix = config.serviceBaseAddress + online::kUploadPath + "?";
    check(url.rfind(prefix, 0) == 0);
    const std::string query = url.substr(prefix.size());
    std::size_t parts = 1;
    for (const char c : query) parts += c == '&' ? 1 : 0;
    check(parts == 4);
    const std::size_t at = query.find("&place=");
    check(at != std::string::npos);
    const std::optional<std::string> back = decoded(query.substr(at + 7));
    check(back.has_value() && *back == place);
    return 0;
}
