#include "core/containers/tnamevalue.h"

#include <algorithm>

#include "core/containers/tdualmask.h"
#include "core/general/pathtexts.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"

namespace tolvex {

namespace {
// Far beyond any archive the program writes; outside data cannot make more names.
constexpr int defaultmaxcount = 1000000;
} // namespace

tnamevalue::tnamevalue() : io_(newio()), maxcount_(defaultmaxcount) {}

tnamevalue::~tnamevalue() = default;

void tnamevalue::setkind(int kind) {
    kind_ = kind == 3 || kind == 4 || kind == 5 ? kind : 4;
}

void tnamevalue::setmaxcount(int n) {
    maxcount_ = std::clamp(n, 0, defaultmaxcount);
}

bool tnamevalue::load(int targetkind, const std::string& data, std::string& error) {
    if (!io_) {
        error = "Out of memory";
        return false;
    }
    try {
        std::string work = data;
        return io_->unwrap(work, this, targetkind < 0 ? 4 : targetkind, error);
    } catch (...) {
        error = "Out of memory";
        return false;
    }
}

int tnamevalue::indexof(const std::string& name) const {
    return name.empty() ? -1 : find(name);
}

int tnamevalue::find(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (name.empty() ? names_[i].empty() : sametext(names_[i], name)) return static_cast<int>(i);
    return -1;
}

int tnamevalue::add(const std::string& name) {
    if (name.empty()) return -1;
    try {
        int index = find(name);
        if (index >= 0) return index;
        index = find(std::string());
        if (index >= 0) {
            names_[static_cast<size_t>(index)] = name;
            data_[static_cast<size_t>(index)].clear();
            return index;
        }
        if (count() >= maxcount_) return -1;
        names_.push_back(name);
        data_.emplace_back();
        return count() - 1;
    } catch (...) {
        return -1;
    }
}

std::string tnamevalue::data(const std::string& name) const {
    const int index = indexof(name);
    return index >= 0 ? data_[static_cast<size_t>(index)] : std::string();
}

std::string* tnamevalue::dataref(int index) {
    return index >= 0 && index < count() ? &data_[static_cast<size_t>(index)] : nullptr;
}

std::string tnamevalue::nameat(int index) const {
    return index >= 0 && index < count() ? names_[static_cast<size_t>(index)] : std::string();
}

void tnamevalue::clearat(int index) {
    if (index < 0 || index >= count()) return;
    names_[static_cast<size_t>(index)].clear();
    data_[static_cast<size_t>(index)].clear();
}

std::string tnamevalue::namelist(const std::string& separator, bool display) const {
    std::string list;
    try {
        for (const auto& name : names_) {
            if (name.empty()) continue;
            std::string shown = name;
            if (display) {
                const size_t cut = shown.find_last_of("\\:");
                if (cut != std::string::npos) shown.erase(0, cut + 1);
                shown = stripext(shown);
                if (shown.empty()) continue;
            }
            list += shown + separator;
        }
    } catch (...) {
    }
    return list;
}

int tnamevalue::findmask(const std::string& include, const std::string& exclude) const {
    try {
        tdualmask mask;
        mask.setmasks(include, exclude);
        for (size_t i = 0; i < names_.size(); ++i)
            if (!names_[i].empty() && mask.matches(names_[i])) return static_cast<int>(i);
    } catch (...) {
    }
    return -1;
}

} // namespace tolvex
