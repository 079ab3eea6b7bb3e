// Shared pieces of the audio format service: the valid format values and exact rounding.
#pragma once

#include <cstdint>

namespace tolvex {

// The nine sample rates a format text may hold.
inline constexpr int audiorates[9] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
bool isaudiorate(int rate);

// The unit words of the display form.
inline constexpr const char* audiounitwords[5] = {"hz", "bit", "ch", "mono", "stereo"};

// num / den to the nearest whole number, halves to even; den above 0, num 0 or more.
int64_t roundedquotient(int64_t num, int64_t den);
// The same with halves rounded down: the frame picks of resampling, so that doubling the
// length gives every frame twice (half-even would give 0 0 1 2 2 2 3 4 ...).
int64_t nearestframe(int64_t num, int64_t den);

} // namespace tolvex
