// Angles and distances for the dial script engine, in screen coordinates (y grows downwards,
// 0 degrees points right, 90 up).
#pragma once

namespace tolvex {

int wrapangle(int angle);
long double wrapanglef(long double angle);
long double pointdistancef(long double x1, long double y1, long double x2, long double y2);
int pointdistance(int x1, int y1, int x2, int y2);
long double pointanglef(long double x1, long double y1, long double x2, long double y2);
int pointangle(int x1, int y1, int x2, int y2);

} // namespace tolvex
