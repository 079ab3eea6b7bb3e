/*
 * Builds pieces of tones and silences as a list of segments and renders them to samples. Additions
 * pass through add(), which enforces the length cap and merges like neighbours; render() then
 * walks the segments in order and lets sine() write the tones into a buffer that is already
 * silent.
 */
#include "audio/sounds/tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvex {

namespace {

constexpr int framesperms = tonerate / 1000;
constexpr int rampframes = 2 * framesperms;
constexpr double peak = 16384; // about -6 dBFS

// Written into out from at; the sine comes from a two-term recurrence, started afresh from
// std::sin every 1,024 frames so rounding never builds up.
void sine(char* at, int hertz, int64_t frames) {
    // A tone shorter than two full ramps gets ramps of half its length, so they never overlap: 40
    // frames give 20 instead of 32.
    const int64_t ramp = std::min<int64_t>(rampframes, frames / 2);
    const double step = 2 * std::numbers::pi * hertz / tonerate;
    const double twocos = 2 * std::cos(step);
    double previous = 0, current = 0;
    for (int64_t i = 0; i < frames; ++i) {
        double value;
        if (i % 1024 == 0) {
            previous = std::sin(step * double(i - 1));
            current = std::sin(step * double(i));
            value = current;
        } else {
            // sin(i x step) equals 2 cos(step) x sin((i - 1) x step) - sin((i - 2) x step), so
            // these samples need no sine call.
            value = twocos * current - previous;
            previous = current;
            current = value;
        }
        double gain = 1;
        if (i < ramp)
            gain = double(i) / double(ramp);
        else if (frames - 1 - i < ramp)
            gain = double(frames - 1 - i) / double(ramp);
        const auto v = uint16_t(int16_t(std::lround(peak * gain * value)));
        *at++ = char(v & 0xFF);
        *at++ = char(v >> 8);
    }
}

} // namespace

tonesound toneof(tonekind kind) {
    switch (kind) {
    case tonekind::defaultsound:
        return {880, 200};
    case tonekind::asterisk:
        return {1320, 150};
    case tonekind::exclamation:
        return {660, 250};
    case tonekind::criticalstop:
        return {440, 300};
    case tonekind::question:
        return {990, 200};
    case tonekind::beep:
        return {1760, 100};
    }
    return {880, 200};
}

void tonepiece::add(bool tone, tonekind kind, int64_t ms) {
    // Only the room left is used: at 59,900 ms a request for 300 ms adds 100. Negative lengths add
    // nothing.
    const int64_t length = std::clamp<int64_t>(ms, 0, tonecapms - ms_);
    if (length <= 0) return;
    ms_ += length;
    // Silences merge whatever their kind; merged tones are ramped only at the outer ends, so there
    // is no dip between them.
    if (!segments_.empty() && segments_.back().tone == tone && (!tone || segments_.back().kind == kind))
        segments_.back().ms += length;
    else
        segments_.push_back({tone, kind, length});
}

void tonepiece::addtone(tonekind kind, int ms) {
    add(true, kind, ms);
}

void tonepiece::addsilence(int ms) {
    add(false, tonekind::defaultsound, ms);
}

void tonepiece::append(const tonepiece& other) {
    for (const segment& s : other.segments_)
        add(s.tone, s.kind, s.ms);
}

void tonepiece::addseries(int series, int pausems, int beeps) {
    for (int s = 0; s < series && !full(); ++s) {
        // Three series of 4 beeps with a 100 ms pause give 20 + 100 + 20 + 100 + 20 = 260 ms.
        if (s > 0) addsilence(pausems);
        addtone(tonekind::defaultsound, beeps * beepms);
    }
}

std::string tonepiece::render() const {
    std::string out(size_t(ms_) * tonebytesperms, '\0'); // silence unless a tone is written
    size_t at = 0;
    for (const segment& s : segments_) {
        if (s.tone) sine(out.data() + at, toneof(s.kind).hertz, s.ms * framesperms);
        at += size_t(s.ms) * tonebytesperms;
    }
    return out;
}

} // namespace tolvex
