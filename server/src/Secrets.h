// Secret ids of registered players: drawn from the operating system's secure random source,
// stored only as a salted SHA-256 hash, compared in constant time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ranking {

// What the database keeps of a secret id (both as lower-case hex).
struct SecretDigest {
    std::string salt;
    std::string hash;
};

// `bytes` random bytes from getrandom(2), as lower-case hex; nullopt if the source failed.
std::optional<std::string> randomHex(std::size_t bytes);

// A fresh salt and the hash of `secret` under it; nullopt if the random source failed.
std::optional<SecretDigest> digestNewSecret(std::string_view secret);

// SHA-256 over the salt's bytes followed by the secret's bytes, as lower-case hex.
std::string hashSecret(std::string_view saltHex, std::string_view secret);

// True when `secret` hashes to `digest`; the comparison time does not depend on where the
// hashes differ.
bool secretMatches(const SecretDigest& digest, std::string_view secret);

// SHA-256 of `bytes`, as lower-case hex (empty if the library failed).
std::string sha256Hex(std::string_view bytes);

// Constant-time equality for texts of equal length (different lengths compare unequal at once;
// only the length is revealed).
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace ranking
