// Reading HTTP/1.1 request heads and chunked bodies, strictly: whatever could be read two ways
// is refused.
#include "HttpRequest.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ranking {

namespace {

// Longer request lines are answered 414 whatever the head limit is.
constexpr std::size_t maxRequestLine = 8192;
// Limits one chunk-size line, extension and CR included; a trailer line may be four times this,
// 1024 bytes.
constexpr std::size_t maxChunkLine = 256;
// Bounds all trailer lines of one body together, line ends included, so that many short lines
// cannot run on without end.
constexpr std::size_t maxTrailerBytes = 8192;

// Setting bit 0x20 maps 'A' (0x41) to 'a' (0x61), so one range test covers both cases. Bytes from
// 0x80 up stay above 'z' and fail, which relies on the parameter being unsigned.
bool isTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

// Folds ASCII letters only, independent of the locale, so header names compare the same
// everywhere.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Strips only spaces and tabs. A stray CR stays in the result, where the header value check in
// parseRequestHead finds and refuses it.
std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass: "%41" gives 4 * 16 + 1 = 65, 'A', while "%2541" gives "%41" and is not
// decoded again. '+' is kept as it is, and the result can hold any byte, including a '/' that came
// from "%2F".
std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: "%4" has i + 2 == size and is refused, "%41" just fits.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

HeadParse refused(int status, std::string reason) {
    HeadParse p;
    p.status = HeadParse::Status::Refused;
    p.errorStatus = status;
    p.error = std::move(reason);
    return p;
}

// The next line of `buffer` from `pos`, without its line end; nullopt when it has not ended yet.
std::optional<std::string_view> nextLine(std::string_view buffer, std::size_t& pos) {
    // `pos` moves only when a whole line was found, and the returned view points into `buffer`. A
    // bare LF ends a line here, unlike in ChunkedDecoder, which insists on CRLF.
    const std::size_t end = buffer.find('\n', pos);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = buffer.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    return line;
}

// Reads "METHOD TARGET HTTP/1.x" into `head`; a refusal when it is not that.
std::optional<HeadParse> readRequestLine(std::string_view line, RequestHead& head, bool& http10) {
    // nullopt means success here. "GET /a?b=1 HTTP/1.1" has its spaces at 3 and 10, so the target
    // is the 6 characters "/a?b=1", giving path "/a" and query "b=1". When the first space is
    // absent sp2 becomes npos too, so one test below covers both, and a third space is refused as
    // well.
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return refused(400, "malformed request line");
    const std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                           version = line.substr(sp2 + 1);
    if (!isToken(method)) return refused(400, "malformed request line");
    // Only targets that start with '/' pass, so "*" and full URLs get 400. Control characters, DEL
    // and bytes beyond ASCII must arrive percent-encoded.
    if (target.empty() || target.front() != '/' ||
        !std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
        return refused(400, "malformed request target");
    if (version == "HTTP/1.0") {
        http10 = true;
    } else if (version != "HTTP/1.1") {
        // rfind with position 0 is a prefix test: "HTTP/2.0" gets 505, while a last word that is
        // no HTTP version at all gets 400.
        return version.rfind("HTTP/", 0) == 0 ? refused(505, "only HTTP/1.1 and HTTP/1.0 are served")
                                              : refused(400, "malformed request line");
    }
    head.method = std::string(method);
    head.target = std::string(target);
    // The split comes before decoding, so an encoded "%3F" stays part of the path instead of
    // starting the query.
    const std::size_t mark = target.find('?');
    const auto path = percentDecode(target.substr(0, mark));
    if (!path) return refused(400, "malformed percent escape in the path");
    head.path = *path;
    if (mark != std::string_view::npos) head.query = std::string(target.substr(mark + 1));
    return std::nullopt;
}

// The Content-Length value: plain decimal digits. Values too large to hold become SIZE_MAX, which
// every body limit refuses.
std::optional<std::size_t> contentLength(std::string_view value) {
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::size_t n = 0;
    for (const char c : value) {
        // Tested before multiplying: at or below this bound n * 10 + 9 still fits, so the next
        // line cannot wrap round to a small, acceptable length.
        if (n > (SIZE_MAX - 9) / 10) return SIZE_MAX;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

}  // namespace

// Keeps no state between calls: every call parses from the start, so `buffer` must begin at the
// request's first byte and still hold all earlier bytes. Bytes after the head are left alone. A
// faulty line is refused as soon as it is complete, without waiting for the rest of the head.
HeadParse parseRequestHead(std::string_view buffer, std::size_t maxHeadBytes) {
    // Too long: 414 while the request line is the part that is too long, 431 after it.
    const auto tooLong = [&] {
        const std::size_t lineEnd = buffer.find('\n');
        if (lineEnd == std::string_view::npos || lineEnd > maxRequestLine)
            return refused(414, "request is too large");
        return refused(431, "request headers are too large");
    };
    std::size_t pos = 0;
    const auto requestLine = nextLine(buffer, pos);
    if (!requestLine) {
        // An unfinished line is cut off at the smaller of the two limits, so a client that never
        // sends a line end cannot grow the buffer for ever.
        if (buffer.size() > std::min(maxRequestLine, maxHeadBytes)) return tooLong();
        return {};
    }
    // A long line that arrives together with its line end skips the check above, so its length is
    // tested again.
    if (requestLine->size() > maxRequestLine) return refused(414, "request is too large");

    HeadParse parse;
    RequestHead& head = parse.head;
    bool http10 = false;
    if (auto refusal = readRequestLine(*requestLine, head, http10)) return *refusal;

    int lengths = 0, encodings = 0;
    bool chunked = false, closeAsked = false, keepAliveAsked = false;
    for (;;) {
        const auto line = nextLine(buffer, pos);
        if (!line) {
            // Without a blank line yet, everything buffered belongs to the head, so the buffer
            // size is the measure.
            if (buffer.size() > maxHeadBytes) return tooLong();
            return {};
        }
        // Here `pos` is the measure, since the buffer may already hold body bytes. Testing before
        // the blank line ends the loop counts that line too.
        if (pos > maxHeadBytes) return tooLong();
        if (line->empty()) break;
        if (line->front() == ' ' || line->front() == '\t')
            return refused(400, "folded header lines are not accepted");
        // The name must be a token right up to the colon, so "Host : x" is refused for its space,
        // and so is an empty name.
        const std::size_t colon = line->find(':');
        if (colon == std::string_view::npos || !isToken(line->substr(0, colon)))
            return refused(400, "malformed header line");
        const std::string_view name = line->substr(0, colon), value = trimOws(line->substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) { return c == '\0' || c == '\r'; }))
            return refused(400, "malformed header line");
        if (equalsNoCase(name, "Content-Length")) {
            // Occurrences are counted and judged after the loop, because the conflicting header
            // may come later. A repeated length is refused even when both values agree.
            ++lengths;
            const auto n = contentLength(value);
            if (!n) return refused(400, "Content-Length is not a decimal number");
            head.contentLength = *n;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            ++encodings;
            // The whole value must be "chunked"; a list such as "gzip, chunked" leaves this false
            // and ends in 501.
            chunked = equalsNoCase(value, "chunked");
        } else if (equalsNoCase(name, "Connection")) {
            // The value is a comma-separated list, and the flags add up over several Connection
            // lines: "keep-alive, Upgrade" sets keepAliveAsked and ignores the other option.
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                const std::string_view option = trimOws(rest.substr(0, comma));
                closeAsked |= equalsNoCase(option, "close");
                keepAliveAsked |= equalsNoCase(option, "keep-alive");
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        } else if (equalsNoCase(name, "Expect")) {
            head.expectContinue = equalsNoCase(value, "100-continue");
        }
    }

    // Both, or two lengths: a proxy and this service could split the stream differently.
    if (lengths > 0 && encodings > 0)
        return refused(400, "Content-Length and Transfer-Encoding must not come together");
    if (lengths > 1) return refused(400, "more than one Content-Length");
    // "Content-Length: 0" matches neither branch, so head.body keeps its default, just as with no
    // length at all.
    if (encodings > 0) {
        if (http10) return refused(400, "Transfer-Encoding is not HTTP/1.0");
        if (encodings > 1 || !chunked) return refused(501, "only the chunked Transfer-Encoding is served");
        head.body = RequestHead::Body::Chunked;
    } else if (lengths == 1 && head.contentLength > 0) {
        head.body = RequestHead::Body::Length;
    }
    // HTTP/1.1 stays open unless "close" is given, HTTP/1.0 closes unless "keep-alive" is given,
    // and "close" wins when both appear.
    head.keepAlive = http10 ? keepAliveAsked && !closeAsked : !closeAsked;
    parse.status = HeadParse::Status::Done;
    // Includes the blank line, so the body, or the next request, starts at this offset.
    parse.headBytes = pos;
    return parse;
}

// Can be fed a body in pieces cut anywhere: state_, line_, left_ and trailerBytes_ carry over
// between calls, and decoded data is appended to `out`, which must keep its earlier content for
// the maxBody check. "3\r\nabc\r\n0\r\n\r\n" passes through Size, Data, DataEnd, Size and Trailer,
// then returns Done with used = 13 and "abc" appended. On Done, bytes from `used` on belong to
// whatever follows the body.
ChunkedDecoder::Status ChunkedDecoder::feed(std::string_view in, std::size_t& used, std::string& out,
                                            std::size_t maxBody) {
    used = 0;
    // Collects a line ended by CRLF into line_; true once it is complete (without the CRLF).
    const auto takeLine = [&](std::size_t limit, bool& bad) {
        // Running out of input returns false with `bad` unset, and the partial line waits in line_
        // for the next call. Each user of a finished line must leave line_ empty for the next one.
        while (used < in.size()) {
            const char c = in[used++];
            if (c == '\n') {
                if (line_.empty() || line_.back() != '\r') {
                    bad = true;
                    return false;
                }
                line_.pop_back();
                return true;
            }
            line_ += c;
            if (line_.size() > limit) {
                bad = true;
                return false;
            }
        }
        return false;
    };
    while (true) {
        bool bad = false;
        switch (state_) {
            case State::Size: {
                if (!takeLine(maxChunkLine, bad)) return bad ? Status::Bad : Status::NeedMore;
                std::string_view line(line_);
                // Anything after ';' is a chunk extension and is ignored.
                const std::size_t ext = line.find(';');
                const std::string_view digits = trimOws(line.substr(0, ext));
                // Fifteen hex digits are 60 bits, so the sum below cannot overflow a 64-bit
                // size_t. Leading zeros count towards the fifteen.
                if (digits.empty() || digits.size() > 15) return Status::Bad;
                std::size_t size = 0;
                for (const char c : digits) {
                    const int v = hexValue(c);
                    if (v < 0) return Status::Bad;
                    size = size * 16 + static_cast<std::size_t>(v);
                }
                line_.clear();
                if (size == 0) {
                    state_ = State::Trailer;
                } else {
                    // Written as a subtraction so that no sum can overflow; the first test keeps
                    // maxBody - size from wrapping. With maxBody 100 and 60 bytes decoded, a chunk
                    // of 50 is refused because 60 > 50, before any of its data is taken.
                    if (size > maxBody || out.size() > maxBody - size) return Status::TooLarge;
                    left_ = size;
                    state_ = State::Data;
                }
                break;
            }
            case State::Data: {
                // Takes what is at hand, possibly nothing; left_ remembers how much of the chunk
                // is still to come.
                const std::size_t n = std::min(left_, in.size() - used);
                out.append(in.data() + used, n);
                used += n;
                left_ -= n;
                if (left_ > 0) return Status::NeedMore;
                state_ = State::DataEnd;
                break;
            }
            case State::DataEnd:
                // The limit of 1 leaves room for the CR alone, so any other byte after the chunk's
                // data is refused at once.
                if (!takeLine(1, bad)) return bad ? Status::Bad : Status::NeedMore;
                if (!line_.empty()) return Status::Bad;
                state_ = State::Size;
                break;
            case State::Trailer: {
                const std::size_t before = used;
                const bool complete = takeLine(maxChunkLine * 4, bad);
                // Counted before looking at the result, so partial lines spread over many calls
                // also use up the allowance. Trailer fields are dropped, and the first blank line
                // ends the body.
                trailerBytes_ += used - before;
                if (bad || trailerBytes_ > maxTrailerBytes) return Status::Bad;
                if (!complete) return Status::NeedMore;
                if (line_.empty()) return Status::Done;
                line_.clear();
                break;
            }
        }
    }
}

// Spaces and line breaks are escaped, so the text stays one word on one log line: "a b\n" becomes
// "a\x20b\x0a". The backslash is escaped too, so an escape in the log cannot be confused with the
// same characters sent literally.
std::string printableForLog(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Must be unsigned: a negative char would make c >> 4 index outside `hex`.
        const auto c = static_cast<unsigned char>(ch);
        if (c > 0x20 && c < 0x7f && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace ranking
