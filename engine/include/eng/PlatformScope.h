// A service scope that first installs the desktop platform (picture decoding, TrueType faces, the
// system's fonts): what the hosts, scene tests and benchmarks hold. Implemented in engine/platform/,
// so only what links the platform can use it; the model and the match hold a bare ServiceScope.
#pragma once

#include "eng/Services.h"

namespace eng {

class PlatformScope : public ServiceScope {
  public:
    PlatformScope();
};

}  // namespace eng
