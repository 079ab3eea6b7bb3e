// The diagnostics service; bare until the diagnostics unit fills it in.
#pragma once

#include "core/services/rootobject.h"

#include <string>

namespace tolvex {

class tdebug : public trootobject {
public:
    // The small window whose height follows its text; an empty text closes it. Until the
    // diagnostics windows exist the text is only kept.
    void showfittedtext(const std::string& text) { fittedtext = text; }
    std::string fittedtext;
};

} // namespace tolvex
