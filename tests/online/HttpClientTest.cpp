// The engine's HTTP client against a loopback server: what counts as success, the size cap, the
// refused addresses, time-outs, delivery on the main thread between frames only, the sender kept
// alive until its handler has run, and a POST's binary body.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "eng/Director.h"
#include "eng/Http.h"

using namespace std::chrono_literals;

namespace {

// Requests go from a real client to a server inside the test process, and an Outcome owned by the
// test collects the reply and counts how often the handler ran. For a plain GET, fetch does the
// whole exchange: send, wait for the transfer, then dispatch, which is where the handler runs.
// Tests about timing or ownership take these steps apart. The routes are set before the server
// starts, and the releaseSlow flag lets a sleeping route finish early.
struct Outcome {
    std::optional<eng::HttpResponse> response;
    int calls = 0;
};

// The handler keeps a reference to out, so the Outcome must outlive the delivery. The target is
// handed over to the request, which then shares ownership of it.
std::shared_ptr<eng::HttpRequest> request(const std::string& url, Outcome& out,
                                          std::shared_ptr<void> target = nullptr) {
    auto r = eng::HttpRequest::create();
    r->setUrl(url);
    r->setRequestType(eng::HttpRequest::Type::Get);
    r->setResponseCallback(std::move(target), [&out](const eng::HttpResponse& response) {
        out.response = response;
        out.calls += 1;
    });
    return r;
}

// Sends, waits for the transfer and delivers it as the director's tick would.
Outcome fetch(eng::HttpClient& client, const std::string& url) {
    Outcome out;
    client.send(request(url, out));
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(client.waitForFinished(20s));
    client.dispatchResponses();
    return out;
}

class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The /cap and /over handlers copy this text, since they run after SetUp has returned. At
        // 1048576 bytes it is exactly the client's default cap, and /over adds one byte.
        const std::string big(1024 * 1024, 'x');
        server.server.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hello " + req.get_param_value("name"), "text/plain");
        });
        server.server.Get("/empty",
                          [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"error\":\"no\"}", "application/json");
        });
        server.server.Get("/broken",
                          [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        server.server.Get("/cap", [big](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "text/plain");
        });
        server.server.Get("/over", [big](const httplib::Request&, httplib::Response& res) {
            res.set_content(big + "y", "text/plain");
        });
        // Echoes what a POST carried: its method, type, query and body, byte for byte.
        server.server.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " +
                                req.get_param_value("place") + " " + std::to_string(req.body.size()) + " " +
                                req.body,
                            "text/plain");
        });
        server.server.Post("/full", [](const httplib::Request&, httplib::Response& res) {
            res.status = 413;
            res.set_content("{\"error\":\"too large\",\"result\":\"\"}", "application/json");
        });
        server.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Sleeps up to 300 times 10 ms, about 3 s, but looks at the flag between naps so that
            // a test can end it early.
            for (int i = 0; i < 300 && !releaseSlow; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // The flag must be set before stop, which joins the server's thread and could otherwise
        // wait out a handler that is still sleeping.
        releaseSlow = true;
        server.stop();
    }

    onlinetest::LoopbackServer server;
    // Atomic because the test's thread sets it while handlers read it on the server's threads.
    std::atomic<bool> releaseSlow{false};
};

TEST_F(HttpClientTest, OnlyACompleteTransferWithA2xxStatusSucceeds) {
    eng::HttpClient client;
    struct Case {
        const char* path;
        bool succeeded;
        long status;
        std::size_t bodySize;
    };
    const Case cases[] = {
        {"ok?name=zed", true, 200, 9}, {"empty", true, 204, 0},         {"missing", false, 404, 14},
        {"broken", false, 500, 0},     {"cap", true, 200, 1024 * 1024},  // exactly the cap is still a reply
        {"over", false, 200, 0},  // one byte more is refused and nothing is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome out = fetch(client, server.base() + c.path);
        // One call also means that the optional response is filled, which the lines below rely on.
        ASSERT_EQ(out.calls, 1);
        EXPECT_EQ(out.response->succeeded, c.succeeded);
        EXPECT_EQ(out.response->status, c.status);
        // A failed status still keeps its body, as the 14 bytes of the 404 show, while the
        // oversized reply keeps its status of 200 but no body.
        EXPECT_EQ(out.response->body.size(), c.bodySize);
        EXPECT_EQ(out.response->error.empty(), c.succeeded) << out.response->error;
    }
    EXPECT_EQ(fetch(client, server.base() + "ok?name=zed").response->body, "hello zed");
}

TEST_F(HttpClientTest, AddressesOtherThanHttpAndHttpsFailWithoutTraffic) {
    eng::HttpClient client;
    // The ftp, gopher and scheme-less addresses point at the running server, so their failure
    // cannot come from a missing listener.
    const std::string port = std::to_string(server.port());
    for (const std::string& url :
         {std::string("file:///etc/passwd"), "ftp://127.0.0.1:" + port + "/ok",
          "gopher://127.0.0.1:" + port + "/ok", "127.0.0.1:" + port + "/ok", std::string()}) {
        SCOPED_TRACE(url);
        const Outcome out = fetch(client, url);
        ASSERT_EQ(out.calls, 1);
        EXPECT_FALSE(out.response->succeeded);
        // Zero says that no HTTP status was received at all, unlike the 404 and 500 failures
        // above.
        EXPECT_EQ(out.response->status, 0);
    }
    // Upper-case schemes are still web addresses.
    EXPECT_TRUE(fetch(client, "HTTP://127.0.0.1:" + port + "/ok").response->succeeded);
}

TEST_F(HttpClientTest, NoListenerAndASlowServerAreFailures) {
    eng::HttpClient client(eng::HttpLimits{500ms, 300ms, 1024});
    // The port is read first so that the request goes to an address whose listener has just
    // closed.
    const int port = server.port();
    server.stop();
    const Outcome refused = fetch(client, "http://127.0.0.1:" + std::to_string(port) + "/ok");
    EXPECT_FALSE(refused.response->succeeded);

    onlinetest::LoopbackServer slow;
    slow.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 300 && !releaseSlow; ++i) std::this_thread::sleep_for(10ms);
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(slow.start());
    const auto started = std::chrono::steady_clock::now();
    const Outcome late = fetch(client, slow.base() + "slow");
    EXPECT_FALSE(late.response->succeeded);
    EXPECT_TRUE(late.response->body.empty());
    // The handler would answer after about 3 s, so ending within 2.5 s shows that the client gave
    // up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << "the total time-out ends the wait";
    // Set here because slow is a local object: its destructor joins the server thread before
    // TearDown gets to set the flag.
    releaseSlow = true;
}

TEST_F(HttpClientTest, TheHandlerRunsOnlyWhenTheDirectorTicksAndKeepsTheSenderAlive) {
    // The director's tick delivers for the client installed globally, so the test installs its own
    // and puts the previous one back at the end.
    auto previous = eng::setHttp(std::make_unique<eng::HttpClient>());
    Outcome out;
    auto sender = std::make_shared<int>(7);
    std::weak_ptr<int> watch = sender;
    eng::http().send(request(server.base() + "ok?name=tick", out, sender));
    // From here the request holds the last owning reference, and the weak pointer shows when it
    // lets go.
    sender.reset();
    EXPECT_FALSE(watch.expired()) << "the request holds its sender";
    ASSERT_TRUE(eng::http().waitForFinished(20s));
    EXPECT_EQ(out.calls, 0) << "a finished transfer waits for the main thread";
    EXPECT_EQ(eng::http().pendingCount(), 1u);
    eng::Director::getInstance().tick();
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.response->body, "hello tick");
    EXPECT_TRUE(watch.expired()) << "the sender is released once its handler has run";
    EXPECT_EQ(eng::http().pendingCount(), 0u);
    eng::Director::getInstance().tick();
    EXPECT_EQ(out.calls, 1) << "each handler runs once";
    EXPECT_EQ(eng::http().sentCount(), 1u);
    eng::setHttp(std::move(previous));
    eng::Director::getInstance().reset();
}

TEST_F(HttpClientTest, DestroyingTheClientAbortsTransfersInFlightWithoutRunningTheirHandlers) {
    Outcome out;
    auto client = std::make_unique<eng::HttpClient>();
    client->send(request(server.base() + "slow", out));
    // Gives the transfer time to reach the sleeping handler, so that the client is destroyed with
    // a request in flight.
    std::this_thread::sleep_for(50ms);
    const auto started = std::chrono::steady_clock::now();
    client.reset();
    // Below the handler's 3 s, so destruction cannot have waited for the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(out.calls, 0);
}

TEST_F(HttpClientTest, APostCarriesItsBinaryBodyWholeWithItsType) {
    eng::HttpClient client;
    // Every byte value, a NUL first, and more than the 1 KiB past which a body would wait for a
    // "100 Continue".
    std::string body;
    for (int i = 0; i < 5000; ++i) body += static_cast<char>(i % 256);
    // Follows the same steps as fetch, which can only send a GET. The type set by request is
    // overwritten before sending.
    const auto post = [&](const std::string& path) {
        Outcome out;
        auto r = request(server.base() + path, out);
        r->setRequestType(eng::HttpRequest::Type::Post);
        r->setRequestData(body, "application/octet-stream");
        client.send(r);
        EXPECT_TRUE(client.waitForFinished(20s));
        client.dispatchResponses();
        return out;
    };
    const Outcome sent = post("upload?place=12th");
    ASSERT_TRUE(sent.response);
    ASSERT_TRUE(sent.response->succeeded) << sent.response->error;
    // The echo includes the size the server received, so a body cut at its first NUL would show as
    // 0 instead of 5000.
    EXPECT_EQ(sent.response->body, "POST application/octet-stream 12th 5000 " + body);
    const Outcome refused = post("full");
    ASSERT_TRUE(refused.response);
    EXPECT_FALSE(refused.response->succeeded);
    EXPECT_EQ(refused.response->status, 413);
}

}  // namespace
