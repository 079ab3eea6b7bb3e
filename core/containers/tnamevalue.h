// An in-memory archive of named data entries, filled by the data I/O service from record
// archives, lists and text blocks. Names are found without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tio;

class tnamevalue : public tobjectex {
public:
    tnamevalue();
    ~tnamevalue() override;

    int kind() const { return kind_; }
    // 3 archive, 4 list, 5 text blocks; anything else stores 4.
    void setkind(int kind);

    // Unwraps the data into this archive, down to the target kind (negative: 4).
    bool load(int targetkind, const std::string& data, std::string& error);
    bool load(const std::string& data, std::string& error) { return load(-1, data, error); }

    int count() const { return names_.count(); }
    // Archives come from outside; this bounds how many names one may hold.
    int maxcount() const { return maxcount_; }
    void setmaxcount(int n);

    int indexof(const std::string& name) const;
    // The first entry with the name; for an empty name the first free entry; -1 when absent.
    int find(const std::string& name) const;
    // The entry of the name, a free entry or a new one at the end; -1 when full or empty.
    int add(const std::string& name);
    std::string data(const std::string& name) const;
    std::string* dataref(int index);
    std::string nameat(int index) const;
    // Frees an entry: its name and data become empty.
    void clearat(int index);

    std::string names() const { return namelist("\r\n", false); }
    // Every non-empty name and the separator; display shortens names for people to read.
    std::string namelist(const std::string& separator, bool display) const;
    // The first name that the include list passes and the exclude list does not; -1 for none.
    int findmask(const std::string& include, const std::string& exclude) const;

private:
    class datalist : public tdynamicstring {
    public:
        using tdynamicstring::cell;
    };
    std::unique_ptr<tio> io_;
    tdynamicname names_;
    datalist data_;
    int kind_ = 4;
    int maxcount_;
};

} // namespace tolvex
