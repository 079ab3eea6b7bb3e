// Counted creators and handle wrappers: every object and handle is counted per kind, so the
// diagnostics show leaks. Release each with its freeobj overload or its close routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/native/icon.h"
#include "platform/sys/files.h"

namespace plat {
class bitmap;
}

namespace tolvex {

// A plain list of texts.
class tstringlist {
public:
    std::vector<std::string> items;
    std::string text() const; // the items, each followed by CR LF
};

// A font as the toolkit asks for one.
class tfont {
public:
    std::string name = "MS Sans Serif";
    int size = 8; // points
    bool bold = false, italic = false, underline = false;
    uint32_t color = 0;
};

plat::bitmap* newbitmap();
ticon* newicon();
tstringlist* newstringlist();
tfont* newfont();
// The only creator that raises: a file that cannot be opened throws std::runtime_error.
plat::sys::file* newfilestream(const std::string& filename, plat::sys::openmode mode,
                               plat::sys::sharemode share = plat::sys::sharemode::denynone);

void freeobj(ticon*& ref);
void freeobj(tstringlist*& ref);
void freeobj(tfont*& ref);
void freeobj(plat::sys::file*& ref);

// The PCM format block of the wave calls.
struct twaveformat {
    uint16_t tag = 1; // PCM
    uint16_t channels = 1;
    uint32_t samplespersec = 8000;
    uint32_t avgbytespersec = 8000; // rate x block align
    uint16_t blockalign = 1;        // channels x bits / 8
    uint16_t bitspersample = 8;
    uint16_t extrasize = 18;
};

// Reports of the wave devices to their callback window (a message window's handle), on the
// user-interface thread; wparam is the device handle. Output: one per buffer played, lparam the
// instance. Input: one per buffer filled, lparam a twavedata valid while the message is handled.
constexpr uint32_t mmwomdone = 0x3BD;
constexpr uint32_t mmwimdata = 0x3C0;
struct twavedata {
    const char* data = nullptr;
    uint32_t bytesrecorded = 0;
    int64_t instance = 0;
};

// The wave devices of the sound layer (every device id reaches its one device per direction).
// 0 on success, counted as a wave object; otherwise the device's error code. A close fails
// while the output still holds buffers; drainclosewaveout frees the handle at once and lets
// the device play what it holds before it closes.
constexpr int mmnodevice = 2;
int openwaveout(int64_t& handle, int device, const void* format, int64_t callback, int64_t instance, int flags);
int closewaveout(int64_t handle);
int drainclosewaveout(int64_t handle);
// The input hands over buffers of buffersize bytes (0: a quarter second of the format).
int openwavein(int64_t& handle, int device, const void* format, int64_t callback, int64_t instance, int flags,
               int buffersize = 0);
int closewavein(int64_t handle);
// The MIDI output of the sound layer (every device id reaches its one output; callbacks are
// not offered). 0 on success, counted as a MIDI object; otherwise the device's error code.
int openmidiout(int64_t& handle, int device, int64_t callback, int64_t instance, int flags);
int closemidiout(int64_t handle);

} // namespace tolvex
