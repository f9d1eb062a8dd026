// The HTTP client on libcurl: one thread and one easy handle per transfer, a queue of finished
// transfers that the main thread drains between frames. libcurl is loaded on the first request
// (CurlLibrary.h).
#include "eng/Http.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "CurlLibrary.h"

namespace eng {
namespace {

// Fetches http and https addresses in the background and hands the replies back on the thread that
// drains them. send starts a worker that runs perform on its own Transfer and then queues a
// pointer to it under the mutex. dispatchResponses takes that queue, joins each worker and calls
// the handler with no lock held. Nothing is delivered until deliverHttpResponses or
// dispatchResponses is called, so one of them has to run regularly. An installed client is shared
// through http and can be exchanged with setHttp.
bool hasWebScheme(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (url.size() < n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = url[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// One request on its way. The worker alone writes the response until it queues the transfer; after
// the join it belongs to the dispatching thread.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    HttpResponse response;
    std::thread worker;
    bool overCap = false;  // the reply grew past the size cap (worker only)
    // Copied from the limits, because the body callback is given only the transfer.
    std::size_t cap = 0;
    // Points to the client's flag, which outlives the workers because the client's destructor
    // joins them.
    const std::atomic<bool>* abort = nullptr;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Counts the bytes that really arrive, so it also works when the server announces no length.
    // With a cap of 100 and 90 bytes held, a chunk of 20 is refused; a body of exactly 100 passes.
    if (t->response.body.size() + n > t->cap) {
        t->overCap = true;
        return 0;  // ends the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
}

// libcurl calls this during the transfer, and a result other than 0 makes it give up. This is how
// the destructor cuts running transfers short.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<const Transfer*>(user);
    return t->abort->load() ? 1 : 0;
}

// Runs one transfer to its end on the worker thread. The response is marked as succeeded only at
// the very end, so each early return leaves just an error text. The scheme is tested first, so a
// refused address does not load the library.
void perform(Transfer& t, const HttpLimits& limits) {
    HttpResponse& r = t.response;
    if (!hasWebScheme(t.request->getUrl())) {
        r.error = "only http and https addresses are fetched";
        return;
    }
    const lazycurl::Api* api = lazycurl::load(r.error);
    if (api == nullptr) return;
    CURL* curl = api->easy_init();
    if (curl == nullptr) {
        r.error = "the HTTP library could not start a transfer";
        return;
    }
    t.cap = limits.maxBodyBytes;
    api->easy_setopt(curl, CURLOPT_URL, t.request->getUrl().c_str());
    curl_slist* headers = nullptr;
    if (t.request->getRequestType() == HttpRequest::Type::Post) {
        const std::string& body = t.request->getRequestData();
        api->easy_setopt(curl, CURLOPT_POST, 1L);
        // The request, which holds the body, lives until the transfer has been delivered.
        api->easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        // The explicit length lets the body hold zero bytes, which would otherwise end it early.
        // libcurl keeps only the pointer to the data.
        api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        const std::string type =
            "Content-Type: " + (t.request->getContentType().empty() ? std::string("application/octet-stream")
                                                                    : t.request->getContentType());
        headers = api->slist_append(headers, type.c_str());
        // No "Expect: 100-continue" round trip before a larger body.
        headers = api->slist_append(headers, "Expect:");
        api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
        api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 302 comes back as it is and is reported below as "HTTP status
    // 302".
    api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Worker threads must not use signals (name resolution time-outs would otherwise raise one).
    api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Lets libcurl refuse at once a reply whose announced length is over the cap; collectBody
    // covers the rest.
    api->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // The progress callback runs only while this option is 0, so checkAbort depends on it.
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    const CURLcode code = api->easy_perform(curl);
    long status = 0;
    // Has to be read before the cleanup, which destroys the handle. The status stays 0 when no
    // reply came.
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api->easy_cleanup(curl);
    // The list must last until the transfer is over, as libcurl does not copy it. For a GET it is
    // null, which the call accepts.
    api->slist_free_all(headers);
    r.status = status;
    if (code != CURLE_OK) {
        // A refusal by collectBody shows up as a plain write error, so overCap is what tells the
        // real cause.
        r.error = t.overCap || code == CURLE_FILESIZE_EXCEEDED ? "the reply is larger than the size cap"
                                                               : api->easy_strerror(code);
        r.body.clear();
        return;
    }
    // The body is kept here, unlike after a transport error, so the handler can read what the
    // server said.
    if (status < 200 || status > 299) {
        r.error = "HTTP status " + std::to_string(status);
        return;
    }
    r.succeeded = true;
}

}  // namespace

struct HttpClient::Impl {
    HttpLimits limits;
    // Guards the two containers and the sent counter. The limits are written only in the
    // constructor, so workers read them without it.
    mutable std::mutex mutex;
    mutable std::condition_variable finishedSignal;
    std::list<Transfer> transfers;        // in flight or finished and not yet delivered
    std::deque<Transfer*> finishedOrder;  // finished, in the order they finished
    // Atomic because workers read it in the middle of a transfer without taking the mutex.
    std::atomic<bool> abort{false};
    std::uint64_t sent = 0;
};

HttpClient::HttpClient(HttpLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
}

// Raises the flag before joining, so the waits are cut short. Replies that were not yet dispatched
// are dropped without a call to their handlers.
HttpClient::~HttpClient() {
    impl_->abort = true;
    for (Transfer& t : impl_->transfers) {
        if (t.worker.joinable()) t.worker.join();
    }
}

void HttpClient::send(std::shared_ptr<HttpRequest> request) {
    if (!request) return;
    Impl& d = *impl_;
    // Held until the thread object is stored. A quick worker cannot queue its transfer before
    // that, so dispatchResponses always finds a worker to join.
    std::lock_guard lock(d.mutex);
    d.sent += 1;
    Transfer& t = d.transfers.emplace_back();
    t.request = std::move(request);
    t.abort = &d.abort;
    Transfer* raw = &t;
    // The worker touches only its own transfer until it reports under the lock; list nodes keep
    // their address while others are added or removed.
    t.worker = std::thread([&d, raw] {
        perform(*raw, d.limits);
        std::lock_guard done(d.mutex);
        d.finishedOrder.push_back(raw);
        d.finishedSignal.notify_all();
    });
}

void HttpClient::dispatchResponses() {
    Impl& d = *impl_;
    std::deque<Transfer*> ready;
    {
        std::lock_guard lock(d.mutex);
        // Takes only what has finished so far. Requests sent by the handlers below wait for a
        // later call.
        ready.swap(d.finishedOrder);
    }
    for (Transfer* t : ready) {
        t->worker.join();
        // The handler may send new requests or replace scenes; the request stays alive until after.
        std::shared_ptr<HttpRequest> request = std::move(t->request);
        const HttpResponse response = std::move(t->response);
        {
            // The entry goes before the handler runs, so pendingCount no longer includes this
            // transfer when the handler asks.
            std::lock_guard lock(d.mutex);
            d.transfers.remove_if([t](const Transfer& x) { return &x == t; });
        }
        if (request->handler_) request->handler_(response);
    }
}

std::size_t HttpClient::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->transfers.size();
}

std::uint64_t HttpClient::sentCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sent;
}

// Only waits; the replies still need dispatchResponses. A reply that is queued already returns
// true at once, and with nothing in flight the whole timeout passes.
bool HttpClient::waitForFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->finishedSignal.wait_for(lock, timeout, [this] { return !impl_->finishedOrder.empty(); });
}

const HttpLimits& HttpClient::limits() const {
    return impl_->limits;
}

namespace {
std::unique_ptr<HttpClient>& installedClient() {
    static std::unique_ptr<HttpClient> client;
    return client;
}
}  // namespace

HttpClient& http() {
    auto& c = installedClient();
    if (!c) c = std::make_unique<HttpClient>();
    return *c;
}

// Hands the old client to the caller, who decides when it is destroyed and so when its workers are
// joined. After a null client, the next call of http creates a default one.
std::unique_ptr<HttpClient> setHttp(std::unique_ptr<HttpClient> client) {
    auto previous = std::move(installedClient());
    installedClient() = std::move(client);
    return previous;
}

void deliverHttpResponses() {
    // Does not create a client, so a program that sends nothing never gets one.
    if (auto& c = installedClient()) c->dispatchResponses();
}

}  // namespace eng
