/*
 * Scales a day count to int minutes, so 0.5 gives 720 and small negatives give 1.
 */
#include "core/general/datetimeminutes.h"

#include <climits>
#include <cmath>

namespace tolvex {

int datetimeminutes(double datetime) {
    const double minutes = std::nearbyint(datetime * 1440.0);
    // The range test comes before the cast, since converting an out-of-range double to int is
    // undefined.
    if (!std::isfinite(minutes) || minutes > INT_MAX || minutes < INT_MIN) return 0;
    return minutes < 1 ? 1 : static_cast<int>(minutes);
}

} // namespace tolvex
