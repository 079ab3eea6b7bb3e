// Children made through the form's factory, and links.
#include "core/diag/swallowed.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

// Lets a control create children inside itself. The first two methods hand the work to the form's
// factory with this control as parent, while addlink builds and attaches its link directly. Each
// returns null when the control has no form or is being destroyed, so callers must check the
// result.
tvirtualcontrol* tvirtualcontrol::addchild(const std::string& keyword, const std::string& caption,
                                           const tnotifyevent& handler, uint8_t placement, const std::string& hint,
                                           const std::string& glyph) {
    if (form == nullptr || dying) return nullptr;
    return form->addcontrol(keyword, caption, glyph, hint, placement, this, handler);
}

// Differs from addchild in passing a slot, a value type, a default text and limits on to the
// form's newcontrol.
tvirtualcontrol* tvirtualcontrol::addsettingchild(const std::string& keyword, const std::string& caption,
                                                  const std::string& limits, const std::string& defaulttext, int type,
                                                  int slot, const tnotifyevent& handler, uint8_t placement,
                                                  const std::string& hint, const std::string& glyph) {
    if (form == nullptr || dying) return nullptr;
    return form->newcontrol(keyword, caption, glyph, hint, placement, this, handler, slot, type, defaulttext, limits);
}

tvirtualcontrol* tvirtualcontrol::addlink(const std::string& caption, const std::string& glyph,
                                          const tnotifyevent& handler, const std::string& hint, bool fromright) {
    if (form == nullptr || dying) return nullptr;
    try {
        tvirtuallink* link = create<tvirtuallink>(form);
        if (link == nullptr) return nullptr;
        link->colors = colors;
        link->placement = fromright ? placeright : placeleft;
        // A link with only a glyph takes no gap after it, while one with a caption keeps 2 pixels
        // from its neighbour.
        link->gapafter = caption.empty() ? 0 : 2;
        link->setcaption(caption);
        if (!glyph.empty()) link->setglyph(glyph);
        link->onclick = handler;
        link->hinttext = hint;
        // A negative result means the list did not take the link, so it is freed here and the
        // caller gets null.
        if (children->add(link, true) < 0) {
            tvirtualcontrol* unused = link;
            freecontrol(unused);
            return nullptr;
        }
        // Set only after the list has accepted the link, so a rejected one is not tied to this
        // control here.
        link->parent = this;
        link->setvisible(true);
        link->enabled = 1;
        link->detached = 0;
        return link;
    } catch (...) {
        // An exception ends here and becomes a null result, the same answer as for the other
        // failures.
        swallowed();
        return nullptr;
    }
}

} // namespace tolvex
