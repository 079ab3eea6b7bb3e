#include "core/native/counted.h"

#include <stdexcept>

#include "core/diag/swallowed.h"
#include "core/services/counters.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/sound/midiout.h"

namespace tolvex {

namespace {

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

int openwaveout(int64_t& handle, int, const void*, int64_t, int64_t, int) {
    handle = 0;
    return mmnodevice;
}

int closewaveout(int64_t) {
    return mmnodevice;
}

int openwavein(int64_t& handle, int, const void*, int64_t, int64_t, int) {
    handle = 0;
    return mmnodevice;
}

int closewavein(int64_t) {
    return mmnodevice;
}

int openmidiout(int64_t& handle, int, int64_t, int64_t, int) {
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
