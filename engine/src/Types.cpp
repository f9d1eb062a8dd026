// Affine transform helpers that are not constexpr.
#include "eng/Types.h"

#include <cmath>

namespace eng {

Affine Affine::inverse() const {
    const float det = a * d - b * c;
    // A degenerate transform (a scale of 0) has no inverse; the identity keeps callers finite.
    if (std::fabs(det) < 1e-12f) return identity();
    const float inv = 1.0f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    r.tx = (c * ty - d * tx) * inv;
    r.ty = (b * tx - a * ty) * inv;
    return r;
}

}  // namespace eng
