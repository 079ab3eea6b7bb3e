/*
 * Keeps items in one counted memory block and builds the typed lists on top of it. Changes of size
 * go through resize, which runs inititem on slots gained and freeitem on slots dropped when asked
 * to; insertrange alone reallocates by itself. Slots are live up to the capacity, not just the
 * count, so hooks and shifts work over the whole capacity. String and MIDI writes call makeroom,
 * which grows the memory and then the count. Sorting leaves the items in place and orders a
 * separate index, and name lists keep a second list of hashes in step with the names.
 */
#include "core/containers/dynamiclist.h"

#include "core/diag/swallowed.h"
#include "core/general/buffers.h"
#include "core/general/freeobj.h"
#include "core/general/lines.h"
#include "core/general/namehash.h"
#include "core/general/numbers.h"
#include "core/general/textroutines.h"
#include "core/services/counters.h"
#include "imaging/pixels/bitmaps.h"
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tolvex {

// While this is 0 or less, a list starts with its own standard step. A positive value replaces it,
// but only for lists constructed afterwards.
int32_t defaultgrowstep = 0;

namespace {

int largestcapacity(int itemsize) {
    // Keeps the block's size in bytes within 32 bits: 4-byte items allow 536870910 of them.
    return INT32_MAX / itemsize - 1;
}

int startgrowstep(int standard) {
    return defaultgrowstep > 0 ? defaultgrowstep : standard;
}

} // namespace

// ---- tdynamiclist

tdynamiclist::tdynamiclist() : growstep_(startgrowstep(200)) {
    countobjectkind(okdynamiclist, countup);
}

tdynamiclist::tdynamiclist(int itemsize, bool plain) : tdynamiclist() {
    itemsize_ = std::max(itemsize, 1);
    fixedsize_ = true;
    plain_ = plain;
}

tdynamiclist::~tdynamiclist() {
    clear();
    if (memory_) freememcounted(memory_, static_cast<int64_t>(capacity_) * itemsize_);
    memory_ = nullptr;
    freeobj(index_);
    countobjectkind(okdynamiclist, countdown);
}

// An exception from the hook is swallowed here, so the loop in resize still goes on to the
// remaining slots.
void tdynamiclist::inititem(int index) {
    if (!oninititem) return;
    try {
        oninititem(*this, index);
    } catch (...) {
        swallowed();
    }
}

void tdynamiclist::freeitem(int index) {
    if (!onfreeitem) return;
    try {
        onfreeitem(*this, index);
    } catch (...) {
        swallowed();
    }
}

// The one place where count, capacity and item size change together. A list of fixed item size
// ignores the itemsize argument. A failed growth returns before any field is touched, so the list
// stays as it was.
bool tdynamiclist::resize(int count, int capacity, int itemsize, bool hooks) {
    try {
        const int size = fixedsize_ ? itemsize_ : std::max(itemsize, 1);
        const int newcapacity = std::clamp(capacity, 0, largestcapacity(size));
        const int oldcapacity = std::clamp(capacity_, 0, largestcapacity(itemsize_));
        const int64_t oldbytes = static_cast<int64_t>(oldcapacity) * itemsize_;
        const int64_t newbytes = static_cast<int64_t>(newcapacity) * size;
        if (newcapacity > oldcapacity || (newcapacity == oldcapacity && newbytes != oldbytes)) {
            void* block = memory_;
            if (!reallocmemcounted(block, oldbytes, newbytes)) return false;
            // The new block and capacity are stored before the hooks run, because inititem reaches
            // its slot through memory().
            memory_ = static_cast<uint8_t*>(block);
            itemsize_ = size;
            capacity_ = newcapacity;
            count_ = std::min(count_, capacity_);
            if (hooks)
                for (int i = oldcapacity; i < newcapacity; ++i)
                    inititem(i);
        } else if (newcapacity < oldcapacity) {
            // Dropped slots are freed before the block shrinks, while their contents can still be
            // read.
            if (hooks)
                for (int i = newcapacity; i < oldcapacity; ++i)
                    freeitem(i);
            void* block = memory_;
            if (!reallocmemcounted(block, oldbytes, newbytes)) return false;
            memory_ = static_cast<uint8_t*>(block);
        }
        maxcapacity_ = largestcapacity(size);
        itemsize_ = size;
        capacity_ = newcapacity;
        // A count above the capacity is cut, not grown for: asking for 300 with a capacity of 200
        // gives 200.
        count_ = std::clamp(count, 0, newcapacity);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Moves slots by swapping, so none is overwritten and no pointer ends up in two slots. With a, b,
// c, d and two new slots, shifting from 1 by 2 swaps 5 with 3, 4 with 2 and 3 with 1, which leaves
// the gap at 1 and 2. A negative n walks upwards instead and carries the freed slots to the end.
void tdynamiclist::shiftitems(int index, int n) {
    if (n > 0) {
        if (capacity_ - 1 < index + n) return;
        for (int j = capacity_ - 1; j >= index + n; --j)
            swap(j, j - n);
    } else if (n < 0) {
        if (capacity_ - 1 < index) return;
        for (int j = index; j <= capacity_ - 1; ++j)
            swap(j, j + n);
    }
}

void tdynamiclist::sortindex(bool) {}

void tdynamiclist::clear() {
    resize(0, 0, itemsize_, true);
}

bool tdynamiclist::growto(int index) {
    if (index < capacity_) return true;
    if (index < 0) return false;
    // Rounds up to a whole number of grow steps: index 450 with a step of 200 gives 200 * (2 + 1)
    // = 600. resize may cut that to the largest capacity, so the index is tested again afterwards.
    const int64_t wanted = static_cast<int64_t>(growstep_) * (index / growstep_ + 1);
    const int capacity = static_cast<int>(std::min<int64_t>(wanted, INT32_MAX));
    return resize(count_, capacity, itemsize_, true) && index < capacity_;
}

// Writing at index 5 of a list of 2 makes the count 6; slots 2 to 4 keep what inititem or an
// earlier use left in them.
bool tdynamiclist::makeroom(int index) {
    if (index < 0) return false;
    if (index >= capacity_ && !growto(index)) return false;
    if (index >= count_) setcount(index + 1);
    return true;
}

bool tdynamiclist::setsize(int count, int capacity, int itemsize) {
    return resize(count, capacity, itemsize, true);
}

// Leaves the memory and the hooks alone, so items beyond a lowered count keep their contents and
// can be used again.
bool tdynamiclist::setcount(int n) {
    return resize(n, capacity_, itemsize_, true);
}

bool tdynamiclist::setcapacity(int n) {
    return resize(count_, n, itemsize_, true);
}

void tdynamiclist::setgrowstep(int n) {
    growstep_ = std::max(n, 1);
}

// The index is checked against the capacity, not the count. The block is enlarged here rather than
// by resize because the slots to initialise are those of the gap, and they are known only after
// the shift.
bool tdynamiclist::insertrange(int index, int n) {
    try {
        n = std::max(n, 0);
        if (n <= 0 || index < 0 || index >= capacity_ || static_cast<int64_t>(capacity_) + n > maxcapacity_)
            return false;
        void* block = memory_;
        const int64_t oldbytes = static_cast<int64_t>(capacity_) * itemsize_;
        if (!reallocmemcounted(block, oldbytes, oldbytes + static_cast<int64_t>(n) * itemsize_)) return false;
        memory_ = static_cast<uint8_t*>(block);
        capacity_ += n;
        count_ = std::min(count_ + n, capacity_);
        shiftitems(index, n);
        return foreachitem(index, index + n - 1, [](tdynamiclist& list, int i) { list.inititem(i); });
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tdynamiclist::insert(int index) {
    return insertrange(index, 1);
}

bool tdynamiclist::deleterange(int index, int n) {
    try {
        if (index < 0 || index >= capacity_) return false;
        n = std::clamp(n, 0, capacity_ - index);
        if (n == 0) return false;
        // The order matters: free the items, shift the emptied slots to the end, then cut them off
        // with the hooks disabled. With hooks on, resize would free the same slots a second time.
        if (!foreachitem(index, index + n - 1, [](tdynamiclist& list, int i) { list.freeitem(i); })) return false;
        shiftitems(index + n, -n);
        return resize(count_ - n, capacity_ - n, itemsize_, false);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool tdynamiclist::del(int index) {
    return deleterange(index, 1);
}

bool tdynamiclist::swap(int first, int second) {
    if (first < 0 || first >= capacity_ || second < 0 || second >= capacity_) return false;
    // A swap hook replaces the exchange of bytes entirely, and it is called even when both indexes
    // are equal.
    if (onswap) {
        try {
            onswap(*this, first, second);
            return true;
        } catch (...) {
            swallowed();
            return false;
        }
    }
    if (first == second) return true;
    uint8_t* a = memory_ + static_cast<size_t>(first) * itemsize_;
    uint8_t* b = memory_ + static_cast<size_t>(second) * itemsize_;
    std::swap_ranges(a, a + itemsize_, b);
    return true;
}

bool tdynamiclist::foreachitem(int first, int last, const std::function<void(tdynamiclist&, int)>& routine) {
    if (first < 0 || last < 0 || last < first) return false;
    try {
        for (int i = first; i <= last; ++i)
            routine(*this, i);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tdynamiclist::sort(bool ascending) {
    try {
        if (index_ == nullptr) index_ = new tdynamicinteger();
        index_->setcapacity(capacity_);
        index_->setcount(count_);
        // The index starts as 0, 1, 2 and so on, and sortindex then rearranges it. A list whose
        // sortindex is empty therefore keeps its own order.
        for (int i = 0; i < count_; ++i)
            index_->items()[i] = i;
        if (count_ > 0) sortindex(ascending);
    } catch (...) {
        swallowed();
    }
}

// The index is a snapshot of the last sort. Positions beyond it, such as items added since, map to
// themselves.
int tdynamiclist::sortedindex(int position) const {
    if (index_ != nullptr && position >= 0 && position < index_->count()) return index_->items()[position];
    return position;
}

void tdynamiclist::sortby(bool ascending, const std::function<int(int, int)>& compare) {
    if (index_ == nullptr || index_->count() < 2) return;
    quicksort(0, index_->count() - 1, ascending, compare);
}

// Descending order comes from exchanging the arguments of compare. Equal items may change their
// relative order.
void tdynamiclist::quicksort(int left, int right, bool ascending, const std::function<int(int, int)>& compare) {
    int32_t* idx = index_->items();
    // Signed comparison in the asked direction.
    auto cmp = [&](int a, int b) { return ascending ? compare(a, b) : compare(b, a); };
    int i = 0;
    do {
        i = left;
        int j = right;
        // The pivot is an item number, not a position in the index, so it stays valid while
        // entries are swapped.
        const int pivot = idx[(left + right) / 2];
        do {
            // Neither scan tests its bounds: they rely on compare answering 0 for an item against
            // itself and on a consistent order, or they could run out of the range.
            while (cmp(idx[i], pivot) < 0)
                ++i;
            while (cmp(idx[j], pivot) > 0)
                --j;
            if (i <= j) {
                std::swap(idx[i], idx[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part and loops on for the right one.
        if (left < j) quicksort(left, j, ascending, compare);
        left = i;
    } while (i < right);
}

std::string tdynamiclist::getbytes() const {
    // Lists that are not plain give nothing, since the raw bytes of pointers mean nothing outside
    // the process.
    if (!plain_ || memory_ == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(memory_), static_cast<size_t>(count_) * itemsize_);
}

void tdynamiclist::setbytes(const std::string& data) {
    if (!plain_ || data.empty()) return;
    // A trailing part of an item is dropped: 10 bytes of 4-byte items load 2. Empty data has
    // already returned and leaves the list unchanged.
    const int n = static_cast<int>(std::min<size_t>(data.size() / itemsize_, INT32_MAX));
    if (!resize(n, n, itemsize_, true)) return;
    if (count_ > 0) std::memcpy(memory_, data.data(), static_cast<size_t>(count_) * itemsize_);
}

// ---- typed lists

std::string tdynamicinteger::gettext() const {
    std::string text;
    for (int i = 0; i < count(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(items()[i]);
    }
    return text;
}

void tdynamicinteger::settext(const std::string& text) {
    std::string items;
    // Blanks go and commas become line ends, so "1, 2,3" is read by nextline as three lines.
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') items += c == ',' ? '\n' : c;
    setcount(0);
    int pos = 1;
    std::string line;
    while (nextline(pos, items, line))
        setitem(count(), texttoint(line));
}

pixeltriple tdynamicrgb::item(int index) const {
    return index >= 0 && index < capacity() ? items()[index] : pixeltriple{};
}

void tdynamicrgb::setitem(int index, const pixeltriple& value) {
    if (index >= 0 && index < capacity()) items()[index] = value;
}

bool tdynamicrgb::loadrow(plat::bitmap* bitmap, int row, int leftmargin, int rightmargin, int32_t fillcolor) {
    try {
        leftmargin = std::max(leftmargin, 0);
        rightmargin = std::max(rightmargin, 0);
        // The rows are read below as 3-byte pixels, which holds only for a 24-bit bitmap.
        if (!ensure24bit(bitmap)) return false;
        const int width = bitmap->width(), height = bitmap->height();
        const int64_t total = static_cast<int64_t>(width) + leftmargin + rightmargin;
        if (total > INT32_MAX / 3 - 1) return false;
        const int n = static_cast<int>(total);
        if (capacity() != n && !setsize(n, n, 3)) return false;
        pixeltriple* out = items();
        const pixeltriple fill = colortopixel(fillcolor);
        auto source = [&](int y) { return reinterpret_cast<const pixeltriple*>(bitmap->row(y)); };
        // Without a fill colour the edges are extended: width 4 with margins 2 and 3 gives 9
        // pixels, the first two copying the first pixel and the last three the last, and row -1
        // reads row 0. With a colour, margins and rows outside the bitmap take that colour.
        if (fillcolor == plat::clnone) {
            if (height <= 0 || width <= 0) {
                std::fill(out, out + n, pixeltriple{});
                return true;
            }
            const pixeltriple* pixels = source(std::clamp(row, 0, height - 1));
            std::copy(pixels, pixels + width, out + leftmargin);
            std::fill(out, out + leftmargin, pixels[0]);
            std::fill(out + leftmargin + width, out + n, pixels[width - 1]);
        } else {
            std::fill(out, out + n, fill);
            if (row >= 0 && row < height && width > 0) std::copy(source(row), source(row) + width, out + leftmargin);
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void tdynamicfiletime::sortindex(bool) {}

void tdynamicobject::freeat(int index) {
    if (index < 0 || index >= count() || items()[index] == nullptr) return;
    tobjectex* object = items()[index];
    // The slot is cleared first, so code run by the object's destructor no longer finds it in the
    // list.
    items()[index] = nullptr;
    freeobj(object);
}

void tdynamicobject::freeall() {
    for (int i = 0; i < count(); ++i)
        freeat(i);
}

// ---- strings

tdynamicstring::tdynamicstring() : tdynamiclist(static_cast<int>(sizeof(std::string*)), false) {}

tdynamicstring::~tdynamicstring() {
    // Needed here although the base destructor clears too: by then calls no longer reach this
    // class's freeitem, and the strings would leak.
    clear();
}

std::string* tdynamicstring::cell(int index) const {
    return reinterpret_cast<std::string**>(memory())[index];
}

void tdynamicstring::inititem(int index) {
    // The string exists before the hook runs, and freeitem calls the hook before disposing of it,
    // so both hooks see a live string.
    reinterpret_cast<std::string**>(memory())[index] = newpstring();
    tdynamiclist::inititem(index);
}

void tdynamicstring::freeitem(int index) {
    tdynamiclist::freeitem(index);
    disposepstring(reinterpret_cast<std::string**>(memory())[index]);
}

std::string tdynamicstring::item(int index) const {
    if (index < 0 || index >= count()) return {};
    const std::string* text = cell(index);
    return text ? *text : std::string();
}

void tdynamicstring::setitem(int index, const std::string& text) {
    try {
        if (!makeroom(index)) return;
        std::string*& slot = reinterpret_cast<std::string**>(memory())[index];
        if (slot == nullptr) slot = newpstring();
        if (slot) *slot = text;
    } catch (...) {
        swallowed();
    }
}

int tdynamicstring::indexof(int start, const std::string& text, bool casesensitive) const {
    if (start < 0 || start >= count()) return -1;
    for (int i = start; i < count(); ++i) {
        const std::string* s = cell(i);
        const std::string& value = s ? *s : std::string();
        if (casesensitive ? value == text : sametext(value, text)) return i;
    }
    return -1;
}

std::string tdynamicstring::gettext() const {
    int used = 0;
    std::string buffer;
    for (int i = 0; i < count(); ++i) {
        if (const std::string* s = cell(i)) bufferappend(used, buffer, *s);
        bufferappend(used, buffer, "\r\n");
    }
    bufferappend(used, buffer, "");
    return buffer;
}

void tdynamicstring::settext(const std::string& text) {
    // The old strings stay allocated beyond the count, and setitem writes into them again.
    setcount(0);
    int pos = 1;
    std::string line;
    while (nextline(pos, text, line))
        setitem(count(), line);
}

namespace {

// ASCII letters folded, then byte order.
int comparetext(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folding to upper case puts "_" after the letters, so "ab" sorts before "a_". A text that
        // begins another sorts first.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

void tdynamicstring::sortindex(bool ascending) {
    sortby(ascending, [this](int a, int b) {
        const std::string* x = cell(a);
        const std::string* y = cell(b);
        return comparetext(x ? *x : std::string(), y ? *y : std::string());
    });
}

// ---- names

tdynamicname::tdynamicname() : hashes_(new tdynamiccurrency()) {}

tdynamicname::~tdynamicname() {
    // Must come before hashes_ is freed, because this class's resize shrinks the hashes as well.
    clear();
    freeobj(hashes_);
}

// Both lists are resized even when the first one fails, and success needs both.
bool tdynamicname::resize(int count, int capacity, int itemsize, bool hooks) {
    const bool names = tdynamicstring::resize(count, capacity, itemsize, hooks);
    const bool hashes = hashes_ == nullptr || hashes_->resize(count, capacity, hashes_->itemsize(), hooks);
    return names && hashes;
}

void tdynamicname::shiftitems(int index, int n) {
    tdynamicstring::shiftitems(index, n);
    if (hashes_ == nullptr) return;
    // Range insertion grows the names' memory alone; the hashes follow here so that
    // both lists keep one entry per slot.
    if (hashes_->capacity() != capacity()) hashes_->resize(count(), capacity(), hashes_->itemsize(), true);
    hashes_->shiftitems(index, n);
}

void tdynamicname::setitem(int index, const std::string& text) {
    tdynamicstring::setitem(index, text);
    rehash(index);
}

// Hashes the text as stored, not as passed in, so the hash fits the entry even if the write did
// not happen.
void tdynamicname::rehash(int index) {
    if (index < 0 || index >= count()) return;
    hashes_->setitem(index, namehash(item(index)));
}

int tdynamicname::find(int start, const std::string& name) const {
    if (start < 0 || start >= count()) return -1;
    const int64_t h = namehash(name);
    int at = start;
    while (true) {
        at = hashes_->indexof(at, h);
        if (at < 0 || at >= capacity()) return -1;
        // Different names can share a hash, so the text decides, and a mismatch resumes at the
        // next slot. Names that differ only in case are found only if namehash gives them the same
        // value.
        if (sametext(item(at), name)) return at;
        ++at;
    }
}

void tdynamicnamelist::clear() {
    tdynamicname::clear();
    added_ = 0;
}

int tdynamicnamelist::findoradd(const std::string& name, bool unique, bool& added) {
    added = false;
    if (name.empty()) return -1;
    const int found = find(0, name);
    // With unique set, a name already present answers -1 like a failure; otherwise its index comes
    // back with added still false.
    if (found >= 0) return unique ? -1 : found;
    // An entry with an empty name counts as free and is reused before the list gets longer.
    int at = find(0, "");
    if (at < 0) at = count();
    setitem(at, name);
    if (item(at) != name) return -1; // no room could be made
    added = true;
    ++added_;
    return at;
}

int tdynamicnamelist::add(const std::string& name, bool unique) {
    bool added = false;
    return findoradd(name, unique, added);
}

bool tdynamicnamelist::addifabsent(const std::string& name) {
    bool added = false;
    findoradd(name, true, added);
    return added;
}

bool tdynamicnamelist::contains(const std::string& name) const {
    // Empty names are ruled out because free entries carry them.
    return !name.empty() && find(0, name) >= 0;
}

// ---- MIDI records

tmidirecord tdynamicmidiblock::item(int index) const {
    tmidirecord r;
    if (index < 0 || index >= count()) return r;
    const uint8_t* p = memory() + static_cast<size_t>(index) * recordsize;
    r.kind = p[0];
    r.value = p[1];
    r.velocity = p[2];
    // The time starts at byte 3 of the record, where an 8-byte value need not be aligned, so it is
    // copied instead of read through a pointer.
    std::memcpy(&r.time, p + 3, 8);
    return r;
}

void tdynamicmidiblock::setitem(int index, const tmidirecord& record) {
    if (!makeroom(index)) return;
    // Taken only after makeroom, which may move the block.
    uint8_t* p = memory() + static_cast<size_t>(index) * recordsize;
    p[0] = record.kind;
    p[1] = record.value;
    p[2] = record.velocity;
    std::memcpy(p + 3, &record.time, 8);
}

} // namespace tolvex
