// Reading HTTP/1.1 requests for the ranking service's front: the request line and headers, the
// framing of a body (Content-Length or chunked), and the escaping of request text for the log.
// Ambiguous framing is refused rather than guessed, so that a proxy in front and this service
// can never disagree about where one request ends and the next begins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ranking {

struct RequestHead {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // the part before "?", percent-decoded
    std::string query;   // the part after "?", still encoded
    bool keepAlive = true;
    bool expectContinue = false;  // "Expect: 100-continue"
    enum class Body { None, Length, Chunked } body = Body::None;
    std::size_t contentLength = 0;  // with Body::Length
};

struct HeadParse {
    enum class Status { Incomplete, Done, Refused } status = Status::Incomplete;
    RequestHead head;
    std::size_t headBytes = 0;  // with Done: the bytes of the line, the headers and the blank line
    int errorStatus = 0;        // with Refused: 400, 414, 431, 501 or 505
    std::string error;          // with Refused: the reason, for the reply
};

// Reads the head at the start of `buffer`. Incomplete while the blank line that ends it has not
// arrived and the buffer is within `maxHeadBytes`; Refused (414 in the request line, 431 in the
// headers) once it is longer. Refused with 400 for a malformed line or header and for framing
// that two readers could take differently: Content-Length together with Transfer-Encoding, more
// than one Content-Length, a Content-Length that is not plain digits.
HeadParse parseRequestHead(std::string_view buffer, std::size_t maxHeadBytes);

// Decodes a chunked body as it arrives, into `out`, keeping the caller's limit on its size.
class ChunkedDecoder {
  public:
    enum class Status { NeedMore, Done, Bad, TooLarge };
    // Takes bytes from the start of `in`; `used` says how many it took (every byte up to the end
    // of the body when Done). Bytes after the body belong to the next request.
    Status feed(std::string_view in, std::size_t& used, std::string& out, std::size_t maxBody);

  private:
    enum class State { Size, Data, DataEnd, Trailer };
    State state_ = State::Size;
    std::string line_;  // the size or trailer line read so far
    std::size_t left_ = 0;
    std::size_t trailerBytes_ = 0;
};

// `text` with every byte outside printable ASCII, and the backslash, written as \xNN: a log line
// made of it holds no line break, no terminal escape and nothing a reader could take as another
// line.
std::string printableForLog(std::string_view text);

}  // namespace ranking
