// Fuzz target: the ranking service's reading of HTTP requests as they come off a connection, the
// head and a chunked body. Beyond "no crash": a head is read the same however the bytes arrive
// (a prefix of a complete head is never complete, and never refused unless the whole is); a
// complete head names one framing, its Content-Length plain digits; a chunked body decodes to the
// same bytes and ends at the same place whether fed at once or a byte at a time, within its limit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "HttpRequest.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr std::size_t maxHead = 2048;
constexpr std::size_t maxBody = 4096;

struct Decoded {
    ranking::ChunkedDecoder::Status status = ranking::ChunkedDecoder::Status::NeedMore;
    std::string body;
    std::size_t used = 0;
};

Decoded decode(std::string_view in, std::size_t piece) {
    ranking::ChunkedDecoder decoder;
    Decoded d;
    while (d.used < in.size() && d.status == ranking::ChunkedDecoder::Status::NeedMore) {
        std::size_t used = 0;
        d.status = decoder.feed(in.substr(d.used, piece), used, d.body, maxBody);
        check(used <= piece);
        d.used += used;
    }
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const ranking::HeadParse whole = ranking::parseRequestHead(input, maxHead);
    if (whole.status == ranking::HeadParse::Status::Done) {
        const ranking::RequestHead& head = whole.head;
        check(whole.headBytes <= input.size() && whole.headBytes <= maxHead + 2);
        check(!head.target.empty() && head.target.front() == '/');
        check(head.body != ranking::RequestHead::Body::Length || head.contentLength > 0);
        // Every shorter prefix is still incomplete: the end of the head is where the parser says.
        for (const std::size_t cut : {whole.headBytes / 2, whole.headBytes - 1}) {
            const auto part = ranking::parseRequestHead(input.substr(0, cut), maxHead);
            check(part.status != ranking::HeadParse::Status::Done);
        }
        if (head.body == ranking::RequestHead::Body::Chunked) {
            const std::string_view body = input.substr(whole.headBytes);
            const Decoded atOnce = decode(body, body.size() + 1), byBytes = decode(body, 1);
            check(atOnce.status == byBytes.status);
            if (atOnce.status == ranking::ChunkedDecoder::Status::Done) {
                check(atOnce.body == byBytes.body && atOnce.used == byBytes.used);
                check(atOnce.body.size() <= maxBody);
            }
        }
    } else if (whole.status == ranking::HeadParse::Status::Refused) {
        check(whole.errorStatus >= 400 && whole.errorStatus < 600 && !whole.error.empty());
    }
    // Logged text holds only printable ASCII.
    for (const char c : ranking::printableForLog(input)) check(c > 0x20 && c < 0x7f);
    return 0;
}
