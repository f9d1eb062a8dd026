// Fuzz target: an online.conf text applied over the defaults. Beyond "no crash": the base address
// kept is always one the operation names can be appended to (http or https, a host, a final "/",
// no query, fragment, space or control character), and the app key travels encoded.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "OnlineProtocol.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool plainQuery(const std::string& query) {
    for (const char ch : query) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7f || c == '#') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    OnlineConfig config;
    OnlineConfig::applyFileText(text, "online.conf", config);
    const std::string& base = config.serviceBaseAddress;
    std::string scheme;
    for (const char c : base.substr(0, 8))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    check(scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0);
    check(!base.empty() && base.back() == '/');
    for (const char ch : base) {
        const auto c = static_cast<unsigned char>(ch);
        check(c > ' ' && c < 0x7f && c != '?' && c != '#');
    }
    const std::string url = online::rankingUrl(config);
    const std::string query = url.substr(url.find('?') + 1);
    check(query.rfind("app_key=", 0) == 0);
    check(query.find('&') == std::string::npos);
    check(plainQuery(query));
    return 0;
}
