// The terms of a network match on the wire, and the joining side's check of them.
#include "VersusTerms.h"

#include <algorithm>

namespace net {
namespace {

// Writes and reads the handshake of a match as byte layouts, numbers lowest byte first. The host's
// terms go out through encodeTerms, decodeTerms checks their form at the other end, refusalOf
// compares them with the joining side's own, and encodeAnswer carries the result back for
// decodeAnswer. A fourth byte of T, A or R tells the three kinds of packet apart, and an empty
// refusal stands for acceptance throughout.
constexpr std::size_t kHashHex = 64;
constexpr std::size_t kTermsBytes = 4 + 2 + 2 * kHashHex + 8 + 8 + 1;
constexpr std::size_t kMaxReason = 200;

void putUint(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does no bounds check: decodeTerms compares the whole size before the first call.
std::uint64_t getUint(const std::vector<std::uint8_t>& in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Widened to 64 bits before the shift, which reaches 56 for the last of eight bytes.
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
    return v;
}

bool isHexHash(const std::string& text) {
    return text.size() == kHashHex && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::vector<std::uint8_t> encodeTerms(const VersusTerms& t) {
    std::vector<std::uint8_t> out{'Z', 'V', 'H', 'T'};
    putUint(out, static_cast<std::uint16_t>(t.protocol), 2);
    for (const std::string* hash : {&t.leftHash, &t.rightHash}) {
        // Cut or padded to 64 characters, so the fields behind it keep their offsets whatever the
        // string's length.
        std::string fixed = hash->substr(0, kHashHex);
        fixed.resize(kHashHex, '0');
        out.insert(out.end(), fixed.begin(), fixed.end());
    }
    putUint(out, t.seed, 8);
    putUint(out, static_cast<std::uint64_t>(t.clockStartUs), 8);
    out.push_back(static_cast<std::uint8_t>(t.inputDelay));
    return out;
}

std::optional<VersusTerms> decodeTerms(const std::vector<std::uint8_t>& in) {
    if (in.size() != kTermsBytes || in[0] != 'Z' || in[1] != 'V' || in[2] != 'H' || in[3] != 'T')
        return std::nullopt;
    VersusTerms t;
    t.protocol = static_cast<int>(getUint(in, 4, 2));
    t.leftHash.assign(in.begin() + 6, in.begin() + 6 + kHashHex);
    t.rightHash.assign(in.begin() + 6 + kHashHex, in.begin() + 6 + 2 * kHashHex);
    if (!isHexHash(t.leftHash) || !isHexHash(t.rightHash)) return std::nullopt;
    t.seed = getUint(in, 6 + 2 * kHashHex, 8);
    // The clock follows the seed: 6 + 128 + 8 puts it at byte 142 and the delay at 150, the last
    // of 151.
    t.clockStartUs = static_cast<std::int64_t>(getUint(in, 14 + 2 * kHashHex, 8));
    t.inputDelay = in[22 + 2 * kHashHex];
    if (t.inputDelay < 1 || t.inputDelay > 3) return std::nullopt;
    return t;
}

std::string refusalOf(const VersusTerms& offered, const VersusTerms& mine) {
    if (offered.protocol != mine.protocol) {
        return "Versus refused: the other game speaks version " + std::to_string(offered.protocol) +
               ", this one version " + std::to_string(mine.protocol) + "; both players need the same build";
    }
    if (offered.leftHash != mine.leftHash || offered.rightHash != mine.rightHash) {
        const char* which = offered.leftHash != mine.leftHash ? "left-hand" : "right-hand";
        return std::string("Versus refused: the ") + which +
               " fighter's character file differs between the two games; both players need the same build";
    }
    return "";
}

std::vector<std::uint8_t> encodeAnswer(const std::string& refusal) {
    std::vector<std::uint8_t> out{'Z', 'V', 'H', static_cast<std::uint8_t>(refusal.empty() ? 'A' : 'R')};
    // Kept within the length decodeAnswer accepts; a longer reason would make it reject the whole
    // answer.
    const std::string reason = refusal.substr(0, kMaxReason);
    out.insert(out.end(), reason.begin(), reason.end());
    return out;
}

std::optional<std::string> decodeAnswer(const std::vector<std::uint8_t>& in) {
    if (in.size() < 4 || in.size() > 4 + kMaxReason || in[0] != 'Z' || in[1] != 'V' || in[2] != 'H')
        return std::nullopt;
    if (in[3] == 'A') return in.size() == 4 ? std::optional<std::string>("") : std::nullopt;
    // A refusal without a reason is rejected, because its empty text would read as an acceptance.
    if (in[3] != 'R' || in.size() == 4) return std::nullopt;
    std::string reason(in.begin() + 4, in.end());
    // Shown to the player: printable ASCII only.
    for (char& c : reason) {
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test.
        if (c < 0x20 || c > 0x7E) c = '?';
    }
    return reason;
}

}  // namespace net
