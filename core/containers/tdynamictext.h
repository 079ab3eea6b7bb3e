// The text form of a name/value store: lines of a name, ": " and a value, each ended by
// CR LF. Every settings, style, mode and page-state text of the program uses it.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers/tdynamicvars.h"

namespace tolvex {

class tdynamictext : public tobjectex {
public:
    tdynamictext() = default;
    ~tdynamictext() override = default;

    tdynamicvars& vars() { return vars_; }

    std::string get(const std::string& name) { return vars_.get(name); }
    void set(const std::string& name, const std::string& value) { vars_.set(name, value); }
    int32_t getint(const std::string& name) { return vars_.getint(name); }
    void setint(const std::string& name, int32_t n) { vars_.setint(name, n); }
    bool getbool(const std::string& name) { return vars_.getbool(name); }
    void setbool(const std::string& name, bool flag) { vars_.setbool(name, flag); }
    int64_t getcurrency(const std::string& name) { return vars_.getcurrency(name); }
    void setcurrency(const std::string& name, int64_t v) { vars_.setcurrency(name, v); }
    bool pack(const std::string& signature, std::string& packed) { return vars_.pack(signature, packed); }
    bool unpack(const std::string& signature, const std::string& packed) { return vars_.unpack(signature, packed); }
    void clear() { vars_.clear(); }

    // Entries in order, named ones only; a value is written up to its first line feed.
    std::string gettext();
    // Stores every line that holds ": " (split at the first one, nothing trimmed).
    void readtext(const std::string& text, bool emptyfirst);
    void settext(const std::string& text) { readtext(text, true); }

private:
    tdynamicvars vars_;
};

} // namespace tolvex
