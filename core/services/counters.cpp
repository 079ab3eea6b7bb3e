/*
 * Keeps two tables of atomic counters, one for live objects and one for memory amounts in fixed
 * point, where 10,000 stands for one unit. Allocation helpers change the memory table only after
 * an allocation succeeds, and their release partners take the same amount off again. Relaxed
 * ordering is enough because each counter stands alone and orders no other data.
 */
#include "core/services/counters.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace tolvex {

namespace {

constexpr int32_t countlimit = 2147483637;

// The position is the objectkind value, so a new kind needs its name at the same index.
const char* const kindnames[objectkindcount] = {
    "dynamiclist",
    "dynamicother",
    "rootobject",
    "timer",
    "virtualcontrol",
    "virtualform",
    "bitmap",
    "bitmapenhanced",
    "virtualimage",
    "icon",
    "paint event",
    "stringlist",
    "streamstr",
    "cachebasic",
    "pageviewer",
    "multimedia",
    "network",
    "socket",
    "midi",
    "wave",
    "thread",
    "menu items",
    "misc. streams",
    "font",
    "fontmap",
    "filestream",
    "notify",
    "managed io",
    "system images",
    "virtualbitmapanimated",
    "virtualstorage",
    "objectex",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

// Just the first four entries are set; the rest are null pointers, which memoryname must not turn
// into a string.
const char* const memorynames[memorykindcount] = {"raw memory", "pstring items", "queue items - capacity",
                                                  "queue items - in use"};

std::array<std::atomic<int32_t>, objectkindcount> kinds{};
std::array<std::atomic<int64_t>, memorykindcount> memory{};

bool validindex(int index, int count) {
    return index >= 0 && index < count;
}

} // namespace

// Objects still alive at a reset are forgotten, so their later release takes the counter below
// zero.
void resetcounters() {
    for (auto& k : kinds)
        k.store(0, std::memory_order_relaxed);
    for (auto& m : memory)
        m.store(0, std::memory_order_relaxed);
}

void countobjectkind(int index, uint8_t direction) {
    if (!validindex(index, objectkindcount) || direction > 1) return;
    auto& counter = kinds[static_cast<size_t>(index)];
    int32_t now = counter.load(std::memory_order_relaxed);
    for (;;) {
        if (direction == countup ? now >= countlimit : now <= -countlimit) return;
        // A failed exchange reloads now with the current value, so the limit is tested again
        // before the next try. A plain atomic add could step past the limit when threads race.
        if (counter.compare_exchange_weak(now, direction == countup ? now + 1 : now - 1, std::memory_order_relaxed))
            return;
    }
}

int32_t objectkindvalue(int index) {
    return validindex(index, objectkindcount) ? kinds[static_cast<size_t>(index)].load(std::memory_order_relaxed) : 0;
}

std::string objectkindname(int index) {
    return validindex(index, objectkindcount) ? kindnames[index] : "";
}

void countmemory(int index, int64_t amount) {
    if (!validindex(index, memorykindcount)) return;
    memory[static_cast<size_t>(index)].fetch_add(amount, std::memory_order_relaxed);
}

int64_t memoryvalue(int index) {
    return validindex(index, memorykindcount) ? memory[static_cast<size_t>(index)].load(std::memory_order_relaxed) : 0;
}

std::string memoryname(int index) {
    if (!validindex(index, memorykindcount) || index >= 4) return "";
    return memorynames[index];
}

std::string* newpstring() {
    auto* cell = new (std::nothrow) std::string();
    if (cell) countmemory(mkpstringitems, 10000);
    return cell;
}

// Clearing the caller's pointer makes a second call on it do nothing, so the item is counted down
// once.
void disposepstring(std::string*& cell) {
    if (!cell) return;
    delete cell;
    cell = nullptr;
    countmemory(mkpstringitems, -10000);
}

// The block is zero-filled; 16 bytes add 160,000 to the counter.
void* allocmemcounted(int64_t size) {
    if (size <= 0) return nullptr;
    void* block = std::calloc(1, static_cast<size_t>(size));
    if (block) countmemory(mkrawmemory, size * 10000);
    return block;
}

// The size must be the one the block was last counted with, or the total drifts.
void freememcounted(void* block, int64_t size) {
    if (size > 0) countmemory(mkrawmemory, -size * 10000);
    std::free(block);
}

bool reallocmemcounted(void*& block, int64_t oldsize, int64_t newsize) {
    if (newsize < 0) newsize = 0;
    const int64_t from = oldsize < 0 ? 0 : oldsize;
    // Size zero, or a negative one, frees the block, nulls the pointer and counts as success.
    if (newsize == 0) {
        std::free(block);
        block = nullptr;
    } else {
        void* moved = std::realloc(block, static_cast<size_t>(newsize));
        if (!moved) return false;
        block = moved;
        // Growing from 100 to 160 bytes clears bytes 100 to 159 and adds 600,000; shrinking back
        // takes 600,000 off.
        if (newsize > from) std::memset(static_cast<char*>(block) + from, 0, static_cast<size_t>(newsize - from));
    }
    countmemory(mkrawmemory, (newsize - from) * 10000);
    return true;
}

} // namespace tolvex
