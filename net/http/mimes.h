// The MIME table: file extensions to MIME types for every reply header, and back.
#pragma once

#include "core/containers/tdynamicvars.h"
#include "core/services/rootobject.h"

#include <string>

namespace tolvex {

class tmimes : public trootobject {
public:
    tmimes();
    ~tmimes() override = default;

    // An empty name reads as "<none>"; a name with exactly one "/" or "\" is a type already;
    // else the extension's type (any case), the "<notfound>" type for an unknown one, then
    // the default type, then "text/html".
    void mimetype(const std::string& name, const std::string& defaulttype, std::string& type);
    std::string typeof(const std::string& name, const std::string& fallback);
    // The type by extension, and the extension ("<none>" for an empty one) by type.
    void add(const std::string& extension, const std::string& type);
    // "extension=type" lines; a line without "=" adds the extension with an empty type.
    void loadlist(const std::string& text);
    void clear();
    static void defaultlist(std::string& text);
    void reset();
    // The extension last listed for the type, empty when none.
    std::string extensionof(const std::string& type);

private:
    tdynamicvars types_;
    tdynamicvars extensions_;
};

} // namespace tolvex
