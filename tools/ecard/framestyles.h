// The card's frame styles: a table of at most 20 (name in lower case, caption, band lines for
// the frame painter), filled with the ten built-in styles first.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

struct tframestyle {
    std::string name, caption, bands;
};

class tframestyles {
public:
    static constexpr int capacity = 20;
    // With the ten built-in styles.
    tframestyles();
    // Fills the first free slot; false when all are taken.
    bool registerframestyle(const std::string& name, const std::string& caption, const std::string& bands);
    // The index of the style (any case); 0, the first style, for an unknown name.
    int styleindex(const std::string& name) const;
    const tframestyle& style(int index) const { return styles_[size_t(index)]; }
    int count() const { return int(styles_.size()); }

private:
    std::vector<tframestyle> styles_;
};

} // namespace tolvex
