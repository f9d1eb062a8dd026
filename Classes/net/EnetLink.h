// The UDP road between the two games of a network match, through ENet: one side listens, the other
// connects (directly, or through the lobby's relay after claiming its side there). The frame
// packets go unreliable and unsequenced (the rollback layer copes with loss and order); the
// handshake goes reliable. One peer only: a second one is turned away. What waits to be read is
// bounded, so a flood costs memory of a few hundred packets at most.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Transport.h"
#include "VersusTerms.h"

struct _ENetHost;
struct _ENetPeer;

namespace net {

class EnetLink : public Transport {
  public:
    // Listens on `bindAddress`:`port` (0: a free port, see port()). Nullptr with the reason when it
    // cannot.
    static std::unique_ptr<EnetLink> listen(const std::string& bindAddress, int port, std::string& error);
    // Starts connecting to `address`:`port`; waitForPeer() completes it.
    static std::unique_ptr<EnetLink> connect(const std::string& address, int port, std::string& error);
    ~EnetLink() override;
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    int port() const;
    // Sends the relay claim ("ZR" and the token) from this link's socket, so that the relay
    // forwards what this socket sends to the other side (call before connecting through it).
    void claimRelay(const std::string& relayAddress, int relayPort,
                    const std::array<std::uint8_t, 16>& token);
    // Waits up to `timeoutMs` for the peer to be connected.
    bool waitForPeer(int timeoutMs, std::string& error);
    bool connected() const { return peer_ != nullptr && !disconnected_; }
    bool disconnected() const { return disconnected_; }
    // ENet's own measure of the round trip (reliable packets and their acknowledgements).
    double roundTripMs() const;

    void sendReliable(const std::vector<std::uint8_t>& message);
    // The next reliable message, waiting up to `timeoutMs`.
    bool receiveReliable(std::vector<std::uint8_t>& message, int timeoutMs);

    void send(const std::vector<std::uint8_t>& packet) override;
    bool receive(std::vector<std::uint8_t>& packet) override;
    // Sends what is queued and says goodbye to the peer.
    void close();

  private:
    EnetLink() = default;
    void service(int timeoutMs);

    _ENetHost* host_ = nullptr;
    _ENetPeer* peer_ = nullptr;
    bool listening_ = false;
    bool disconnected_ = false;
    std::deque<std::vector<std::uint8_t>> frames_;
    std::deque<std::vector<std::uint8_t>> messages_;
};

// The host's side of the handshake: offers `terms` and waits for the answer. "" when accepted;
// else the refusal or what went wrong, for the player.
std::string offerTerms(EnetLink& link, const VersusTerms& terms, int timeoutMs);
// The joining side's: waits for the host's terms and checks them against `mine` (protocol and
// character files). The agreed terms, or nullopt with the reason in `refusal` (the host is told it
// as well).
std::optional<VersusTerms> answerTerms(EnetLink& link, const VersusTerms& mine, int timeoutMs,
                                       std::string& refusal);

}  // namespace net
