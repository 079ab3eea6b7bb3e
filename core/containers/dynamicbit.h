// A bit array over a byte list: bit i is bit i mod 8 (least significant first) of byte i div 8.
#pragma once

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tdynamicbit : public tobjectex {
public:
    tdynamicbit();
    ~tdynamicbit() override;

    int bitcount() const { return bitcount_; }
    tdynamicbyte& bytes() { return *bytes_; }

    // Sizes the byte list to ceil(n / 8) bytes as both count and capacity.
    void setbitcount(int n);
    bool getbit(int index) const;
    // Past the bit count the array grows by the byte list's grow step in bits.
    void setbit(int index, bool value);
    // The bytes up to the bit count (clamped to the capacity): store masks after
    // setbitcount, or a grown array gives its whole capacity.
    std::string getbytes();
    void savebytes(std::string& out) { out = getbytes(); }
    // The bit count becomes 8 x the bytes loaded.
    void setbytes(const std::string& data);
    void loadbytes(const std::string& data) { setbytes(data); }

private:
    int32_t bitcount_ = 0;
    tdynamicbyte* bytes_;
};

} // namespace tolvex
