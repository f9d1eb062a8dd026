// Secret ids of registered players: random source, salted hash, constant-time comparison.
#include "Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace ranking {

namespace {

// Draws random ids, hashes secrets under a salt and compares the results. digestNewSecret makes a
// salt with randomHex and passes it to hashSecret; secretMatches repeats that hash with the stored
// salt and compares the two texts. Salts and hashes travel as lower-case hex, and the salt is
// decoded to raw bytes before hashing.
std::string toHex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0F];
    }
    return out;
}

// Joins two digits into one byte: "1f" gives 1 << 4 | 15 = 31. Only lower-case digits are decoded,
// as toHex writes them; other characters count as 0, and an unpaired last digit is ignored.
std::vector<unsigned char> fromHex(std::string_view hex) {
    std::vector<unsigned char> out;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

}  // namespace

std::optional<std::string> randomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from the bytes already filled.
        const ssize_t n = getrandom(buf.data() + filled, bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(n);
    }
    return toHex(buf.data(), buf.size());
}

std::optional<SecretDigest> digestNewSecret(std::string_view secret) {
    auto salt = randomHex(16);
    if (!salt) return std::nullopt;
    SecretDigest digest{*salt, hashSecret(*salt, secret)};
    return digest;
}

std::string hashSecret(std::string_view saltHex, std::string_view secret) {
    const std::vector<unsigned char> salt = fromHex(saltHex);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The chain stops at the first failure, including a context that could not be allocated;
    // freeing a null context is allowed.
    const bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, salt.data(), salt.size()) == 1 &&
                    EVP_DigestUpdate(ctx, secret.data(), secret.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, out, &outLen) == 1;
    EVP_MD_CTX_free(ctx);
    // An empty hash never matches a stored one, so a failing library refuses every secret.
    return ok ? toHex(out, outLen) : std::string();
}

std::string sha256Hex(std::string_view bytes) {
    return hashSecret("", bytes);
}

bool secretMatches(const SecretDigest& digest, std::string_view secret) {
    const std::string computed = hashSecret(digest.salt, secret);
    // The empty test comes first because constantTimeEqual accepts two empty texts, so a failed
    // hash would otherwise equal an empty stored one.
    return !computed.empty() && constantTimeEqual(computed, digest.hash);
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace ranking
