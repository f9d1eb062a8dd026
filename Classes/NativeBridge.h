// The call from the game into the host application: the interstitial advertisement request.
#pragma once

#include <functional>

namespace platform {

class NativeBridge {
  public:
    // Forwards to executeJni_showIntersAd(), then to the desktop hook when one is installed.
    static void executeNative_showIntersAd();
    // The desktop host installs a hook; by default the request writes one log line.
    static void setDesktopHook(std::function<void()> hook);
    // How many requests were made in this process (tests read it).
    static int requestCount();
};

}  // namespace platform

// The host call, exported under its plain name; does nothing without a Java host.
extern "C" void executeJni_showIntersAd();
