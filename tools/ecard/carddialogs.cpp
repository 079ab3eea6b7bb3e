// The card's settings dialog, graphical text and menu icon.
#include "tools/ecard/electroniccard.h"

namespace tolvex {

// Not built yet: the settings dialog and graphical text do nothing, and there is no menu icon.
void telectroniccard::settingsdialog() {}

void telectroniccard::addtext(int, int) {}

bool telectroniccard::overmenuicon(int, int) const { return false; }

} // namespace tolvex
