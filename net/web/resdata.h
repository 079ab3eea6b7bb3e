// A resource data component: bound at construction to a text variable of its creator, it
// delivers the "value" property of a component stream into that variable.
#pragma once

#include <string>

#include "core/services/objectex.h"

namespace tolvex {

class tresdata : public tobjectex {
public:
    // Without a variable the program says "Unexpected error".
    tresdata(bool owned, std::string* variable);

    bool owned = false;

    void setvalue(const std::string& text);
    std::string getvalue() const;
    // Reads a component stream ("TPF0", class and object names, properties) and takes its
    // "value" text property; false when the stream does not read or holds no such property.
    bool readcomponent(const std::string& stream);

private:
    std::string* value_ = nullptr;
};

} // namespace tolvex
