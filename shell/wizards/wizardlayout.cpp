/*
 * Builds the frame the wizards share and sets its buttons for a step. buildwizard() adds the page
 * to the form's page set, splits it into a main area and a button row, splits the main area again
 * for the two viewers, and hands the parts back in the layout. setwizardbuttons() then works on
 * that layout at each change of step.
 */
#include "shell/wizards/wizardlayout.h"

#include "toolkit/errorbox.h"
#include "core/general/textcodecs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/pages/virtualpagevsplit.h"

namespace tolvex {

namespace {

constexpr uint8_t fill = 3;
constexpr int plainpreset = 10;
constexpr int buttonrowheight = 36;
constexpr int panewidth = 140;

} // namespace

tpageviewer* embedwizardviewer(tvirtualform* form, tvirtualpage* pane) {
    if (form == nullptr || pane == nullptr) return nullptr;
    auto* viewer = tvirtualcontrol::create<tpageviewer>(form);
    if (viewer == nullptr) return nullptr;
    pane->embed(viewer);
    viewer->fillheight = 1;
    viewer->setpreset(plainpreset);
    return viewer;
}

bool buildwizard(tvirtualpagevsplit* page, const std::string& caption, const std::string& hint,
                 const tnotifyevent& click, twizardlayout& layout) {
    tvirtualform* form = page->form;
    // A form without a page set and a missing form both end up as null here, and so take the same
    // error path.
    auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
    if (pages == nullptr) {
        showerror("Invalid control");
        if (form != nullptr && form->rootpage != nullptr) page->setparent(form->rootpage); // still freed with it
        return false;
    }
    int slot = -1;
    pages->addpage(caption, builtinicon("*setup32*"), slot, page, tvirtualpages::kindpage, hinttext(hint));
    page->createpanes(false, false);
    page->setsplitsize(buttonrowheight);
    page->fillheight = 1;
    for (tvirtualpage* p : {page->firstpane, page->secondpane})
        if (p != nullptr) p->border = 0;
    if (page->firstpane != nullptr) {
        // If the child isn't a split page the cast gives null, and both viewers stay null while
        // the buttons are still built.
        layout.innersplit = dynamic_cast<tvirtualpagevsplit*>(page->firstpane->addchild("pagevsplit", "", {}, fill));
        if (tvirtualpagevsplit* inner = layout.innersplit) {
            inner->createpanes(false, false);
            inner->setsidebyside(1);
            inner->setsplitsize(-panewidth);
            inner->fillheight = 1;
            layout.leftviewer = embedwizardviewer(form, inner->firstpane);
            layout.stepviewer = embedwizardviewer(form, inner->secondpane);
        }
    }
    if (tvirtualpage* row = page->secondpane) {
        // The order of these three calls is the order on the screen, counted from the right edge.
        layout.cancelbutton = dynamic_cast<tvirtualbutton*>(
            row->addchild("button", "", click, placeright, hinttext("Cancel and close"), builtinicon("*cancel*")));
        layout.nextbutton = dynamic_cast<tvirtualbutton*>(row->addchild("button", "", click, placeright));
        layout.backbutton = dynamic_cast<tvirtualbutton*>(row->addchild("button", "", click, placeright));
    }
    return true;
}

// Each button is tested, since a part that could not be built is null in the layout. With laststep
// 4 and backlast 3, Back works on steps 1 to 3 and Cancel on steps 0 to 3.
void setwizardbuttons(const twizardlayout& layout, int step, int laststep, int backlast, const std::string& next,
                      const std::string& nexthint) {
    if (tvirtualbutton* b = layout.nextbutton) {
        b->setcaption(next);
        b->hinttext = hinttext(nexthint);
        b->setenabled(true);
    }
    if (tvirtualbutton* b = layout.backbutton) {
        b->setcaption("< " + captiontext("back"));
        b->hinttext = hinttext("Previous step");
        b->setenabled(step >= 1 && step <= backlast);
    }
    if (tvirtualbutton* b = layout.cancelbutton) {
        b->setcaption(captiontext("cancel"));
        b->setenabled(step < laststep);
    }
}

} // namespace tolvex
