/*
 * Plays one piece of tones at a time on the PCM output. Beep series and single tones become a
 * piece that either joins the open batch or goes to playtones(), which cuts the old sound, opens
 * the output and queues the rendered samples in slices. The callback closes the output once its
 * last buffer has played.
 */
#include "audio/sounds/toneplayer.h"

#include "core/diag/swallowed.h"
#include "core/general/general.h"
#include "platform/sound/pcm.h"
#include "platform/win/win.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr size_t bufferbytes = 100 * tonebytesperms;

plat::sound::pcmhandle current = 0;
int64_t pieces = 0;
int batches = 0;
tonepiece collected;

void cut() {
    if (current != 0) plat::sound::pcmoutstop(current);
    current = 0;
}

// The handle is compared first, so a report from an output already replaced cannot stop its
// successor.
void bufferplayed(plat::sound::pcmhandle handle) {
    // The last buffer played: the output is given back, so nothing holds the device in silence.
    if (handle == current && plat::sound::pcmoutpending(handle) == 0) cut();
}

void sound(const tonepiece& piece) {
    if (batches > 0) {
        collected.append(piece);
        return;
    }
    playtones(piece);
}

} // namespace

bool playtones(const tonepiece& piece) {
    try {
        if (piece.empty()) return true; // nothing to play: what sounds goes on
        cut();
        // Counted before the output opens, so a piece that fails to open still takes a number.
        ++pieces;
        const plat::sound::pcmformat format{tonerate, 16, 1};
        if (plat::sound::pcmoutopen(current, format, bufferplayed) != plat::sound::pcmok) {
            current = 0;
            plat::win::beep();
            return false;
        }
        const std::string samples = piece.render();
        for (size_t at = 0; at < samples.size(); at += bufferbytes) {
            const size_t bytes = std::min(bufferbytes, samples.size() - at);
            if (plat::sound::pcmoutwrite(current, samples.data() + at, bytes) != plat::sound::pcmok) break;
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tonessounding() {
    return current != 0 && plat::sound::pcmoutpending(current) > 0;
}

int64_t lasttonepiece() {
    return pieces;
}

bool tonessounding(int64_t piece) {
    return piece == pieces && tonessounding();
}

void stoptones() {
    cut();
}

tonebatch::tonebatch() {
    // Batches nest: the outermost one starts empty, and inner ones go on adding to the same piece.
    if (batches++ == 0) collected = {};
}

tonebatch::~tonebatch() {
    if (--batches > 0) return;
    try {
        // With the count back at 0, the tune goes straight to playtones(); an empty batch leaves
        // the current sound alone.
        const tonepiece piece = std::move(collected);
        collected = {};
        playtones(piece);
    } catch (...) {
        swallowed();
    }
}

void playbeepseries(int series, int pausems, int beeps) {
    tonepiece piece;
    piece.addseries(series, pausems, beeps);
    sound(piece);
}

void playtone(tonekind kind) {
    tonepiece piece;
    piece.addtone(kind);
    sound(piece);
}

void usetonesforbeeps() {
    setbeephandler(playbeepseries);
}

// The beep series of every layer sound as our own tones from the start.
const bool beepshooked = (usetonesforbeeps(), true);

} // namespace tolvex
