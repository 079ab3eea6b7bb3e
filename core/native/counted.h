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

// Wave devices wait for the sound layer: until then every open answers this code and counts
// nothing.
constexpr int mmnodevice = 2;
int openwaveout(int64_t& handle, int device, const void* format, int64_t callback, int64_t instance, int flags);
int closewaveout(int64_t handle);
int openwavein(int64_t& handle, int device, const void* format, int64_t callback, int64_t instance, int flags);
int closewavein(int64_t handle);
// The MIDI output of the sound layer (every device id reaches its one output; callbacks are
// not offered). 0 on success, counted as a MIDI object; otherwise the device's error code.
int openmidiout(int64_t& handle, int device, int64_t callback, int64_t instance, int flags);
int closemidiout(int64_t handle);

} // namespace tolvex
