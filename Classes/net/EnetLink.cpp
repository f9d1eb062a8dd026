// ENet under the network match: one peer, bounded queues, the handshake.
#include "EnetLink.h"

#include <enet/enet.h>

#include <chrono>
#include <cstdlib>

namespace net {
namespace {

// Runs one ENet host per link and sorts what arrives into two queues, frames and handshake
// messages. service() is the single place where ENet events are read: it sets peer_ and
// disconnected_ and fills the queues, and the waiting methods call it in short slices until their
// condition or deadline is met. A connecting link has peer_ from the start, a listening one gets
// it with the first connect event. waitForPeer() comes before the handshake, in which offerTerms()
// on one side meets answerTerms() on the other over the reliable channel.
constexpr std::uint8_t kFrameChannel = 0;
constexpr std::uint8_t kMessageChannel = 1;
// With the size limit below, unread frames hold at most 256 x 4096 bytes, 1 MiB, and unread
// messages 16 x 4096 bytes, 64 KiB.
constexpr std::size_t kMaxQueuedFrames = 256;
constexpr std::size_t kMaxQueuedMessages = 16;
constexpr std::size_t kMaxMessageBytes = 4096;

// The static runs enet_initialize() once for the process and remembers the result, so a failed
// start is not tried again.
bool initialised() {
    static const bool ok = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return ok;
}

bool resolve(const std::string& name, int port, ENetAddress& address) {
    address.port = static_cast<enet_uint16>(port);
    return enet_address_set_host(&address, name.c_str()) == 0;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::unique_ptr<EnetLink> EnetLink::listen(const std::string& bindAddress, int port, std::string& error) {
    ENetAddress address{};
    if (!initialised() || !resolve(bindAddress, port, address)) {
        error = "cannot listen for versus on " + bindAddress + ": not an address of this machine";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<EnetLink> link(new EnetLink());
    // Two peers: the opponent, and room to turn a second caller away.
    link->host_ = enet_host_create(&address, 2, 2, 0, 0);
    if (link->host_ == nullptr) {
        error = "cannot listen for versus on " + bindAddress + ":" + std::to_string(port) +
                " (the port is in use?)";
        return nullptr;
    }
    link->listening_ = true;
    return link;
}

std::unique_ptr<EnetLink> EnetLink::connect(const std::string& address, int port, std::string& error) {
    ENetAddress to{};
    if (!initialised() || !resolve(address, port, to)) {
        error = "cannot reach " + address + ": not an address";
        return nullptr;
    }
    std::unique_ptr<EnetLink> link(new EnetLink());
    // Without an address the host only calls out, and its single peer slot is for the side being
    // called.
    link->host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    if (link->host_ == nullptr) {
        error = "cannot open a UDP socket for versus";
        return nullptr;
    }
    link->peer_ = enet_host_connect(link->host_, &to, 2, 0);
    if (link->peer_ == nullptr) {
        error = "cannot connect to " + address;
        return nullptr;
    }
    return link;
}

// The goodbye needs the host, so close() runs first; destroying a link with a live peer can
// therefore block for about 300 ms.
EnetLink::~EnetLink() {
    close();
    if (host_ != nullptr) enet_host_destroy(host_);
}

int EnetLink::port() const {
    return host_ != nullptr ? host_->address.port : 0;
}

// The claim is one plain 18-byte datagram (2 + 16) sent past ENet, so nothing acknowledges or
// repeats it. enet_host_connect() merely queues its request, so a claim made after connect() but
// before waitForPeer() still leaves first.
void EnetLink::claimRelay(const std::string& relayAddress, int relayPort,
                          const std::array<std::uint8_t, 16>& token) {
    ENetAddress to{};
    if (!resolve(relayAddress, relayPort, to)) return;
    std::uint8_t claim[2 + 16] = {'Z', 'R'};
    std::copy(token.begin(), token.end(), claim + 2);
    ENetBuffer buffer;
    buffer.data = claim;
    buffer.dataLength = sizeof claim;
    enet_socket_send(host_->socket, &to, &buffer, 1);
}

// Looks at the peer's state and not just at peer_, which a connecting link has before the other
// side has answered. A disconnect ends the wait early, with the same message as a timeout. With a
// timeout of 0 the loop never polls and the result is false.
bool EnetLink::waitForPeer(int timeoutMs, std::string& error) {
    const std::int64_t until = nowMs() + timeoutMs;
    bool established = false;
    while (!established && !disconnected_) {
        const std::int64_t left = until - nowMs();
        if (left <= 0) break;
        service(static_cast<int>(std::min<std::int64_t>(left, 50)));
        established = peer_ != nullptr && peer_->state == ENET_PEER_STATE_CONNECTED;
    }
    if (established) {
        // The rollback layer decides when the opponent has gone (3 s of silence); ENet waits longer.
        enet_peer_timeout(peer_, 0, 5000, 10000);
        return true;
    }
    error = listening_ ? "nobody joined in time" : "the other game did not answer";
    return false;
}

double EnetLink::roundTripMs() const {
    return peer_ != nullptr ? peer_->roundTripTime : 0;
}

// The first poll may wait up to `timeoutMs`; after an event the rest are drained without waiting,
// so one call empties a whole burst. The value is cast to unsigned, so it must not be negative;
// the waiting loops leave before `left` drops below 1.
void EnetLink::service(int timeoutMs) {
    ENetEvent event;
    int wait = timeoutMs;
    while (host_ != nullptr && enet_host_service(host_, &event, static_cast<enet_uint32>(wait)) > 0) {
        wait = 0;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // For a connecting link the event's peer is the one connect() made; for a
                // listening link the first caller takes the place. peer_ is not cleared and
                // disconnected_ not reset after a goodbye, so a link serves one connection.
                if (peer_ == nullptr || peer_ == event.peer) {
                    peer_ = event.peer;
                } else {
                    enet_peer_disconnect_now(event.peer, 0);
                }
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (event.peer == peer_) disconnected_ = true;
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                ENetPacket* packet = event.packet;
                if (event.peer == peer_) {
                    auto& queue = event.channelID == kMessageChannel ? messages_ : frames_;
                    const std::size_t limit =
                        event.channelID == kMessageChannel ? kMaxQueuedMessages : kMaxQueuedFrames;
                    if (packet->dataLength <= kMaxMessageBytes) {
                        // When full, the oldest entry goes: a newer frame packet repeats the
                        // inputs still unacknowledged, so it is worth more than an old one.
                        if (queue.size() >= limit) queue.pop_front();
                        queue.emplace_back(packet->data, packet->data + packet->dataLength);
                    }
                }
                // ENet hands a received packet over to the caller, who must destroy it, whether it
                // was queued or ignored.
                enet_packet_destroy(packet);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
}

void EnetLink::sendReliable(const std::vector<std::uint8_t>& message) {
    if (!connected()) return;
    enet_peer_send(peer_, kMessageChannel,
                   enet_packet_create(message.data(), message.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
}

// Messages already queued are handed out even after a disconnect. Frame packets that arrive during
// the wait stay in frames_ for receive(). On false `message` is unchanged.
bool EnetLink::receiveReliable(std::vector<std::uint8_t>& message, int timeoutMs) {
    const std::int64_t until = nowMs() + timeoutMs;
    while (messages_.empty() && !disconnected_) {
        const std::int64_t left = until - nowMs();
        if (left <= 0) break;
        service(static_cast<int>(std::min<std::int64_t>(left, 20)));
    }
    if (messages_.empty()) return false;
    message = std::move(messages_.front());
    messages_.pop_front();
    return true;
}

void EnetLink::send(const std::vector<std::uint8_t>& packet) {
    if (!connected()) return;
    enet_peer_send(peer_, kFrameChannel,
                   enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_UNSEQUENCED));
    enet_host_flush(host_);
}

// Never blocks: the network is polled with no wait, and only once the queue is empty. A caller
// that loops until false has thus also seen what came in meanwhile.
bool EnetLink::receive(std::vector<std::uint8_t>& packet) {
    if (frames_.empty()) service(0);
    if (frames_.empty()) return false;
    packet = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

void EnetLink::close() {
    if (host_ == nullptr || peer_ == nullptr || disconnected_) return;
    // disconnect_later lets queued packets go out before the goodbye, which an immediate
    // disconnect would not.
    enet_peer_disconnect_later(peer_, 0);
    enet_host_flush(host_);
    // A little while for what is queued (a refusal, say) to arrive and the goodbye to be answered.
    const std::int64_t until = nowMs() + 300;
    while (!disconnected_ && nowMs() < until) service(20);
    // Set even if no goodbye came back, so a second close(), such as the destructor's, returns at
    // once.
    disconnected_ = true;
}

std::string offerTerms(EnetLink& link, const VersusTerms& terms, int timeoutMs) {
    link.sendReliable(encodeTerms(terms));
    std::vector<std::uint8_t> answer;
    if (!link.receiveReliable(answer, timeoutMs))
        return "Versus failed: the other game did not answer the handshake";
    // No value means bytes that are not an answer; a value is the answer itself, the empty
    // acceptance included.
    const auto refusal = decodeAnswer(answer);
    if (!refusal) return "Versus failed: the other game answered the handshake with something else";
    return *refusal;
}

std::optional<VersusTerms> answerTerms(EnetLink& link, const VersusTerms& mine, int timeoutMs,
                                       std::string& refusal) {
    std::vector<std::uint8_t> offer;
    if (!link.receiveReliable(offer, timeoutMs)) {
        refusal = "Versus failed: the other game sent no terms";
        return std::nullopt;
    }
    const auto terms = decodeTerms(offer);
    if (!terms) {
        refusal = "Versus refused: the other game's terms cannot be read (another build?)";
        link.sendReliable(encodeAnswer(refusal));
        return std::nullopt;
    }
    refusal = refusalOf(*terms, mine);
    // The answer goes out for an acceptance as well as a refusal, since offerTerms() on the other
    // side is blocked until it arrives or its time runs out.
    link.sendReliable(encodeAnswer(refusal));
    if (!refusal.empty()) return std::nullopt;
    return terms;
}

}  // namespace net
