/*
 * Streams sound to and from the wave devices in the background. Callers queue play data or collect
 * recorded data, and each such call moves a deadline that keeps the device wanted; a 200 ms timer
 * tick opens, closes or reopens the devices to match. feed() hands queued data to the output,
 * started by the tick and carried on by the done messages that arrive at the engine's own window;
 * recorded buffers arrive there too. A format change clears the waiting data and marks the side
 * for reopening, so the device follows on later ticks.
 */
#include "audio/wave/audiobasic.h"

#include "audio/formats/formattext.h"
#include "audio/services/audioservices.h"
#include "core/diag/swallowed.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "platform/sound/pcm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tolvex {

namespace {

constexpr int64_t tickinterval = 200 * msfixed;
constexpr int feedpieces = 6;

// A line of the format text as a whole number: digits only (at most nine of them).
bool wholenumber(const std::string& line, int& value) {
    if (line.empty() || line.size() > 9) return false;
    value = 0;
    for (const char c : line) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// num / den to the nearest whole number, halves to even, for either sign of num.
int64_t roundeven(int64_t num, int64_t den) {
    return num < 0 ? -roundedquotient(-num, den) : roundedquotient(num, den);
}

// The same for a hundredth, inline: it runs for every sample (a division by a constant is a
// multiplication).
inline int64_t hundredths(int64_t num) {
    const int64_t a = num < 0 ? -num : num;
    int64_t q = a / 100;
    const int64_t r = a - q * 100;
    // Halves go to the even neighbour: 150 gives 2, and 250 gives 2 as well.
    if (r > 50 || (r == 50 && (q & 1) != 0)) ++q;
    return num < 0 ? -q : q;
}

int bytespermsof(const std::string& text) {
    if (tass* streams = getaudiostreams()) return streams->bytesperms(text);
    return 0;
}

lresult windowhook(tobjectex* owner, hwnd, uint32_t message, wparam w, lparam l) {
    auto* engine = dynamic_cast<taudiobasic*>(owner);
    return engine != nullptr ? engine->handlemessage(message, w, l) : 0;
}

} // namespace

taudiobasic::taudiobasic() {
    create();
}

taudiobasic::~taudiobasic() {
    destroy();
}

void taudiobasic::create() {
    if (created_) return;
    created_ = true;
    try {
        playbufferms = recordbufferms = 250;
        // Deadlines that have already passed keep both devices closed until queueplay() or
        // takerecorded() is called.
        playdeadline = recorddeadline = tickms();
        setplayformat("44100 16 2");
        setrecordformat("44100 16 1");
        if (tmt* timers = gettimers()) timer = timers->addtimer(true, notifyof<&taudiobasic::tick>(this), tickinterval);
    } catch (...) {
        swallowed();
    }
}

void taudiobasic::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    try {
        if (timer != 0)
            if (auto* timers = dynamic_cast<tmt*>(timersslot)) timers->removetimer(timer);
        // Set before the two updates, as it sends both into their closing branches whatever the
        // deadlines say. The window is released after them because the devices were opened with
        // its handle.
        closing = true;
        // The output plays what it holds on its own and closes after; nothing waits here.
        updateplay();
        updaterecord();
        window.reset();
    } catch (...) {
        swallowed();
    }
}

void taudiobasic::setformat(const std::string& text, side s) {
    if (text == s.text) return;
    s.data.clear();
    int values[3] = {0, 0, 0};
    bool valid[3] = {false, false, false};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // Missing parts stay invalid and take the fallbacks below: "8000 16" ends after the second
        // value, so it becomes "8000 16 1".
        if (start > text.size()) break;
        const size_t blank = std::min(text.find(' ', start), text.size());
        valid[i] = wholenumber(text.substr(start, blank - start), values[i]);
        start = blank + 1;
    }
    const int rate = valid[0] && isaudiorate(values[0]) ? values[0] : 8000;
    const int bits = valid[1] && (values[1] == 8 || values[1] == 16) ? values[1] : 8;
    const int channels = valid[2] && (values[2] == 1 || values[2] == 2) ? values[2] : 1;
    s.format = twaveformat{};
    s.format.channels = uint16_t(channels);
    s.format.samplespersec = uint32_t(rate);
    s.format.blockalign = uint16_t(channels * bits / 8);
    s.format.avgbytespersec = uint32_t(rate) * s.format.blockalign;
    s.format.bitspersample = uint16_t(bits);
    s.format.extrasize = 18;
    s.is16bit = bits == 16;
    s.reopen = true;
    s.text = std::to_string(rate) + " " + std::to_string(bits) + " " + std::to_string(channels);
    if (s.channels != nullptr) *s.channels = channels;
    // A buffer holds 250 ms unless capped: "44100 16 2" has 44 x 2 x 2 = 176 bytes per ms, so
    // 44,000 bytes, and 176,000 a second.
    s.buffersize = std::min(bytespermsof(s.text) * 250, maxbuffersize);
    s.bytespersecond = 4 * s.buffersize;
}

void taudiobasic::setplayformat(const std::string& text) {
    setformat(text, {playformat, playformattext, playbuffersize, playbytespersecond, play16bit, playreopen, pending,
                     &playchannels});
}

void taudiobasic::setrecordformat(const std::string& text) {
    setformat(text, {recordformat, recordformattext, recordbuffersize, recordbytespersecond, record16bit, recordreopen,
                     recorded, nullptr});
}

// Even an empty call moves the deadline, so a caller with nothing to send yet can keep the output
// open. Queued data is taken over and the caller's string emptied.
bool taudiobasic::queueplay(std::string& data) {
    playdeadline = tickms() + keepopen * msfixed;
    if (data.empty()) return false;
    pending += data;
    data.clear();
    return true;
}

bool taudiobasic::needsdata(int ms) const {
    // At 176,000 bytes a second, 500 ms ask for 88,000 bytes. The minimum of 1 makes an empty
    // queue need data even for 0 ms.
    const int64_t wanted = std::max<int64_t>(roundeven(int64_t(ms) * playbytespersecond, 1000), 1);
    return int64_t(pending.size()) < wanted;
}

// Asking is what keeps recording alive: the first calls return nothing until a tick has opened the
// input, and once no call has come for keepopen ms a tick closes it.
bool taudiobasic::takerecorded(std::string& data) {
    recorddeadline = tickms() + keepopen * msfixed;
    data = std::move(recorded);
    recorded.clear();
    return !data.empty();
}

void taudiobasic::setvolume(int percent) {
    volume = std::clamp(percent, 0, 1000);
}

// A peak meter from 0 to 100 with a slow fall: every 30 samples that do not exceed the peak lower
// it by 1. In 16 bits a sample of 16,700 already reaches 100; in 8 bits a byte of 178 gives 50 x
// 156 / 100 = 78.
int taudiobasic::level(bool is16bit, const std::string& data) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const size_t samples = is16bit ? data.size() / 2 : data.size();
    int peak = 0, counter = 0;
    for (size_t i = 0; i + 1 < samples; ++i) {
        int value;
        if (is16bit) {
            const auto s = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
            value = std::abs(s / 167);
        } else {
            value = int(std::abs(hundredths((int(bytes[i]) - 128) * 156)));
        }
        value = std::min(value, 100);
        if (value > peak) {
            peak = value;
        } else if (++counter == 30) {
            peak = std::max(peak - 1, 0);
            counter = 0;
        }
    }
    return peak;
}

void taudiobasic::applyvolume(std::string& piece) const {
    if (volume == 100) return;
    auto* bytes = reinterpret_cast<uint8_t*>(piece.data());
    if (play16bit) {
        for (size_t i = 0; i + 1 < piece.size(); i += 2) {
            const auto s = int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8));
            // Loud samples are clipped rather than wrapped: 20,000 at 200 percent would be 40,000
            // and becomes 32,767.
            const auto v = uint16_t(int16_t(std::clamp<int64_t>(hundredths(int64_t(s) * volume), -32768, 32767)));
            bytes[i] = uint8_t(v & 0xFF);
            bytes[i + 1] = uint8_t(v >> 8);
        }
    } else {
        for (size_t i = 0; i < piece.size(); ++i) {
            const int64_t v = std::clamp<int64_t>(hundredths((int64_t(bytes[i]) - 128) * volume), -128, 127);
            bytes[i] = uint8_t(v + 128);
        }
    }
}

bool taudiobasic::ensurewindow() {
    if (window) return true;
    auto form = std::make_unique<tliteform>();
    if (!form->create(-1, -1, 0)) return false;
    form->owner = this;
    form->onhook = windowhook;
    window = std::move(form);
    return true;
}

void taudiobasic::tick(tobjectex*) {
    try {
        if (closing || programstate >= 2) return;
        updateplay();
        updaterecord();
        // Starts the chain when it is idle; while writing, the done messages call feed().
        if (!writing) feed();
    } catch (...) {
        swallowed();
    }
}

// Takes one step per call: while the output is wanted it is opened if need be; otherwise an open
// one is closed. After a format change the closing and the opening fall on different ticks.
void taudiobasic::updateplay() {
    const int64_t now = tickms();
    if (!playreopen && !closing && now < playdeadline) {
        if (waveout == 0 && ensurewindow()) {
            int64_t handle = 0;
            if (openwaveout(handle, 0, &playformat, int64_t(window->handle()), 0, 0) == 0) {
                waveout = handle;
                for (auto& buffer : playbuffers)
                    buffer.fill(0);
                playbufferindex = 0;
                queued = 0;
            }
        }
        return;
    }
    if (waveout != 0) {
        const int64_t handle = waveout;
        // The state is reset before the device is closed, so a done message handled meanwhile
        // would find waveout at 0 and feed() would write nothing.
        waveout = 0;
        pending.clear();
        playbufferindex = 0;
        queued = 0;
        writing = false;
        drainclosewaveout(handle);
        playreopen = false;
        return;
    }
    // Nothing is open here. Past the deadline, stale data is dropped; before it, clearing the flag
    // lets the next tick open the device.
    if (now >= playdeadline)
        pending.clear();
    else
        playreopen = false;
}

void taudiobasic::updaterecord() {
    const int64_t now = tickms();
    if (!recordreopen && !closing && now < recorddeadline) {
        if (wavein == 0 && ensurewindow()) {
            int64_t handle = 0;
            if (openwavein(handle, -1, &recordformat, int64_t(window->handle()), 0, 0, recordbuffersize) == 0) {
                wavein = handle;
                recording = true;
            }
        }
        return;
    }
    if (wavein != 0) {
        const int64_t handle = wavein;
        wavein = 0;
        recorded.clear();
        recording = false;
        closewavein(handle);
        recordreopen = false;
        return;
    }
    if (now >= recorddeadline)
        recorded.clear();
    else
        recordreopen = false;
}

void taudiobasic::feed() {
    // Whole frames only: a trailing part of a frame waits for the rest of it.
    const size_t frame = std::max<size_t>(playformat.blockalign, 1);
    if (playreopen || closing || waveout == 0 || pending.size() < frame) {
        writing = false;
        playlevel = 0;
        return;
    }
    // Keeps two buffers with the device, one playing while the other waits: from empty, the first
    // pass makes queued 1 and goes on, the second makes it 2 and stops. After a done message one
    // pass is enough.
    for (int i = 0; i < feedpieces; ++i) {
        const size_t length = std::min(pending.size(), size_t(playbuffersize)) / frame * frame;
        if (length == 0) break;
        // Volume is applied to a copy and pending is cut only after a successful write, so a
        // failed piece stays queued unscaled for the next tick.
        std::string piece = pending.substr(0, length);
        applyvolume(piece);
        auto& buffer = playbuffers[playbufferindex];
        std::memcpy(buffer.data(), piece.data(), length);
        if (plat::sound::pcmoutwrite(waveout, buffer.data(), length) != plat::sound::pcmok) {
            writing = false;
            playlevel = 0;
            return;
        }
        playlevel = level(play16bit, piece);
        playbufferindex ^= 1;
        writing = true;
        pending.erase(0, length);
        queued = std::clamp(queued + 1, 1, maxqueued);
        if (queued > 1) break;
    }
}

lresult taudiobasic::handlemessage(uint32_t message, wparam, lparam l) {
    try {
        if (!window) return 0;
        if (message == mmwomdone) {
            queued = std::max(queued - 1, 0);
            feed();
        } else if (message == mmwimdata && !closing && l != 0) {
            const auto* data = reinterpret_cast<const twavedata*>(l);
            const std::string copy(data->data, data->bytesrecorded);
            // Measured before the backlog test, so the level stays current even when the buffer is
            // dropped.
            recordlevel = level(record16bit, copy);
            // The backlog is looked at first: a buffer that finds it full is dropped.
            if (int64_t(recorded.size()) <= int64_t(backlogbuffers) * recordbytespersecond) recorded += copy;
        }
    } catch (...) {
        swallowed();
    }
    return 0;
}

} // namespace tolvex
