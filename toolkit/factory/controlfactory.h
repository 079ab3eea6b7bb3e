// The control factory: a control by its type keyword (any case). The keywords of the controls
// the toolkit has so far; an unknown keyword makes nothing.
#pragma once

#include <string>

namespace tolvex {

class tvirtualcontrol;
class tvirtualform;

tvirtualcontrol* makecontrol(tvirtualform* form, const std::string& keyword);

} // namespace tolvex
