/*
 * Builds and runs the small modal dialogs: messages, questions, replace confirmations, text input
 * and list choice. The short functions fill in defaults and pass on to a worker such as
 * messagedialogmode, askquerymode or inputdialog. A worker creates the dialog through a
 * tdialogowner, adds buttons and content, runs it and reads the outcome while that owner is still
 * in scope. Where there is a Cancel button, one signed count says which button gets the countdown.
 * The caller's strings change only after the dialog was accepted, and an exception in a worker is
 * swallowed and answered as a refusal.
 */
#include "toolkit/dialogs/questions.h"

#include <climits>
#include <memory>

#include "core/diag/swallowed.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/native/systemhelpers.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/tepwriter.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/sys/files.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/dialogs/dialogcontrols.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/lists/virtuallist.h"

namespace tolvex {

namespace {

// A round badge with a sign in it, two cells (the second with the colours swapped) that
// alternate every 750 ms.
std::string badge(plat::color face, const std::string& sign) {
    // The cells lie side by side, so the bitmap is 48 by 24.
    constexpr int cell = 24;
    plat::bitmap b(2 * cell, cell);
    b.clear(plat::rgb(255, 255, 255));
    {
        // The inner block ends the canvas before writetep reads the bitmap.
        plat::canvas c(b);
        for (int i = 0; i < 2; ++i) {
            const plat::color fill = i == 0 ? face : plat::rgb(255, 255, 255);
            const plat::color ink = i == 0 ? plat::rgb(255, 255, 255) : face;
            // The outline keeps the face colour in both cells; without it the white disc of the
            // second cell would vanish on the white background.
            c.pen.color = face;
            c.brush.style = plat::brushstyle::solid;
            c.brush.color = fill;
            c.ellipse(i * cell + 1, 1, i * cell + cell - 1, cell - 1);
            c.font.name = "Arial";
            c.font.size = -16;
            c.font.style = plat::fsbold;
            c.font.color = ink;
            // Text is drawn with a clear brush so that it does not paint a box over the disc. A
            // sign 8 wide starts at (24 - 8) / 2 = 8 in the first cell and at 32 in the second.
            c.brush.style = plat::brushstyle::clear;
            c.textout(i * cell + (cell - c.textwidth(sign)) / 2, (cell - c.textheight(sign)) / 2, sign);
        }
    }
    std::string text, error;
    // A bitmap that cannot be encoded gives an empty picture text instead of an error.
    if (!writetep(&b, text, error)) return {};
    return "anm:c2,d750,t1#" + text;
}

// The accepted result of execute, with the dialog's own modal result for the three answers.
bool executed(tvirtualdlg& dialog) {
    return dialog.execute();
}

// An empty text counts as blank. The cast matters where char is signed: byte 0xA0, the no-break
// space of the Windows code pages, would be negative there and not match.
bool onlyblanks(const std::string& text) {
    for (char c : text)
        if (c != ' ' && static_cast<unsigned char>(c) != 0xA0) return false;
    return true;
}

std::string afterlastseparator(const std::string& name) {
    // The colon counts too, so "C:b.txt" gives "b.txt", as "C:\a\b.txt" does. A name ending in a
    // separator gives an empty text.
    const size_t p = name.find_last_of("\\:");
    return p == std::string::npos ? name : name.substr(p + 1);
}

// Cancel counts down on a negative count, OK or Yes on a positive one.
void countdowns(tvirtualcontrol* cancel, tvirtualcontrol* accept, int count) {
    // A count of -60 gives Cancel 60. INT_MIN has no positive counterpart in int, so negating it
    // would overflow, and INT_MAX is used instead. A count of 0 starts no countdown.
    if (count < 0 && cancel != nullptr) cancel->setcountdown(count == INT_MIN ? INT_MAX : -count);
    if (count > 0 && accept != nullptr) accept->setcountdown(count);
}

std::string orcaption(const std::string& given, const std::string& fallback) {
    return given.empty() ? fallback : given;
}

} // namespace

void addmessage(tvirtualdlg& dialog, const std::string& text) {
    if (tvirtualcontrol* view = dialog.addtext("", text, true)) view->border = 0;
}

// Shared by the input and list dialogs. Ok carries answeryes, the same result as the yes button of
// the questions, and an empty okcaption falls back to "&OK".
void addcancelok(tvirtualdlg& dialog, const std::string& okcaption, int count) {
    tvirtualcontrol* cancel =
        dialog.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "", answercancel);
    tvirtualcontrol* ok = dialog.addbutton(orcaption(okcaption, escapemarkup("&OK")),
                                           dialogpicturetext(dialogpicture::ok), "", answeryes);
    countdowns(cancel, ok, count);
}

const std::string& dialogpicturetext(dialogpicture which) {
    // All three badges are drawn on the first call, whichever picture was asked for, and then
    // kept, so the returned references to them stay valid for later calls.
    static const std::string error = badge(plat::rgb(200, 30, 30), "!");
    static const std::string information = badge(plat::rgb(40, 90, 200), "i");
    static const std::string query = badge(plat::rgb(30, 140, 60), "?");
    switch (which) {
    case dialogpicture::error: return error;
    case dialogpicture::information: return information;
    case dialogpicture::query: return query;
    case dialogpicture::cancel: return builtinicon("*cancel*");
    case dialogpicture::no: return builtinicon("*no*");
    case dialogpicture::ok: return builtinicon("*yes*");
    case dialogpicture::choices: return builtinicon("*arrow*");
    }
    // A value outside the enumeration ends up here and gets the error badge.
    return error;
}

// Reduces both ways of running a dialog to accepted or not. With ownloop the answer of modalloop()
// is taken as it is; otherwise runmodal() gives a result code, of which 1 and 6 count as accepted.
// A null dialog is refused.
bool rundialog(tvirtualdlg* dialog, bool ownloop) {
    if (dialog == nullptr) return false;
    if (ownloop) return dialog->modalloop();
    const int result = dialog->runmodal();
    return result == 1 || result == 6;
}

bool messagedialog(const std::string& title, const std::string& text, const std::string& icon, int count) {
    return messagedialogmode(title, text, icon, softclose, count);
}

bool messagedialogmode(const std::string& title, const std::string& text, const std::string& icon, bool ownloop,
                       int count) {
    try {
        tdialogowner h;
        tvirtualdlg& d = *h.dialog;
        d.setcaption(title.empty() ? captiontext("dialog") : title);
        tvirtualcontrol* ok = d.addbutton(escapemarkup("&OK"), dialogpicturetext(dialogpicture::ok), "", 1);
        // There is no Cancel button here, so a negative count has no effect.
        if (ok != nullptr && count > 0) ok->setcountdown(count);
        addmessage(d, text);
        // The caller's icon is a picture text like those of dialogpicturetext, and an empty one
        // means the information badge.
        d.seticon(icon.empty() ? dialogpicturetext(dialogpicture::information) : icon);
        return rundialog(&d, ownloop);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool askquery(const std::string& text) {
    // The negative count puts the 60 on Cancel, so the countdown belongs to the refusing answer.
    return askquerytimed(text, -60);
}

bool askquerytimed(const std::string& text, int count) {
    return askquerytitled("", text, count);
}

bool askquerytitled(const std::string& title, const std::string& text, int count) {
    return askquerymode(title, text, count, softclose);
}

// End of the chain askquery, askquerytimed, askquerytitled; each adds one default and this one
// builds the dialog. True means that yes was chosen, while cancel and a failure both give false.
bool askquerymode(const std::string& title, const std::string& text, int count, bool ownloop) {
    try {
        tdialogowner h;
        tvirtualdlg& d = *h.dialog;
        d.setcaption(title.empty() ? captiontext("Query") : title);
        tvirtualcontrol* cancel =
            d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "", answercancel);
        tvirtualcontrol* yes = d.addbutton(captiontext("&yes"), dialogpicturetext(dialogpicture::ok), "", answeryes);
        countdowns(cancel, yes, count);
        addmessage(d, text);
        d.seticon(dialogpicturetext(dialogpicture::query));
        return rundialog(&d, ownloop);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool confirmtwice(const std::string& text) {
    try {
        const std::string confirm = captiontext("Confirm"), of = lowercase("of");
        // Refusing the first question ends it here, and the second is not shown. The two titles
        // differ in the step number, "1" and then "2", so the user can tell that the question was
        // not simply repeated.
        if (!askquerytitled(confirm + " - 1 " + of + " 2", text, -60)) return false;
        return askquerytitled(confirm + " - 2 " + of + " 2", escapemarkup("Confirm") + ": " + text, -60);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Three answers do not fit the bool of the other questions, so the result is read from the
// dialog's modalresult. The no button gets no countdown, whatever the count, and a failure answers
// cancel.
int askyesnocancel(const std::string& text, int count) {
    try {
        tdialogowner h;
        tvirtualdlg& d = *h.dialog;
        d.setcaption(captiontext("Query"));
        tvirtualcontrol* cancel =
            d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "", answercancel);
        d.addbutton(captiontext("&no"), dialogpicturetext(dialogpicture::no), "", answerno);
        tvirtualcontrol* yes = d.addbutton(captiontext("&yes"), dialogpicturetext(dialogpicture::ok), "", answeryes);
        countdowns(cancel, yes, count);
        addmessage(d, text);
        d.seticon(dialogpicturetext(dialogpicture::query));
        // Cleared before the run so that the value folded below comes from this run and not from
        // an earlier state.
        d.modalresult = 0;
        executed(d);
        return foldanswer(d.modalresult);
    } catch (...) {
        swallowed();
        return answercancel;
    }
}

bool askreplacefile(const std::string& filename, bool fullpath) {
    return askreplace(filename, "", fullpath);
}

// A failure answers false: replacing without consent is worse than asking again.
bool askreplace(const std::string& filename, const std::string& noun, bool fullpath) {
    try {
        // Nothing to replace means consent without asking.
        if (!plat::sys::fileexists(filename)) return true;
        // A noun that is empty or made of blanks becomes "file". For "C:\a\b.txt" without fullpath
        // the question reads "Replace existing file:" with "b.txt?" on the next line.
        const std::string what = onlyblanks(noun) ? std::string("file") : noun;
        const std::string name = fullpath ? filename : afterlastseparator(filename);
        return askquerytimed("Replace existing " + what + ":\r\n" + name + "?", -60);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool askreplacefolder(const std::string& path) {
    try {
        std::string folder = path;
        // The empty test comes first because back() on an empty string is undefined. "D:\x"
        // becomes "D:\x\", and that form is both tested and shown in the question.
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        if (!plat::sys::folderexists(folder)) return true;
        return askquerytimed("Replace existing folder:\r\n" + folder + "?", -60);
    } catch (...) {
        swallowed();
        return false;
    }
}

bool inputtext(std::string& text, const std::string& title, const std::string& label, const std::string& okcaption,
               const std::string& hint) {
    return inputtexttimed(text, title, label, okcaption, hint, -60);
}

bool inputtexttimed(std::string& text, const std::string& title, const std::string& label,
                    const std::string& okcaption, const std::string& hint, int count) {
    return inputdialog(text, "", "", title, label, okcaption, hint, count);
}

bool inputchoice(std::string& text, const std::string& choices, const std::string& icon, const std::string& title,
                 const std::string& label, const std::string& okcaption) {
    return inputchoicetimed(text, choices, icon, title, label, okcaption, -60);
}

bool inputchoicetimed(std::string& text, const std::string& choices, const std::string& icon,
                      const std::string& title, const std::string& label, const std::string& okcaption, int count) {
    // An empty icon is replaced here, before inputdialog, which uses the icon for the rows of the
    // drop list and not for the dialog itself.
    return inputdialog(text, choices, icon.empty() ? dialogpicturetext(dialogpicture::choices) : icon, title, label,
                       okcaption, "", count);
}

// Worker behind the four input functions. Empty choices give a plain edit box, and any others an
// editable drop list, so inputchoice with an empty choices text acts like inputtext. The text
// parameter is both the starting value and the result, and it keeps its value when the dialog is
// cancelled.
bool inputdialog(std::string& text, const std::string& choices, const std::string& icon, const std::string& title,
                 const std::string& label, const std::string& okcaption, const std::string& hint, int count) {
    try {
        tdialogowner h;
        tvirtualdlg& d = *h.dialog;
        d.setcaption(title.empty() ? escapemarkup("Text") : title);
        addcancelok(d, okcaption, count);
        if (tvirtualcontrol* l = d.addlabel(label, "")) l->hinttext = hint;
        tvirtualcontrol* field = choices.empty() ? d.addedit("", text) : d.adddroplist("", text, choices, icon);
        if (field != nullptr) {
            field->hinttext = hint;
            // Set for the edit box alone; asedit would give null for a drop list.
            if (choices.empty()) d.edit = asedit(field);
            d.setfocuscontrol(field);
        }
        d.seticon(dialogpicturetext(dialogpicture::information));
        if (!executed(d)) return false;
        // Read while the dialog is still in scope, since field points to a control inside it.
        if (field != nullptr) text = controltext(field);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Both items and selection go in and come back. On cancel they are left as they were. On
// acceptance items takes the list's current text, and selection is rebuilt from the rows.
bool choosefromlist(std::string& items, std::string& selection, const std::string& title,
                    const std::string& listcaption, const std::string& okcaption, bool tall, bool readonly,
                    bool multiple, int count) {
    try {
        tdialogowner h;
        tvirtualdlg& d = *h.dialog;
        d.setcaption(title.empty() ? escapemarkup("List") : title);
        addcancelok(d, okcaption, count);
        // If the list could not be made, the cast gives null and the dialog still runs. Accepting
        // it then returns true with both strings unchanged.
        auto* list = dynamic_cast<tvirtuallist*>(d.addlist(listcaption, items, ""));
        if (list != nullptr) {
            list->readonly = readonly;
            list->contextmenu = readonly ? 0 : 1;
            list->setmultiselect(multiple);
            // The starting selection is looked up by its text and set as one index, also in a
            // multiple-choice list.
            if (!selection.empty()) list->setitemindex(list->indexof(selection));
            if (tall) list->height = 350;
            d.setfocuscontrol(list);
        }
        d.seticon(dialogpicturetext(dialogpicture::information));
        if (!executed(d)) return false;
        if (list == nullptr) return true;
        items = list->gettext();
        selection.clear();
        // An empty list or a cursor outside the rows leaves selection empty, and that holds for a
        // multiple choice as well.
        if (list->count > 0 && list->cursor >= 0 && list->cursor < list->count) {
            if (!multiple) {
                selection = list->itemtext(list->cursor);
            } else {
                // Rows are joined in list order, not in the order they were picked. With "a" and
                // "c" selected the result is "a", CR LF, "c", CR LF, whereas a single choice comes
                // back without a line end.
                for (int i = 0; i < list->count; ++i)
                    if (list->isselected(i)) selection += list->itemtext(i) + "\r\n";
            }
        }
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
