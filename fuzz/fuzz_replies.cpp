// Fuzz target: the game's three readers of the ranking service's replies (registration, score,
// ranking), each fed the same bytes as a reply body. Beyond "no crash": an identity it keeps can
// travel in a query as it is, and ranking rows keep their places in the array.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "OnlineProtocol.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto identity = online::readRegisterReply(text, "fuzz")) {
        check(!identity->nickname.empty() && !identity->id.empty() && !identity->secretId.empty());
        // Id and secret are appended to later queries unencoded.
        check(online::urlEncode(identity->id) == identity->id);
        check(online::urlEncode(identity->secretId) == identity->secretId);
    }

    (void)online::readScoreReply(text, "fuzz");

    if (const auto rows = online::readRankingReply(text, "fuzz")) {
        int previous = 0;
        for (const RankingDataUnit& row : *rows) {
            check(row.rank > previous);
            previous = row.rank;
        }
    }
    return 0;
}
