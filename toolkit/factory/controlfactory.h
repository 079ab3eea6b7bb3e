// The control factory by type keyword: the table of keywords the toolkit knows, each with the
// class it makes and the settings it applies. tvirtualform::newcontrol (defined with the
// table) runs the whole making: the caption label, the control, the common finishing and the
// settings binding. Keywords the table does not know go to the shell's extension factory.
#pragma once

#include <cstdint>
#include <string>

namespace tolvex {

class tvirtualcontrol;

// The common last step of every made control: it takes its parent's paint freeze and initial
// visibility, the placement, is enabled and attached, and shown unless its visibility was set.
void initnewcontrol(tvirtualcontrol* control, uint8_t placement);

// Whether the table knows the keyword (any case); "HIDDEN" and "*" count as known.
bool isfactorykeyword(const std::string& keyword);

} // namespace tolvex
