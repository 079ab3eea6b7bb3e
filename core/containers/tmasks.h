// A compiled list of file-name masks with "*" and "?", separated by ";" or line breaks.
// Two of them form the include and exclude sets of a tdualmask.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/services/objectex.h"

namespace tolvex {

class TMasks : public tobjectex {
public:
    static constexpr int maxmasks = 500;

    TMasks();
    ~TMasks() override = default;

    const std::string& masks() const { return masks_; }
    void setmasks(const std::string& text);
    const std::string& defaultmasks() const { return defaultmasks_; }
    void setdefaultmasks(const std::string& text);
    const std::string& extramasks() const { return extramasks_; }
    void setextramasks(const std::string& text) { extramasks_ = text; }

    // Set by tdualmask before the lists; clear means only a path's last element is looked at.
    bool matchfullpath = false;
    std::string prefix, suffix;
    std::function<void(TMasks*)> onchange;

    // With matchfullpath the text unchanged, else its part after the last "\" or "/".
    std::string namepart(const std::string& text) const;
    // The mask upper-cased and cut into tokens, one a line: "*", "?" and runs of other bytes.
    static std::string tokenize(const std::string& mask);
    static bool isall(const std::string& mask);

    void compile();
    void changed();
    bool matches(const std::string& name) const;

    bool matchall() const { return matchall_; }
    int count() const { return static_cast<int>(compiled_.size()); }

private:
    struct mask {
        std::vector<std::string> tokens;
        int16_t slashes = 0;
        bool endsslash = false;
    };
    static std::vector<std::string> tokens(const std::string& mask);
    static bool matchtokens(const std::string& name, const std::vector<std::string>& tokens);

    std::string defaultmasks_ = "*", masks_, extramasks_;
    std::vector<mask> compiled_;
    bool matchall_ = false;
};

} // namespace tolvex
