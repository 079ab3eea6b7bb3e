// The managed page: a page defined by a text of name and value lines and bound to a settings
// slot; the base of the managed server page and the alert sound chooser.
#pragma once

#include <memory>

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tdynamictext;

class tmanaged : public tvirtualpage {
public:
    // The definition's first character separates its lines (unless it is already a line
    // feed); a negative slot shows "Index out of range" and the page is still made.
    tmanaged(tvirtualform* owner, const std::string& definitiontext, int slot);
    ~tmanaged() override;

    std::unique_ptr<tdynamictext> definition; // until the descendant's constructor frees it

    // The class name missing definition names are reported under.
    virtual std::string classname() const { return "tmanaged"; }
    void freedefinition();
};

} // namespace tolvex
