// Growable arrays of equally sized elements. Every slot up to the capacity exists and is
// initialised (zero-filled, then inititem); the count says how many leading slots are in
// use. Sorting orders a separate index list and never moves the elements.
#pragma once

#include "core/services/objectex.h"
#include "imaging/pixels/colorvalues.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

// While positive, new lists take it as their grow step (owners that make many large
// lists at once raise it around those constructions and put the old value back).
extern int32_t defaultgrowstep;

class tdynamicinteger;

class tdynamiclist : public tobjectex {
public:
    using itemhook = std::function<void(tdynamiclist& list, int index)>;
    using swaphook = std::function<void(tdynamiclist& list, int first, int second)>;

    tdynamiclist();
    ~tdynamiclist() override;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int itemsize() const { return itemsize_; }
    int growstep() const { return growstep_; }
    int maxcapacity() const { return maxcapacity_; }
    bool plaindata() const { return plain_; }
    uint8_t* memory() const { return memory_; }

    itemhook oninititem;
    itemhook onfreeitem;
    swaphook onswap;

    virtual void inititem(int index);
    virtual void freeitem(int index);
    virtual bool resize(int count, int capacity, int itemsize, bool hooks);
    virtual void shiftitems(int index, int n);
    virtual void sortindex(bool ascending);
    virtual void clear();
    // Makes index usable; capacities become whole multiples of the grow step.
    virtual bool growto(int index);

    bool setsize(int count, int capacity, int itemsize);
    bool setcount(int n);
    bool setcapacity(int n);
    void setgrowstep(int n);
    bool insertrange(int index, int n);
    bool insert(int index);
    bool deleterange(int index, int n);
    bool del(int index);
    bool swap(int first, int second);
    bool foreachitem(int first, int last, const std::function<void(tdynamiclist&, int)>& routine);

    void sort(bool ascending);
    int sortedindex(int position) const;

    // Raw bytes of the used elements; plain-data lists only.
    std::string getbytes() const;
    void savebytes(std::string& out) const { out = getbytes(); }
    void setbytes(const std::string& data);
    void loadbytes(const std::string& data) { setbytes(data); }

protected:
    // Typed lists: the element size is fixed from the start.
    tdynamiclist(int itemsize, bool plain);
    // The index list ordered by compare(element a, element b) < 0, with the list's own
    // quick sort (equal elements do not keep their order).
    void sortby(bool ascending, const std::function<int(int, int)>& compare);
    tdynamicinteger* indexlist() const { return index_; }
    // Makes index a used slot for a setitem: false for a negative index or when the
    // list cannot grow; an index at or past the count raises the count to index + 1.
    bool makeroom(int index);

private:
    void quicksort(int left, int right, bool ascending, const std::function<int(int, int)>& compare);

    bool plain_ = false;
    uint8_t* memory_ = nullptr;
    int32_t growstep_ = 200;
    int32_t maxcapacity_ = 0x7FFFFFFF;
    int32_t itemsize_ = 1;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    bool fixedsize_ = false;
    tdynamicinteger* index_ = nullptr;
};

// The typed view and the accessors shared by the typed lists.
template <class T> class tdynamicvalues : public tdynamiclist {
public:
    T* items() const { return reinterpret_cast<T*>(memory()); }

    // The element, or the type's zero outside 0..count-1.
    T item(int index) const { return index >= 0 && index < count() ? items()[index] : T{}; }
    // Grows the list and raises the count when needed; a negative index is ignored.
    void setitem(int index, const T& value) {
        if (!makeroom(index)) return;
        items()[index] = value;
    }
    // The first index from start whose element equals value; -1 when none.
    int indexof(int start, const T& value) const {
        if (start < 0 || start >= count()) return -1;
        for (int i = start; i < count(); ++i)
            if (items()[i] == value) return i;
        return -1;
    }

protected:
    explicit tdynamicvalues(bool plain) : tdynamiclist(static_cast<int>(sizeof(T)), plain) {}
    void sortbyvalue(bool ascending) {
        const T* v = items();
        sortby(ascending, [v](int a, int b) { return v[a] < v[b] ? -1 : (v[b] < v[a] ? 1 : 0); });
    }
};

class tdynamicbyte : public tdynamicvalues<uint8_t> {
public:
    tdynamicbyte() : tdynamicvalues(true) {}
    char* chars() const { return reinterpret_cast<char*>(memory()); }
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
};

// Flags held as bytes, so that any raw byte loaded reads as a flag (non-zero is true).
class tdynamicboolean : public tdynamicvalues<uint8_t> {
public:
    tdynamicboolean() : tdynamicvalues(true) {}
    bool item(int index) const { return tdynamicvalues::item(index) != 0; }
    void setitem(int index, bool value) { tdynamicvalues::setitem(index, value ? 1 : 0); }
};

class tdynamicword : public tdynamicvalues<uint16_t> {
public:
    tdynamicword() : tdynamicvalues(true) {}
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
};

class tdynamicinteger : public tdynamicvalues<int32_t> {
public:
    tdynamicinteger() : tdynamicvalues(true) {}
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
    // The values joined by "," without blanks.
    std::string gettext() const;
    // Blanks, tabs and line breaks dropped, then each ","-separated item read with
    // texttoint; an empty item between two commas is 0, a trailing comma adds nothing.
    void settext(const std::string& text);
};

class tdynamicrgb : public tdynamiclist {
public:
    tdynamicrgb() : tdynamiclist(3, false) {}
    pixeltriple* items() const { return reinterpret_cast<pixeltriple*>(memory()); }
    // Within the capacity (the count is not consulted or changed); black outside.
    pixeltriple item(int index) const;
    void setitem(int index, const pixeltriple& value);
    // Row y of the picture with margins: a fill colour of clnone repeats the edge pixels
    // (the row clamped into the picture), any other colour fills the margins, and the
    // middle too when the row lies outside the picture. False when the picture is unusable.
    bool loadrow(plat::bitmap* bitmap, int row, int leftmargin, int rightmargin, int32_t fillcolor);
};

struct tpoint {
    int32_t x = 0, y = 0;
    bool operator==(const tpoint&) const = default;
};

class tdynamicpoint : public tdynamicvalues<tpoint> {
public:
    tdynamicpoint() : tdynamicvalues(true) {}
};

class tdynamiccurrency : public tdynamicvalues<int64_t> {
public:
    tdynamiccurrency() : tdynamicvalues(true) {}
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
};

class tdynamicdouble : public tdynamicvalues<double> {
public:
    tdynamicdouble() : tdynamicvalues(true) {}
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
};

class tdynamicdatetime : public tdynamicvalues<double> {
public:
    tdynamicdatetime() : tdynamicvalues(true) {}
    void sortindex(bool ascending) override { sortbyvalue(ascending); }
};

// A file time: 100-ns intervals since 1 January 1601, in two 32-bit halves.
struct tfiletime {
    uint32_t low = 0, high = 0;
    bool operator==(const tfiletime&) const = default;
};

class tdynamicfiletime : public tdynamicvalues<tfiletime> {
public:
    tdynamicfiletime() : tdynamicvalues(true) {}
    // Ordered by local date-time once the dates service converts file times; until then
    // the index list stays in identity order.
    void sortindex(bool ascending) override;
};

class tdynamicpointer : public tdynamicvalues<void*> {
public:
    tdynamicpointer() : tdynamicvalues(true) {}
};

class tdynamicnotifyevent : public tdynamicvalues<tnotifyevent> {
public:
    tdynamicnotifyevent() : tdynamicvalues(true) {}
};

// References to objects the list does not own; freeat and freeall free them explicitly.
class tdynamicobject : public tdynamicvalues<tobjectex*> {
public:
    tdynamicobject() : tdynamicvalues(false) {}
    void freeat(int index);
    void freeall(); // the count stays
};

// Each slot holds a counted heap cell with one string.
class tdynamicstring : public tdynamiclist {
public:
    tdynamicstring();
    ~tdynamicstring() override;

    void inititem(int index) override;
    void freeitem(int index) override;
    void sortindex(bool ascending) override;

    std::string item(int index) const;
    virtual void setitem(int index, const std::string& text);
    // The first index from start holding text; ASCII case ignored unless casesensitive.
    int indexof(int start, const std::string& text, bool casesensitive) const;
    std::string gettext() const; // every string followed by CR LF
    void settext(const std::string& text);

protected:
    std::string* cell(int index) const;
};

// Strings with a companion list of their name hashes, searched hash first.
class tdynamicname : public tdynamicstring {
public:
    tdynamicname();
    ~tdynamicname() override;

    bool resize(int count, int capacity, int itemsize, bool hooks) override;
    void shiftitems(int index, int n) override;
    void setitem(int index, const std::string& text) override;

    // The index of name (ASCII case ignored) at or after start; -1 when none.
    int find(int start, const std::string& name) const;
    void rehash(int index);
    const tdynamiccurrency& hashes() const { return *hashes_; }

private:
    tdynamiccurrency* hashes_;
};

class tdynamicnamelist : public tdynamicname {
public:
    tdynamicnamelist() = default;
    ~tdynamicnamelist() override { clear(); }

    void clear() override;
    int addedcount() const { return added_; }

    // The index of the name, or the name stored in the first empty entry (else at the
    // end) with added set; -1 for an empty name, or for a present one when unique.
    int findoradd(const std::string& name, bool unique, bool& added);
    int add(const std::string& name, bool unique);
    int addunique(const std::string& name) { return add(name, true); }
    bool addifabsent(const std::string& name);
    bool contains(const std::string& name) const;

private:
    int32_t added_ = 0;
};

// The MIDI player's event record, packed into 11 bytes: kind, value and velocity bytes, then
// the event's time (fixed-point milliseconds from the start of the file).
struct tmidirecord {
    uint8_t kind = 0;     // 0 note, 1 pan, 2 volume, 3 sustain, 4 modulation, 5 end of track
    uint8_t value = 0;    // note number or controller value
    uint8_t velocity = 0; // notes only; 0 is a note off
    int64_t time = 0;
    bool operator==(const tmidirecord&) const = default;
};

class tdynamicmidiblock : public tdynamiclist {
public:
    static constexpr int recordsize = 11;
    tdynamicmidiblock() : tdynamiclist(recordsize, false) {}
    tmidirecord item(int index) const;
    void setitem(int index, const tmidirecord& record);
};

} // namespace tolvex
