/*
 * Works on plain characters without touching the disk; stripext treats a dot in a folder name like
 * any other.
 */
#include "core/general/pathtexts.h"

#include <algorithm>

namespace tolvex {

std::string stripext(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int countslashes(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) { return c == '/' || c == '\\'; }));
}

} // namespace tolvex
