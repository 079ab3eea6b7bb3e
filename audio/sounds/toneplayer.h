// The tone player: one rendered piece of tones at a time on the PCM output (16,000 frames a
// second, 16 bits, mono), written as 100 ms buffers and never waited for. A new piece cuts
// the one that sounds. With no output that opens, the display bell rings once instead.
// Everything runs on the user-interface thread.
#pragma once

#include "audio/sounds/tones.h"

#include <cstdint>

namespace tolvex {

// Cuts what sounds and plays the piece; false when no output opened (the bell rang). An
// empty piece changes nothing.
bool playtones(const tonepiece& piece);
// Whether a piece still sounds: buffers written and not reported played yet.
bool tonessounding();
// Every piece played gets a number from 1 on: the last one's, and whether that one sounds, so
// an owner can tell its own piece from one somebody else started after it.
int64_t lasttonepiece();
bool tonessounding(int64_t piece);
void stoptones();

// While one is alive, beep series and tones add to one piece, played when the last one ends,
// so a tune of many parts sounds as one piece.
class tonebatch {
public:
    tonebatch();
    ~tonebatch();
    tonebatch(const tonebatch&) = delete;
    tonebatch& operator=(const tonebatch&) = delete;
};
// A series of beeps (bursts of beeps x 5 ms of the default tone, pause ms apart), or a tone
// of its own; into the open batch, else played at once.
void playbeepseries(int series, int pausems, int beeps);
void playtone(tonekind kind);

// Makes the core's beep series sound through the tone player.
void usetonesforbeeps();

} // namespace tolvex
