// The one-byte form of a step's input.
#include "StepInput.h"

namespace net {

// Packs a step's input into one byte and back. A code outside 0-13 is written as none; code 3 with
// the guard held gives 0x24.
std::uint8_t StepInput::encode() const {
    const int codeBits = (code >= 0 && code < kCodeCount) ? code + 1 : 0;
    return static_cast<std::uint8_t>(codeBits | (switchSet ? 0x10 : 0) | (guardHeld ? 0x20 : 0));
}

std::optional<StepInput> StepInput::decode(std::uint8_t byte) {
    if ((byte & 0xC0) != 0) return std::nullopt;
    const int codeBits = byte & 0x0F;
    // The value 15 has no code behind it.
    if (codeBits > kCodeCount) return std::nullopt;
    StepInput input;
    input.code = codeBits - 1;
    input.switchSet = (byte & 0x10) != 0;
    input.guardHeld = (byte & 0x20) != 0;
    return input;
}

}  // namespace net
