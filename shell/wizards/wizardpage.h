// The page scheme of the two wizards: the step pane and the step page side by side above a
// row of Cancel, Next and Back (flowing from the right in that order), the step shown in both
// viewers, and the outside actions.
#pragma once

#include "core/containers/tdynamictext.h"
#include "shell/wizards/wizardactions.h"
#include "toolkit/pages/virtualpagevsplit.h"

#include <initializer_list>
#include <string>

namespace tolvex {

class tpageviewer;
class tvirtualbutton;
class tvirtualpage;

// A page viewer of the plain preset filling the pane.
tpageviewer* embedwizardviewer(tvirtualform* form, tvirtualpage* pane);

class twizardpage : public tvirtualpagevsplit {
public:
    explicit twizardpage(tvirtualform* owner);

    int32_t laststep = 0;
    int32_t step = 0;
    tdynamictext values, pagesources;
    tvirtualpagevsplit* innersplit = nullptr;
    tvirtualbutton *cancelbutton = nullptr, *backbutton = nullptr, *nextbutton = nullptr;
    tpageviewer *leftviewer = nullptr, *stepviewer = nullptr;
    std::string pictureelement;
    twizardactions actions;

    // The markup of the pane ("left") or of a step page ("page" and the step).
    virtual std::string panemarkup(const std::string& name) = 0;
    // The step page's form fields merged into the values.
    virtual void takeformvalues() = 0;
    virtual void buttonclick(tobjectex* sender) = 0;
    // Shows a step (clamped to the steps) in both viewers with its buttons.
    void showstep(int n);

protected:
    // Adds the page to the form's page set and builds panes, viewers and buttons; false (after
    // the "Invalid control" error) without a page set.
    bool buildpage(const std::string& caption, const std::string& hint);
    // The step's Next caption and hint, and the last step Back is enabled on.
    virtual void nextcaption(std::string& caption, std::string& hint, int& backlast) = 0;
    virtual std::string pagecaption() = 0;
    // The form fields of these names merged into the values.
    void takefields(std::initializer_list<const char*> names);
    void enablebuttons(bool flag);

private:
    void setbuttons();
};

} // namespace tolvex
