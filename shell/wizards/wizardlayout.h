// The page scheme of the two wizards: the step pane and the step page side by side above a
// row of Cancel, Next and Back, flowing from the right in that order.
#pragma once

#include "core/services/objectex.h"

#include <string>

namespace tolvex {

class tpageviewer;
class tvirtualbutton;
class tvirtualform;
class tvirtualpage;
class tvirtualpagevsplit;

struct twizardlayout {
    tvirtualpagevsplit* innersplit = nullptr;
    tpageviewer *leftviewer = nullptr, *stepviewer = nullptr;
    tvirtualbutton *cancelbutton = nullptr, *nextbutton = nullptr, *backbutton = nullptr;
};

// A page viewer of the plain preset filling the pane.
tpageviewer* embedwizardviewer(tvirtualform* form, tvirtualpage* pane);
// Adds the wizard to the form's page set and builds its panes and buttons; false (after the
// "Invalid control" error) without a page set.
bool buildwizard(tvirtualpagevsplit* page, const std::string& caption, const std::string& hint,
                 const tnotifyevent& click, twizardlayout& layout);
// The button texts and states of a step: Next's caption and hint, Back enabled on the middle
// steps (from 1 to backlast), Cancel before the last step.
void setwizardbuttons(const twizardlayout& layout, int step, int laststep, int backlast, const std::string& next,
                      const std::string& nexthint);

} // namespace tolvex
