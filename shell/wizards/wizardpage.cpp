/*
 * Builds a wizard page and moves it from step to step. buildpage has to run first: it puts the
 * page into the form's page set and creates the panes, the two viewers and the three buttons.
 * showstep then collects the fields of the form on display, asks the derived class for new markup
 * and sets the buttons to match. The values, the step and the control pointers are the state these
 * methods share; a control that could not be created stays null and is passed over.
 */
#include "shell/wizards/wizardpage.h"

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpages.h"

#include <algorithm>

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

twizardpage::twizardpage(tvirtualform* owner) : tvirtualpagevsplit(owner) {}

bool twizardpage::buildpage(const std::string& caption, const std::string& hint) {
    auto* pages = form != nullptr ? dynamic_cast<tvirtualpages*>(form->pageset) : nullptr;
    if (pages == nullptr) {
        showerror("Invalid control");
        if (form != nullptr && form->rootpage != nullptr) setparent(form->rootpage); // still freed with it
        return false;
    }
    int slot = -1;
    pages->addpage(caption, builtinicon("*setup32*"), slot, this, tvirtualpages::kindpage, tolvex::hinttext(hint));
    actions.filldefaults(this);
    createpanes(false, false);
    setsplitsize(buttonrowheight);
    fillheight = 1;
    for (tvirtualpage* p : {firstpane, secondpane})
        if (p != nullptr) p->border = 0;
    if (firstpane != nullptr) {
        innersplit = dynamic_cast<tvirtualpagevsplit*>(firstpane->addchild("pagevsplit", "", {}, fill));
        if (innersplit != nullptr) {
            innersplit->createpanes(false, false);
            innersplit->setsidebyside(1);
            innersplit->setsplitsize(-panewidth);
            innersplit->fillheight = 1;
            leftviewer = embedwizardviewer(form, innersplit->firstpane);
            stepviewer = embedwizardviewer(form, innersplit->secondpane);
        }
    }
    if (secondpane != nullptr) {
        // One handler serves the three buttons, so buttonclick has to tell them apart by the
        // sender. It holds a plain pointer to the page, which must therefore be alive whenever a
        // button is clicked.
        const tnotifyevent click{
            [](void* self, tobjectex* sender) { static_cast<twizardpage*>(self)->buttonclick(sender); }, this};
        cancelbutton = dynamic_cast<tvirtualbutton*>(secondpane->addchild(
            "button", "", click, placeright, tolvex::hinttext("Cancel and close"), builtinicon("*cancel*")));
        nextbutton = dynamic_cast<tvirtualbutton*>(secondpane->addchild("button", "", click, placeright));
        backbutton = dynamic_cast<tvirtualbutton*>(secondpane->addchild("button", "", click, placeright));
    }
    return true;
}

// A name the form did not send keeps its earlier value, so answers from previous steps survive; a
// form field not listed in names is ignored.
void twizardpage::takefields(std::initializer_list<const char*> names) {
    if (stepviewer == nullptr) return;
    tdynamictext fields;
    fields.settext(stepviewer->formvalues());
    for (const char* name : names)
        if (fields.vars().exists(name)) values.set(name, fields.get(name));
}

void twizardpage::enablebuttons(bool flag) {
    for (tvirtualbutton* b : {cancelbutton, backbutton, nextbutton})
        if (b != nullptr) b->setenabled(flag);
}

// Back depends on backlast: with 2 it works on steps 1 and 2, and an override that leaves the 0
// keeps it off on every step. Next is enabled each time, which also lifts an earlier
// enablebuttons(false).
void twizardpage::setbuttons() {
    std::string caption, hint;
    int backlast = 0;
    nextcaption(caption, hint, backlast);
    if (nextbutton != nullptr) {
        nextbutton->setcaption(caption);
        nextbutton->hinttext = tolvex::hinttext(hint);
        nextbutton->setenabled(true);
    }
    if (backbutton != nullptr) {
        backbutton->setcaption("< " + captiontext("back"));
        backbutton->hinttext = tolvex::hinttext("Previous step");
        backbutton->setenabled(step >= 1 && step <= backlast);
    }
    if (cancelbutton != nullptr) {
        cancelbutton->setcaption(captiontext("cancel"));
        cancelbutton->setenabled(step < laststep);
    }
}

void twizardpage::showstep(int n) {
    try {
        if (form != nullptr) form->suspendpaint(true);
        // The step changes before takeformvalues, which therefore sees the new number while
        // stepviewer still holds the old form. The fields have to be read before showmarkup
        // replaces that form.
        step = std::clamp(n, 0, laststep);
        takeformvalues();
        if (leftviewer != nullptr) leftviewer->showmarkup(panemarkup("left"));
        if (stepviewer != nullptr) stepviewer->showmarkup(panemarkup("page" + std::to_string(step)));
        setbuttons();
        if (tabbutton != nullptr) tabbutton->setcaption(pagecaption());
        if (form != nullptr) {
            form->suspendpaint(false);
            form->arrange();
        }
    } catch (...) {
        // Painting was suspended above, and without the release here an exception would leave the
        // form frozen. The step keeps its new number.
        swallowed();
        if (form != nullptr) form->suspendpaint(false);
    }
}

} // namespace tolvex
