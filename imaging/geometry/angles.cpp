/*
 * Computes distances and directions between points and brings angles back within one turn; the
 * integer versions call the floating ones and drop the fraction.
 */
#include "imaging/geometry/angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvex {

// The sign is kept: -370 becomes -10, not 350.
int wrapangle(int angle) {
    return angle < -359 || angle > 359 ? angle % 360 : angle;
}

long double wrapanglef(long double angle) {
    if (angle > -360 && angle < 360) return angle;
    return angle - std::trunc(std::trunc(angle) / 360) * 360;
}

long double pointdistancef(long double x1, long double y1, long double x2, long double y2) {
    const long double dx = x2 - x1, dy = y2 - y1;
    if (dy == 0) return std::fabs(dx);
    if (dx == 0) return std::fabs(dy);
    return std::hypot(dx, dy);
}

int pointdistance(int x1, int y1, int x2, int y2) {
    const long double d = pointdistancef(x1, y1, x2, y2);
    return d > 2147483647.0L ? 2147483647 : static_cast<int>(d);
}

long double pointanglef(long double x1, long double y1, long double x2, long double y2) {
    const long double dx = x2 - x1, dy = y2 - y1;
    long double result;
    if (dx == 0 && dy == 0) {
        result = 0;
    } else if (dy == 0) {
        result = dx > 0 ? 0 : 180;
    } else if (dx == 0) {
        result = dy > 0 ? 270 : 90;
    } else {
        // t is measured from the vertical axis, hence the offsets from 90 and 270: dx = 1, dy = -1
        // gives 90 - 45 = 45, while dx = 1, dy = 1 gives 270 + 45 = 315.
        const long double t = std::atan(std::fabs(dx) / std::fabs(dy)) * 180 / std::numbers::pi_v<long double>;
        if (dy < 0)
            result = dx > 0 ? 90 - t : 90 + t;
        else
            result = dx < 0 ? 270 - t : 270 + t;
    }
    // Results between 359 and 360 also become 0.
    return result < 0 || result > 359 ? 0 : result;
}

int pointangle(int x1, int y1, int x2, int y2) {
    return std::clamp(static_cast<int>(pointanglef(x1, y1, x2, y2)), 0, 359);
}

} // namespace tolvex
