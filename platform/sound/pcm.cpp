/*
 * Keeps the open wave streams in two maps from handle to entry, one for playback and one for
 * recording, both guarded by statelock. An open picks the devices if that has not happened yet,
 * asks the device for a stream and gives it a callback that carries the handle number to the UI
 * thread. There outputdone or inputfilled looks the number up again and calls the owner's
 * function. A close erases the entry first, so a report still queued finds nothing. Owner
 * functions run, and closed streams are destroyed, after the lock is released.
 */
#include "platform/sound/pcm.h"

#include "platform/app/app.h"
#include "platform/sound/alsapcm.h"
#include "platform/sound/midiout.h"
#include "platform/sound/synth.h"
#include "platform/sys/swallowed.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace plat::sound {

namespace {

struct outentry {
    std::shared_ptr<pcmoutstream> stream;
    std::function<void(pcmhandle)> ondone;
    // Goes up in pcmoutwrite and down in outputdone; pcmoutclose refuses while it is above 0.
    int pending = 0;
};

struct inentry {
    std::shared_ptr<pcminstream> stream;
    std::function<void(pcmhandle, const std::string&)> ondata;
};

// One direction's failure notice: told once, then silent until an open succeeds.
struct failurenotice {
    bool told = false;
    void failed(const std::string& what, const std::string& why) {
        if (told) return;
        told = true;
        notice("tolvex: the sound " + what + " does not open" + (why.empty() ? "" : " (" + why + ")") +
               "; it is silent for now");
    }
};

std::recursive_mutex statelock;
bool chosen = false;
std::shared_ptr<pcmdevice> outdevice, indevice;
std::map<pcmhandle, outentry> outputs;
std::map<pcmhandle, inentry> inputs;
// Counts up for outputs and inputs together, so the two maps never share a number: an output
// opened first gets 1, an input after it gets 2. Zero is never given out and marks a failed open.
pcmhandle lasthandle = 0;
failurenotice outnotice, innotice;

// Call with statelock held. The flag is set last, so an exception while probing leaves the choice
// to the next caller.
void choose() {
    if (chosen) return;
    const char* setting = std::getenv("TOLVEX_SOUND");
    pcmdevicesfor(setting == nullptr ? "" : setting, outdevice, indevice);
    chosen = true;
}

// Runs on the UI thread for a buffer the device reported played.
void outputdone(pcmhandle handle) {
    std::function<void(pcmhandle)> ondone;
    {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const auto it = outputs.find(handle);
        if (it == outputs.end()) return; // closed meanwhile: the report is dropped
        // Lowered before the callback runs: with one buffer outstanding, ondone already sees 0 and
        // can call pcmoutclose without getting pcmstillplaying.
        if (it->second.pending > 0) --it->second.pending;
        // A copy, because ondone may close this handle, which destroys the entry and the function
        // stored in it.
        ondone = it->second.ondone;
    }
    if (ondone) ondone(handle);
}

void inputfilled(pcmhandle handle, const std::string& data) {
    std::function<void(pcmhandle, const std::string&)> ondata;
    {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const auto it = inputs.find(handle);
        if (it == inputs.end()) return;
        ondata = it->second.ondata;
    }
    if (ondata) ondata(handle, data);
    // ondata may have closed the handle, so the entry is looked up afresh. The buffer goes back
    // after the callback has finished with it.
    std::lock_guard<std::recursive_mutex> g(statelock);
    const auto it = inputs.find(handle);
    if (it != inputs.end()) it->second.stream->giveback();
}

int closeoutput(pcmhandle handle, bool drain) {
    try {
        std::shared_ptr<pcmoutstream> stream;
        {
            std::lock_guard<std::recursive_mutex> g(statelock);
            const auto it = outputs.find(handle);
            if (it == outputs.end()) return pcminvalidhandle;
            stream = std::move(it->second.stream);
            outputs.erase(it);
        }
        // Outside the lock: a back end may report while it stops.
        if (drain) stream->drain();
        // After a drain the device finishes what it holds; without one, playback stops here.
        // Either way the handle is already gone, so ondone does not run for those buffers.
        stream.reset();
        return pcmok;
    } catch (...) {
        sys::swallowed();
        return pcmerror;
    }
}

} // namespace

void pcmdevicesfor(const std::string& setting, std::shared_ptr<pcmdevice>& output, std::shared_ptr<pcmdevice>& input) {
    // A bare "wav:" has exactly 4 characters and names no file, so it goes on to the ALSA probe
    // like other values; "wav:a" gets the null device.
    if (setting == "null" || (setting.rfind("wav:", 0) == 0 && setting.size() > 4)) {
        output = std::make_shared<nullpcm>();
        input = output;
        return;
    }
    if (alsadefaultopens()) {
        output = std::make_shared<alsapcm>();
    } else {
        notice("tolvex: no sound output device; wave sound is off");
        output = std::make_shared<nullpcm>();
    }
    // A missing capture device gives no notice here: nullpcm refuses the open, and pcminopen tells
    // it then.
    if (alsacaptureopens())
        input = std::make_shared<alsapcm>();
    else
        input = std::make_shared<nullpcm>();
}

void usepcmdevices(std::shared_ptr<pcmdevice> output, std::shared_ptr<pcmdevice> input) {
    // Declared ahead of the locked block, so the streams swapped into them outlive the lock guard.
    std::map<pcmhandle, outentry> oldoutputs;
    std::map<pcmhandle, inentry> oldinputs;
    {
        std::lock_guard<std::recursive_mutex> g(statelock);
        oldoutputs.swap(outputs);
        oldinputs.swap(inputs);
        outdevice = std::move(output);
        indevice = std::move(input);
        // If just one device is null the choice counts as not made, and the next choose() replaces
        // both, including the one passed in.
        chosen = outdevice != nullptr && indevice != nullptr;
        outnotice = {};
        innotice = {};
    }
    // The old streams stop outside the lock: a back end may report while it stops.
}

std::shared_ptr<pcmdevice> pcmoutputdevice() {
    std::lock_guard<std::recursive_mutex> g(statelock);
    choose();
    return outdevice;
}

std::shared_ptr<pcmdevice> pcminputdevice() {
    std::lock_guard<std::recursive_mutex> g(statelock);
    choose();
    return indevice;
}

int pcmoutopen(pcmhandle& handle, const pcmformat& format, std::function<void(pcmhandle)> ondone) {
    handle = 0;
    try {
        // Held until the entry is stored, so a report handled on another thread during the open
        // waits in outputdone and then finds its entry.
        std::lock_guard<std::recursive_mutex> g(statelock);
        choose();
        if (!format.valid()) return pcmbadformat;
        const pcmhandle next = ++lasthandle; // never reused, so no late report finds another stream
        std::string why;
        auto stream = outdevice->openoutput(
            format, [next] { plat::app::post([next] { outputdone(next); }); }, why);
        if (stream == nullptr) {
            outnotice.failed("output", why);
            return pcmnodevice;
        }
        outnotice = {};
        handle = next;
        outputs[next] = outentry{std::move(stream), std::move(ondone), 0};
        return pcmok;
    } catch (...) {
        sys::swallowed();
        return pcmerror;
    }
}

int pcmoutwrite(pcmhandle handle, const void* data, size_t bytes) {
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const auto it = outputs.find(handle);
        if (it == outputs.end()) return pcminvalidhandle;
        // Write and count share one lock. Otherwise a quick report could be handled before its
        // buffer was counted, leave pending at 0, and the late increment would then keep it at 1
        // for good.
        if (!it->second.stream->write(std::string(static_cast<const char*>(data), bytes))) return pcmerror;
        ++it->second.pending;
        return pcmok;
    } catch (...) {
        sys::swallowed();
        return pcmerror;
    }
}

int pcmoutpending(pcmhandle handle) {
    std::lock_guard<std::recursive_mutex> g(statelock);
    const auto it = outputs.find(handle);
    return it == outputs.end() ? -1 : it->second.pending;
}

uint64_t pcmoutposition(pcmhandle handle) {
    std::lock_guard<std::recursive_mutex> g(statelock);
    const auto it = outputs.find(handle);
    return it == outputs.end() ? 0 : it->second.stream->framesplayed();
}

int pcmoutclose(pcmhandle handle) {
    {
        std::lock_guard<std::recursive_mutex> g(statelock);
        const auto it = outputs.find(handle);
        if (it == outputs.end()) return pcminvalidhandle;
        if (it->second.pending > 0) return pcmstillplaying;
    }
    // The lock is free again here and closeoutput looks the handle up anew, so a close from
    // another thread in between gives pcminvalidhandle.
    return pcmoutdrainclose(handle);
}

int pcmoutdrainclose(pcmhandle handle) {
    return closeoutput(handle, true);
}

int pcmoutstop(pcmhandle handle) {
    return closeoutput(handle, false);
}

int pcminopen(pcmhandle& handle, const pcmformat& format, int buffersize,
              std::function<void(pcmhandle, const std::string&)> ondata) {
    handle = 0;
    try {
        std::lock_guard<std::recursive_mutex> g(statelock);
        choose();
        // A buffer must hold at least one frame: 16-bit stereo needs 4 bytes, so a buffersize of 3
        // is refused.
        if (!format.valid() || buffersize < format.framebytes()) return pcmbadformat;
        const pcmhandle next = ++lasthandle; // never reused, so no late report finds another stream
        std::string why;
        auto stream = indevice->openinput(
            format, buffersize,
            [next](std::string data) { plat::app::post([next, data = std::move(data)] { inputfilled(next, data); }); },
            why);
        if (stream == nullptr) {
            innotice.failed("input", why);
            return pcmnodevice;
        }
        innotice = {};
        handle = next;
        inputs[next] = inentry{std::move(stream), std::move(ondata)};
        return pcmok;
    } catch (...) {
        sys::swallowed();
        return pcmerror;
    }
}

int pcminclose(pcmhandle handle) {
    try {
        std::shared_ptr<pcminstream> stream;
        {
            std::lock_guard<std::recursive_mutex> g(statelock);
            const auto it = inputs.find(handle);
            if (it == inputs.end()) return pcminvalidhandle;
            stream = std::move(it->second.stream);
            inputs.erase(it);
        }
        stream.reset();
        return pcmok;
    } catch (...) {
        sys::swallowed();
        return pcmerror;
    }
}

int pcmopenhandles() {
    std::lock_guard<std::recursive_mutex> g(statelock);
    // Outputs still draining after their close are not counted, since their entries are gone.
    return int(outputs.size() + inputs.size());
}

} // namespace plat::sound
