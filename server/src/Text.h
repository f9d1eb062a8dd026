// Text helpers of the ranking service: UTF-8 checks for submitted names, JSON string escaping
// and strict decimal parsing of submitted numbers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ranking {

// Number of code points in `text` when it is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); nullopt otherwise.
std::optional<std::size_t> utf8Length(std::string_view text);

// True when `text` (well-formed UTF-8) holds a C0 or C1 control character or DEL.
bool hasControlCharacter(std::string_view text);

// `text` without leading and trailing white space (ASCII white space, U+00A0 and U+3000).
std::string_view trimSpace(std::string_view text);

// Appends `text` as a JSON string literal, quotes included. `text` must be valid UTF-8;
// quotes, backslashes and control characters are escaped, everything else is copied.
void appendJsonString(std::string& out, std::string_view text);

// The decimal the game writes for a signed 32-bit number: "0", or an optional "-" and digits
// without leading zeros, within the int32 range. Anything else (spaces, "+", "1e3", "007",
// "-0", overflow) gives nullopt.
std::optional<std::int32_t> parseDecimal(std::string_view text);

// Splits a raw query string ("a=1&b=%20x") into decoded key/value pairs, keeping repeated
// keys and their order. "+" stands for a space. nullopt when a percent escape is malformed.
std::optional<std::multimap<std::string, std::string>> parseQuery(std::string_view query);

// The current UTC time written with strftime's `format` ("%Y-%m-%d" for the entry dates).
std::string utcNow(const char* format);

}  // namespace ranking
