/*
 * Runs a modal colour picker placed at a swatch and writes the caller's colour back only when the
 * choice was accepted.
 */
#include "core/services/colordialog.h"

#include "core/diag/swallowed.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/dialogs/colordlg.h"

namespace tolvex {

bool colordialog(tvirtualcolor* swatch, tcolor& colour) {
    tcolordlg* dialog = nullptr;
    bool accepted = false;
    try {
        dialog = new tcolordlg();
        dialog->pick(colour);
        accepted = dialog->executeat(swatch, dialog->width(), dialog->height());
        if (accepted) colour = dialog->color();
    } catch (...) {
        swallowed();
        accepted = false;
    }
    // Reached after acceptance, cancelling and exceptions alike.
    tvirtualform::freeform(dialog);
    return accepted;
}

} // namespace tolvex
