// Writing and reading the frame packets of a network match; reading checks every length and field.
#include "NetPacket.h"

#include <algorithm>

namespace net {
namespace {

// Turns input and leave packets into bytes and back. Both kinds start with the same four-byte
// header, written by header() and checked in decodePacket(), whose type byte selects what follows.
// Writer and Reader share one little-endian layout, so a field added or moved on the encoding side
// must change in the same place on the decoding side. Decoding stops at the first bad field and
// hands out a packet only when all its bytes were used.
constexpr std::uint8_t kTypeInput = 1;
constexpr std::uint8_t kTypeLeave = 2;
// The report flag adds 12 bytes to the packet; the echo flag leaves the length alone, as the echo
// fields are written either way.
constexpr std::uint8_t kFlagReport = 0x01;
constexpr std::uint8_t kFlagEcho = 0x02;

class Writer {
  public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v) { uint(v, 2); }
    void u32(std::uint32_t v) { uint(v, 4); }
    void u64(std::uint64_t v) { uint(v, 8); }
    std::vector<std::uint8_t> bytes;

  private:
    // Shifting makes the byte order the same on any machine: 0x1234 as two bytes becomes 0x34,
    // 0x12.
    void uint(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
};

// Reads fields in order; once a read runs past the end every later read fails too.
class Reader {
  public:
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    bool u8(std::uint8_t& v) {
        std::uint64_t w = 0;
        if (!uint(w, 1)) return false;
        v = static_cast<std::uint8_t>(w);
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint64_t w = 0;
        if (!uint(w, 2)) return false;
        v = static_cast<std::uint16_t>(w);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint64_t w = 0;
        if (!uint(w, 4)) return false;
        v = static_cast<std::uint32_t>(w);
        return true;
    }
    bool u64(std::uint64_t& v) { return uint(v, 8); }
    bool atEnd() const { return at_ == size_; }

  private:
    bool uint(std::uint64_t& v, std::size_t n) {
        // at_ never passes size_, so the subtraction cannot wrap. A failed read changes neither
        // `v` nor at_, and the callers give up at the first false.
        if (size_ - at_ < n) return false;
        v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i);
        at_ += n;
        return true;
    }
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void header(Writer& w, std::uint8_t type) {
    w.u8('Z');
    w.u8('V');
    w.u8(kPacketVersion);
    w.u8(type);
}

std::optional<InputPacket> readInput(Reader& r) {
    InputPacket p;
    std::uint8_t advantage = 0, count = 0, flags = 0;
    if (!r.u32(p.step) || !r.u8(advantage) || !r.u32(p.ack) || !r.u32(p.firstInput) || !r.u8(count))
        return std::nullopt;
    // Checked before the loop, so a count byte of 200 costs no reads or allocation.
    if (count > kMaxInputsPerPacket) return std::nullopt;
    // Undoes the encoder's cast: byte 0xFC is -4 quarter steps, so the sender thinks it is one
    // step behind.
    p.advantage = static_cast<std::int8_t>(advantage);
    for (int i = 0; i < count; ++i) {
        std::uint8_t byte = 0;
        if (!r.u8(byte)) return std::nullopt;
        const auto input = StepInput::decode(byte);
        if (!input) return std::nullopt;
        p.inputs.push_back(*input);
    }
    if (!r.u32(p.sentMs) || !r.u32(p.echoMs) || !r.u16(p.echoHoldMs) || !r.u8(flags)) return std::nullopt;
    // Bits without a meaning in this version are refused: flags 0x04 fails, 0x03 passes.
    if ((flags & ~(kFlagReport | kFlagEcho)) != 0) return std::nullopt;
    p.hasEcho = (flags & kFlagEcho) != 0;
    // The encoder writes zeros when there is no echo, so anything else did not come from it.
    if (!p.hasEcho && (p.echoMs != 0 || p.echoHoldMs != 0)) return std::nullopt;
    if ((flags & kFlagReport) != 0) {
        ChecksumReport report;
        if (!r.u32(report.step) || !r.u64(report.sum)) return std::nullopt;
        p.report = report;
    }
    return p;
}

}  // namespace

std::vector<std::uint8_t> encodePacket(const InputPacket& p) {
    Writer w;
    header(w, kTypeInput);
    w.u32(p.step);
    w.u8(static_cast<std::uint8_t>(p.advantage));
    w.u32(p.ack);
    w.u32(p.firstInput);
    // Inputs past the limit are left out, and the count written is that of the inputs really sent.
    // The largest packet is 18 bytes up to the count, 32 inputs, 11 bytes of clocks and flags and
    // 12 of report: 73, under kMaxPacketBytes.
    const std::size_t count = std::min(p.inputs.size(), kMaxInputsPerPacket);
    w.u8(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) w.u8(p.inputs[i].encode());
    w.u32(p.sentMs);
    w.u32(p.hasEcho ? p.echoMs : 0);
    w.u16(p.hasEcho ? p.echoHoldMs : 0);
    w.u8(static_cast<std::uint8_t>((p.report ? kFlagReport : 0) | (p.hasEcho ? kFlagEcho : 0)));
    if (p.report) {
        w.u32(p.report->step);
        w.u64(p.report->sum);
    }
    // A member is not moved from implicitly on return; without std::move the buffer would be
    // copied.
    return std::move(w.bytes);
}

std::vector<std::uint8_t> encodePacket(const LeavePacket& p) {
    Writer w;
    header(w, kTypeLeave);
    w.u8(p.reason);
    w.u32(p.step);
    return std::move(w.bytes);
}

std::optional<DecodedPacket> decodePacket(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size > kMaxPacketBytes) return std::nullopt;
    Reader r(bytes, size);
    std::uint8_t z = 0, v = 0, version = 0, type = 0;
    if (!r.u8(z) || !r.u8(v) || !r.u8(version) || !r.u8(type)) return std::nullopt;
    if (z != 'Z' || v != 'V' || version != kPacketVersion) return std::nullopt;
    DecodedPacket out;
    if (type == kTypeInput) {
        out.input = readInput(r);
        if (!out.input) return std::nullopt;
    } else if (type == kTypeLeave) {
        std::uint8_t reason = 0;
        LeavePacket leave;
        // The range is checked before the cast to the enum, which relies on Dropped being the
        // highest reason.
        if (!r.u8(reason) || !r.u32(leave.step) || reason > LeavePacket::Dropped) return std::nullopt;
        leave.reason = static_cast<LeavePacket::Reason>(reason);
        out.leave = leave;
    } else {
        return std::nullopt;
    }
    // Trailing bytes make the whole packet invalid, even if the fields before them were good.
    if (!r.atEnd()) return std::nullopt;
    return out;
}

}  // namespace net
