// Text helpers of the ranking service.
#include "Text.h"

#include <cstdio>
#include <ctime>

namespace ranking {

namespace {

// Decodes the code point starting at text[i]; returns its byte length, or 0 when malformed.
std::size_t decodeOne(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The lead byte fixes the length, its payload bits and the smallest code point that length may
    // carry. A stray continuation byte (0x80 to 0xBF) matches none of the patterns and counts as
    // malformed.
    const unsigned char lead = byte(i);
    std::size_t len = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        len = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop below, which would otherwise read past the end when the text stops
    // in the middle of a character.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // A value below the minimum is an overlong form: C0 AF decodes to 0x2F, which is under 0x80
    // and so is refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool isSpace(char32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || cp == 0x3000;
}

}  // namespace

std::optional<std::size_t> utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeOne(text, i, cp);
        if (len == 0) return std::nullopt;
        i += len;
        ++count;
    }
    return count;
}

bool hasControlCharacter(std::string_view text) {
    // Goes by code points, not bytes, because bytes 0x80 to 0x9F are also ordinary continuation
    // bytes: U+00C0 is C3 80 and holds no control character.
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeOne(text, i, cp);
        if (len == 0) return true;  // malformed input is never accepted as plain text
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
        i += len;
    }
    return false;
}

std::string_view trimSpace(std::string_view text) {
    // Leading: decode forwards.
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeOne(text, begin, cp);
        if (len == 0 || !isSpace(cp)) break;
        begin += len;
    }
    // Trailing: find the last code point that is not white space.
    std::size_t end = begin;
    // UTF-8 is decoded forwards here too, so the whole rest is scanned and `end` moves up after
    // each code point that is not white space. For "a b " it stops at 3, keeping the inner space.
    for (std::size_t i = begin; i < text.size();) {
        char32_t cp = 0;
        std::size_t len = decodeOne(text, i, cp);
        // A malformed byte counts as one visible character, so the scan always advances and the
        // byte is kept, not trimmed.
        if (len == 0) len = 1, cp = 0xFFFD;
        i += len;
        if (!isSpace(cp)) end = i;
    }
    return text.substr(begin, end - begin);
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // Bytes of 0x80 and above, which form the multi-byte characters, fall through to the default
    // case and are copied unchanged.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::optional<std::int32_t> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // 2147483647 has ten digits, so nothing longer can be in range; the limit also keeps the
    // 64-bit sum below from overflowing.
    if (text.empty() || text.size() > 10) return std::nullopt;
    if (text.front() == '0' && (text.size() > 1 || negative)) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    // The sign is applied before this check, so -2147483648 passes while 2147483648 does not.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

std::optional<std::string> percentDecode(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both hex digits must still be in the text: "%2" at the end is malformed, "%20" is
            // not.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::multimap<std::string, std::string>> parseQuery(std::string_view query) {
    std::multimap<std::string, std::string> params;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Splits at the first '=' and before decoding, so "a=b=c" gives the value "b=c", and an
        // escaped %26 or %3D stays part of its key or value. A pair without '=' gets an empty
        // value.
        const std::size_t eq = pair.find('=');
        auto key = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        // A multimap puts an equal key after those already there, which keeps repeated keys in the
        // order they were sent.
        params.emplace(std::move(*key), std::move(*value));
    }
    return params;
}

std::string utcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the caller's own struct, so the verification threads can call this at the
    // same time.
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace ranking
