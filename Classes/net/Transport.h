// The datagram road between the two sides of a network match. A packet sent may be lost, come late,
// come twice or overtake another: the rollback layer above copes with all of it.
#pragma once

#include <cstdint>
#include <vector>

namespace net {

class Transport {
  public:
    virtual ~Transport() = default;
    virtual void send(const std::vector<std::uint8_t>& packet) = 0;
    // The next packet that has arrived into `packet`; false when none waits.
    virtual bool receive(std::vector<std::uint8_t>& packet) = 0;
};

}  // namespace net
