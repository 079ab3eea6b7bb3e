/*
 * Shows a window in which a text brush is edited while its result is drawn into the caller's
 * bitmap. The controls hold the settings: one routine gathers them into a brush, another spreads a
 * brush over them. A tick compares the settings with those of the last drawing and, when they
 * differ, renders target and preview and stores the settings as the last-used file. Rendering
 * waits until the target is set and while a file is being loaded. The entry routines at the end
 * create the window, set the target, run it modally and free it.
 */
#include "toolkit/dialogs/textbrusheditor.h"

#include "core/diag/swallowed.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "platform/sys/files.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualcolor.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualpage.h"
#include "toolkit/pages/virtualpagevsplit.h"
#include "toolkit/text/virtualdroplist.h"
#include "toolkit/text/virtualtext.h"

namespace tolvex {

// Lives as long as the program, so that a later editor starts its file dialogs where the last
// accepted one ended.
std::string lasttextbrushfile;

namespace {

constexpr int firstpanewidth = 200, textheight = 100, listrows = 22;

std::string filetypes() {
    return safecaptiontext("textbrush") + " (txt)";
}

} // namespace

// Builds the window from top to bottom and then fills it. An exception or a control that cannot be
// made leaves a null pointer instead of ending the program, which is why the other methods test
// each control before use.
ttedlg::ttedlg() {
    try {
        preview = newbitmap24(1, 1);
        const tnotifyevent button = notifyof<&ttedlg::onbutton>(this);
        // OK and Cancel carry 1 and 2 and have no handler here; the three buttons after them carry
        // 0 and go to onbutton, which tells them apart by the sender.
        okbutton =
            addbutton(escapemarkup("&OK"), dialogpicturetext(dialogpicture::ok), hinttext("Accept and process"), 1);
        cancelbutton = addbutton(captiontext("&cancel"), dialogpicturetext(dialogpicture::cancel),
                                 hinttext("Cancel and close"), 2);
        saveasbutton = addbuttonhandled(captiontext("&save as"), builtinicon("*saveas*"), hinttext("Save Textbrush..."),
                                        0, button);
        openbutton =
            addbuttonhandled(captiontext("&open"), builtinicon("*open*"), hinttext("Load a Textbrush..."), 0, button);
        folderbutton =
            addbuttonhandled(captiontext("&folder"), builtinicon("*folder*"), hinttext("Show folder"), 0, button);

        if (mainbody != nullptr)
            splitpage = dynamic_cast<tvirtualpagevsplit*>(mainbody->addchild("pagevsplit", "", {}, placerow));
        if (splitpage != nullptr) {
            // The panes have to exist before firstpane and secondpane are filled below.
            splitpage->createpanes(false, false);
            splitpage->setsidebyside(1);
            splitpage->setsplitsize(-firstpanewidth);
        }
        if (splitpage != nullptr && splitpage->firstpane != nullptr) {
            tvirtualpage* pane = splitpage->firstpane;
            textcontrol = dynamic_cast<tvirtualtext*>(pane->addchild("text", captiontext("text"), {}, placerow));
            if (textcontrol != nullptr) {
                // The text view keeps a set height, while the preview panel below it has
                // fillheight 1 to take up the rest of the pane.
                textcontrol->heightmode = 1;
                textcontrol->height = textheight;
                textcontrol->fillheight = 0;
            }
            pane->addchild("label", captiontext("preview"), {}, placerow);
            previewpanel = pane->addchild("panel", "", {}, placerow);
            if (previewpanel != nullptr) {
                previewpanel->border = 1;
                previewpanel->fillheight = 1;
                // The handler holds this and reads preview, so it must not run once the editor is
                // gone.
                previewpanel->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintpreview(c, canvas); };
            }
        }
        if (splitpage != nullptr && splitpage->secondpane != nullptr) {
            tvirtualcontrol* scroll = splitpage->secondpane->addchild("pagescroll", "", {}, placerow);
            if (auto* page = dynamic_cast<tvirtualpage*>(scroll)) {
                page->border = 0;
                page->fillheight = 1;
                // The rows added from here on go to the scrolled page, because the helpers place
                // them on currentpage. It is set back to mainbody after the last row.
                currentpage = page->clientpage();
            }
            fontlist = addlist("font", tbrushlist::font);
            sizelist = addlist("size", tbrushlist::size);
            depthlist = addlist("shade depth", tbrushlist::depth);
            anglelist = addlist("shade angle", tbrushlist::angle);
            steplist = addlist("shade step", tbrushlist::mag);
            rotatelist = addlist("rotate", tbrushlist::rotate);
            if (fontlist != nullptr) fontlist->setpagesize(listrows);
            if (sizelist != nullptr) sizelist->setpagesize(listrows);
            if (tvirtualcontrol* label = addlabel(captiontext("effects"), "")) label->topgap = 2;
            boldtick = addtickrow("bold");
            italictick = addtickrow("italic");
            underlinetick = addtickrow("underline");
            strikeouttick = addtickrow("strikeout");
            centertick = addtickrow("center");
            mirrortick = addtickrow("mirror");
            fliptick = addtickrow("flip");
            inverttick = addtickrow("invert");
            smoothtick = addtickrow("smooth");
            swaptick = addtickrow("swap colors");
            if (currentpage != nullptr) {
                forecolor = dynamic_cast<tvirtualcolor*>(
                    currentpage->addchild("color", captiontext("foreground color"), {}, placerow));
                backcolor = dynamic_cast<tvirtualcolor*>(
                    currentpage->addchild("color", captiontext("background color"), {}, placerow));
            }
            currentpage = mainbody;
        }

        int w = 0, splitheight = 0;
        const plat::rect area = plat::win::workarea();
        sizefor(area.width(), area.height(), w, splitheight);
        if (splitpage != nullptr) {
            splitpage->heightmode = 1;
            splitpage->height = splitheight;
        }
        // Only the width changes; the position and the height are kept.
        SetBounds(bounds().left, bounds().top, w, height());

        ontickevent = notifyof<&ttedlg::ontick>(this);
        // The defaults go in first, so the window has usable settings when the last-used file is
        // missing or cannot be read. Such a failure is not shown to the user.
        setdefaults();
        const std::string last = lastusedfile();
        if (plat::sys::fileexists(last)) {
            std::string text, error;
            if (tio* io = getio(); io != nullptr && io->loadfile(last, text, error)) loadsettings(text);
        }
    } catch (...) {
        swallowed();
    }
}

ttedlg::~ttedlg() {
    try {
        // Comes before preview is freed, since the panel's paint handler draws from it.
        teardown();
        ontickevent = {};
        preview.reset();
        // The bitmap belongs to the caller; the editor just lets go of it.
        target = nullptr;
    } catch (...) {
        swallowed();
    }
}

// Makes a list with the empty choice in front and selects that one. Returns null when the control
// cannot be made.
tvirtualdropliststatic* ttedlg::addlist(const std::string& caption, tbrushlist list) {
    auto* drop = dynamic_cast<tvirtualdropliststatic*>(adddropliststatic(captiontext(caption), 0, "", ""));
    if (drop == nullptr) return nullptr;
    drop->rownumbers = 0;
    drop->choices = textbrushchoices(list);
    // Moves each choice one row down: the size "20" is the 16th number counted from 5 and so has
    // index 15 in textbrushchoices, but 16 in the control.
    drop->choices.insert(drop->choices.begin(), std::string());
    drop->setitemindex(0);
    drop->updatecaption();
    return drop;
}

tvirtualtick* ttedlg::addtickrow(const std::string& caption) {
    return dynamic_cast<tvirtualtick*>(addtick(captiontext(caption), ""));
}

// Takes the work area, which leaves out the taskbar: 1366 x 728 gives a width of 800 and a page
// height of 440, although the screen itself is 768 high.
void ttedlg::sizefor(int areawidth, int areaheight, int& width, int& splitheight) {
    width = areawidth >= 1024 ? 800 : 600;
    // With its head and button bar a 520-pixel page needs about 600 pixels: below the height
    // of a 1,024 x 768 screen the page takes 440.
    splitheight = areaheight >= 768 ? 520 : 440;
}

// The file name is appended straight to this path, so it has to end with a backslash.
std::string ttedlg::folder() {
    return makerfolder("Files\\TextBrushs\\");
}

// The name comes from the product, so programs with different product names keep separate
// last-used brushes in the same folder.
std::string ttedlg::lastusedfile() {
    return folder() + productname + ".txt";
}

std::string ttedlg::textoftext() const {
    if (textcontrol == nullptr) return {};
    // The view ends every line with CR LF; the last one is its own, not the user's.
    std::string text = textcontrol->gettext();
    // Takes off one line end and no more: "ab" CR LF becomes "ab", while an empty line the user
    // left at the end keeps its own CR LF.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

// The one place where the controls are read; comparing, drawing and saving all go through it. A
// missing list reads as the empty choice, a missing tick as off, and missing colours as white on
// black.
ttextbrush ttedlg::brush() const {
    ttextbrush b;
    auto list = [](const tvirtualdropliststatic* drop) { return drop != nullptr ? drop->itemtext() : std::string(); };
    auto tick = [](const tvirtualtick* t) { return t != nullptr && t->checked(); };
    b.font = list(fontlist);
    b.size = list(sizelist);
    b.depth = list(depthlist);
    b.angle = list(anglelist);
    b.mag = list(steplist);
    b.rotate = list(rotatelist);
    b.bold = tick(boldtick);
    b.italic = tick(italictick);
    b.underline = tick(underlinetick);
    b.strikeout = tick(strikeouttick);
    b.center = tick(centertick);
    b.mirror = tick(mirrortick);
    b.flip = tick(fliptick);
    b.invert = tick(inverttick);
    b.smooth = tick(smoothtick);
    b.swapcolors = tick(swaptick);
    b.forecolor = forecolor != nullptr ? forecolor->color() : clwhite;
    b.backcolor = backcolor != nullptr ? backcolor->color() : clblack;
    b.text = textoftext();
    return b;
}

// The reverse of brush(): both must name the same controls, or a setting would be lost between
// loading and saving. File values should be matched to the lists first, as loadsettings does.
void ttedlg::setbrush(const ttextbrush& b) {
    try {
        auto list = [](tvirtualdropliststatic* drop, const std::string& value) {
            if (drop != nullptr) drop->selecttext(value);
        };
        auto tick = [](tvirtualtick* t, bool on) {
            if (t != nullptr) t->setchecked(on);
        };
        list(fontlist, b.font);
        list(sizelist, b.size);
        list(depthlist, b.depth);
        list(anglelist, b.angle);
        list(steplist, b.mag);
        list(rotatelist, b.rotate);
        tick(boldtick, b.bold);
        tick(italictick, b.italic);
        tick(underlinetick, b.underline);
        tick(strikeouttick, b.strikeout);
        tick(centertick, b.center);
        tick(mirrortick, b.mirror);
        tick(fliptick, b.flip);
        tick(inverttick, b.invert);
        tick(smoothtick, b.smooth);
        tick(swaptick, b.swapcolors);
        if (forecolor != nullptr) forecolor->setcolor(b.forecolor);
        if (backcolor != nullptr) backcolor->setcolor(b.backcolor);
        if (textcontrol != nullptr) textcontrol->settext(b.text);
    } catch (...) {
        swallowed();
    }
}

std::string ttedlg::settingstext() const {
    return textbrushtext(brush());
}

void ttedlg::setdefaults() {
    setbrush(ttextbrush{});
}

void ttedlg::loadsettings(const std::string& text) {
    // Holds render back while the controls change one after another; a drawing in between would
    // store a half-applied brush as the last-used one. The flag is cleared behind the catch, so an
    // exception cannot leave it set.
    loading = 1;
    try {
        // Leaves the defaults in place if a later step throws. Otherwise setbrush replaces them
        // all, and a key missing from the file shows as the empty choice, not as its default.
        setdefaults();
        ttextbrush b = readtextbrush(text);
        matchchoices(b);
        setbrush(b);
    } catch (...) {
        swallowed();
    }
    loading = 0;
}

// Remembers what it compares, so a second call without a change in between returns false. It may
// therefore be asked once per drawing, and a brush that failed to render is not tried again until
// something changes.
bool ttedlg::haschanged() {
    // The text is compared on its own as well, because without an io service the settings carry it
    // empty and an edit would go unnoticed.
    const std::string settings = settingstext(), text = textoftext();
    bool changed = settings != lastsettings || text != lasttext;
    // Catches a resized panel. The lower limit of 1 is the same as in rendertextbrush: a panel 0
    // wide has a preview 1 wide, and without the limit the two would differ on every tick.
    if (preview != nullptr && previewpanel != nullptr)
        changed = changed || preview->width() != std::max(previewpanel->clientwidth(), 1) ||
                  preview->height() != std::max(previewpanel->clientheight(), 1);
    lastsettings = settings;
    lasttext = text;
    return changed;
}

void ttedlg::render() {
    try {
        // haschanged must stay last. While loading or without a target it is then not called, so
        // the change is still seen by the first drawing that can take place.
        if (loading || target == nullptr || preview == nullptr || !haschanged()) return;
        std::string error;
        const int w = previewpanel != nullptr ? previewpanel->clientwidth() : 1;
        const int h = previewpanel != nullptr ? previewpanel->clientheight() : 1;
        const bool done = rendertextbrush(brush(), target, trim != 0, preview.get(), w, h, error);
        // Repaints after a failure too, since the preview may already have been cleared to its
        // grid.
        if (previewpanel != nullptr) previewpanel->repaint(false);
        if (!done) return;
        // Reached only after a full rendering, so a brush that cannot be drawn does not become the
        // last-used one. haschanged has just refreshed lastsettings. A failed save is passed over
        // in silence.
        if (tio* io = getio()) io->savestring(lastusedfile(), lastsettings, error);
    } catch (...) {
        swallowed();
    }
}

// The controls report no changes to the editor; each tick looks for them instead. A hidden window
// does no work.
void ttedlg::ontick(tobjectex*) {
    if (isvisible()) render();
}

void ttedlg::paintpreview(tvirtualcontrol*, plat::canvas& canvas) {
    try {
        if (isvisible() && preview != nullptr) canvas.draw(0, 0, *preview);
    } catch (...) {
        swallowed();
    }
}

void ttedlg::onbutton(tobjectex* sender) {
    try {
        tio* io = getio();
        if (io == nullptr) return;
        std::string error;
        if (sender == folderbutton) {
            shellopen(folder(), "");
        } else if (sender == saveasbutton) {
            // Both dialogs start at the current file or, without one, in the brush folder. Leaving
            // a dialog unanswered changes nothing.
            std::string path = filename.empty() ? folder() : filename, entry;
            if (!savefiledialog(saveasbutton, filetypes(), folder(), path, entry, "")) return;
            std::string text = settingstext();
            if (!io->savefile(path, text, error)) {
                showerror(escapemarkup(error));
                return;
            }
            // Taken over only once the file is written, so after a failed save the editor still
            // points at the previous one.
            filename = path;
        } else if (sender == openbutton) {
            std::string path = filename.empty() ? folder() : filename, entry, text;
            if (!opendialog(openbutton, filetypes(), folder(), path, entry, "")) return;
            if (!io->loadfile(path, text, error)) {
                showerror(escapemarkup(error));
                return;
            }
            filename = path;
            // Draws nothing itself: the next tick finds the changed settings and renders them.
            loadsettings(text);
        }
    } catch (...) {
        swallowed();
    }
}

bool edittextbrush(plat::bitmap* bitmap) {
    return edittextbrushex(bitmap, true);
}

// Returns true only for OK. The editor draws straight into the bitmap while it is open, so its
// format and pixels have changed after Cancel as well.
bool edittextbrushex(plat::bitmap* bitmap, bool trim) {
    try {
        if (bitmap == nullptr || !bitmap->setformat(plat::pixelformat::pf24bit)) return false;
        // Frees the editor on every way out of the block, an exception in render or execute
        // included.
        struct holder {
            ttedlg* editor = new ttedlg();
            ~holder() {
                tvirtualform* form = editor;
                tvirtualform::freeform(form);
            }
        } held;
        ttedlg* editor = held.editor;
        editor->trim = trim ? 1 : 0;
        // The constructor has already loaded the last brush, but render does nothing before this
        // line. The trim setting is placed first so that the first drawing uses it.
        editor->target = bitmap;
        editor->setcaption(captiontext("graphical text"));
        if (lasttextbrushfile.empty()) lasttextbrushfile = ttedlg::folder();
        editor->filename = lasttextbrushfile;
        // Fills the bitmap before the window opens, so an OK pressed ahead of the first tick still
        // finds it drawn. If the panel gets another size later, a tick draws again.
        editor->render();
        const bool accepted = editor->execute();
        // After Cancel the path used in the dialog is forgotten and the earlier one stays.
        if (accepted) lasttextbrushfile = editor->filename;
        return accepted;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
