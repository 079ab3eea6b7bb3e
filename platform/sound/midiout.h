// The MIDI output: open a handle, send short messages (status | data1 << 8 | data2 << 16),
// reset, close. Every handle owns a block of 16 channels on the one device of the process.
// The device comes from TOLVEX_SOUND at the first open: "auto" (the default: the synthesiser
// when ALSA's "default" playback device opens and the sound font exists, else null with one
// notice line), "null", or "wav:<file>" (everything played is rendered into that file).
// After a failed open, opens fail at once for 10 s; the first failure is told once as a notice,
// later ones stay silent until an open succeeds.
#pragma once

#include "platform/sound/mididevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::sound {

using midihandle = int64_t;

// Result codes, as the system's multimedia calls answer them.
constexpr int midiok = 0;
constexpr int midierror = 1;
constexpr int midinodevice = 2;
constexpr int midiallocated = 4;
constexpr int midiinvalidhandle = 5;

constexpr uint32_t retryms = 10000;

int midiopen(midihandle& handle);
int midiclose(midihandle handle);
int midisend(midihandle handle, uint32_t message);
int midireset(midihandle handle);
int midiopenhandles();

// The device for the opens from now on; open handles of the previous one are dropped and the
// retry pause is forgotten. nullptr: choose again from TOLVEX_SOUND at the next open.
void usedevice(std::shared_ptr<mididevice> device);
std::shared_ptr<mididevice> currentdevice();
// The device a TOLVEX_SOUND value asks for ("auto" probes ALSA and the sound font).
std::shared_ptr<mididevice> devicefor(const std::string& setting, const std::string& soundfont);

// Where notice lines go (each without its line end); standard error when none is set.
void setnoticehandler(std::function<void(const std::string&)> handler);
void notice(const std::string& line);

} // namespace plat::sound
