/*
 * Makes and frees the program's counted objects and opens and closes its sound devices, keeping
 * one tally per kind. A count goes up only after a creation or opening has succeeded and down only
 * on a real release or successful close, so each object must be freed through the matching
 * function here. Sound callbacks are turned into direct calls of the message window procedure.
 */
#include "core/native/counted.h"

#include <algorithm>
#include <stdexcept>

#include "core/diag/swallowed.h"
#include "core/native/msgwindows.h"
#include "core/services/counters.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/sound/midiout.h"
#include "platform/sound/pcm.h"

namespace tolvex {

namespace {

// Answers null when allocation or the constructor throws, and the tally is then untouched because
// counting comes after construction.
template <class T> T* counted(int kind) {
    try {
        T* object = new T();
        countobjectkind(kind, countup);
        return object;
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

template <class T> void release(T*& ref, int kind) {
    if (ref == nullptr) return;
    T* object = ref;
    // Cleared before the delete, so code reached from the destructor finds null and a second
    // release does nothing.
    ref = nullptr;
    delete object;
    countobjectkind(kind, countdown);
}

} // namespace

std::string tstringlist::text() const {
    std::string out;
    for (const auto& s : items)
        out += s + "\r\n";
    return out;
}

plat::bitmap* newbitmap() {
    try {
        // The caller takes over ownership of the 1 by 1 bitmap; no count is made here.
        return newbitmap24(1, 1).release();
    } catch (...) {
        swallowed();
        return nullptr;
    }
}

ticon* newicon() {
    return counted<ticon>(okicon);
}

tstringlist* newstringlist() {
    return counted<tstringlist>(okstringlist);
}

tfont* newfont() {
    return counted<tfont>(okfont);
}

// Throws when the file does not open, unlike the makers above, which answer null. The object is
// deleted first, so nothing stays allocated or counted.
plat::sys::file* newfilestream(const std::string& filename, plat::sys::openmode mode, plat::sys::sharemode share) {
    auto* f = new plat::sys::file();
    if (!f->open(filename, mode, share)) {
        delete f;
        throw std::runtime_error("Cannot open file " + filename);
    }
    countobjectkind(okfilestream, countup);
    return f;
}

void freeobj(ticon*& ref) {
    release(ref, okicon);
}

void freeobj(tstringlist*& ref) {
    release(ref, okstringlist);
}

void freeobj(tfont*& ref) {
    release(ref, okfont);
}

void freeobj(plat::sys::file*& ref) {
    release(ref, okfilestream);
}

namespace {

bool pcmformatof(const void* block, plat::sound::pcmformat& format) {
    if (block == nullptr) return false;
    const auto* f = static_cast<const twaveformat*>(block);
    // Filled in even when the block is then refused, so callers use it only after true.
    format = {int(f->samplespersec), int(f->bitspersample), int(f->channels)};
    return f->tag == 1 && format.valid();
}

} // namespace

int openwaveout(int64_t& handle, int, const void* format, int64_t callback, int64_t instance, int) {
    handle = 0;
    plat::sound::pcmformat pcm;
    if (!pcmformatof(format, pcm)) return plat::sound::pcmbadformat;
    const auto window = hwnd(callback);
    // Window and instance are captured by value because the callback can run after this function
    // has returned.
    const int result = plat::sound::pcmoutopen(handle, pcm, [window, instance](plat::sound::pcmhandle h) {
        if (window != 0) msglistwndproc(window, mmwomdone, wparam(h), lparam(instance));
    });
    if (result == plat::sound::pcmok) countobjectkind(okwave, countup);
    return result;
}

int closewaveout(int64_t handle) {
    const int result = plat::sound::pcmoutclose(handle);
    // A failed close leaves the device counted.
    if (result == plat::sound::pcmok) countobjectkind(okwave, countdown);
    return result;
}

int drainclosewaveout(int64_t handle) {
    const int result = plat::sound::pcmoutdrainclose(handle);
    if (result == plat::sound::pcmok) countobjectkind(okwave, countdown);
    return result;
}

int openwavein(int64_t& handle, int, const void* format, int64_t callback, int64_t instance, int, int buffersize) {
    handle = 0;
    plat::sound::pcmformat pcm;
    if (!pcmformatof(format, pcm)) return plat::sound::pcmbadformat;
    // Defaults to a quarter second of sound: rate 8000 with 2-byte frames gives 4000 bytes. The
    // lower bound keeps at least one whole frame at tiny rates.
    if (buffersize <= 0) buffersize = std::max(pcm.rate * pcm.framebytes() / 4, pcm.framebytes());
    const auto window = hwnd(callback);
    const int result = plat::sound::pcminopen(handle, pcm, buffersize,
                                              [window, instance](plat::sound::pcmhandle h, const std::string& data) {
                                                  if (window == 0) return;
                                                  // This block lives on the callback's stack and
                                                  // points into data, so the receiver must copy what
                                                  // it wants to keep before the call returns.
                                                  twavedata recorded{data.data(), uint32_t(data.size()), instance};
                                                  msglistwndproc(window, mmwimdata, wparam(h), lparam(&recorded));
                                              });
    if (result == plat::sound::pcmok) countobjectkind(okwave, countup);
    return result;
}

int closewavein(int64_t handle) {
    const int result = plat::sound::pcminclose(handle);
    if (result == plat::sound::pcmok) countobjectkind(okwave, countdown);
    return result;
}

int openmidiout(int64_t& handle, int, int64_t, int64_t, int) {
    // The handle is not zeroed first as the wave functions do; after a failure it holds whatever
    // midiopen left there.
    const int result = plat::sound::midiopen(handle);
    if (result == plat::sound::midiok) countobjectkind(okmidi, countup);
    return result;
}

int closemidiout(int64_t handle) {
    const int result = plat::sound::midiclose(handle);
    if (result == plat::sound::midiok) countobjectkind(okmidi, countdown);
    return result;
}

} // namespace tolvex
