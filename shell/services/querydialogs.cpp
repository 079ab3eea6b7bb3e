/*
 * Puts small modal questions on screen: notes, yes or cancel, skip or replace, text, choices, icon
 * options, screen capture, textures and find. Each method builds a tvirtualdlg held by a local
 * tdialogowner, adds its buttons and controls, runs it with executeat and then reads modalresult
 * or the controls. Where a question has an accepting answer, result 1 stands for it, and in/out
 * parameters are written only after that; finddialogex instead hands its text back however it was
 * closed. Exceptions stop at each method, which reports them through swallowed and gives its
 * negative answer.
 */
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/virtualbitmapanimated.h"
#include "platform/sys/paths.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/controls/virtualpaint.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/dialogs/virtualdlg.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/look/appearance.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/text/virtualbasetext.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualedit.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {

namespace {

// The compact form: no head bar and a thin border, so the question sits tight at its anchor.
void makecompact(tvirtualdlg& dialog, int minimumwidth) {
    // The head bar is hidden rather than removed, so a caption set afterwards, as finddialogex
    // does, still has a header to go to.
    if (dialog.header != nullptr && dialog.header->head != nullptr) dialog.header->head->setvisible(false);
    if (dialog.rootpage != nullptr) dialog.rootpage->border = 1;
    // Callers pass this same field back to executeat as the width, so the width is stated only
    // here.
    dialog.minimumwidth = minimumwidth;
    dialog.autosizeflag = 1;
}

// The text question's file button: the chosen file's content becomes the answer.
struct tfromfile {
    // The three pointers are borrowed. asktextorfile fills them in before the dialog runs and
    // keeps this object on its stack until the dialog has ended.
    tmisc* misc = nullptr;
    tvirtualdlg* dialog = nullptr;
    tvirtualcontrol* button = nullptr;
    // Tells a chosen file from typed text. It can't be replaced by a test for empty content,
    // because an empty file is a valid answer too.
    bool loaded = false;
    std::string content;

    // Starts from the last data file used, loads the chosen file into content and closes the
    // dialog itself, so picking a file needs no further press of OK.
    void click(tobjectex*) {
        std::string path = misc->lastdatafile, entry;
        const std::string formats =
            safecaptiontext("all files") + " (*)\r\n" + safecaptiontext("text documents") + " (txt)\r\n";
        // Leaving the file dialog without a choice changes nothing: the question stays open and
        // the typed text still counts.
        if (!opendialog(button, formats, "", path, entry, "")) return;
        std::string error;
        // Content is emptied when the load fails, so a partly read file can't become the answer.
        if (!getio()->loadfile(path, content, error)) content.clear();
        loaded = true;
        const std::string name = plat::sys::lastelement(path);
        const size_t dot = name.rfind('.');
        // Only the folder and the extension are remembered, not the name. For "note.txt" the
        // folder is followed by ".txt", for "a.tar.gz" by ".gz", and for a name without a dot by a
        // lone ".".
        misc->lastdatafile =
            plat::sys::parentfolder(path) + "." + (dot == std::string::npos ? std::string() : name.substr(dot + 1));
        // The result must be 1, the one asktextorfile accepts; with another value it would drop
        // the loaded content.
        dialog->endmodal(1);
    }
};

} // namespace

// The return value is that of executeat alone. The modal result isn't looked at, since the only
// button added here is Close.
bool tmisc::shownote(tobjectex* anchor, const std::string& text) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 150);
        if (tvirtualcontrol* close =
                d.addbutton(captiontext("&close"), dialogpicturetext(dialogpicture::ok), "Close", 1))
            close->setcountdown(60);
        addmessage(d, text);
        return d.executeat(anchor, d.minimumwidth, 0);
    } catch (...) {
        swallowed();
        return false;
    }
}

// Yes must be chosen explicitly: a failed executeat, a result other than 1 and an exception all
// come back as false.
bool tmisc::askyescancel(tobjectex* anchor, const std::string& question) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 250);
        // Cancel is added first because the bar fills from the right, which leaves Yes on its
        // left. The countdown goes on Cancel, not on the button that agrees.
        if (tvirtualcontrol* cancel =
                d.addbutton(escapemarkup("&Cancel"), dialogpicturetext(dialogpicture::cancel), "", 2))
            cancel->setcountdown(60);
        d.addbutton(escapemarkup("&Yes"), dialogpicturetext(dialogpicture::ok), "", 1);
        addmessage(d, question);
        return d.executeat(anchor, d.minimumwidth, 0) && d.modalresult == 1;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The caller gets one of five values: replaceonce, replaceall, skiponce, skipall or cancel. The
// button results are these same constants, so no translation is needed afterwards.
int tmisc::askskipreplace(tobjectex* anchor, const std::string& question) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(captiontext("query"));
        d.seticon(dialogpicturetext(dialogpicture::query));
        if (d.header != nullptr && d.header->head != nullptr && d.header->head->icon != nullptr)
            d.header->head->icon->setanimating(enhancedlook);
        if (d.rootpage != nullptr) d.rootpage->border = 1;
        d.minimumwidth = 400;
        d.autosizeflag = 1;
        // The bar fills from the right, so the buttons are added from the last to the first; a
        // button's gap lies on its left.
        const std::string& ok = dialogpicturetext(dialogpicture::ok);
        const std::string& skip = dialogpicturetext(dialogpicture::choices);
        d.addbutton(captiontext("&replace"), ok, "Replace Once", replaceonce);
        tvirtualcontrol* all = d.addbutton(captiontext("replace all"), ok, "Replace All", replaceall);
        tvirtualcontrol* once = d.addbutton(captiontext("&skip"), skip, "Skip Once", skiponce);
        tvirtualcontrol* skipping = d.addbutton(captiontext("skip all"), skip, "Skip All", skipall);
        d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "Cancel Task", cancel);
        // Read from the left the bar shows Cancel, Skip All, Skip, Replace All, Replace. A gap
        // left of Replace All parts the replace pair from the skip pair, and one left of Skip All
        // parts the skip pair from Cancel.
        if (all != nullptr) all->gapafter = 10;
        if (skipping != nullptr) skipping->gapafter = 10;
        if (once != nullptr) once->setcountdown(60);
        addmessage(d, question);
        // The return value isn't needed, because the switch below sorts out each way the dialog
        // can end.
        d.executeat(anchor, d.minimumwidth, 0);
        switch (d.modalresult) {
        case skipall:
        case skiponce:
        case replaceall:
        case replaceonce:
            return d.modalresult;
        // Any result that isn't one of the four choices, such as that of a dialog closed without a
        // button, counts as cancel, so nothing is replaced by accident.
        default:
            return cancel;
        }
    } catch (...) {
        swallowed();
        return cancel;
    }
}

// The width of 0 is raised to 150 by asktextorfile.
bool tmisc::asktext(tobjectex* anchor, const std::string& hint, const std::string& label, std::string& text) {
    return asktextorfile(anchor, 0, hint, label, text, false);
}

// The text parameter supplies the starting text and receives the answer. It is left alone unless
// the dialog ends with result 1, which both OK and a file picked through tfromfile give.
bool tmisc::asktextorfile(tobjectex* anchor, int minimumwidth, const std::string& hint, const std::string& label,
                          std::string& text, bool filebutton, bool password) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        // A caller can widen the dialog but not narrow it: 0 gives 150, while 400 stays 400.
        makecompact(d, std::max(minimumwidth, 150));
        // The button's handler keeps the address of this local, so it has to live in this scope,
        // past the executeat call.
        tfromfile fromfile;
        fromfile.misc = this;
        fromfile.dialog = &d;
        // The button carries result 0 because its handler decides whether to close: a cancelled
        // file dialog must leave the question open.
        if (filebutton)
            fromfile.button = d.addbuttonhandled(captiontext("&from file..."), builtinicon("*open*"),
                                                 "Open data from file", 0, notifyof<&tfromfile::click>(&fromfile));
        addcancelok(d, "", -60);
        if (tvirtualcontrol* caption = d.addlabel(label, "")) caption->hinttext = hint;
        tvirtualcontrol* box =
            password ? d.currentpage->addchild("password", "", {}, placerow, hint, "") : d.addedit("", text);
        // Password and plain boxes are made in different ways but are both handled through their
        // common text base from here on.
        auto* textbox = dynamic_cast<tvirtualbasetext*>(box);
        if (textbox == nullptr) return false;
        // The password box was created without the text, so it is set here for both kinds.
        textbox->settext(text);
        textbox->hinttext = hint;
        d.setfocuscontrol(textbox);
        if (!d.executeat(anchor, d.minimumwidth, 0) || d.modalresult != 1) return false;
        // A loaded file wins over whatever stands in the box, even when the file is empty.
        text = fromfile.loaded ? fromfile.content : textbox->gettext();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The value selects the starting entry and is overwritten only when the dialog ends with result 1;
// after a cancel or failure the caller still has the old one.
bool tmisc::askchoice(tobjectex* anchor, std::string& value, const std::string& hint, const std::string& label,
                      const std::string& glyph, const std::string& choices) {
    try {
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 150);
        addcancelok(d, "", -60);
        if (tvirtualcontrol* caption = d.addlabel(label, "")) caption->hinttext = hint;
        auto* list = dynamic_cast<tvirtualdroplist*>(d.adddroplist("", value, choices, glyph));
        if (list == nullptr) return false;
        list->sethint(hint);
        d.setfocuscontrol(list);
        if (!d.executeat(anchor, d.minimumwidth, 0) || d.modalresult != 1) return false;
        value = list->gettext();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The four settings are in/out and change together, after acceptance only. Each mask character
// enables one control, in the order cells, delay, transparent, color depth.
bool tmisc::askiconoptions(tobjectex* anchor, int32_t& cells, int32_t& delay, bool& transparent, bool& bits32,
                           int countdown, const std::string& mask) {
    try {
        // The added ones guarantee four characters to index and leave controls the mask doesn't
        // mention enabled. A mask of "01" becomes "011111", so cells is disabled and the other
        // three are enabled; an empty mask enables all four.
        const std::string enabled = mask + "1111";
        // A delay below the least one shows as 500.
        const int32_t shown = delay < 20 ? 500 : delay;
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 150);
        addcancelok(d, "", countdown);
        tvirtualcontrol* controls[4] = {
            d.adddroplist(captiontext("cells"), std::to_string(std::max(cells, 1)),
                          ";1;2;3;4;5;6;7;8;9;10;20;30;40;50;60;70;80;90;100", ""),
            d.adddroplist(captiontext("delay (ms)"), std::to_string(shown),
                          ";20;25;30;35;40;50;75;100;150;200;250;300;333;400;500;600;700;750;800;900;1000;2000;5000",
                          ""),
            d.addtick(captiontext("transparent"), ""),
            d.addtick(captiontext("32bit color depth"), ""),
        };
        // The order has to match the controls array, as the loop below pairs the two by index.
        const char* hints[4] = {"Number of cells in animation", "Delay between animation cells in milliseconds",
                                "Toggle transparency",
                                "Bullet: 32bit full color icon/cursor. No Bullet: Automatic 1-24bit color icon/cursor"};
        auto* celllist = dynamic_cast<tvirtualdroplist*>(controls[0]);
        auto* delaylist = dynamic_cast<tvirtualdroplist*>(controls[1]);
        auto* transparenttick = dynamic_cast<tvirtualtick*>(controls[2]);
        auto* bitstick = dynamic_cast<tvirtualtick*>(controls[3]);
        // This check must come before the loop, which uses all four entries without testing them
        // again.
        if (celllist == nullptr || delaylist == nullptr || transparenttick == nullptr || bitstick == nullptr)
            return false;
        transparenttick->setchecked(transparent);
        bitstick->setchecked(bits32);
        celllist->sethint(hints[0]);
        delaylist->sethint(hints[1]);
        // The focus goes to the first control that can be changed. With a mask of "0000" there is
        // none and the focus isn't set.
        tvirtualcontrol* first = nullptr;
        for (int i = 0; i < 4; ++i) {
            controls[i]->hinttext = hints[i];
            controls[i]->setenabled(enabled[i] == '1');
            if (first == nullptr && enabled[i] == '1') first = controls[i];
        }
        if (first != nullptr) d.setfocuscontrol(first);
        if (!d.executeat(anchor, d.minimumwidth, 0) || d.modalresult != 1) return false;
        // Disabled controls are read back as well, and the lower bounds apply again to the
        // reading: a cell count of 0 becomes 1 and a delay of 5 becomes 20. The 500 used for
        // display plays no part here.
        cells = std::max(texttoint(celllist->gettext()), 1);
        delay = std::max(texttoint(delaylist->gettext()), 20);
        transparent = transparenttick->checked();
        bits32 = bitstick->checked();
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// Works on a local copy of the picture's animation record. Cancelling returns before
// applyanimation, so the picture is then left as it was.
bool tmisc::imagesettingsdialog(tvirtualbitmapanimated* picture, const std::string& mask, tobjectex* anchor) {
    if (picture == nullptr) return false;
    try {
        tanimationinformation record = picture->info();
        // The record keeps these flags as numbers while the dialog takes bool references, hence
        // the conversion here and back again below. Frames and delay are edited in the record
        // directly.
        bool transparent = record.transparent != 0, bits32 = record.icon32 != 0;
        if (!askiconoptions(anchor, record.frames, record.delay, transparent, bits32, 0, mask)) return false;
        record.transparent = transparent ? 1 : 0;
        record.icon32 = bits32 ? 1 : 0;
        picture->applyanimation(record, true);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The capture is drawn into a separate bitmap of the target's size and copied over only on result
// 1, so a cancelled capture leaves the target's pixels alone.
bool tmisc::capturedialog(tobjectex* anchor, plat::bitmap& target) {
    try {
        // The target must already be a 24 bit bitmap with a real size, since the working bitmap
        // and the final copy are both 24 bit.
        if (target.format() != plat::pixelformat::pf24bit || target.width() <= 0 || target.height() <= 0) return false;
        // Declared before the dialog holder on purpose: locals are destroyed in reverse order, so
        // the bitmap outlives the holder while the capture control has its raw pointer.
        countedbitmap shot = newbitmap24(target.width(), target.height());
        if (!shot) return false;
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        if (d.header != nullptr && d.header->head != nullptr) d.header->head->setvisible(false);
        d.setcaption(captiontext("capture"));
        d.autosizeflag = 1;
        d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "Cancel and close", 7);
        d.currentpage->addchild("titlesmall", captiontext("capture preview"), {}, placerow);
        auto* capture = dynamic_cast<tvirtualcapture*>(d.currentpage->addchild("capture", "", {}, placerow));
        if (capture == nullptr) return false;
        capture->bitmap = shot.get();
        capture->closeoncapture = 1;
        d.setfocuscontrol(capture);
        // Cancel ends with 7, which the test for 1 turns away like any other result.
        if (!d.executeat(anchor, target.width(), target.height()) || d.modalresult != 1) return false;
        return copybitmap24(&target, shot.get());
    } catch (...) {
        swallowed();
        return false;
    }
}

// The name is a bare file name inside the textures folder, both coming in and going out.
bool tmisc::texturedialog(tobjectex* anchor, std::string& name) {
    try {
        const std::string title = captiontext("textures");
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        d.setcaption(title);
        d.autosizeflag = 0;
        d.seticon(dialogpicturetext(dialogpicture::information));
        d.addbutton(captiontext("&select"), dialogpicturetext(dialogpicture::ok), "", 1);
        d.addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel), "", 2);
        auto* viewer =
            dynamic_cast<tvirtualanimationviewer*>(d.currentpage->addchild("animationviewer", title, {}, placerow));
        if (viewer == nullptr) return false;
        viewer->fillheight = 1;
        viewer->showsupportlinks(false);
        viewer->setsupportonly(false);
        // The folder is put in front of the current name to make the viewer's path; line by line
        // the reverse happens below, where lastelement strips the folder off again.
        viewer->setpath(addbackslash(makerfolder("Files\\Textures")) + name);
        if (!d.executeat(anchor, 450, 350) || d.modalresult != 1) return false;
        const std::string chosen = plat::sys::lastelement(viewer->selectedname());
        // Accepting with nothing selected counts as no choice, so the old name is kept.
        if (chosen.empty()) return false;
        name = chosen;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The empty strings ask finddialogex for its standard captions, glyphs and title.
void tmisc::finddialog(tobjectex* anchor, tvirtualform* owner, int32_t tag, const tnotifyevent& onfind,
                       const tnotifyevent& onfindup, std::string& text) {
    finddialogex(anchor, owner, tag, onfind, onfindup, text, "", "", "", "", "");
}

// The caption, glyph and title strings are taken by value because empty ones are filled in here
// with defaults. Searching is left to the two handlers, which run while the dialog is open.
void tmisc::finddialogex(tobjectex* anchor, tvirtualform* owner, int32_t tag, const tnotifyevent& onfind,
                         const tnotifyevent& onfindup, std::string& text, std::string findcaption,
                         std::string findglyph, std::string findupcaption, std::string findupglyph, std::string title) {
    try {
        if (title.empty()) title = captiontext("find");
        if (findglyph.empty()) findglyph = builtinicon("*find*");
        if (findupglyph.empty()) findupglyph = builtinicon("*find*");
        if (findcaption.empty()) findcaption = captiontext("&find");
        if (findupcaption.empty()) findupcaption = captiontext("&find up");
        tdialogowner holder;
        tvirtualdlg& d = *holder.dialog;
        makecompact(d, 450);
        d.setcaption(title);
        // Enter finds; only Close (or Esc) ends the dialog.
        d.enteraccepts = 0;
        d.tag = tag;
        d.ownerwindow = owner;
        // Without a second handler there is no Find up button, and so no CTRL+U either.
        if (onfindup.assigned())
            if (tvirtualcontrol* up = d.addbuttonhandled(findupcaption, findupglyph, "Find up", 0, onfindup))
                up->shortcuttext = "CTRL+U";
        if (tvirtualcontrol* find = d.addbuttonhandled(findcaption, findglyph, "Find", 0, onfind))
            find->shortcuttext = "CTRL+F";
        if (tvirtualcontrol* close =
                d.addbutton(escapemarkup("&Close"), dialogpicturetext(dialogpicture::cancel), "", 2))
            close->shortcuttext = "CTRL+C";
        auto* box = dynamic_cast<tvirtualedit*>(d.addedit(captiontext("Find Text"), text));
        if (box == nullptr) return;
        box->hinttext = "Type text to find";
        // Enter runs the same handler as the Find button, which goes with enteraccepts being off
        // above.
        box->onenter = onfind;
        d.edit = box;
        d.setfocuscontrol(box);
        d.executeat(anchor, d.minimumwidth, 0);
        // The text is handed back without looking at the modal result, so the caller keeps the
        // last search text after Close too.
        text = box->gettext();
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
