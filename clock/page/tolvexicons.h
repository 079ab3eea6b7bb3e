// The small pictures of the clock settings page, as text pictures.
#pragma once

#include <string>

namespace tolvex {

enum class pageicon {
    clock,      // a small dial: the dial tab and the dials list's rows
    clocklarge, // the settings tab
    intro,      // a chime row that starts with its introduction
    plain,      // a chime row without introduction or ending
    ending,     // a chime row that ends with its ending
    blank,      // a chime row without an ending in an ending-first style
    playchime,  // the play-chime link: two cells, animated
};

const std::string& tolvexicon(pageicon which);

} // namespace tolvex
