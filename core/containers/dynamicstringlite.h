// Many small texts packed a hundred to a block string: item i lives in block i div 100
// at a stored start and length (start 0 means an empty item). Within a block the texts
// stand in the order they were first given, not in index order.
#pragma once

#include "core/containers/dynamiclist.h"

namespace tolvex {

class tdynamicstringlite : public tobjectex {
public:
    static constexpr int blocksize = 100;

    tdynamicstringlite();
    ~tdynamicstringlite() override;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int growstep() const { return growstep_; }

    void setsize(int count, int capacity);
    void setcount(int n) { setsize(n, capacity_); }
    void makeroom(int index);
    void clear();
    void settext(const std::string& text); // empties, then appends each line
    std::string item(int index) const;
    virtual void setitem(int index, const std::string& text);
    std::string block(int index) const { return blocks_->item(index); }

private:
    tdynamicstring* blocks_;
    tdynamicinteger* starts_;
    tdynamicinteger* lengths_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growstep_;
};

} // namespace tolvex
