// The interstitial advertisement request from the game to its host. On a phone the host's Java
// layer shows the advertisement; on the desktop a hook installed by the host program answers, and
// without one the request is one log line.
#include "NativeBridge.h"

#include <utility>

#include "eng/Log.h"

namespace {

std::function<void()>& desktopHook() {
    static std::function<void()> hook;
    return hook;
}

int& requests() {
    static int count = 0;
    return count;
}

}  // namespace

namespace platform {

void NativeBridge::executeNative_showIntersAd() {
    ++requests();
    executeJni_showIntersAd();
    if (desktopHook()) {
        desktopHook()();
    } else {
        eng::logInfo("interstitial advertisement requested (no host to show it)");
    }
}

void NativeBridge::setDesktopHook(std::function<void()> hook) {
    desktopHook() = std::move(hook);
}

int NativeBridge::requestCount() {
    return requests();
}

}  // namespace platform

// This build has no Java host to look the method up in: the lookup fails and the request is
// skipped, which the game treats as normal.
extern "C" void executeJni_showIntersAd() {}
