// The ordered store of named text values: names found without regard to case through a
// 64-bit name hash, typed reads and writes, packing, and the parsers for query texts and
// multipart form data. Entries keep their index for life; cleared entries are reused.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tdynamicvars : public tobjectex {
public:
    tdynamicvars();
    ~tdynamicvars() override;

    // When set, reading an absent name shows an error naming the store by its title.
    bool reportmisses = false;
    std::string title;
    // When set, parsequery also keeps each undecoded value under its name + "_raw".
    bool keepraw = false;

    // The entry index of the name, -1 when absent; with add the value is stored too.
    int lookup(const std::string& name, const std::string& value, bool add);
    std::string get(const std::string& name);
    void set(const std::string& name, const std::string& value);
    int32_t getint(const std::string& name);
    void setint(const std::string& name, int32_t n);
    bool getbool(const std::string& name);
    void setbool(const std::string& name, bool flag);
    // Fixed point (x 10,000); halves round away from zero.
    int64_t getcurrency(const std::string& name);
    void setcurrency(const std::string& name, int64_t v);
    // x "|" y; without "|" y is 0.
    tpoint getpoint(const std::string& name);
    void setpoint(const std::string& name, const tpoint& point);
    void merge(tdynamicvars& other);
    void setgrowstep(int n);

    int count() const;
    int indexof(const std::string& name);
    bool exists(const std::string& name) { return indexof(name) >= 0; }
    bool findex(const std::string& name, int& index);
    std::string nameat(int index) const;
    std::string valueat(int index) const;
    std::string* valueref(int index);
    void clearat(int index);
    virtual void clear();

    void parsequery(const std::string& text);
    void parseformdata(const std::string& header, const std::string& body);

    bool packex(const std::string& signature, std::string& packed, std::string& error);
    bool pack(const std::string& signature, std::string& packed);
    bool unpackex(const std::string& signature, const std::string& packed, std::string& error, bool keep);
    bool unpack(const std::string& signature, const std::string& packed);

private:
    // The value list hands out references to its cells.
    class valuelist : public tdynamicstring {
    public:
        using tdynamicstring::cell;
    };
    std::string valuefor(int index, const std::string& name);

    tdynamiccurrency hashes_;
    tdynamicstring names_;
    valuelist values_;
};

} // namespace tolvex
