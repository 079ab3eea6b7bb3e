// An include and an exclude set of file-name masks: a name passes when the include set
// (if any) matches it and the exclude set (if any) does not.
#pragma once

#include <memory>
#include <string>

#include "core/containers/tmasks.h"

#include "core/services/objectex.h"

namespace tolvex {

class tdualmask : public tobjectex {
public:
    tdualmask() = default;
    ~tdualmask() override = default;

    // Both sets place these around each of their masks and take the flag when next set.
    std::string prefix, suffix;
    bool matchfullpath = false;

    // A non-empty text makes the set exist and gives it the ";"-separated list; an empty
    // text removes the set.
    virtual void setmasks(const std::string& include, const std::string& exclude);
    virtual bool matches(const std::string& name) const;

    const TMasks* include() const { return include_.get(); }
    const TMasks* exclude() const { return exclude_.get(); }

private:
    void setset(std::unique_ptr<TMasks>& set, const std::string& text);
    std::unique_ptr<TMasks> include_, exclude_;
};

// A new dual mask with these lists; nullptr when it cannot be made.
tdualmask* newdualmask(const std::string& include, const std::string& exclude);

} // namespace tolvex
