// The thumbnail record, the unit the workers hand back and the cache file "zrthumbs.db" holds,
// and the cache file itself: its header, the checks a record read from it must pass, and the
// two-step record write that never leaves half a thumbnail marked valid.
#pragma once

#include "platform/sys/files.h"

#include <cstdint>
#include <string>

namespace tolvex {

namespace thumbrecord {
constexpr int size = 30334;
constexpr int inuse = 0;
constexpr int namelength = 1;
constexpr int name = 5;
constexpr int namemax = 300;
constexpr int filetime = 305;
constexpr int filesize = 313;
constexpr int width = 317;
constexpr int height = 321;
constexpr int cells = 325;
constexpr int offset = 329;
constexpr int present = 333;
constexpr int pixels = 334;
constexpr int side = 100; // 100 x 100 pixels, 3 bytes each
constexpr int rowbytes = 300;
} // namespace thumbrecord

constexpr const char* thumbheadertext = "zrthumbs.v01";
constexpr int thumbheadersize = 12;
constexpr const char* thumbcachename = "zrthumbs.db";

// Little-endian fields of a record, written and read byte by byte.
int32_t getrecordint(const uint8_t* record, int offset);
void setrecordint(uint8_t* record, int offset, int32_t value);
int64_t getrecordtime(const uint8_t* record);
void setrecordtime(uint8_t* record, int64_t time);
// The name field's first (length clamped to 0..300) bytes.
std::string recordname(const uint8_t* record);
// In use, the name (cut to 300 bytes, the rest zero), time and size; no picture yet.
void fillrecord(uint8_t* record, const std::string& name, int64_t time, int32_t size);
// A record read from a file is usable only when in use with a plain name (not empty, no "/",
// "\" or byte 0), cells not negative and a present byte of 0 or 1.
bool recordsound(const uint8_t* record);

// The offset at which record slot i lies in the cache file.
int64_t recordoffset(int64_t slot);
// Where a record without a place goes: after the last whole record of a file of this size
// (a torn tail is overwritten, so the records after it stay aligned).
int64_t appendoffset(int64_t filesize);

// Writes a file holding only the header: a temporary file beside it, renamed over the name
// (a link in its place is replaced, never followed).
bool writeheaderonlyfile(const std::string& path);
// The first 12 bytes equal the header, ignoring case.
bool hasthumbheader(plat::sys::file& f);
// The whole record with its in-use byte 0, then that byte 1: a crash or a full disk between
// the two leaves a free record.
bool writerecord(plat::sys::file& f, int64_t offset, const uint8_t* record);

} // namespace tolvex
