// Chime parts from note lists: each part a Standard MIDI File the clock's player reads.
#pragma once

#include <string>

namespace tolvexdata {

// One part ("C5/420 B4/420 ..."): every note its name and octave, "/" and the milliseconds to
// the next note, each ringing for ring milliseconds but ended before its own pitch strikes
// again. The file: format 0, division 120, tempo 600,000 (5 ms a tick), tubular bells with
// volume and pan before the first note, the end of the track just after the last note-off.
// False with the reason when a note does not parse or the list holds none.
bool chimepart(const std::string& notes, int ringms, std::string& smf, std::string& error);

} // namespace tolvexdata
