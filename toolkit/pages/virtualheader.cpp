/*
 * Paints the title bar of a window and builds the header page that stacks it above the help strip.
 * The bar registers for the form's activation and font events when constructed and withdraws when
 * destroyed. Painting takes its colours, icon, caption and button positions afresh each time, so
 * nothing is kept between paints. The header page adds both rows through the form and afterwards
 * only decides whether the help strip shows.
 */
#include "toolkit/pages/virtualheader.h"

#include <algorithm>

#include "core/diag/swallowed.h"
#include "core/general/colors.h"
#include "core/native/icon.h"
#include "core/startup/programvalues.h"
#include "imaging/effects/gradients.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/draws/captionrow.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/helpstrip.h"
#include "toolkit/popups/poplist.h"
#include "toolkit/popups/popmenu.h"

namespace tolvex {

// Exceptions end here. If makechildren throws, the bar still exists but the handlers assigned
// after it are not set.
tvirtualhead::tvirtualhead(tvirtualform* owner) : tvirtualcontrol(owner) {
    heightmode = 0;
    colors = &titlecolors;
    buffered = 1;
    cursorkind = 1;
    highlightbackground = 0;
    try {
        makechildren();
        ondoubleclick = notifyof<&tvirtualhead::toggledisplay>(this);
        oncontext = notifyof<&tvirtualhead::oncontextevent>(this);
        if (form != nullptr) {
            form->onactivation = notifyof<&tvirtualhead::onformstate>(this);
            form->onfontchange = notifyof<&tvirtualhead::onformfont>(this);
        }
    } catch (...) {
        swallowed();
    }
}

tvirtualhead::~tvirtualhead() {
    try {
        teardown();
        // The form has one slot for each event, so a slot is emptied only while it still holds
        // this bar's handler. A handler that another control has put there since stays in place.
        if (form != nullptr && form->onactivation == notifyof<&tvirtualhead::onformstate>(this))
            form->onactivation = {};
        if (form != nullptr && form->onfontchange == notifyof<&tvirtualhead::onformfont>(this))
            form->onfontchange = {};
        if (categorylist != nullptr) categorylist->endmodal(2);
        categorylist = nullptr;
        if (optionsmenu != nullptr) optionsmenu->endmodal(2);
        optionsmenu = nullptr;
        // A menu still showing ends; the showing frees it.
        *alive_ = false;
        if (launchmenu != nullptr) launchmenu->endmodal(2);
        launchmenu = nullptr;
        delete icon;
        icon = nullptr;
    } catch (...) {
        swallowed();
    }
}

void tvirtualhead::paintborder(plat::canvas& canvas) {
    if (highlightframe) {
        // A bar without a form counts as inactive, the same test that paint uses, so frame and
        // background agree.
        const bool inactive = form == nullptr || !form->active || !isenabled();
        canvas.pen.color = inactive ? colors->disable : colors->background;
    }
    tvirtualcontrol::paintborder(canvas);
}

void tvirtualhead::paint(plat::canvas& canvas) {
    try {
        const bool inactive = form == nullptr || !form->active || !isenabled();
        const tcolor back = inactive ? colors->disable : colors->background;
        const tcolor text = inactive ? colors->fontdisable : colors->font;
        const plat::rect client = clientrect();
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = back;
        if (!enhancedlook) {
            canvas.fillrect(client);
        } else {
            // A vertical gradient from 25 percent lighter to 25 percent darker.
            std::string error;
            // Both sides are at least 1, so a bar of zero width or height still asks for a valid
            // bitmap. If the bitmap or the gradient fails, the flat fill takes over.
            countedbitmap strip = newbitmap24(std::max(client.width(), 1), std::max(client.height(), 1));
            if (strip && paintcolorgradient(strip.get(), back, 25, 25, false, error))
                canvas.draw(0, 0, *strip);
            else
                canvas.fillrect(client);
        }
        // Without an icon of its own the head bar shows the application's icon.
        const bool ownicon = icon != nullptr && !icon->isempty();
        // An own icon 48 pixels wide puts the text at 53; the application icon gets a fixed 37.
        const int textleft = ownicon ? icon->cellwidth() + 5 : 37;
        canvas.font.size = -std::min(clientheight(), 30);
        canvas.font.style = 0;
        canvas.font.color = text;
        canvas.brush.style = plat::brushstyle::clear;
        // The title ends before the buttons on the right, with an ellipsis when it is cut.
        int right = clientwidth();
        // The leftmost child that takes up room sets the limit. In a 500 pixel bar with buttons at
        // 460 and 420, right becomes 420, and with textleft 37 the title gets 420 - 37 - 2 = 381
        // pixels.
        if (children)
            for (int i = 0; i < children->count(); ++i)
                if (const tvirtualcontrol* c = children->item(i); c->visible && !c->dying && c->width > 0)
                    right = std::min(right, c->left);
        const std::string whole = displaycaption();
        const std::string title = fitwithellipsis(canvas, whole, right - textleft - 2);
        const int th = canvas.textheight("#");
        canvas.textout(textleft, (clientheight() - th) / 2, title);
        // The product name follows only a title that was not cut, since a cut one has already used
        // the space.
        if (apptitle != productname && !apptitle.empty() && title == whole) {
            // Measured before the font shrinks on the next line; afterwards the width would no
            // longer match the title as drawn.
            const int x = textleft + canvas.textwidth(title);
            canvas.font.size = -10;
            const std::string suffix = " " + productname + (hostlink.empty() ? "" : "^");
            canvas.textout(x, clientheight() - canvas.textheight("#") - 2, suffix);
        }
        canvas.brush.style = plat::brushstyle::solid;
        if (ownicon)
            icon->draw(&canvas, {3, (clientheight() - icon->cellheight()) / 2, icon->cellwidth(), icon->cellheight()},
                       false, glyphpixelfilter(glyphfilter()), back, plat::clnone);
        else if (!applicationicon.empty())
            applicationicon.draw(canvas, 3, 0);
    } catch (...) {
        swallowed();
    }
}

void tvirtualhead::seticon(const std::string& picture) {
    setcontrolpicture(icon, this, picture);
}

// Without a form no rows are made and both pointers stay null. The final call applies the current
// help setting to the new strip.
tvirtualheader::tvirtualheader(tvirtualform* owner) : tvirtualpage(owner) {
    heightmode = 9;
    border = 0;
    cornerstyle = 2;
    if (form == nullptr) return;
    head = static_cast<tvirtualhead*>(form->addcontrol(this, "head", productname, placerow));
    helpstrip = dynamic_cast<thelpstrip*>(form->addcontrol(this, "help", "", placerow));
    if (helpstrip != nullptr) helpstrip->cornerstyle = 2;
    settingsnotify(3);
}

void tvirtualheader::settingsnotify(int phase) {
    // The strip needs both the program-wide setting and this header's own flag; either one alone
    // keeps it hidden.
    if (phase == 3 && helpstrip != nullptr) helpstrip->setvisible(realtimehelp && helpshown);
}

void tvirtualheader::setshowhelp(bool flag) {
    helpshown = flag;
    settingsnotify(3);
}

} // namespace tolvex
