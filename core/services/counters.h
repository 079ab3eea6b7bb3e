// Live counts per object kind and per memory category, shown by the diagnostics and
// information pages. Object kinds are counted from any thread (workers count "thread").
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

constexpr int objectkindcount = 40;
constexpr int memorykindcount = 40;

// Object kinds with a fixed meaning.
enum objectkind : int {
    okdynamiclist = 0,
    okdynamicother = 1,
    okrootobject = 2,
    oktimer = 3,
    okvirtualcontrol = 4,
    okvirtualform = 5,
    okbitmap = 6,
    okbitmapenhanced = 7,
    okvirtualimage = 8,
    okicon = 9,
    okpaintevent = 10,
    okstringlist = 11,
    okstreamstr = 12,
    okcachebasic = 13,
    okpageviewer = 14,
    okmultimedia = 15,
    oknetwork = 16,
    oksocket = 17,
    okmidi = 18,
    okwave = 19,
    okthread = 20,
    okmenuitems = 21,
    okmiscstreams = 22,
    okfont = 23,
    okfontmap = 24,
    okfilestream = 25,
    oknotify = 26,
    okmanagedio = 27,
    oksystemimages = 28,
    okvirtualbitmapanimated = 29,
    okvirtualstorage = 30,
    okobjectex = 31,
};

// Memory categories with a fixed meaning; the counters hold fixed-point values.
enum memorykind : int {
    mkrawmemory = 0,     // bytes
    mkpstringitems = 1,  // count
    mkqueuecapacity = 2, // queue items - capacity
    mkqueueinuse = 3,    // queue items - in use
};

constexpr uint8_t countdown = 0;
constexpr uint8_t countup = 1;

// Clears both counter tables and gives them their names (start-up does this first).
void resetcounters();

// direction 1 counts up, 0 down, anything else nothing; an index outside 0..39 nothing.
// A counter stops at +-2,147,483,637.
void countobjectkind(int index, uint8_t direction);
int32_t objectkindvalue(int index);    // 0 outside 0..39
std::string objectkindname(int index); // "" outside 0..39 and for 32..39

// Adds a fixed-point amount (value x 10,000); an index outside 0..39 does nothing.
void countmemory(int index, int64_t amount);
int64_t memoryvalue(int index); // fixed point; 0 outside 0..39
std::string memoryname(int index);

// A counted heap cell holding one string ("pstring items").
std::string* newpstring();
void disposepstring(std::string*& cell);

// Counted raw blocks ("raw memory", in bytes). reallocmemcounted zero-fills what it adds
// and answers false, leaving the block as it was, when memory runs out.
void* allocmemcounted(int64_t size);
void freememcounted(void* block, int64_t size);
bool reallocmemcounted(void*& block, int64_t oldsize, int64_t newsize);

} // namespace tolvex
