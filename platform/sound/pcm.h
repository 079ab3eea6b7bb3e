// PCM output and input by handle. Every report reaches the user-interface thread through
// plat::app::post: one per output buffer played, one per input buffer filled. A handle that
// was closed gets no report from then on, even one already on its way.
// The devices come from TOLVEX_SOUND at the first open: "auto" (the default: ALSA's "default"
// PCM in each direction that opens now, else null), "null", or "wav:<file>" (null here: only
// MIDI is rendered into the file). The first failed open in each direction is told as one
// notice line; later failures stay silent until an open in that direction succeeds.
#pragma once

#include "platform/sound/midiout.h"
#include "platform/sound/pcmdevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::sound {

using pcmhandle = int64_t;

// Result codes, as the system's multimedia calls answer them (shared with the MIDI output).
constexpr int pcmok = midiok;
constexpr int pcmerror = midierror;
constexpr int pcmnodevice = midinodevice;
constexpr int pcminvalidhandle = midiinvalidhandle;
constexpr int pcmbadformat = 32;
constexpr int pcmstillplaying = 33;

// ondone runs on the UI thread once for every buffer the device has played.
int pcmoutopen(pcmhandle& handle, const pcmformat& format, std::function<void(pcmhandle)> ondone);
// Queues a copy of the whole frames of data (a trailing part of a frame is not played).
int pcmoutwrite(pcmhandle handle, const void* data, size_t bytes);
// Buffers written and not reported played yet; -1 for a handle that is not open.
int pcmoutpending(pcmhandle handle);
// Frames the device has played so far; 0 for a handle that is not open.
uint64_t pcmoutposition(pcmhandle handle);
// Refuses with pcmstillplaying while buffers are pending.
int pcmoutclose(pcmhandle handle);
// Frees the handle at once; the device plays what it holds, then closes by itself.
int pcmoutdrainclose(pcmhandle handle);
// Frees the handle and stops at once; what the device holds is dropped.
int pcmoutstop(pcmhandle handle);

// ondata runs on the UI thread with every buffer of buffersize bytes filled.
int pcminopen(pcmhandle& handle, const pcmformat& format, int buffersize,
              std::function<void(pcmhandle, const std::string&)> ondata);
// Closes at once; what is being recorded is dropped.
int pcminclose(pcmhandle handle);

int pcmopenhandles();

// The devices for the opens from now on (open handles of the previous ones are closed at once
// and the told failures forgotten). nullptr: choose again from TOLVEX_SOUND at the next open.
void usepcmdevices(std::shared_ptr<pcmdevice> output, std::shared_ptr<pcmdevice> input);
inline void usepcmdevice(const std::shared_ptr<pcmdevice>& both) {
    usepcmdevices(both, both);
}
std::shared_ptr<pcmdevice> pcmoutputdevice();
std::shared_ptr<pcmdevice> pcminputdevice();
// The devices a TOLVEX_SOUND value asks for ("auto" probes ALSA).
void pcmdevicesfor(const std::string& setting, std::shared_ptr<pcmdevice>& output, std::shared_ptr<pcmdevice>& input);

} // namespace plat::sound
