// The service scope of programs that link the platform: the SDL implementation comes first.
#include "eng/PlatformScope.h"

#include "SdlPlatform.h"
#include "eng/Platform.h"

namespace eng {

PlatformScope::PlatformScope() {
    platform(platform::makeSdlPlatform());
}

}  // namespace eng
