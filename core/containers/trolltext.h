// A ring of text lines of fixed size that keeps the most recent lines.
#pragma once

#include <string>
#include <vector>

#include "core/services/objectex.h"

namespace tolvex {

class trolltext : public tobjectex {
public:
    trolltext() = default;
    ~trolltext() override = default;

    int capacity() const { return static_cast<int>(lines_.size()); }
    // Another size empties the ring; the same size keeps its lines.
    void setcapacity(int size);
    void clear();
    // Overwrites the oldest line. The first line after a clear lands at index 1.
    void add(const std::string& line);

    // Index of the last line written; the oldest line is the one after it.
    int position() const { return position_; }
    // The line at an index, empty outside the ring.
    std::string line(int index) const;
    // The lines oldest first, each ended by CR LF; empty lines are left out.
    std::string text() const;

private:
    std::vector<std::string> lines_;
    int position_ = 0;
};

} // namespace tolvex
