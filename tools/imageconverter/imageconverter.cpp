/*
 * Collects image file paths in one queue and converts them a few at a time from the page's timer.
 * Dropped and pasted paths both go to the back of files; tick takes them from the front through
 * convertnext, which lets convertfile load, transform and save one picture and then counts the
 * result. The settings controls write to storage slots counted from sysptr, and settingsnotify
 * copies those slots into the fields that convertfile reads. Code that changes what the status
 * page shows sets statuschanged, so the page is redrawn at most once per tick, after the
 * conversions.
 */
#include "tools/imageconverter/imageconverter.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/numbertexts.h"
#include "core/general/pathtexts.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textsplit.h"
#include "core/general/windowhelpers.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/shutdown.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/transfer/imagetransfer.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "shell/services/imageformattable.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/forms/formhelpers.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/text/virtualdroplist.h"
#include "tools/imagetools/imageformatlist.h"

#include <algorithm>
#include <strings.h>

namespace tolvex {

namespace {

constexpr int flag = tvirtualstorage::typeflag, number = tvirtualstorage::typeint;
const std::string crlf = "\r\n";

// Puts \x01 in front of each caption, the first included, so two captions "as is" and "lowercase"
// become \x01as is\x01lowercase. The lists below hold four captions each, matching their limits 0
// to 3.
std::string items(std::initializer_list<const char*> captions) {
    std::string out;
    for (const char* c : captions)
        out += "\x01" + captiontext(c);
    return out;
}

// Without a storage or with a negative slot the result is low. A stored number outside the range
// is pulled to its nearest end: with limits 0 to 3, a stored 9 reads as 3.
int slotint(int slot, int low, int high) {
    tvirtualstorage* store = getstorage();
    return store != nullptr && slot >= 0 ? std::clamp(store->getint(slot), low, high) : low;
}

// Reads 0 when there is no storage or slot, and settingsnotify then replaces even the fields whose
// initial value is 1.
uint8_t slotflag(int slot) {
    tvirtualstorage* store = getstorage();
    return store != nullptr && slot >= 0 && store->getbool(slot) ? 1 : 0;
}

} // namespace

timageconverter::timageconverter(tvirtualform* owner, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::indexoutofrange);
        // Already due, so the first tick that does any work also sets the link states.
        nextlinktime = tickms();
        // A page without storage has a negative slot. It must stay -1 for every setting: plain
        // addition would turn -1 + 3 into slot 2, which belongs to something else.
        const auto at = [&](int offset) { return slot < 0 ? -1 : slot + offset; };
        const tnotifyevent onclick = notifyof<&timageconverter::click>(this);
        tvirtualpages* own = tabs();
        if (own != nullptr) {
            if (tvirtualpage* page = own->addheadedpage(captiontext("&convert"), builtinicon("*pix*"), true,
                                                        tolvex::hinttext("Image Converter")))
                makeviewer(13, false, page->clientpage());
            if (tvirtualpage* page = own->addscrollpageex(captiontext("&settings"), builtinicon("*settings*"), false,
                                                          false, tolvex::hinttext("Program settings"))) {
                tvirtualpage* client = page->clientpage();
                client->addchild("titlesmall", captiontext("conversion settings"), {}, placerow,
                                 tolvex::hinttext("Image conversion settings"));
                // The list stores its choice in slotformat, but settingsnotify takes the extension
                // from the text of the chosen entry, so the control itself is kept in formatlist.
                formatlist = dynamic_cast<tvirtualdropliststatic*>(client->addsettingchild(
                    "dropliststatic", captiontext("image format"), "", "0", number, at(slotformat), {}, placerow,
                    tolvex::hinttext("Target image format"), writableformatitems()));
                client->addsettingchild("dropliststatic", captiontext("transparent mode"),
                                        tvirtualstorage::intlimits(0, 3), "0", number, at(slottransparent), {},
                                        placerow, tolvex::hinttext("Target transparent mode"),
                                        items({"leave unchanged", "make non-transparent", "make transparent",
                                               "make transparent/correct"}));
                client->addsettingchild("dropliststatic", captiontext("filename style"),
                                        tvirtualstorage::intlimits(0, 3), "0", number, at(slotstyle), {}, placerow,
                                        tolvex::hinttext("Target filename style"),
                                        items({"as is", "lowercase", "uppercase", "title"}));
                if (tvirtualcontrol* label = client->addchild("label", captiontext("options"), {}, placerow))
                    label->topgap = 2;
                const auto tick = [&](const char* caption, const char* value, int offset, const char* hint) {
                    client->addsettingchild("tick", captiontext(caption), "", value, flag, at(offset), {}, placerow,
                                            tolvex::hinttext(hint));
                };
                tick("static", "0", slotstatic, "Bullet: Convert animations into static images");
                tick("clean mask", "0", slotcleanmask, "Bullet: Clean poor quality 32bit icon/cursor mask");
                tick("32bit color depth", "0", slotcolor32,
                     "Bullet: 32bit full color icon/cursor. No Bullet: Automatic 1-24bit color icon/cursor");
                if (tvirtualcontrol* title = client->addchild("titlesmall", captiontext("actions"), {}, placerow,
                                                              tolvex::hinttext(
                                                                  "Perform actions upon finishing conversion")))
                    title->topgap = 5;
                tick("shake window", "1", slotshake, "Shake window");
                tick("show work folder", "1", slotshowfolder, "Show work folder");
            }
            if (tvirtualcontrol* bar = own->bar) {
                // The cast gives null if the bar returns nothing or another kind of control, which
                // is why the link fields are tested before they are used.
                const auto link = [&](const char* caption, const char* glyph, const char* hint) {
                    return dynamic_cast<tvirtuallink*>(
                        bar->addlinkleft(captiontext(caption), builtinicon(glyph), onclick, tolvex::hinttext(hint)));
                };
                bar->addchild("vsep", "", {}, placeleft);
                pastelink = link("paste", "*paste*", "Paste plain text list of filename(s) from clipboard to convert");
                bar->addchild("vsep", "", {}, placeleft);
                pauselink = link("pause", "*reca*", "Pause conversion");
                // The glyph moves only while the converter is paused; togglepause switches it on
                // and off.
                if (pauselink != nullptr) pauselink->setglyphanimating(false);
                stoplink = link("stop", "*stop*", "Stop conversion and clear file list");
                bar->addchild("vsep", "", {}, placeleft);
                pixlink = link("pix", "*pix*", "Launch Diz browser");
                folderlink =
                    link("work folder", "*open*", "Show work folder | Converted images are stored within this folder");
            }
        }
        acceptsdrops = 1;
        // Must come after the controls are built, because the extension is read from formatlist.
        // It also sets statuschanged; the status is drawn right below, so the flag is cleared to
        // spare the first tick a second drawing.
        settingsnotify(3);
        showstatus();
        statuschanged = 0;
        settimer(100);
    } catch (...) {
        swallowed();
    }
}

timageconverter* timageconverter::create(tvirtualform* form, int slot) {
    return tvirtualcontrol::create<timageconverter>(form, slot);
}

// Destructors are noexcept by default, so an exception leaving this one would end the program.
timageconverter::~timageconverter() {
    try {
        teardown();
        files.clear();
    } catch (...) {
        swallowed();
    }
}

// Only queues the path, whatever kind of file it is; one that can't be loaded is counted as an
// error when its turn comes. The conversion itself waits for tick.
bool timageconverter::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    try {
        files.push_back(filename);
        statuschanged = 1;
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

void timageconverter::settingsnotify(int phase) {
    try {
        ttoolpage::settingsnotify(phase);
        // The other phases concern only the base class; the fields are read again in phase 3
        // alone.
        if (phase != 3) return;
        const auto at = [&](int offset) { return sysptr < 0 ? -1 : sysptr + offset; };
        transparentmode = slotint(at(slottransparent), 0, 3);
        filenamestyle = slotint(at(slotstyle), 0, 3);
        showfolder = slotflag(at(slotshowfolder));
        color32 = slotflag(at(slotcolor32));
        staticimages = slotflag(at(slotstatic));
        cleanmask = slotflag(at(slotcleanmask));
        shake = slotflag(at(slotshake));
        // With no list or an empty entry, entryextension falls back to bmp, so the extension is
        // never empty here.
        extension = entryextension(formatlist != nullptr ? formatlist->itemtext() : std::string());
        statuschanged = 1;
    } catch (...) {
        swallowed();
    }
}

void timageconverter::click(tobjectex* sender) {
    try {
        const std::string folder = tmisc::userfolder();
        if (sender == pastelink) {
            pastelist();
        } else if (sender == pauselink) {
            togglepause();
        } else if (sender == stoplink) {
            // Drops only the waiting names. The counters and the paused state stay as they are,
            // and the end actions don't run, since convertnext starts them after taking the last
            // file.
            files.clear();
            statuschanged = 1;
        } else if (sender == pixlink) {
            if (tmisc* misc = getmisc()) misc->runinstance("/pix", folder);
        } else if (sender == folderlink) {
            shellopen(folder, "");
        }
    } catch (...) {
        swallowed();
    }
}

// Pausing keeps the queue: tick skips the conversions but still refreshes the status and the
// links, and files can still be added.
void timageconverter::togglepause() {
    paused = !paused;
    if (pauselink != nullptr) {
        pauselink->setdown(paused);
        pauselink->setglyphanimating(paused);
    }
    statuschanged = 1;
}

std::vector<std::string> timageconverter::pastednames(const std::string& text) {
    std::vector<std::string> out;
    for (std::string line : splitlines(text)) {
        // Lines may end in CR LF, and a CR left at the end would become part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Accepts a drive path such as C:\a.png or a network path starting with two backslashes.
        // The length is tested first so that the second and third characters exist; rfind with
        // position 0 matches at the start of the line only.
        if ((line.size() >= 3 && line[1] == ':' && line[2] == '\\') || line.rfind("\\\\", 0) == 0) {
            out.push_back(line);
        } else if (line.rfind("/", 0) == 0) {
            // An absolute path as a file manager copies it; one on none of the drives is skipped.
            std::string own = plat::sys::systempath(line);
            if (!own.empty()) out.push_back(std::move(own));
        } else if (line.size() > 7 && strncasecmp(line.c_str(), "file://", 7) == 0) {
            std::string own = plat::win::fileaddresspath(line);
            if (!own.empty()) out.push_back(std::move(own));
        }
    }
    return out;
}

void timageconverter::pastelist() {
    try {
        std::string text;
        if (!plat::win::getclipboardtext(text)) return;
        const std::vector<std::string> names = pastednames(text);
        // An empty text is ignored silently; the message appears only when there were lines but
        // none of them held a usable path.
        if (names.empty()) {
            if (!splitlines(text).empty()) showerrorpage(escapemarkup("No filenames found within list"));
            return;
        }
        // Appends behind the files already waiting. Duplicates are kept, so a path listed twice is
        // converted twice, the second time under a numbered name.
        files.insert(files.end(), names.begin(), names.end());
        statuschanged = 1;
    } catch (...) {
        swallowed();
    }
}

// For C:\pics\my cat.JPG and the extension png, base is "my cat" and style 0 gives "my cat.png",
// style 2 "MY CAT.PNG". An unknown style acts like 0.
std::string timageconverter::convertedname(const std::string& source, const std::string& extension, int style) {
    const std::string base = stripext(extractname(source));
    const std::string name = base + "." + extension;
    switch (style) {
    case 1:
        return lowerascii(name);
    case 2:
        return upperascii(name);
    case 3:
        // Only the base goes through titlecase, so the extension can't pick up a capital.
        return titlecase(base) + "." + lowerascii(extension);
    default:
        return name;
    }
}

bool timageconverter::freetarget(const std::string& folder, const std::string& name, std::string& target) {
    // ext keeps its dot: "cat.png" splits into "cat" and ".png", so the second try is "cat
    // (2).png". The folder is joined as it is and must already end in a separator.
    const std::string base = stripext(name), ext = name.substr(base.size());
    for (int n = 1; n <= maxnamenumber; ++n) {
        target = folder + (n == 1 ? name : base + " (" + std::to_string(n) + ")" + ext);
        // A folder of the same name blocks a file just as another file does.
        if (!plat::sys::fileexists(target) && !plat::sys::folderexists(target)) return true;
    }
    // Leaves the caller no name that is already taken.
    target.clear();
    return false;
}

bool timageconverter::convertfile(const std::string& source, std::string& error) {
    tbitmapenhanced picture;
    picture.allowmovie = 1; // an animation package stays a movie source
    picture.softalpha = cleanmask;
    if (!loadimagefile(&picture, source, error)) return false;
    // A movie is laid out as a strip of frames and copied into picture. The strip's info comes
    // along, and the movie is then detached so that the later steps see a plain picture.
    if (hasmovie(&picture)) {
        tbitmapenhanced strip;
        if (!moviestrip(&strip, &picture, error) || !picture.assign(strip)) return false;
        picture.info = strip.info;
        picture.movie.reset();
        picture.hasmovie = 0;
    }
    // Comes after the strip is made, so its frame count covers movies as well as ordinary
    // animations.
    if (staticimages && picture.info.frames > 1) firstframeonly(&picture);
    // Mode 0 keeps the flag the file was loaded with. Mode 3 sets it only after the correction has
    // succeeded; otherwise the file fails and nothing is written.
    switch (transparentmode) {
    case 1:
        picture.info.transparent = 0;
        break;
    case 2:
        picture.info.transparent = 1;
        break;
    case 3:
        if (!correcttransparency(&picture, error)) return false;
        picture.info.transparent = 1;
        break;
    default:
        break;
    }
    picture.info.icon32 = color32;
    // The steps above can end the file early, so a free name is looked for only now, just before
    // the write.
    std::string target;
    if (!freetarget(plat::sys::withbackslash(tmisc::userfolder()),
                    convertedname(source, extension, filenamestyle), target)) {
        error = "Task failed";
        return false;
    }
    return saveimagefile(&picture, target, error);
}

// Runs each time the queue empties, also when the last file failed, so two separate batches
// trigger it twice.
void timageconverter::endactions() {
    const tshutdownhold hold; // the shake lets messages run
    if (shake)
        if (auto* front = dynamic_cast<tvirtualform*>(mainform())) shakecontrol(front->placeable());
    if (showfolder) shellopen(tmisc::userfolder(), "");
    if (tpg* pg = runningpg()) pg->showactivity();
}

void timageconverter::convertnext() {
    if (files.empty()) return;
    // Copied before pop_front destroys the element. The file leaves the queue before it is
    // converted, so one that fails is not tried again.
    const std::string source = files.front();
    files.pop_front();
    std::string error;
    bool ok = false;
    // An exception from one file leaves ok false: the file counts as an error and the rest of the
    // queue goes on.
    try {
        ok = convertfile(source, error);
    } catch (...) {
        swallowed();
    }
    if (files.empty()) endactions();
    statuschanged = 1;
    // The counters are fixed-point, so msfixed stands for one file. A failed file raises both:
    // three files with one failure show 3 processed and 1 error.
    processed += msfixed;
    if (!ok) errors += msfixed;
}

// Paused is tested first, so it shows even while files are waiting.
std::string timageconverter::statusmarkup() const {
    std::string state = captiontext("idle");
    if (paused)
        state = "<blink><b>" + captiontext("paused") + "</b></blink>";
    else if (!files.empty())
        state = "<b>" + captiontext("converting...") + "</b>";
    std::string name;
    imageformatname(extension, name);
    const auto row = [](const char* label, const std::string& value) {
        return "<arrow>" + captiontext(label) + "<tabto width=40%>" + value + "<br>" + crlf;
    };
    // The two counters are fixed-point and go through thousands64, while the queue length is a
    // plain integer and goes through thousands.
    return "<html>" + crlf +
           "<body wordwrap=false background=background.gif bgcolor=background text=font link=link alink=alink>" +
           crlf + "<h2>" + captiontext("conversion status") + "</h2><hr>" + crlf + row("state", state) +
           row("target format", name + " (" + extension + ")") + row("errors encountered", thousands64(errors)) +
           row("files processed", thousands64(processed)) +
           row("files remaining", thousands(static_cast<int>(files.size()))) + crlf + "<br>" + crlf + "<b><u>" +
           captiontext("tip") + "</u></b>" + crlf + "<p wordwrap=true><img src=\"http://*/info.tep\">" +
           escapemarkup("Drag and drop image files here to convert, or, alternatively paste in a plain text list of "
                        "image filenames to convert.") +
           "</p><br>" + crlf + "</body>" + crlf + "</html>" + crlf;
}

void timageconverter::showstatus() {
    showstatusmarkup(statusmarkup());
}

void timageconverter::updatelinks() {
    // The owner is asked for its text only after the clipboard changed.
    const uint32_t serial = plat::win::clipboardserial();
    // serialseen forces the question on the first call, when the serial could happen to equal the
    // initial 0. Between changes cliphastext keeps the last answer.
    if (!serialseen || serial != lastserial) {
        serialseen = true;
        lastserial = serial;
        cliphastext = plat::win::hasclipboardtext();
    }
    if (pastelink != nullptr) pastelink->setenabled(cliphastext);
    if (stoplink != nullptr) stoplink->setenabled(!files.empty());
}

void timageconverter::tick() {
    try {
        if (!maytick(tickafterstart)) return;
        // Converts at least one file per tick and stops after slicefiles files or once slicems has
        // passed. The time is checked after each file: at 150 ms apiece the second ends at 300,
        // past 200, and the rest wait for the next tick.
        if (!paused && !files.empty()) {
            const int64_t start = tickms();
            for (int n = 0; n < slicefiles && !files.empty(); ++n) {
                convertnext();
                if (tickms() - start > slicems * msfixed) break;
            }
        }
        if (statuschanged) {
            // Cleared before drawing, so a change reported while the page is drawn is kept for the
            // next tick.
            statuschanged = 0;
            showstatus();
        }
        const int64_t now = tickms();
        // Limits the link update, which asks for the clipboard's serial, to about twice a second.
        if (now >= nextlinktime) {
            nextlinktime = now + 500 * msfixed;
            updatelinks();
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
