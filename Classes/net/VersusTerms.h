// What two sides of a network match agree on before the first step: the build's protocol version,
// the SHA-256 of both character files (as replays name them), the random generator's seed, the
// match clock's start and the input delay. The hosting side offers them; the joining side accepts
// only terms that match its own build and files, and otherwise both sides show why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

// Raised whenever the packets or the match's rules change in a way the other side must share.
inline constexpr int kProtocolVersion = 1;

struct VersusTerms {
    int protocol = kProtocolVersion;
    std::string leftHash, rightHash;  // SHA-256 of the character files' bytes, 64 hex digits
    std::uint64_t seed = 0;
    std::int64_t clockStartUs = 0;
    int inputDelay = 2;
    bool operator==(const VersusTerms&) const = default;
};

std::vector<std::uint8_t> encodeTerms(const VersusTerms& terms);
std::optional<VersusTerms> decodeTerms(const std::vector<std::uint8_t>& bytes);

// Why the joining side refuses `offered` given its own build and files in `mine` ("" when it
// accepts). The seed, the clock's start and the input delay are the host's to choose.
std::string refusalOf(const VersusTerms& offered, const VersusTerms& mine);

// The handshake's answers on the wire: an acceptance, or a refusal with its reason.
std::vector<std::uint8_t> encodeAnswer(const std::string& refusal);
// Nullopt when the bytes are no answer; else the refusal ("" for an acceptance).
std::optional<std::string> decodeAnswer(const std::vector<std::uint8_t>& bytes);

}  // namespace net
