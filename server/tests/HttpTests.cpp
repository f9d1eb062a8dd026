// The ranking service's HTTP front: how requests are read and framed, what the log may hold,
// and clients that connect and then trickle or fall silent, on each storage engine.
#include <gtest/gtest.h>
#include <picojson.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "HttpRequest.h"
#include "TestSupport.h"

namespace ranking::test {
namespace {

// Checks the HTTP layer at two levels. The first tests feed byte strings straight to the head
// parser, the chunked decoder and the log escaper, and compare results with tables. The later ones
// run a whole service on a real port and speak to it through raw sockets, because a well-behaved
// client library would not send broken framing or stall halfway. There SetUp only picks the
// database for the engine under test; a test must call start() before it uses service_, and may
// pass its own HttpSettings. The socket helpers return what the service sent as one string, so
// replies are judged by searching that text.
const std::string appKey = "ABCDEFGHIJKL";

using Status = HeadParse::Status;
using Body = RequestHead::Body;

// One row of the table below. The fields after status have defaults, so a row names just what
// differs from a bodiless keep-alive request. errorStatus is compared for refused rows, and body,
// length and keepAlive for finished ones; an incomplete row checks the status alone.
struct HeadCase {
    const char* what;
    std::string raw;
    Status status;
    int errorStatus = 0;  // when refused
    Body body = Body::None;
    std::size_t length = 0;
    bool keepAlive = true;
};

// A head is refused when its body length could be read in two ways, since two programs on the same
// connection would then disagree on where the next request starts. Even two equal Content-Length
// headers count as such a case, and so does a length sent along with chunked coding, in either
// order.
TEST(RankingHttp, RequestHeadsAreReadOrRefusedWhereTwoReadersCouldDisagree) {
    const std::string get = "GET /genrateranking_zarvok02?app_key=K HTTP/1.1\r\n";
    const std::string post = "POST /uploadreplay_zarvok02 HTTP/1.1\r\n";
    const HeadCase cases[] = {
        {"a plain GET", get + "Host: x\r\n\r\n", Status::Done},
        {"bare line feeds", "GET / HTTP/1.1\nHost: x\n\n", Status::Done},
        {"a body by length", post + "Content-Length: 12\r\n\r\n", Status::Done, 0, Body::Length, 12},
        {"a chunked body", post + "Transfer-Encoding: Chunked\r\n\r\n", Status::Done, 0, Body::Chunked},
        {"HTTP/1.0 closes by default", "GET / HTTP/1.0\r\n\r\n", Status::Done, 0, Body::None, 0, false},
        {"HTTP/1.0 asking to stay open", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", Status::Done},
        {"asked to close", get + "Connection: TE, close\r\n\r\n", Status::Done, 0, Body::None, 0, false},
        {"no blank line yet", get + "Host: x\r\n", Status::Incomplete},
        {"no line end yet", "GET /genrate", Status::Incomplete},
        {"length and chunked together", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
         Status::Refused, 400},
        {"chunked and length together", post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n",
         Status::Refused, 400},
        {"two equal lengths", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\n", Status::Refused, 400},
        {"two different lengths", post + "Content-Length: 5\r\ncontent-length: 50\r\n\r\n", Status::Refused,
         400},
        {"a negative length", post + "Content-Length: -1\r\n\r\n", Status::Refused, 400},
        {"a signed length", post + "Content-Length: +5\r\n\r\n", Status::Refused, 400},
        {"a list of lengths", post + "Content-Length: 5, 5\r\n\r\n", Status::Refused, 400},
        {"an empty length", post + "Content-Length:\r\n\r\n", Status::Refused, 400},
        {"a coding other than chunked", post + "Transfer-Encoding: gzip\r\n\r\n", Status::Refused, 501},
        {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         Status::Refused, 501},
        {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", Status::Refused,
         400},
        {"a space before the colon", post + "Content-Length : 5\r\n\r\n", Status::Refused, 400},
        {"a folded header", get + "X-A: 1\r\n 2\r\n\r\n", Status::Refused, 400},
        {"a line without a colon", get + "Host\r\n\r\n", Status::Refused, 400},
        {"a control byte in the target", "GET /a\x1b[31m HTTP/1.1\r\n\r\n", Status::Refused, 400},
        {"a target that is not a path", "GET http://x/ HTTP/1.1\r\n\r\n", Status::Refused, 400},
        {"a bad escape in the path", "GET /a%zz HTTP/1.1\r\n\r\n", Status::Refused, 400},
        {"a newer HTTP", "GET / HTTP/2.0\r\n\r\n", Status::Refused, 505},
        {"three words missing", "GET /\r\n\r\n", Status::Refused, 400},
        {"a request line too long", "GET /" + std::string(9000, 'a'), Status::Refused, 414},
        {"headers too long", get + "X-Pad: " + std::string(20000, 'a'), Status::Refused, 431},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit of 16 KiB makes the 20,000-byte header fail with 431. The request line of
        // about 9,000 bytes is well under that limit and must still fail with 414, so the request
        // line has a smaller bound of its own.
        const HeadParse p = parseRequestHead(c.raw, 16 * 1024);
        ASSERT_EQ(p.status, c.status) << p.error;
        if (c.status == Status::Refused) {
            EXPECT_EQ(p.errorStatus, c.errorStatus) << p.error;
            // A refusal must carry a text, because the assertions above print it as the reason
            // when a row fails.
            EXPECT_FALSE(p.error.empty());
        } else if (c.status == Status::Done) {
            // The finished rows end at their blank line, so the head takes up the whole input. The
            // row with a length of 12 holds no body bytes and is Done all the same: the parser
            // does not wait for the body.
            EXPECT_EQ(p.headBytes, c.raw.size());
            EXPECT_EQ(p.head.body, c.body);
            EXPECT_EQ(p.head.contentLength, c.length);
            EXPECT_EQ(p.head.keepAlive, c.keepAlive);
        }
    }
    // NEXT stands for bytes of a following request that arrived in the same read; they must not be
    // counted into the head.
    const HeadParse p = parseRequestHead("GET /a%20b/c?x=%0a HTTP/1.1\r\n\r\nNEXT", 1024);
    ASSERT_EQ(p.status, Status::Done);
    // The path is compared after its escapes are decoded, while the query keeps them. An escaped
    // separator inside a query value can therefore still be told from a real one when the
    // parameters are split.
    EXPECT_EQ(p.head.path, "/a b/c");
    EXPECT_EQ(p.head.query, "x=%0a");
    // The 17 bytes around the target are "GET " with 4, " HTTP/1.1" with 9 and the two line ends
    // with 4. The target here has 14 bytes, so the head has 31.
    EXPECT_EQ(p.headBytes, p.head.target.size() + 17);
}

// The decoder keeps its state between calls, so the result must not depend on how the network
// happened to cut the bytes. Each row is therefore decoded twice, by a fresh decoder each time.
TEST(RankingHttp, ChunkedBodiesAreDecodedAcrossAnySplitAndRefusedWhenMalformed) {
    struct Case {
        const char* what;
        std::string raw;
        ChunkedDecoder::Status status;
        std::string body;
    };
    // For the rows that end in Bad or NeedMore, body is what was decoded before that point:
    // "2\r\nabc" yields "ab" and then fails on the "c" that stands where a line end belongs.
    const Case cases[] = {
        {"two chunks and the last", "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\n\r\nNEXT",
         ChunkedDecoder::Status::Done, "hello world"},
        {"trailers", "3\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n", ChunkedDecoder::Status::Done, "abc"},
        {"upper-case hex", "A\r\n0123456789\r\n0\r\n\r\n", ChunkedDecoder::Status::Done, "0123456789"},
        {"not hex", "g\r\n", ChunkedDecoder::Status::Bad, ""},
        {"a negative size", "-1\r\n", ChunkedDecoder::Status::Bad, ""},
        {"data longer than its size", "2\r\nabc\r\n", ChunkedDecoder::Status::Bad, "ab"},
        {"a bare line feed", "2\nab\r\n", ChunkedDecoder::Status::Bad, ""},
        {"a size past the limit", "400\r\n", ChunkedDecoder::Status::TooLarge, ""},
        {"a size beyond any number", "fffffffffffffffffff\r\n", ChunkedDecoder::Status::Bad, ""},
        {"unfinished", "5\r\nhel", ChunkedDecoder::Status::NeedMore, "hel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass offers the whole input at once, the second a single byte per call, which
        // puts a cut inside sizes, line ends and data alike.
        for (const std::size_t piece : {c.raw.size(), std::size_t{1}}) {
            ChunkedDecoder decoder;
            std::string out;
            std::size_t at = 0;
            ChunkedDecoder::Status status = ChunkedDecoder::Status::NeedMore;
            // Feeding stops as soon as the decoder settles on a status, so bytes beyond the end of
            // the body or beyond the error are left untouched.
            while (at < c.raw.size() && status == ChunkedDecoder::Status::NeedMore) {
                std::size_t used = 0;
                // The last argument caps the decoded body at 1000 bytes. Hex 400 is 1024, so that
                // row is refused from its size line, before any data has come. The long run of f
                // digits is Bad instead, as its value cannot be held in the first place.
                status = decoder.feed(std::string_view(c.raw).substr(at, piece), used, out, 1000);
                // The position moves by what the decoder consumed and not by the size of the
                // piece, because a body can end in the middle of a piece.
                at += used;
            }
            EXPECT_EQ(status, c.status) << "in pieces of " << piece;
            EXPECT_EQ(out, c.body) << "in pieces of " << piece;
            // What follows the body is left for the next request.
            if (status == ChunkedDecoder::Status::Done) {
                EXPECT_EQ(c.raw.substr(at), c.raw.find("NEXT") == std::string::npos ? "" : "NEXT");
            }
        }
    }
}

// The log separates its fields with spaces and its entries with line feeds, so both are escaped
// inside logged text; otherwise a request could add fields or whole entries.
TEST(RankingHttp, LoggedTextIsPrintableWithEveryOtherByteEscaped) {
    // The backslash is escaped too, so that a path which literally contains \x0a cannot be
    // confused with an escaped line feed. The row with the NUL passes the length 5 explicitly,
    // since a string built from the bare literal would end before that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"/genrateranking_zarvok02", "/genrateranking_zarvok02"},
        {"/a\nzarvok-ranking: 1.2.3.4 GET / 200", "/a\\x0azarvok-ranking:\\x201.2.3.4\\x20GET\\x20/\\x20200"},
        {"/\x1b[2J\r", "/\\x1b[2J\\x0d"},
        {"/back\\slash", "/back\\x5cslash"},
        {std::string("/nul\0", 5) + "\x7f\xc3\xa9", "/nul\\x00\\x7f\\xc3\\xa9"},
    };
    for (const auto& [raw, logged] : cases) EXPECT_EQ(printableForLog(raw), logged);
}

enum class Engine { SQLite, PostgreSQL };

// A client socket to the service from `source` (any 127.x.y.z address: all of them are this
// machine, and the service sees each as another client).
int connectFrom(const char* source, int port) {
    // The caller owns the returned descriptor and must close it; on failure it is closed here and
    // -1 comes back.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; only the source address
    // matters to the tests.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind has to come before the connect, as it fixes the address the service will see and
    // count the connection under.
    if (::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Everything the service sends on `s` until it closes the connection or `wait` passes.
std::string readUntilClosed(int s, std::chrono::milliseconds wait) {
    std::string answer;
    const auto until = std::chrono::steady_clock::now() + wait;
    char buf[4096];
    for (;;) {
        // The time left is worked out anew on each turn, so wait bounds the whole read. A peer
        // that sends a byte now and then cannot stretch it.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{s, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        // Zero means the service closed its side and a negative value means an error such as a
        // reset. Both end the reading, and what came before is still returned. The descriptor
        // stays open for the caller.
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    return answer;
}

// Sends `request` on a new connection and reads every reply until the service closes it.
std::string exchange(int port, const std::string& request,
                     std::chrono::milliseconds wait = std::chrono::seconds(3)) {
    // When nothing makes the service close the connection, the reading lasts for the full wait.
    // Requests sent through here therefore carry Connection: close or expect a refusal that
    // closes.
    const int s = connectFrom("127.0.0.1", port);
    // This text matches none of the status lines the tests look for, so a failed connection shows
    // up in their messages as what it is.
    if (s < 0) return "(no connection)";
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer = readUntilClosed(s, wait);
    ::close(s);
    return answer;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would count as well;
    // the status lines and line feeds counted here cannot overlap.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class RankingHttpTest : public ::testing::TestWithParam<Engine> {
  protected:
    // A skip during SetUp keeps the test body from running, so a machine without PostgreSQL
    // reports these tests as skipped and not as failed.
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            PostgresCluster* cluster = PostgresCluster::shared();
            if (!cluster) GTEST_SKIP() << "PostgreSQL run skipped: " << PostgresCluster::unavailableReason();
            database_ = cluster->createDatabase();
        } else {
            database_ = (dir_.path() / "ranking.db").string();
        }
    }

    // Builds the service on the database chosen in SetUp and keeps it in service_. Resetting
    // service_ is how a test stops it early.
    ServiceUnderTest& start(HttpSettings http = {}) {
        ServiceSettings settings;
        settings.appKeys = {appKey};
        // Zero switches these per-minute limits off. The tests send many requests from one address
        // within seconds, and a 429 from here would be mixed up with the one for too many
        // connections.
        settings.registrationsPerMinute = 0;
        settings.submissionsPerMinute = 0;
        settings.uploadsPerMinute = 0;
        service_ = std::make_unique<ServiceUnderTest>(openStorage(database_), settings, http);
        return *service_;
    }

    TempDir dir_;
    std::string database_;
    // Declared last so that it is destroyed first: the service must let go of the database file
    // before dir_ goes away.
    std::unique_ptr<ServiceUnderTest> service_;
};

TEST_P(RankingHttpTest, AmbiguousFramingIsRefusedWith400AndNothingAfterItIsServed) {
    start();
    // What follows each body would be a second request to a reader that took the other length.
    const std::string smuggled =
        "GET /makeuser_zarvok02?app_key=" + appKey + "&nickname=smuggled HTTP/1.1\r\n\r\n";
    const std::string upload = "POST /uploadreplay_zarvok02?app_key=" + appKey + " HTTP/1.1\r\nHost: x\r\n";
    // In the first row both framings end at the same place, because "0\r\n\r\n" is five bytes and
    // also a complete chunked body. It must be refused all the same, for naming two framings and
    // not for a mismatch between them.
    const std::pair<const char*, std::string> cases[] = {
        {"length and chunked",
         upload + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled},
        {"two lengths", upload + "Content-Length: 0\r\nContent-Length: 84\r\n\r\n" + smuggled},
        {"a negative length", upload + "Content-Length: -1\r\n\r\n" + smuggled},
    };
    for (const auto& [what, request] : cases) {
        SCOPED_TRACE(what);
        const auto began = std::chrono::steady_clock::now();
        const std::string answer = exchange(service_->port(), request);
        // The exchange would go on reading for three seconds on an open connection, so finishing
        // within one shows that the service closed it by itself.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1)) << answer;
        // A match at position 0 means the answer begins with this status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
        // A second status line would mean that the service had gone on to read the request behind
        // the refused one.
        EXPECT_EQ(count(answer, "HTTP/1.1 "), 1u) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    }
    // The trailing request would have registered a player, so an empty player table shows that it
    // was not carried out silently either.
    EXPECT_EQ(service_->storage().playerCount(), 0);

    // A chunked body is read to its end; the request after it on the same connection is served.
    const std::string chunked = upload + "Transfer-Encoding: chunked\r\n\r\n4\r\nZRP1\r\n0\r\n\r\n" +
                                "GET /genrateranking_zarvok02?app_key=" + appKey +
                                " HTTP/1.1\r\nConnection: close\r\n\r\n";
    // The first request has clear framing, so its 400 concerns its content and leaves the
    // connection open. The second one asks for the close that ends this exchange.
    const std::string answer = exchange(service_->port(), chunked);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;  // the upload names no player
    EXPECT_NE(answer.find("id and secret_id must be given once"), std::string::npos) << answer;
    EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
    EXPECT_EQ(count(answer, "HTTP/1.1 "), 2u) << answer;
}

TEST_P(RankingHttpTest, TheAccessLogHoldsOneEscapedLinePerRequest) {
    HttpSettings http;
    http.accessLog = true;
    std::ostringstream log;
    // The access log goes to std::cerr, so its buffer is swapped for one the test can read. The
    // old buffer has to be put back before log is destroyed, or std::cerr would be left with a
    // dangling pointer.
    std::streambuf* saved = std::cerr.rdbuf(log.rdbuf());
    start(http);
    // Once decoded, %0a and %20 turn the rest of this path into what looks like a log entry of its
    // own for a successful score submission.
    const std::string forged = "/x%0azarvok-ranking:%20127.0.0.1%20GET%20/makescore_zarvok02%20200";
    const std::string escapes = "/%1b%5b2J%1b%5d0;owned%07%0d";
    for (const std::string& path : {forged, escapes, std::string("/genrateranking_zarvok02")})
        exchange(service_->port(),
                 "GET " + path + "?app_key=" + appKey + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    // The service is stopped before the buffer is restored and read, so that no thread of it is
    // still writing to the log at that moment.
    service_.reset();
    std::cerr.rdbuf(saved);

    const std::string text = log.str();
    // Three requests must give three line feeds. The one decoded from the forged path would make a
    // fourth.
    EXPECT_EQ(count(text, "\n"), 3u) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.0.1 GET "
                        "/x\\x0azarvok-ranking:\\x20127.0.0.1\\x20GET\\x20/makescore_zarvok02\\x20200 404\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("GET /\\x1b[2J\\x1b]0;owned\\x07\\x0d 404\n"), std::string::npos) << text;
    // The status follows directly after the path although the request had a query, so the app key
    // in that query does not reach the log.
    EXPECT_NE(text.find("GET /genrateranking_zarvok02 200\n"), std::string::npos) << text;
}

// One address opens 200 connections: a third trickle a request a byte at a time, a third never send
// anything, a third send one request and then stay open in silence. Meanwhile every request of
// another client is answered within a second, and the slow address gets no more than its share.
TEST_P(RankingHttpTest, TwoHundredSlowConnectionsFromOneAddressLeaveOtherClientsAnsweredWithinASecond) {
    HttpSettings http;
    // Four threads against 200 connections: if a waiting connection held a thread, the slow
    // address would soon occupy all four and the other client would stall.
    http.threads = 4;
    // This deadline falls inside the 2.5 seconds of measuring below, so the cut-offs happen while
    // the other client is being timed. The idle timeout lies beyond them, so silent connections
    // stay open meanwhile.
    http.headerDeadline = std::chrono::milliseconds(1500);
    http.idleTimeout = std::chrono::milliseconds(4000);
    http.connectionsPerAddress = 32;
    start(http);
    const int port = service_->port();
    const std::string ranking = "GET /genrateranking_zarvok02?app_key=" + appKey + " HTTP/1.1\r\n\r\n";

    std::vector<int> slow;
    for (int i = 0; i < 200; ++i) {
        const int s = connectFrom("127.0.0.2", port);
        ASSERT_GE(s, 0) << "connection " << i;
        // The remainder of i decides the role: 0 is fed by the trickle thread, 1 stays silent and
        // 2 sends one full request now.
        if (i % 3 == 2) ::send(s, ranking.data(), ranking.size(), MSG_NOSIGNAL);
        slow.push_back(s);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        // These 72 bytes at one per 100 ms would take over seven seconds, far past the header
        // deadline of 1.5. The closing blank line is absent as well, so slowpoke is never
        // registered and does not disturb the player count below.
        const std::string request =
            "GET /makeuser_zarvok02?app_key=" + appKey + "&nickname=slowpoke HTTP/1.1\r\n";
        for (std::size_t at = 0; !done && at < request.size(); ++at) {
            // The service closes some of these sockets during the loop. MSG_NOSIGNAL turns a send
            // to such a socket into an error return, where SIGPIPE would end the test program.
            for (std::size_t i = 0; i < slow.size(); i += 3) ::send(slow[i], &request[at], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    httplib::Client other("127.0.0.1", port);
    // The timeouts are longer than the one second allowed, so a slow answer is measured and
    // reported as slow before it can turn into a failed request.
    other.set_connection_timeout(3);
    other.set_read_timeout(3);
    std::chrono::milliseconds slowest{0};
    int answered = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const auto res =
            i % 4 == 0
                ? other.Get(("/makeuser_zarvok02?app_key=" + appKey + "&nickname=patient" + std::to_string(i))
                                .c_str())
                : other.Get(("/genrateranking_zarvok02?app_key=" + appKey).c_str());
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        slowest = std::max(slowest, took);
        if (!res) {
            ADD_FAILURE() << "request " << i << " failed after " << took.count() << " ms";
            break;
        }
        EXPECT_EQ(res->status, 200);
        ++answered;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
    trickle.join();
    EXPECT_LT(slowest, std::chrono::milliseconds(1000));
    // With a pause of 20 ms the loop could make at most about 125 requests. The low floor leaves
    // room for a busy machine but rules out a run that hardly measured anything.
    EXPECT_GT(answered, 20);

    // The slow address's connections: beyond its 32, each was refused at once with 429; of the
    // 32 it kept, the trickling ones were cut off with 408 at the header deadline.
    int refused = 0, cutOff = 0;
    for (const int s : slow) {
        const std::string answer = readUntilClosed(s, std::chrono::milliseconds(20));
        refused += answer.rfind("HTTP/1.1 429 ", 0) == 0;
        cutOff += answer.find("HTTP/1.1 408 ") != std::string::npos;
        ::close(s);
    }
    // This gives 168. The exact count relies on the 200 connections being opened before the header
    // deadline frees a place, since a freed place would admit one more.
    EXPECT_EQ(refused, 200 - 32);
    EXPECT_GE(cutOff, 1);
    // Registrations happen at i = 0, 4, 8 and so on, hence the rounding up: nine answers cover i =
    // 0 to 8 and give (9 + 3) / 4 = 3 players.
    EXPECT_EQ(service_->storage().playerCount(), (answered + 3) / 4);

    // The address's places are given back when its connections close.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int again = connectFrom("127.0.0.2", port);
    ASSERT_GE(again, 0);
    ::send(again, ranking.data(), ranking.size(), MSG_NOSIGNAL);
    ::shutdown(again, SHUT_WR);
    // Shutting down the writing side tells the service that no further request will come, while
    // the answer can still be read.
    EXPECT_EQ(readUntilClosed(again, std::chrono::seconds(2)).rfind("HTTP/1.1 200 ", 0), 0u);
    ::close(again);
}

TEST_P(RankingHttpTest, StoppingClosesEveryOpenConnection) {
    start();
    const std::string ranking = "GET /genrateranking_zarvok02?app_key=" + appKey + " HTTP/1.1\r\n\r\n";
    std::vector<int> open;
    for (int i = 0; i < 12; ++i) {
        const int s = connectFrom("127.0.0.1", service_->port());
        ASSERT_GE(s, 0);
        // Silent, half a request, or one answered request and then silence.
        if (i % 3 == 1) ::send(s, ranking.data(), 10, MSG_NOSIGNAL);
        if (i % 3 == 2) ::send(s, ranking.data(), ranking.size(), MSG_NOSIGNAL);
        open.push_back(s);
    }
    // Gives the service time to accept the connections and to answer the complete requests, so
    // that the stop meets them in their three different states.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Destroying the service is the stop under test. It has to deal with connections that wait for
    // a first byte, for the rest of a head or for a next request.
    service_.reset();
    for (const int s : open) {
        const std::string answer = readUntilClosed(s, std::chrono::seconds(2));
        char byte;
        EXPECT_LE(::recv(s, &byte, 1, MSG_DONTWAIT), 0) << "still open after the stop: " << answer;
        ::close(s);
    }
}

INSTANTIATE_TEST_SUITE_P(, RankingHttpTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             // The returned name becomes the end of the test's name, as in
                             // StoppingClosesEveryOpenConnection/SQLite, so one engine can be
                             // picked with a filter.
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace ranking::test
