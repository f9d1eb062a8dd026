// The lobby's packet relay: claims, forwarding within each side's rate, expiry.
#include "Relay.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace ranking {
namespace {

// Forwards UDP datagrams between the two sides of each pair. openPair registers two tokens; a
// socket thread then ties an address to a side when its claim arrives, and passes later datagrams
// from that address to the opposite side if the sender's budget allows. Tokens and addresses both
// map to a pair id and side, and dropExpired removes a pair from all three maps together, so the
// lookups by id find their pair. The mutex covers these maps and the counters, which the callers
// of openPair and counts share with the thread.
constexpr std::size_t kClaimBytes = 2 + 16;

}  // namespace

Relay::Relay(RelaySettings settings) : settings_(settings) {}

Relay::~Relay() {
    stop();
}

std::optional<std::string> Relay::start(const std::string& host, int port) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return "cannot open the relay's UDP socket";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        stop();
        return "the relay needs an IPv4 address to listen on, not " + host;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        address.sin_port = 0;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            stop();
            return "cannot bind the relay's UDP socket on " + host;
        }
    }
    // The bind may have taken a port chosen by the system, so the real one is read back for
    // port().
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Set before the thread starts, because serve leaves its loop as soon as it reads false.
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    return std::nullopt;
}

void Relay::stop() {
    running_ = false;
    // The join comes before the close, so the thread never polls a closed descriptor. A repeated
    // call does nothing more, which lets failed starts and the destructor share this method.
    if (thread_.joinable()) thread_.join();
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

bool Relay::openPair(const Token& first, const Token& second, Clock::time_point until) {
    std::lock_guard lock(mutex_);
    // Ended pairs are cleared before the limit is tested. The thread sweeps only after receiving a
    // datagram, so on a quiet relay this call does the clearing.
    dropExpired(Clock::now());
    if (pairs_.size() >= settings_.maxPairs) return false;
    const std::uint64_t id = nextPairId_++;
    Pair pair;
    pair.tokens[0] = first;
    pair.tokens[1] = second;
    pair.until = until;
    pairs_.emplace(id, pair);
    byToken_[first] = {id, 0};
    byToken_[second] = {id, 1};
    return true;
}

Relay::Counts Relay::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

Relay::AddressKey Relay::keyOf(const sockaddr_in& a) {
    // The IPv4 address sits above the low 16 bits, which hold the port: port 5000 ends the key in
    // 0x1388.
    return (std::uint64_t{ntohl(a.sin_addr.s_addr)} << 16) | ntohs(a.sin_port);
}

void Relay::serve() {
    std::uint8_t buffer[2048];
    auto lastSweep = Clock::now();
    while (running_) {
        pollfd waiting{socket_, POLLIN, 0};
        // The 100 ms timeout bounds how long stop waits for a thread that has nothing to read.
        if (::poll(&waiting, 1, 100) <= 0) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        // MSG_TRUNC returns the datagram's full length even when the buffer cut it, which is what
        // lets the size test see oversized ones. MSG_DONTWAIT keeps the thread from blocking if
        // the datagram is gone after poll.
        const ssize_t got = ::recvfrom(socket_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0 || length != sizeof from) continue;
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        if (static_cast<std::size_t>(got) > std::min(sizeof buffer, settings_.maxDatagramBytes)) {
            ++counts_.droppedSize;
        } else {
            handle(buffer, static_cast<std::size_t>(got), from, now);
        }
        if (now - lastSweep > std::chrono::seconds(1)) {
            dropExpired(now);
            lastSweep = now;
        }
    }
}

void Relay::handle(const std::uint8_t* data, std::size_t size, const sockaddr_in& from,
                   Clock::time_point now) {
    const AddressKey key = keyOf(from);
    if (size == kClaimBytes && data[0] == 'Z' && data[1] == 'R') {
        Token token;
        std::memcpy(token.data(), data + 2, token.size());
        const auto found = byToken_.find(token);
        if (found != byToken_.end()) {
            const auto [id, side] = found->second;
            Side& s = pairs_.at(id).sides[side];
            if (s.address) byAddress_.erase(keyOf(*s.address));
            // The claim is the one datagram this address may send before it has claimed.
            if (byAddress_.count(key) == 0) {
                s.address = from;
                s.refilled = now;
                s.packetTokens = settings_.packetsPerSecond;
                s.byteTokens = settings_.bytesPerSecond;
                byAddress_[key] = found->second;
                ++counts_.claims;
                return;
            }
        }
    }
    // A claim-shaped datagram with an unknown token also gets here: a claimed address has it
    // forwarded as play data, others have it counted as unknown.
    const auto found = byAddress_.find(key);
    if (found == byAddress_.end()) {
        ++counts_.droppedUnknown;
        return;
    }
    const auto [id, side] = found->second;
    Pair& pair = pairs_.at(id);
    // The sender pays before the peer is looked up, so datagrams sent while waiting for the other
    // side use up its rate too.
    if (!takeTokens(pair.sides[side], size, now)) {
        ++counts_.droppedRate;
        return;
    }
    const auto& to = pair.sides[1 - side].address;
    if (!to) {
        ++counts_.droppedNoPeer;
        return;
    }
    ::sendto(socket_, data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
    ++counts_.forwarded;
}

// Refills both budgets for the time since the last call, capped at one second's worth. With 150
// packets a second, 0.1 s adds 15. A refused datagram spends nothing but keeps the refill.
bool Relay::takeTokens(Side& side, std::size_t bytes, Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - side.refilled).count();
    side.refilled = now;
    side.packetTokens = std::min<double>(settings_.packetsPerSecond,
                                         side.packetTokens + seconds * settings_.packetsPerSecond);
    side.byteTokens =
        std::min<double>(settings_.bytesPerSecond, side.byteTokens + seconds * settings_.bytesPerSecond);
    if (side.packetTokens < 1 || side.byteTokens < static_cast<double>(bytes)) return false;
    side.packetTokens -= 1;
    side.byteTokens -= static_cast<double>(bytes);
    return true;
}

void Relay::dropExpired(Clock::time_point now) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.until > now) {
            ++it;
            continue;
        }
        for (const Side& s : it->second.sides) {
            if (s.address) byAddress_.erase(keyOf(*s.address));
        }
        for (const Token& t : it->second.tokens) byToken_.erase(t);
        it = pairs_.erase(it);
    }
}

}  // namespace ranking
