/*
 * Turns one source bitmap into twelve encoded icons and a page of markup that shows them. Loading,
 * pasting, capturing and changing a setting do not render: they alter the source or the settings
 * and raise a flag, and a later timer tick sees the flag and renders, so several changes between
 * two ticks cost one rendering. Rendering stretches the source into a working picture, applies the
 * chosen effects, encodes the variants into memory and hands the viewer a page with the bytes
 * embedded. A click on an icon in that page comes back as a save command carrying the variant's
 * number, and the bytes already in memory are written out.
 */
#include "tools/icons/icons.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/codecs/ico.h"
#include "imaging/filters/filters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/fills.h"
#include "imaging/pixels/stretch.h"
#include "imaging/transfer/imageclipboard.h"
#include "imaging/transfer/imagetransfer.h"
#include "pageviewer/viewer/pageviewer.h"
#include "platform/sys/paths.h"
#include "platform/win/win.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/icons/builtinicons.h"
#include "toolkit/menus/menus.h"
#include "toolkit/popups/popmenu.h"

#include <algorithm>

namespace tolvex {

namespace {

constexpr const char* crlf = "\r\n";
// Parallel to depthcaptions and indexed by n % 6, so both arrays must keep the same order. The 0
// entry is the one captioned "auto".
constexpr int32_t depths[6] = {0, 32, 24, 8, 4, 1};
constexpr const char* depthcaptions[6] = {"auto", "32 bit", "24 bit", "8 bit", "4 bit", "1 bit"};

// Effect flags with their state keys, menu captions, tags and hints, in the menu's order.
struct effectrow {
    // Index into the effects array, so it has to stay below effectcount.
    int effect;
    const char* key;
    const char* caption;
    // Menu tag of the row. It must be unique across both row tables, because menucommand takes the
    // first row that matches.
    int32_t tag;
    const char* hint;
};
// These tags lie inside the span 116 to 356 that menucommand also accepts for sizes. A size s uses
// tag s + 100, so tags 200 to 211 would collide with sizes 100 to 111; the effect rows are
// searched first and win.
constexpr effectrow geometryrows[] = {
    {ticons::effectflip, "flip", "flip", 210, "Effect: Flip"},
    {ticons::effectmirror, "mirror", "mirror", 211, "Effect: Mirror"},
    {ticons::effectsoften, "soften", "soften", 200, "Effect: Soften"},
    {ticons::effectblur, "blur", "blur", 203, "Effect: Blur"},
    {ticons::effectsharpen, "sharpen", "sharpen", 201, "Effect: Sharpen"},
    {ticons::effectinvert, "invert", "invert", 202, "Effect: Invert"},
    {ticons::effectbrighten, "brighten", "brighten", 207, "Effect: Brighten"},
    {ticons::effectdarken, "darken", "darken", 208, "Effect: Darken"},
    {ticons::effectdilate, "dilate", "dilate", 209, "Effect: Dilate"},
};
// The colour rows follow the geometry rows in the menu under their own title. Tag 230 would stand
// for size 130 if it were not matched here first.
constexpr effectrow colourrows[] = {
    {ticons::effectgreyscale2, "greyscale2", "greyscale shifted", 230, "Greyscale shifted"},
    {ticons::effectgreyscale, "greyscale", "greyscale", 205, "Greyscale"},
    {ticons::effectmonochrome, "monochrome", "monochrome", 206, "Monochrome"},
    {ticons::effectsepia, "sepia", "sepia", 204, "Sepia"},
};
// The colour effects in the order they are applied, with their filter names.
constexpr std::pair<int, const char*> filterorder[] = {
    {ticons::effectinvert, "invert"},       {ticons::effectsoften, "soften"},
    {ticons::effectblur, "blur"},           {ticons::effectsharpen, "enhance"},
    {ticons::effectbrighten, "brighten"},   {ticons::effectdarken, "darken"},
    {ticons::effectdilate, "dilate"},       {ticons::effectgreyscale2, "greyscale2"},
    {ticons::effectgreyscale, "greyscale"}, {ticons::effectmonochrome, "monochrome"},
    {ticons::effectsepia, "sepia"},
};
// The state keys in the order their defaults are written.
constexpr std::pair<const char*, int> statekeys[] = {
    {"soften", ticons::effectsoften},       {"blur", ticons::effectblur},
    {"sharpen", ticons::effectsharpen},     {"invert", ticons::effectinvert},
    {"sepia", ticons::effectsepia},         {"greyscale2", ticons::effectgreyscale2},
    {"greyscale", ticons::effectgreyscale}, {"monochrome", ticons::effectmonochrome},
    {"brighten", ticons::effectbrighten},   {"darken", ticons::effectdarken},
    {"dilate", ticons::effectdilate},
};

// The error page takes markup, so the message is escaped before it is shown. An empty message is
// replaced, because some callers pass on whatever error text they have, even when none was set.
void showfailure(tobjectex* anchor, const std::string& error) {
    showerrorpage(anchor, escapemarkup(error.empty() ? "Task failed" : error), true);
}

std::string heading(const std::string& caption) {
    return "<br><font size=+1><b>" + captiontext(caption) + "</b></font><br><br>" + crlf;
}

} // namespace

// Exceptions are swallowed inside the constructor, so a failure part way leaves an object whose
// later members are still null. That is why the other methods test source, viewer and the links
// before using them.
ticons::ticons(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot) : ttoolpage(owner) {
    try {
        begintoolpage(slot, slotcheck::invalidsysptr, true);
        // The first paste check is due at once, so the first tick that is let through sets the
        // paste button's state.
        nextpastecheck = tickms();
        iconsize = 32;
        savename = windowsdrive() + "untitled";
        openpath = windowsdrive();
        // The default asks with the standard save dialog. The path goes in as the suggestion and
        // comes back as the choice; the second text the dialog returns is dropped.
        asksavepath = [this](const std::string& formats, std::string& path) {
            std::string entry;
            return savefiledialog(this, formats, "", path, entry, "");
        };
        // The source starts at 32 by 32 whatever icon size the settings bring later, since
        // makeworking stretches it to the chosen size on every rendering.
        source = newbitmapenhanced(32, 32);
        if (source != nullptr) {
            tbitmapenhanced picture;
            // Without an icon of its own the page starts from the program's icon. If neither can
            // be loaded, the bitmap stays as it was created and construction goes on.
            std::string data = icon.empty() ? programicon : icon, error;
            if (loadimage(&picture, data, error) && !picture.empty())
                stretchcopykeyed({0, 0, 31, 31}, {0, 0, picture.width() - 1, picture.height() - 1}, plat::clnone,
                                 &picture, source.get());
        }
        // Variants 0 to 5 are opaque and 6 to 11 transparent, with the depth repeating every six.
        // Variant 8, for example, has 8 % 6 = 2 and is the transparent 24 bit icon. The page
        // layout and the save links rely on this numbering.
        for (int n = 0; n < entrycount; ++n) {
            variantdepths[size_t(n)] = depths[n % 6];
            varianttransparent[size_t(n)] = n >= 6 ? 1 : 0;
            variantcaptions[size_t(n)] = n % 6 == 0 ? captiontext("auto") : escapemarkup(depthcaptions[n % 6]);
        }
        addtab(caption, icon, "&edit", "Icons", builtinicon("*image*"));
        maketoolbar();
        openlink = addtoolbutton("open", builtinicon("*open*"), "Open image from file");
        copylink = addtoolbutton("copy", builtinicon("*copy*"), "Copy image to clipboard");
        pastelink = addtoolbutton("paste", builtinicon("*paste*"), "Paste clipboard image");
        pastefitlink = addtoolbutton("paste", builtinicon("*pastea*"), "Paste to fit clipboard image");
        addtoolseparator();
        capturelink = addtoolbutton("capture", builtinicon("*rec*"), "Show capture window");
        addtoolseparator();
        sizelink = addtoolbutton("size", builtinicon("*options*"), "Show size menu");
        effectslink = addtoolbutton("effects", builtinicon("*colors*"), "Show effects menu");
        addtoolseparator();
        pixlink = addtoolbutton("pix", builtinicon("*pix*"),
                                "Run linked Diz browser | Open an image from Diz to edit within Icons");
        browserlink = addtoolbutton("image browser", builtinicon("*image*"),
                                    "Run linked Image Browser | Open an image from Image Browser to edit within Icons");
        makeviewer(13, true);
        acceptsdrops = 1;
        // The receiver captures this object, so the destructor has to remove it again.
        if (tpg* pg = getpg()) pg->sethostreceiver([this](tobjectex*, const std::string& text) { hostrequest(text); });
        // Only a path with a drive, such as "C:\a.png", is taken: ":\" must stand at index 1. The
        // length test comes first because compare throws when its start lies beyond the end of the
        // text.
        if (const std::string file = switchargumentpath(); file.size() >= 3 && file.compare(1, 2, ":\\") == 0) {
            loadfile(file);
            // Replaces the name that loadfile built, so that saving starts in the picture's own
            // folder instead of the Windows drive.
            savename = file;
            openpath = file;
        }
        // The first page is drawn by the tick like any later one, which is why the request is
        // raised before the timer starts.
        requestrebuild();
        settimer(200);
    } catch (...) {
        swallowed();
    }
}

// The host receiver goes first, so that no request can reach the object while teardown takes it
// apart.
ticons::~ticons() {
    try {
        if (tpg* pg = getpg()) pg->sethostreceiver(nullptr);
        teardown();
    } catch (...) {
        swallowed();
    }
}

ticons* ticons::create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot) {
    return tvirtualcontrol::create<ticons>(form, icon, caption, slot);
}

void ticons::loadfile(const std::string& name) {
    try {
        if (source == nullptr || !tmisc::fileexists(name) || !isimageext(name)) return;
        // Decoding goes into a separate picture, so a file that cannot be read leaves the current
        // source and its icons untouched.
        tbitmapenhanced picture;
        std::string error;
        if (!loadimagefile(&picture, name, error)) {
            showfailure(this, error);
            return;
        }
        // Animated files are cut to one frame before the copy, and the source's frame count is
        // then set to match, since an icon variant is made from a single picture.
        firstframeonly(&picture);
        if (!copybitmap24(source.get(), &picture)) {
            showfailure(this, "Out of memory");
            return;
        }
        source->info.frames = 1;
        // Keeps the folder of the previous save name and takes just the last element from the
        // loaded file, so opening a picture elsewhere does not move the place where icons are
        // saved.
        savename = plat::sys::parentfolder(savename) + plat::sys::lastelement(name);
        requestrebuild();
    } catch (...) {
        swallowed();
    }
}

// Accepts two forms: a text with an "open" entry, or a bare path. Without the entry the whole
// trimmed text is tried as a path, and loadfile ignores it unless it names an existing image.
void ticons::hostrequest(const std::string& text) {
    try {
        tdynamictext request;
        request.settext(text);
        const std::string open = trim(request.get("open"));
        loadfile(!open.empty() ? open : trim(text));
    } catch (...) {
        swallowed();
    }
}

// Receives the text after the question mark of a link in the page. "save=7" splits into the name
// "save" and the value "7", which picks variant 7. Other names are ignored.
void ticons::command(const std::string& text) {
    try {
        const size_t equals = text.find('=');
        const std::string name = lowerascii(text.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
        if (name != "save") return;
        // Clamped because the number indexes variantdata: "save=99" gives 11, the last variant,
        // instead of reading past the array.
        const int n = std::clamp(texttoint(value), 0, entrycount - 1);
        // A copy, so the dialog cannot change savename and the next save starts from the same
        // suggestion.
        std::string path = savename;
        if (!asksavepath || !asksavepath(safecaptiontext("icon") + " (ico)", path)) return;
        std::string error;
        tio* io = getio();
        if (io == nullptr || !io->savefile(path, variantdata[size_t(n)], error)) showfailure(this, error);
    } catch (...) {
        swallowed();
    }
}

void ticons::onbutton(tobjectex* sender) {
    try {
        if (sender == nullptr || source == nullptr) return;
        tmisc* misc = getmisc();
        if (sender == openlink) {
            // Works on a copy, so a cancelled dialog leaves openpath as it was.
            std::string path = openpath;
            if (openpicturedialog(this, nullptr, path)) { // the file is loaded below, the one way in
                openpath = path;
                loadfile(path);
            }
        } else if (sender == copylink) {
            std::string error;
            if (!copyimagetoclipboard(timagesource(source.get()), false, false, error))
                showfailure(this, "Task failed");
        } else if (sender == pastelink || sender == pastefitlink) {
            paste(sender == pastefitlink);
        } else if (sender == capturelink) {
            // The capture is taken at icon size. A rebuild is requested only if the capture was
            // accepted and the copy into the source succeeded.
            plat::bitmap shot(iconsize, iconsize);
            if (misc != nullptr && misc->capturedialog(this, shot) && copybitmap24(source.get(), &shot))
                requestrebuild();
        } else if (sender == sizelink || sender == effectslink) {
            if (popmenu != nullptr) return; // not opened twice
            std::string menu = sender == sizelink ? sizemenu() : effectsmenu();
            // The call is given popmenu to fill in, which is what the test above looks at. A tag
            // of 0 means nothing was picked.
            const int32_t tag = popupmenutext(form, popmenu, menu);
            if (tag != 0) menucommand(tag);
        } else if (sender == pixlink || sender == browserlink) {
            if (misc != nullptr)
                misc->runinstance(sender == pixlink ? "/pix" : "/ibrowser",
                                  "host:host." + std::to_string(apphandle) + ".tmp");
        }
    } catch (...) {
        swallowed();
    }
}

// As with loading, the source is replaced only after the picture has been fetched and cut, so a
// failure before that keeps the old icons.
void ticons::paste(bool tofit) {
    try {
        plat::bitmap picture;
        std::string error;
        if (!assignimage(&picture, timagesource::fromclipboard(), error)) {
            showfailure(this, error);
            return;
        }
        // Cutting never enlarges: at icon size 32, a clipboard picture of 100 by 20 becomes 32 by
        // 20. With tofit the picture stays whole, and makeworking shrinks or stretches it to the
        // square.
        if (!tofit && !picture.setsize(std::min(picture.width(), iconsize), std::min(picture.height(), iconsize))) {
            showfailure(this, "Out of memory");
            return;
        }
        if (!copybitmap24(source.get(), &picture)) {
            showfailure(this, "Out of memory");
            return;
        }
        requestrebuild();
    } catch (...) {
        swallowed();
    }
}

// Snapping comes before storing, so both the state and the bitmaps made in render see a size that
// snapiconsize allows.
void ticons::setsize(int edge) {
    iconsize = snapiconsize(edge);
    writestate();
    requestrebuild();
}

// The range test guards the array index. Effects are independent flags, so greyscale and sepia,
// for example, can be on together and are then applied one after the other.
void ticons::toggleeffect(int effect) {
    if (effect < 0 || effect >= effectcount) return;
    effects[size_t(effect)] = effects[size_t(effect)] != 0 ? 0 : 1;
    writestate();
    requestrebuild();
}

// The order of the three steps matters because the tag ranges overlap. Tag 200 toggles soften and
// is not taken as size 100, while tag 132 matches no row and sets size 32. Tags outside both
// schemes do nothing.
void ticons::menucommand(int32_t tag) {
    for (const effectrow& r : geometryrows)
        if (r.tag == tag) return toggleeffect(r.effect);
    for (const effectrow& r : colourrows)
        if (r.tag == tag) return toggleeffect(r.effect);
    if (tag >= 116 && tag <= 356) setsize(tag - 100);
}

std::string ticons::sizemenu() const {
    std::string menu;
    tmenus* menus = getmenus();
    if (menus == nullptr) return menu;
    menus->addtitle(menu, captiontext("icon dimensions"), "", tolvex::hinttext("Target icon dimensions"));
    int last = 0;
    // The allowed sizes are not listed here but found by snapping each number and keeping a result
    // when it differs from the one before. This gives one row per size as long as equal results
    // are neighbours. Because last starts at 0, a result of 0 would get no row.
    for (int i = 0; i <= 1024; ++i) {
        const int n = snapiconsize(i);
        if (n == last) continue;
        last = n;
        const std::string edge = std::to_string(n);
        std::string caption = edge + " x " + edge, kind = "Custom icon";
        if (n == 16) {
            caption += " (favicon.ico)";
            kind = "Website icon (favicon.ico)";
        } else if (n == 32) {
            caption += " (standard)";
            kind = "Standard Windows icon";
        }
        // The bullet marks the current size. The tag is offset by 100, which menucommand takes off
        // again: 48 is sent as 148.
        menus->additem(menu, caption, n == iconsize ? builtinicon("*bullet*") : "",
                       tolvex::hinttext("Icon size: " + edge + " | " + kind), "", n + 100, true);
    }
    return menu;
}

std::string ticons::effectsmenu() const {
    std::string menu;
    tmenus* menus = getmenus();
    if (menus == nullptr) return menu;
    // Both groups are built by one helper, so the tick and the tag come from the same row that
    // menucommand searches.
    const auto add = [&](const effectrow& r) {
        menus->additem(menu, captiontext(r.caption), effects[size_t(r.effect)] != 0 ? builtinicon("*ticked*") : "",
                       tolvex::hinttext(r.hint), "", r.tag, true);
    };
    menus->addtitle(menu, captiontext("effects"), "", tolvex::hinttext("Image effects"));
    for (const effectrow& r : geometryrows)
        add(r);
    menus->addtitle(menu, captiontext("colours"), "", tolvex::hinttext("Color depth/style adjustments"));
    for (const effectrow& r : colourrows)
        add(r);
    return menu;
}

// Rebuilds the working picture from the source, which stays unchanged, so effects do not pile up
// from one rendering to the next. False means that the pictures must not be used.
bool ticons::makeworking(tbitmapenhanced& working, plat::bitmap& mask, bool transparent) {
    // Rectangles here include their last pixel, so size 32 runs from 0 to 31.
    const int last = iconsize - 1;
    if (source->empty() || !stretchcopykeyed({0, 0, last, last}, {0, 0, source->width() - 1, source->height() - 1},
                                             plat::clnone, source.get(), &working))
        return false;
    // Flip and mirror run before the mask is made; done afterwards, they would turn the picture
    // but leave the mask behind.
    if (effects[effectflip] != 0) applyfilters(&working, "flip");
    if (effects[effectmirror] != 0) applyfilters(&working, "mirror");
    plat::bitmap* second = nullptr;
    if (transparent) {
        // The key colour is read after flipping and mirroring, so it is the top-left pixel of the
        // turned picture, which need not be the source's top-left corner.
        if (!maskfromcolor(&working, &mask, working.pixel(0, 0))) return false;
        second = &mask;
    }
    // The colour filters run after the mask exists, since they would change the key colour it is
    // made from. For opaque variants second stays null and the filters get no mask.
    for (const auto& [effect, filter] : filterorder)
        if (effects[size_t(effect)] != 0) applyfilterskeyed(&working, second, filter, plat::clnone);
    return true;
}

void ticons::render() {
    try {
        if (source == nullptr) return;
        auto working = newbitmapenhanced(iconsize, iconsize);
        countedbitmap mask = newbitmap8(iconsize, iconsize);
        // Without both bitmaps the method leaves early and the viewer keeps the page it has.
        if (working == nullptr || mask == nullptr) return;
        // No variant has this value, so the first pass of the loop is certain to build the working
        // picture.
        int previous = -1;
        for (int n = 0; n < entrycount; ++n) {
            const int transparent = varianttransparent[size_t(n)];
            // Variants are grouped by transparency, so the working picture is built twice, at n =
            // 0 and n = 6, and shared by the six depths of each group. A failure ends the
            // rendering before the page is replaced.
            if (transparent != previous && !makeworking(*working, *mask, transparent != 0)) return;
            previous = transparent;
            // The writer is given the picture but no separate transparency argument, so the choice
            // has to be in the picture's info before the call.
            working->info.transparent = uint8_t(transparent);
            std::string error;
            // Emptied before writing and again on failure, so a variant that cannot be encoded
            // holds neither old nor partial bytes. The page then shows it with a size of 0.
            variantdata[size_t(n)].clear();
            if (!writeico(working.get(), "ico", error, variantdata[size_t(n)], variantdepths[size_t(n)]))
                variantdata[size_t(n)].clear();
        }
        if (viewer != nullptr) viewer->showmarkup(pagemarkup());
    } catch (...) {
        swallowed();
    }
}

// Builds rows of six columns. Icons, captions and sizes are collected as three parallel lines,
// because all the icons of a row must come before its first caption.
std::string ticons::pagemarkup() const {
    std::string body = heading("opaque icons");
    tio* io = getio();
    std::string icons, captions, sizes;
    // Writes the three lines out in display order and empties them, so the next row starts clean.
    const auto endrow = [&] {
        for (std::string* line : {&icons, &captions, &sizes}) {
            body += *line + "<br>" + crlf;
            line->clear();
        }
    };
    const std::string edge = std::to_string(iconsize);
    for (int n = 0; n < entrycount; ++n) {
        if (n == 6) body += heading("transparent icons");
        const int column = n % 6;
        // Columns are placed by absolute position. At icon size 32, column 2 starts at 2 * 82 + 5
        // = 169, and the same stop is used on all three lines so that they align.
        const std::string tab = "<tabto width=\"" + std::to_string(column * (iconsize + 50) + 5) + "\">";
        const std::string link = "<a href=\"http://*/uc.cmd?save=" + std::to_string(n) + "\">";
        const std::string& data = variantdata[size_t(n)];
        // Empty when the variant has no data or there is no encoder; the image is then still
        // listed, but with no content.
        const std::string b64 = io != nullptr && !data.empty() ? io->base64encode(data, 100) : std::string();
        // The image address and the store entry must use the same name, such as "3.ico", because
        // the store entry supplies the bytes that the image shows.
        icons += tab + link + "<img src=\"http://*/stored/" + std::to_string(n) + ".ico\" width=\"" + edge +
                 "\" height=\"" + edge + "\"></a><store name=\"" + std::to_string(n) + ".ico\" value=\"b64:" + b64 +
                 "\">";
        captions += tab + link + variantcaptions[size_t(n)] + "</a>";
        sizes += tab + "<font size=-1>" + thousands(int(data.size())) + "b</font>";
        // The second test closes a last row that is not full. With twelve entries both rows
        // already end at column 5.
        if (column == 5 || n == entrycount - 1) endrow();
    }
    return std::string("<html>") + crlf +
           "<body wordwrap=false background=background.gif bgcolor=background text=font link=link alink=alink>" + crlf +
           body + crlf + "<br>" + crlf + "<b><u>" + captiontext("tip") + "</u></b><br>" + crlf +
           "<img src=\"http://*/saveas.tep\">" + escapemarkup("Click on the appropriate icon to save") + "<br>" + crlf +
           "</body>" + crlf + "</html>" + crlf;
}

// Flip and mirror are written by hand because statekeys leaves them out. A new effect needs an
// entry there, or it is neither given a default nor loaded nor stored.
std::string ticons::statedefaults() const {
    std::string text = std::string("flip: 0") + crlf + "mirror: 0" + crlf + "size: 32" + crlf;
    for (const auto& [key, effect] : statekeys)
        text += std::string(key) + ": 0" + crlf;
    return text;
}

// Sets the fields only. Whoever calls for new settings on a running page must also request a
// rebuild, as settingsnotify does.
void ticons::applystate(tdynamictext& state) {
    effects[effectflip] = stateflag(state, "flip");
    effects[effectmirror] = stateflag(state, "mirror");
    // Snapping turns a missing or odd stored size into an allowed one before any bitmap is made
    // from it.
    iconsize = snapiconsize(texttoint(trim(state.get("size"))));
    for (const auto& [key, effect] : statekeys)
        effects[size_t(effect)] = stateflag(state, key);
}

void ticons::storestate(tdynamictext& state) {
    state.setbool("flip", effects[effectflip] != 0);
    state.setbool("mirror", effects[effectmirror] != 0);
    state.setint("size", snapiconsize(iconsize));
    for (const auto& [key, effect] : statekeys)
        state.setbool(key, effects[size_t(effect)] != 0);
}

// Phase 1 saves the settings, and phase 2 reads them back and redraws the icons with them. Other
// phases are ignored.
void ticons::settingsnotify(int phase) {
    if (phase == 1) writestate();
    if (phase == 2) {
        readstate();
        requestrebuild();
    }
}

// The drop counts as handled even when loadfile ignores the file or reports an error.
bool ticons::dropfile(tvirtualform*, const std::string& filename, int, int, const std::string&) {
    loadfile(filename);
    return true;
}

void ticons::tick() {
    try {
        if (!maytick(tickafterstart)) return;
        if (rebuildrequested != 0) {
            // Cleared before rendering, so a request raised meanwhile is kept for the next tick
            // and a failed rendering is not repeated on each tick.
            rebuildrequested = 0;
            render();
        }
        const int64_t now = tickms();
        if (now >= nextpastecheck) {
            // Counted from now and not from the time that was due, so a long pause is followed by
            // one check instead of a run of them.
            nextpastecheck = now + 500LL * 10000;
            if (pastelink != nullptr)
                pastelink->setenabled(plat::win::hasclipboardpicture() || plat::win::hasclipboardtext());
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
