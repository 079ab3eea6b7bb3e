// What the page viewer's forms need of their file fields, whose chooser lives with the
// built-in tools: the chosen file, the text shown until one is chosen, and whether the field
// starts where the last such field ended.
#pragma once

#include <string>

namespace tolvex {

class tfilefield {
public:
    virtual ~tfilefield() = default;
    // The file the user chose; empty until then.
    virtual std::string chosenfile() const = 0;
    virtual void setplaceholder(const std::string& text) = 0;
    // Start from the last chosen file and filter of every field with the flags set.
    virtual void setmemory(bool file, bool filter) = 0;
};

} // namespace tolvex
