// The card page: the frame around the card surface, the items painted in index order and
// animated by the tick, the music and cursors the card carries, and the mouse and keys that
// select, move, duplicate and remove items (editing) or open an item's link (playing).
#include "tools/ecard/electroniccard.h"

#include <algorithm>

#include "audio/media/mediacontrol.h"
#include "core/containers/tdynamicvars.h"
#include "core/diag/debug.h"
#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "core/general/paintframe.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/formats/virtualmoviebasic.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "shell/services/imageformattable.h"
#include "tools/pages/toolpage.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/pages/virtualgrid.h"
#include "toolkit/pages/virtualheader.h"
#include "toolkit/pages/virtualpages.h"
#include "toolkit/look/cursors.h"


namespace tolvex {

namespace {

// tickcursors writes each cursor's content into its slot and reads it back from there for
// setcursorfromfile, which ties it to the cursor number.
constexpr int arrowslot = 400, linkslot = 401;
constexpr int cardarrowcursor = -2, cardlinkcursor = -21;

// A card carries cursor files' content; a path in their place would read a file of this
// computer, so it counts as none.
std::string cursorcontent(const std::string& text) {
    // The length is tested first, so positions 1 and 2 exist when they are read: "C:\a.cur" gives
    // an empty string, a two-character text comes back unchanged.
    return text.size() >= 3 && text[1] == ':' && text[2] == '\\' ? std::string() : text;
}
constexpr int keyspace = 0x20, keydelete = 0x2E;

} // namespace

// The order matters: editing is set before the steps that branch on it, the card and the surface
// exist before reset and load, and the timer starts last. An exception ends the set-up half way
// and is swallowed, which is why other methods test form, surface and media for null before using
// them.
telectroniccard::telectroniccard(tvirtualform* owner) : ttoolpage(owner) {
    try {
        begintoolpage(-1, slotcheck::noslot);
        if (form != nullptr) {
            form->hiddenheader = 1;
            form->draganywhere = 1;
            form->fixedframe = 1; // no tab bar either: the window is the framed card
            form->setminwidth(50);
            form->minheight = 50;
            if (form->rootpage != nullptr) form->rootpage->border = 0;
        }
        // A program that carries a packed card plays it; one without a payload opens as the
        // editor.
        editing = packedpayload.empty();
        card = std::make_unique<tdynamicvars>();
        media = std::make_unique<tmm>();
        if (tmisc* misc = getmisc()) uniquename = misc->uniquename();
        cardfilename = windowsdrive() + "untitled.exe";
        mediafilename = windowsdrive();
        addtab("", "", "&electronic card", "Electronic Card");
        border = 0;
        surface = addchild("control", "", {}, placerow);
        if (surface != nullptr) {
            surface->fillheight = 1;
            surface->buffered = 1;
            surface->highlightbackground = 0;
            surface->highlightframe = 0;
            surface->setinteraction(interactfocus);
            surface->onpaintborder = [this](tvirtualcontrol*, plat::canvas& canvas) { paintframe(canvas); };
            surface->onpaint = [this](tvirtualcontrol* c, plat::canvas& canvas) { paintcard(c, canvas); };
            surface->oninput = notifyof<&telectroniccard::input>(this);
        }
        acceptsdrops = editing ? 1 : 0;
        printable = 1;
        // The receiver holds this page's pointer, so the destructor takes it off again. It tests
        // editing a second time there, so the flag has to keep its value for as long as the page
        // lives.
        if (tpg* pg = getpg(); pg != nullptr && editing)
            pg->sethostreceiver([this](tobjectex*, const std::string& text) { hostrequest(text); });
        if (form != nullptr) setcornerstyletree(form->rootpage, 2);
        // The window shows once the tick's start-up step has sized it to the card.
        showatstart = false;
        loadmenuicon();
        reset();
        // Three ways to start: the packed card, a card file named on the command line by its full
        // path, or an empty card. The file's name becomes cardfilename only when the load
        // succeeds; otherwise the untitled name stays.
        if (!editing) {
            load(packedpayload);
        } else if (const std::string file = switchargumentpath(); file.size() >= 3 && file.compare(1, 2, ":\\") == 0) {
            if (load(file)) cardfilename = file;
        } else {
            // With nothing to load, the size is applied here at once, and the two flags leave the
            // cursors and the start-up step to the tick.
            applysize();
            cursorspending = true;
            startuppending = true;
        }
        settimer(20);
    } catch (...) {
        swallowed();
    }
}

telectroniccard::~telectroniccard() {
    try {
        // The receiver goes first, so that no host request reaches a page being taken apart. The
        // player is stopped and released before the music file is erased, since it may still hold
        // the file open. The file's name is built from the card's title and the unique name, so
        // both must still be there at this point.
        if (tpg* pg = getpg(); pg != nullptr && editing) pg->sethostreceiver(nullptr);
        teardown();
        if (media != nullptr) media->stop();
        media.reset();
        erasefilewait(musicfilename(), 30000);
    } catch (...) {
        swallowed();
    }
}

telectroniccard* telectroniccard::create(tvirtualform* form) {
    return tvirtualcontrol::create<telectroniccard>(form);
}

void telectroniccard::applysize() {
    if (form != nullptr) {
        // Only the framed card shows: no head bar, help strip or tab bar.
        if (form->header != nullptr) form->header->setvisible(false);
        if (auto* pages = dynamic_cast<tvirtualpages*>(form->pageset); pages != nullptr && pages->bar != nullptr)
            pages->bar->setvisible(false);
        if (form->rootpage != nullptr) form->rootpage->setborder(0);
    }
    // The applied size is kept in these two fields: itemrect falls back on them without a surface,
    // and paintframe has them in its cache key.
    backgroundwidth = cardwidth();
    backgroundheight = cardheight();
    const int frame = framesize();
    if (surface != nullptr) surface->border = frame;
    if (form == nullptr) return;
    // The card's own size, even when it is larger than the screen.
    const plat::rect at = form->bounds();
    // The top-left corner stays where it is and the window grows to the right and down: a card 400
    // wide in a frame of 10 gives a window 420 wide.
    form->setbounds({at.left, at.top, at.left + backgroundwidth + 2 * frame, at.top + backgroundheight + 2 * frame});
    // Only a request: the tick paints once loading and the start-up step are over.
    repaintpending = true;
}

// Takes -1 for no selection or an index within items; the value isn't checked here, and input and
// others use it as an index once it is 0 or more.
void telectroniccard::select(int item) {
    if (item == selected) return;
    selected = item;
    // The window is dragged by its body while no item is selected (which a drag would move).
    if (form != nullptr) form->draganywhere = selected < 0 ? 1 : 0;
    if (surface != nullptr) surface->repaint(true);
}

// The rectangle is in the surface's client coordinates. An unused item, or one whose core has no
// image, gives an empty rectangle, which callers detect by right not being above left. The core
// index is used before the used flag is tested, so it must be valid in unused items too.
plat::rect telectroniccard::itemrect(int n) const {
    const tcarditem& item = items[size_t(n)];
    const tcardcore& core = cores[size_t(item.core)];
    if (!item.used || core.image == nullptr || core.image->empty()) return {};
    const plat::point size = framesizeof(*core.image);
    const int w = size.x, h = size.y;
    const int cw = surface != nullptr ? surface->clientwidth() : backgroundwidth;
    const int ch = surface != nullptr ? surface->clientheight() : backgroundheight;
    // At least one pixel stays on the card.
    const int left = std::clamp(item.left, 1 - w, std::max(cw - 1, 1 - w));
    // With an item 100 wide on a card 400 wide, left is held between -99 and 399. The inner max
    // keeps the upper limit from falling below the lower one, which std::clamp requires, when the
    // client area is empty. Only the returned rectangle is limited; the item's stored position
    // stays as it was.
    const int top = std::clamp(item.top, 1 - h, std::max(ch - 1, 1 - h));
    return {left, top, left + w, top + h};
}

int telectroniccard::itemat(int x, int y) const {
    // Items are painted in rising order, so the search runs downwards and finds the one on top.
    // The whole rectangle counts as a hit, transparent parts included.
    for (int n = lastitem; n >= 0; --n) {
        const plat::rect r = itemrect(n);
        if (r.right > r.left && x >= r.left && x < r.right && y >= r.top && y < r.bottom) return n;
    }
    return -1;
}

std::string telectroniccard::linkat(int x, int y) const {
    const int n = itemat(x, y);
    // Only the topmost item counts: one without a link hides a linked item beneath it.
    return n < 0 ? std::string() : webaddress(items[size_t(n)].link);
}

void telectroniccard::paintframe(plat::canvas& canvas) {
    try {
        if (surface == nullptr) return;
        const plat::rect outer = surface->outerrect();
        // At least 1 each way, so that the bitmap made below has a valid size.
        const int w = std::max(outer.right - outer.left, 1), h = std::max(outer.bottom - outer.top, 1);
        // The finished frame is reused until a value in this key changes. The separators keep
        // neighbouring numbers apart: without them 12 and 3 would read the same as 1 and 23.
        const std::string key = std::to_string(w) + '\x07' + std::to_string(h) + '\x07' +
                                std::to_string(backgroundwidth) + '\x07' + std::to_string(backgroundheight) + '\x07' +
                                card->get("frame.size") + '\x07' + card->get("frame.color") + '\x07' +
                                card->get("frame.style") + '\x07';
        if (key != framekey || frameimage == nullptr) {
            framekey = key;
            frameimage = std::make_unique<plat::bitmap>(w, h);
            tframeinfo frame;
            frame.basecolor = tcolor(card->getint("frame.color"));
            frame.size = framesize();
            frame.bands = styles.style(styleindex(card->get("frame.style"))).bands;
            frame.style = 1;
            // The namespace is needed: inside this class the plain name finds the member function,
            // not the free one that draws the bands.
            tolvex::paintframe(frame, frameimage.get());
        }
        canvas.draw(outer.left, outer.top, *frameimage);
    } catch (...) {
        swallowed();
    }
}

plat::point telectroniccard::framesizeof(const tbitmapenhanced& image) {
    if (image.hasmovie != 0 && image.movie != nullptr)
        return {std::max(image.movie->width, 1), std::max(image.movie->height, 1)};
    // The frames of a strip lie side by side, so only the width is divided: 200 by 50 with 4
    // frames gives 50 by 50. A frame count of 0 is treated as 1, which avoids a division by zero.
    const int frames = std::max(image.info.frames, 1);
    return {std::max(image.width() / frames, 1), image.height()};
}

// Needs a core with an image and the rectangle from itemrect, which has the size of one frame;
// paintcard makes sure of both by skipping empty rectangles.
void telectroniccard::paintitem(plat::canvas& canvas, int n, const plat::rect& r) {
    tcardcore& core = cores[size_t(items[size_t(n)].core)];
    tbitmapenhanced& image = *core.image;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (image.hasmovie != 0 && image.movie != nullptr) {
        // The frame goes onto a ground of the movie's transparent colour, which is then keyed out.
        tvirtualmoviebasic& movie = *image.movie;
        const plat::color key = movie.transparentcolor();
        plat::bitmap frame(w, h);
        frame.clear(key == plat::clnone ? plat::rgb(255, 255, 255) : key);
        movie.drawframeat(0, 0, plat::clnone, &frame, std::clamp(core.frame, 0, std::max(movie.framecount() - 1, 0)));
        canvas.copyrectkeyed(r, frame, {0, 0, w, h}, key);
        return;
    }
    const int frames = std::max(image.info.frames, 1);
    const int frame = std::clamp(core.frame, 0, frames - 1);
    // The strip's first pixel, the top-left corner of frame 0, gives the transparent colour for
    // all its frames.
    const plat::color key = image.info.transparent != 0 ? image.pixel(0, 0) : plat::clnone;
    // Frame 2 of a strip with frames 50 wide is copied from columns 100 to 149.
    canvas.copyrectkeyed(r, image, {frame * w, 0, frame * w + w, h}, key);
}

void telectroniccard::paintcard(tvirtualcontrol* control, plat::canvas& canvas) {
    try {
        if (control == nullptr || loading) return;
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = plat::color(card->getint("background.color"));
        canvas.fillrect(control->clientrect());
        // While editing, outlines show on all visible items, not just the selected one, as soon as
        // something is selected or a mouse button is down: green for the selected item, red for
        // the others.
        const bool marks = editing && (selected >= 0 || (form != nullptr && form->buttondown));
        for (int n = 0; n <= lastitem; ++n) {
            const plat::rect r = itemrect(n);
            if (r.right <= r.left) continue;
            paintitem(canvas, n, r);
            if (!marks) continue;
            // A clear brush makes the rectangle an outline; a solid one would cover the item just
            // painted. It is set back to solid after each marked item.
            canvas.brush.style = plat::brushstyle::clear;
            canvas.pen.width = 1;
            canvas.pen.color = n == selected ? plat::rgb(0, 255, 0) : plat::rgb(255, 0, 0);
            canvas.rectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
            if (n == selected) {
                canvas.font.color = plat::rgb(255, 255, 255);
                // The label counts from 1 while the index counts from 0, so item 0 is shown as 1,
                // followed by its link.
                canvas.textout(r.left, r.top, std::to_string(n + 1) + " " + items[size_t(n)].link);
            }
            canvas.brush.style = plat::brushstyle::solid;
        }
        // Painted last, so that it lies above the items.
        paintmenuicon(canvas, control->clientrect());
    } catch (...) {
        swallowed();
    }
}

void telectroniccard::raisevolume() {
    if (!volumepending) return;
    // Cleared before anything else, so the volume is adjusted once for each time the flag is set,
    // however many movies and music files start. The callers run this just before sound is needed.
    volumepending = false;
    tmisc* misc = getmisc();
    if (misc == nullptr) return;
    const int volume = misc->getvolume();
    // A volume of 10 becomes 25. A volume of 60 is left alone unless misc reports unequal volumes;
    // then 60 is set again to even them out.
    if (volume <= 24)
        misc->setvolume(25);
    else if (!misc->volumesequal())
        misc->setvolume(volume);
}

void telectroniccard::tickcores(int64_t now) {
    for (int n = 0; n <= lastcore; ++n) {
        tcardcore& core = cores[size_t(n)];
        // Image data is decoded here rather than where it is stored: other code sets reload, and
        // the next tick replaces the image and starts at frame 0.
        if (core.reload) {
            core.reload = false;
            if (core.image == nullptr) core.image = std::make_unique<tbitmapenhanced>();
            // A movie stays one, so that its frames follow its sound track.
            core.image->allowmovie = 1;
            std::string data = card->get("core." + std::to_string(n)), error;
            // After a failed load the core has no image, so its items are neither painted nor hit
            // until reload is set again.
            if (!loadimage(core.image.get(), data, error)) core.image.reset();
            core.frame = 0;
            if (core.image != nullptr) {
                if (soundtrack(*core.image) != nullptr) raisevolume();
                core.nextframe = now + tmisc::snap20(core.image->info.delay) * msfixed;
                core.animated = core.image->info.frames > 1;
            }
            repaintpending = true;
        }
        if (core.image == nullptr) continue;
        // When stopped, this runs on each tick whatever the time, silences the movie and returns
        // to frame 0. When playing, only animated cores whose time has come move on.
        if (playstate == 1 || (core.animated && now >= core.nextframe)) {
            const int frames = std::max(core.image->info.frames, 1);
            tvirtualmoviebasic* movie = soundtrack(*core.image);
            int frame = 0;
            if (playstate == 1) {
                if (movie != nullptr) movie->stopsoundifplaying();
            } else {
                // A movie with sound is asked which frame fits its sound track, so it may skip or
                // hold frames; others simply take the next one.
                frame = movie != nullptr ? movie->syncframe(core.frame + 1) : core.frame + 1;
            }
            // Wraps to the start: with 4 frames, 3 is followed by 4, which is out of range and
            // becomes 0.
            if (frame < 0 || frame >= frames) frame = 0;
            // Counted from now, not from the time that was due, so a late tick delays the
            // animation instead of making it rush to catch up.
            core.nextframe = now + tmisc::snap20(core.image->info.delay) * msfixed;
            if (frame != core.frame) {
                core.frame = frame;
                core.image->info.currentcell = frame;
                repaintpending = true;
            }
        }
    }
}

void telectroniccard::tickmusic() {
    musicpending = false;
    // Playback stops before the file is erased and written again under the same name, because the
    // player may have it open. In the stopped state nothing is written, so the music stays silent.
    if (media != nullptr) media->stop();
    const std::string file = musicfilename();
    erasefilewait(file, 30000);
    std::string sound = card->get("sound"), error;
    tio* io = getio();
    if (playstate == 0 && !sound.empty() && io != nullptr) io->savefile(file, sound, error);
    // The file itself shows whether the save worked: a missing or empty one is not played.
    if (media != nullptr && playstate == 0 && tmisc::fileexists(file) && plat::sys::filesize(file) > 0) {
        raisevolume();
        media->playfile(file, error);
    }
}

void telectroniccard::tickcursors() {
    cursorspending = false;
    if (tvirtualstorage* store = getstorage()) {
        store->settext(arrowslot, cursorcontent(card->get("cursor.arrow")));
        store->settext(linkslot, cursorcontent(card->get("cursor.link")));
        setcursorfromfile(cardarrowcursor, store->gettext(arrowslot));
        setcursorfromfile(cardlinkcursor, store->gettext(linkslot));
    }
}

tvirtualmoviebasic* telectroniccard::soundtrack(const tbitmapenhanced& image) {
    // The returned pointer still belongs to the image and is valid only until that image is
    // replaced or reset.
    if (image.hasmovie == 0 || image.movie == nullptr || image.movie->sound.empty()) return nullptr;
    return image.movie.get();
}

void telectroniccard::startup() {
    startuppending = false;
    // Started minimised (or minimised by a load) until the card is ready.
    if (tpg* pg = getpg(); pg != nullptr && (pg->isminimised() || pg->hidemainform != 0)) pg->setminimised(0);
    // Sizing also requests a repaint, which the tick carries out right after this step.
    applysize();
    if (editing && tipspending) showtips();
}

void telectroniccard::tick() {
    try {
        if (!maytick(tickafterstart)) return;
        tickcores(tickms());
        if (musicpending) tickmusic();
        if (cursorspending) tickcursors();
        if (tpg* pg = getpg(); pg != nullptr && updatemenuicon(pg->mouseidletime())) repaintpending = true;
        if (startuppending && !loading) startup();
        // However many changes a tick brings, they end in one repaint. The request stays set while
        // the card is loading or waiting for its start-up step, so it is delayed, not lost.
        if (repaintpending && !loading && !startuppending && surface != nullptr) {
            repaintpending = false;
            surface->repaint(true);
        }
    } catch (...) {
        swallowed();
    }
}

bool telectroniccard::dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string&) {
    try {
        if (!editing) return false;
        tdebug* debug = getdebug();
        // Files dropped together arrive one call at a time, and the owner's index and count tell
        // which one this is. Returning false asks for no more.
        const int index = owner != nullptr ? owner->dropindex : 0;
        const int count = owner != nullptr ? std::max(owner->dropcount, 1) : 1;
        // The first file fixes the drop point, turned from form into surface coordinates; the
        // files after it are added at the same point.
        if (index == 0) {
            if (debug != nullptr) debug->cancelrequested = 0;
            pressx = surface != nullptr ? x - surface->clientrectonform().left : x;
            pressy = surface != nullptr ? y - surface->clientrectonform().top : y;
        }
        if (debug != nullptr)
            debug->showprogress(captiontext("adding: ") + extractname(filename),
                                static_cast<long double>(index) * 100 / count);
        if (isfullname(filename)) {
            if (isaudioext(extractext(filename, false)))
                loadmusic(filename);
            else if (isimageext(filename))
                addanimation(pressx, pressy, false, "", filename);
        }
        const bool more = debug == nullptr || debug->cancelrequested == 0;
        // The progress display is cleared after the last file or a cancel, whichever comes first.
        if ((!more || index + 1 >= count) && debug != nullptr) debug->showbusy("");
        return more;
    } catch (...) {
        swallowed();
    }
    // Reached only after an exception: one file that fails does not end the whole drop.
    return true;
}

void telectroniccard::input(tobjectex*) {
    try {
        if (form == nullptr || surface == nullptr) return;
        const int x = surface->mousex(), y = surface->mousey();
        if (form->source == sourcemouse) {
            if (form->phase == phasepress && editing) {
                // A press away from every item clears the selection, unless it opens the menu.
                const int hit = itemat(x, y);
                if (hit >= 0 || (form->currentkey == 0 && !overmenuicon(x, y))) select(hit);
                pressx = x;
                pressy = y;
                // The item's position at the press is kept, and each move is worked out from it,
                // so rounding or missed moves cannot add up. Pressed at x 120 with the item at
                // 100, a mouse at 150 puts the item at 130.
                if (selected >= 0) {
                    pressleft = items[size_t(selected)].left;
                    presstop = items[size_t(selected)].top;
                }
            } else if (form->phase == phasemove && editing && form->buttondown && form->currentkey == 0 &&
                       selected >= 0) {
                tcarditem& item = items[size_t(selected)];
                const int left = pressleft + x - pressx, top = presstop + y - pressy;
                if (left != item.left || top != item.top) {
                    item.left = left;
                    item.top = top;
                    surface->repaint(true);
                }
            } else if (form->phase == phaserelease && (form->currentkey == 2 || overmenuicon(x, y))) {
                // Tested before the link branch, so that in a playing card a release over the menu
                // icon opens the menu and not a link lying under it.
                showmenu(overmenuicon(x, y));
            } else if (form->phase == phaserelease && !editing && form->currentkey == 0) {
                const std::string address = linkat(x, y);
                if (!address.empty()) shellopen(address, "");
            }
            pointerfeedback(x, y);
        } else if (form->iskeyinput() && form->phase == phaserelease && editing) {
            // Space arrives as a character, Delete as a key: a typed "." has Delete's code.
            if (form->currentkey == keyspace)
                duplicate();
            else if (form->source == sourcekey && form->currentkey == keydelete)
                remove(false);
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
