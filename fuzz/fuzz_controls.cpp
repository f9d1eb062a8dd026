// Fuzz target: a controls.conf text applied over the default key bindings. Beyond "no crash":
// every key and button it leaves bound plays an action that has a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "KeyBindings.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::QuietEngine engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyBindings bindings = KeyBindings::defaults();
    KeyBindings::applyText(text, "controls.conf", bindings);
    for (const auto& [key, action] : bindings.keys) check(KeyBindings::actionName(action) != nullptr);
    for (const auto& [button, action] : bindings.buttons) check(KeyBindings::actionName(action) != nullptr);
    return 0;
}
