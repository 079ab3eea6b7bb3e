// The options and information page. Only its place exists yet: the help tab of a program's page
// set holds it, but its options, information list and counters are not built; it shows an empty
// page.
#pragma once

#include "toolkit/pages/virtualpage.h"

namespace tolvex {

class tvirtualsysinfo : public tvirtualpage {
public:
    explicit tvirtualsysinfo(tvirtualform* owner) : tvirtualpage(owner) {}
};

} // namespace tolvex
