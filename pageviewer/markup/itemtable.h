// The document item table: every shown page as a flat list of items held as parallel columns,
// one per property, indexed by item number. Texts that many items share (the link a run of
// words lies in, an image address, a filter list) are kept once per distinct value, so a long
// link over many words costs its length once, not once per word.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tolvex {

class tbitmapenhanced;
class tvirtualcontrol;

// Item kinds; those above 100 and below 256 are visible.
enum : uint8_t {
    itemnone = 0,
    itemtabstop = 1,
    itemwrapon = 8,
    itemwrapoff = 9,
    itemhiddenfield = 10,
    itemanchor = 11,
    itemword = 101,
    itemimagekind = 102,
    itemrule = 103,
    itemlinebreak = 104,
    itemblockbreak = 105,
    itemformcontrol = 106,
};

// A column of texts where equal values share one stored copy.
class tsharedtexts {
public:
    const std::string& at(size_t index) const { return pool_[ids_[index]]; }
    void set(size_t index, std::string_view text) { setid(index, intern(text)); }
    // The id of a text, stored once; an id set on many items costs one hash of the text.
    uint32_t intern(std::string_view text);
    void setid(size_t index, uint32_t id) {
        if (index < ids_.size()) ids_[index] = id;
    }
    void resize(size_t count) { ids_.resize(count, 0); }
    void emplace_back() { ids_.push_back(0); } // one more empty text
    void clear();
    size_t size() const { return ids_.size(); }
    size_t distinct() const { return pool_.size(); }

private:
    std::vector<uint32_t> ids_;
    std::deque<std::string> pool_{std::string()}; // id 0 is the empty text
    std::unordered_map<std::string_view, uint32_t> index_{{std::string_view(), 0}};
};

struct titemtable {
    std::vector<uint8_t> itemmarks, itemkind, itemalign, itemvalign, itemimagealign, itempercent, itemfont;
    std::vector<int32_t> itemwidth, itemheight, itemform;
    std::vector<uint8_t> itemblink, itemislink, itemhover, itemselected, itemdirty, itemonscreen;
    tsharedtexts itemfilters, itemnote, itemtext, itemname, itemsrc, itemrawsrc, itemlink;
    std::vector<uint32_t> itemcolor, itemaltcolor;
    std::vector<int32_t> itemx, itemy, itemhspace, itemvspace;
    // Few items carry an object, so the two object columns hold only those that do.
    std::unordered_map<int32_t, tbitmapenhanced*> itemimage;
    std::unordered_map<int32_t, tvirtualcontrol*> itemcontrol;
    std::vector<int32_t> itemstatus;

    size_t count() const { return itemkind.size(); }
    // Grows every column by count items set to 0, false, empty or no object.
    void grow(size_t count);
    void clear();
    // One line per item, columns that differ from an empty item as name=value: for tests.
    // Widths and heights measured from fonts (words, line breaks) only when asked.
    std::string dump(bool textmetrics = false) const;

private:
    // Every column but the two object columns, each handed to f.
    template <class F> void eachcolumn(F&& f) {
        for (auto* c : {&itemmarks, &itemkind, &itemalign, &itemvalign, &itemimagealign, &itempercent, &itemfont,
                        &itemblink, &itemislink, &itemhover, &itemselected, &itemdirty, &itemonscreen})
            f(*c);
        for (auto* c : {&itemwidth, &itemheight, &itemform, &itemx, &itemy, &itemhspace, &itemvspace, &itemstatus})
            f(*c);
        for (auto* c : {&itemcolor, &itemaltcolor})
            f(*c);
        for (auto* c : {&itemfilters, &itemnote, &itemtext, &itemname, &itemsrc, &itemrawsrc, &itemlink})
            f(*c);
    }
};

} // namespace tolvex
