// Loading pages: the viewer's 100 ms tick, the loading step that fills the resource table from
// the resolver, the disk and the page resource hub, the end of a load (scroll restore, anchor,
// meta "goto" and "refresh") and the resources' images.
#include "pageviewer/viewer/pageviewer.h"

#include "core/containers/tdynamictext.h"
#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"
#include "audio/media/mediacontrol.h"
#include "core/io/tio.h"
#include "core/general/parseurl.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/timers/tickclock.h"
#include "core/timers/timerservice.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "pageviewer/commands/commandrule.h"
#include "pageviewer/services/pagehub.h"
#include "platform/sound/mediadevice.h"
#include "platform/sys/files.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualbasetext.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Times here are in the units of tickms(), which are milliseconds multiplied by msfixed, so they
// can be added to or compared with tick values directly.
constexpr int64_t stepinterval = 500 * msfixed;
constexpr int64_t typedopendelay = 5000 * msfixed;
constexpr int64_t housekeepinginterval = 5000 * msfixed;
constexpr int64_t gotodelay = 3000 * msfixed;

// Compares just the first five characters, ignoring whatever follows the prefix. An address
// shorter than that simply fails to match.
bool iscommand(const std::string& address) {
    return sametext(address.substr(0, 5), "*/uc.");
}

// The refresh value's delay and address: "5; url=x" gives 5,000 ms and "x".
bool refreshof(const std::string& value, int64_t& delay, std::string& address) {
    // Without a semicolon this default of 3 s stands, and the address is still looked for.
    delay = gotodelay;
    const size_t semicolon = value.find(';');
    if (semicolon != std::string::npos) {
        int64_t seconds = 0;
        // Reading stops at the first character that is not a digit, so a leading space gives 0. At
        // most nine digits count, which bounds the number before it is multiplied.
        for (size_t i = 0; i < semicolon && i < 9 && value[i] >= '0' && value[i] <= '9'; ++i)
            seconds = seconds * 10 + (value[i] - '0');
        // The delay has a floor of 3 s: "1;url=x" gives 3,000 ms, while "5;url=x" keeps its 5,000
        // ms.
        delay = std::max(seconds * 1000 * msfixed, gotodelay);
    }
    // The first "url=" wins wherever it stands, and everything after it is taken as it is. With
    // none found the result is false and address is left alone, so a bare "10" starts no refresh.
    for (size_t at = 0; at + 4 <= value.size(); ++at)
        if ((value[at] == 'u' || value[at] == 'U') && sametext(value.substr(at, 4), "url=")) {
            address = value.substr(at + 4);
            return true;
        }
    return false;
}

} // namespace

// Adds an address to the resource table or returns the index it already has; for a known address
// the data, status and request passed in are ignored. A status of 0 leaves the entry pending for
// pumpload, while another status enters it as already finished with the given data. A negative
// result means that it could not be added.
int tpageviewer::registerresource(const std::string& address, const std::string& data, bool first, int32_t status,
                                  const std::string& request) {
    if (resourceindex(address) >= 0) return resourceindex(address);
    const int n = addresource(address, first);
    if (n < 0) return n;
    // These arrays run parallel to resaddress and must be as long before they are indexed with n.
    resprogress.resize(resaddress.size(), 0);
    resupload.resize(resaddress.size(), 0);
    respost.resize(resaddress.size());
    resnextframe[size_t(n)] = tickms();
    respost[size_t(n)] = request;
    if (status != 0) {
        resstatus[size_t(n)] = status;
        resdata[size_t(n)] = data;
        resprogress[size_t(n)] = resupload[size_t(n)] = 100;
    }
    return n;
}

// True once the resource has a status, which may also be a failure such as 404. On false, index
// tells the two cases apart: negative for an unknown address, otherwise the entry that is still
// pending.
bool tpageviewer::findresource(const std::string& address, int& index) const {
    index = resourceindex(address);
    return index >= 0 && resstatus[size_t(index)] != 0;
}

// Decodes a resource with status 200 once; a later call finds the picture and returns. When the
// data can't be decoded nothing is stored, so applypageresources finds no picture and marks the
// item 404.
void tpageviewer::decodeimage(int n) {
    try {
        if (n < 0 || n >= int(resaddress.size()) || resstatus[size_t(n)] != 200 || imageforaddress(resaddress[size_t(n)]))
            return;
        auto image = std::make_unique<tbitmapenhanced>(1, 1);
        std::string data = resdata[size_t(n)], error;
        if (!loadimage(image.get(), data, error)) return;
        setresourceimage(n, std::move(image));
        // Sets when the next frame is due, counted from the moment of decoding rather than from
        // when the resource was registered.
        resnextframe[size_t(n)] = tickms() + framedelay(0) * msfixed;
    } catch (...) {
        swallowed();
    }
}

// Cancels what the hub still fetches for this page and drops a waiting refresh, so an old page
// can't navigate away from the new one. It leaves the loading flag and the table alone; pumpload
// still ends the load.
void tpageviewer::stopload() {
    if (tpagehub* hub = getpagehub()) hub->cancelpage(hubslot);
    stoprequested = false;
    refreshdue = 0;
}

// A request that can't start yet is not lost, because loadrequested stays set and tick asks again.
// Whether the user is idle matters just when quietupdates is on.
bool tpageviewer::maystartload() const {
    return loadrequested && busy == 0 && modaldepth == 0 && (isshowing() || !loadwhenshown) &&
           (userisidle() || !quietupdates);
}

// Turns a drag near an edge into a scroll step. The pointer must be within 10 of the edge or past
// it, and at least 3 closer to it than where the button went down, so a plain click there scrolls
// nothing. With press 100, pointer 5 gives d = 5 and a step of 5; pointer -15 gives d = 25 and a
// step of 100.
int32_t tpageviewer::edgestep(int32_t pointer, int32_t press, int32_t size, bool far) {
    int64_t d = 0;
    if (!far && pointer <= 10 && int64_t(pointer) <= int64_t(press) - 3)
        d = std::min<int64_t>(std::min(press, 10) - int64_t(pointer), 50);
    else if (far && int64_t(pointer) >= int64_t(size) - 10 && int64_t(pointer) >= int64_t(press) + 3)
        d = std::min<int64_t>(int64_t(pointer) - std::max(press, size - 10), 50);
    // The step grows in jumps with the distance: 19 stays 19, 20 becomes 80, 30 becomes 300, 41
    // becomes 1,230, and the cap of 50 gives 1,500.
    if (d >= 20 && d <= 29) return int32_t(4 * d);
    if (d >= 30 && d <= 40) return int32_t(10 * d);
    if (d > 40) return int32_t(30 * d);
    return int32_t(std::max<int64_t>(d, 0));
}

// With act false it only reports whether a scroll would happen; with act true it also does it. The
// tick asks first and then acts, so both calls go through the same conditions.
bool tpageviewer::edgescroll(bool vertical, bool far, bool act) {
    tvirtualscrollbar* bar = vertical ? vscroll : hscroll;
    if (content == nullptr || bar == nullptr || form == nullptr || !content->isshowing()) return false;
    if ((form->focused != content && form->focused != this) || hscrollpressed || vscrollpressed) return false;
    const int32_t size = vertical ? content->clientheight() : content->clientwidth();
    // Below a size of 20 the two 10-wide edge zones would overlap. Only a button held down by the
    // mouse counts, not other input sources.
    if (size < 20 || form->buttondown == 0 || form->source != sourcemouse) return false;
    const bool panning = vertical ? panningy : panningx;
    // During a pan the edge takes over only after the input has rested, so it doesn't compete with
    // the moving pointer.
    if (panning && sinceinput() < 1000) return false;
    const int32_t d = vertical ? edgestep(content->mousey(), content->pressy(), size, far)
                               : edgestep(content->mousex(), content->pressx(), size, far);
    const int32_t position = bar->position;
    // A bar already at its end in that direction reports false, which lets the tick try the
    // opposite edge.
    if (d <= 0 || (far ? position >= bar->maximum : position <= 0)) return false;
    if (!act) return true;
    // Panning reverses the direction. The sum with position is made in 64 bits and clamped to the
    // bar's range before it is narrowed.
    const int64_t step = (far ? d : -d) * (panning ? -1 : 1);
    const int32_t moved = int32_t(std::clamp<int64_t>(position + step, 0, bar->maximum));
    setscroll(bar, moved);
    // The pan's stored position follows the bar.
    if (panning) (vertical ? panypos : panxpos) = moved;
    return true;
}

// The order of the steps matters: a pending submission goes first, then a due refresh may request
// a load, a permitted load is set up, and pumpload advances it within the same tick. The early
// return for a blocked submission skips everything below it, including pumpload.
void tpageviewer::tick(tobjectex*) {
    if (dying) return;
    try {
        if (resthidden && (content == nullptr || !content->isshowing())) restrepaint(true);
        const int64_t now = tickms();
        // Edge scrolling: the top edge, else the bottom; then the left, else the right.
        if (edgescrollup(false))
            edgescrollup(true);
        else if (edgescrolldown(false))
            edgescrolldown(true);
        if (edgescrollleft(false))
            edgescrollleft(true);
        else if (edgescrollright(false))
            edgescrollright(true);
        // A pending form submission waits for paints and modal sections, and so does the rest.
        if (pendingsubmit != nullptr) {
            if (busy != 0 || ismodal()) return;
            submitform();
        }
        // Refresh.
        if (!loadrequested && refreshdue != 0 && now >= refreshdue) {
            // The due time and address are cleared before navigating, so the refresh fires once
            // and anything navigate sets up is not wiped afterwards.
            refreshdue = 0;
            const std::string target = refreshaddress;
            refreshaddress.clear();
            if (!target.empty()) {
                triggerscope scope(opentrigger, triggerload);
                navigate(target);
            }
        }
        // Start a requested load.
        if (maystartload()) {
            // The request is taken over into the current load's fields and then reset, so a
            // request made while this load runs starts clean. stopload comes first because it also
            // clears stoprequested, which would otherwise refuse the new page's outside resources.
            loadrequested = false;
            stopload();
            loading = true;
            finaladdress.clear();
            currentaddressvalue = requestaddress;
            postdata = requestpost;
            loadtrigger = requesttrigger;
            loadorigin = requestorigin;
            // Back to the default, so that the next request doesn't inherit this one's trigger.
            requesttrigger = triggerowner;
            // Until the document arrives the page counts as its address says.
            pageorigin = documentorigin = addresskind(currentaddressvalue) == 3   ? originoutside
                                          : addresskind(currentaddressvalue) == 2 ? originlocal
                                                                                  : origininternal;
            forceplain = false;
            statuscode = 0;
            std::string full;
            fulladdress(currentaddressvalue, full);
            setaddresstext(full);
            requestaddress.clear();
            requestpost.clear();
            source.clear();
            replyheader.clear();
            parsedsource.clear();
            title.clear();
            if (sourceview != nullptr) sourceview->settext("");
            for (auto* bar : {vscroll, hscroll}) {
                if (bar == nullptr) continue;
                // The bars get the saved position before there is any layout; the real restore
                // happens at the end of the load in pumpload.
                const int32_t saved = noscrollrestore ? 0 : bar == vscroll ? savedvpos() : savedhpos();
                // scrollquiet is a counter, so each raise needs its matching decrement, and
                // sections may nest.
                ++scrollquiet;
                bar->setparams(0, saved, saved, false);
                --scrollquiet;
            }
            ++loadcount;
            rebuild(true, true);
            // Consumed once, when pumpload finds the load complete.
            restorescroll = true;
        }
        pumpload();
        // The address edit: a typed address is opened once it stopped changing for 5 s.
        if (now - lastaddresscheck >= stepinterval) {
            lastaddresscheck = now;
            const std::string text = addressedittext();
            if (text != lastaddresstext) {
                lastaddresstext = text;
                addresseditedat = now;
            }
            // Full addresses are compared, so a short form and its expansion count as the same
            // page.
            std::string typed, current;
            fulladdress(text, typed);
            fulladdress(currentaddressvalue, current);
            showaddresscolor(typed != current ? standardcolors.hover : nocolor);
            if (!text.empty() && typed != current && now - addresseditedat > typedopendelay) {
                // Restarts the 5 s wait, so an address that still differs after navigate is not
                // opened again on the next tick.
                addresseditedat = now;
                navigate(text);
            }
        }
        // Housekeeping.
        if (now - lasthousekeeping >= housekeepinginterval) {
            lasthousekeeping = now;
            // The bitmaps are given up only while nothing is busy and the content is hidden, as
            // painting works with them.
            if (busy == 0 && (content == nullptr || !content->isshowing())) shrinkbitmaps();
            freeretired(false);
        }
        if (now - lasttoolbar >= stepinterval) {
            lasttoolbar = now;
            updatetoolbar();
            if (layoutchanged) {
                // Cleared before showparts, so a change raised during that call is kept for the
                // next round.
                layoutchanged = false;
                showparts();
            }
        }
    } catch (...) {
        swallowed();
    }
}

// One pass over the load, run from each tick that gets this far. Pending entries have status 0;
// the pass gives them a status where it can, and the load ends when none is left pending. Outside
// resources are polled, so they may take many passes, while internal and local ones are settled at
// once.
void tpageviewer::pumpload() {
    try {
        // A page with an address but an empty table has not begun and must not count as done.
        bool done = currentaddressvalue.empty() || !resaddress.empty();
        bool finished = false;
        resprogress.resize(resaddress.size(), 0);
        resupload.resize(resaddress.size(), 0);
        respost.resize(resaddress.size());
        if (loading) {
            for (size_t i = 0; i < resaddress.size(); ++i) {
                if (resstatus[i] != 0) continue;
                std::string address;
                withoutanchor(resaddress[i], address);
                switch (reskind[i]) {
                case 0:
                    // An address of kind 0 can't be fetched and is settled at once, so it doesn't
                    // hold the load open.
                    resstatus[i] = 404;
                    notfoundnotice(address, resdata[i]);
                    break;
                case 1:
                    if (i > 0 && iscommand(address)) {
                        // A page's own resource never runs a command.
                        resstatus[i] = 404;
                        resdata[i].clear();
                        break;
                    }
                    if (i == 0) {
                        // The document's own command runs as what asked for the load allows.
                        triggerscope trigger(runtrigger, loadtrigger), origin(runorigin, loadorigin);
                        resolve(address, "", resdata[i]);
                    } else if (!resolve(address, "", resdata[i])) {
                        // A missing resource is not found, not the notice page that stands in.
                        resdata[i].clear();
                    }
                    // The status follows from the data before the notice is filled in, so an empty
                    // result stays 404 even when resdata then holds a notice page.
                    resstatus[i] = resdata[i].empty() ? 404 : 200;
                    if (resdata[i].empty() && !plainnotices) notfoundnotice(address, resdata[i]);
                    break;
                case 2: {
                    std::string full, error;
                    fulladdress(address, full);
                    // Success is assumed and taken back if the file can't be read. A folder keeps
                    // 200 whatever resolve returns.
                    resstatus[i] = 200;
                    if (isfolderaddress(address)) {
                        resolve(address, "", resdata[i]);
                    } else {
                        tio* io = getio();
                        if (io == nullptr || !io->loadfile(full, resdata[i], error)) {
                            resstatus[i] = 404;
                            notfoundnotice(address, resdata[i]);
                        }
                    }
                    break;
                }
                default: {
                    tpagehub* hub = getpagehub();
                    // The document is fetched regardless of these settings; the page's sound
                    // depends on playsounds and other resources on showimages.
                    const bool wanted =
                        i == 0 || (!soundaddress.empty() && sametext(resaddress[i], soundaddress) ? playsounds : showimages);
                    if (stoprequested || !wanted || hub == nullptr) {
                        if (hub != nullptr) hub->cancelrequest(hubslot, address);
                        // A nonzero status settles the entry, so a stopped or unwanted resource no
                        // longer holds up the end of the load.
                        resstatus[i] = 904;
                        break;
                    }
                    tpagehub::tstate state;
                    // Repeated on each pass with the same slot and address until the state carries
                    // a status; until then it only brings the progress figures.
                    hub->request(hubslot, address, respost[i], state);
                    resupload[i] = state.upload;
                    resprogress[i] = state.download;
                    if (state.status != 0) {
                        resstatus[i] = state.status;
                        // The body of a failed reply is dropped. For the document a notice page
                        // takes its place, while a resource stays empty.
                        resdata[i] = state.status == 200 ? state.content : std::string();
                        if (i == 0) {
                            replyheader = state.header;
                            finaladdress = state.finaladdress;
                            if (state.status != 200) notfoundnotice(address, resdata[i]);
                        }
                    }
                    break;
                }
                }
                if (resstatus[i] == 0) {
                    done = false;
                    continue;
                }
                finished = true;
                resprogress[i] = resupload[i] = 100;
                if (i == 0) {
                    documentarrived();
                    source = resdata[0];
                    // Decided before the source is replaced: once a notice has been written, it
                    // would no longer look empty or binary.
                    const bool notice = source.empty() || isbinary(source) || resstatus[0] != 200;
                    if (source.empty())
                        nocontentnotice(source);
                    else if (isbinary(source))
                        datapage(source);
                    setdocumentorigin(notice);
                    if (sourceview != nullptr) sourceview->settext(source);
                    rebuild(false, false);
                    // rebuild may have added the page's own resources, so the parallel arrays are
                    // brought to the new length before the loop indexes them.
                    resprogress.resize(resaddress.size(), 0);
                    resupload.resize(resaddress.size(), 0);
                    respost.resize(resaddress.size());
                    // The loop's ++i wraps this to 0. Entries that already have a status are
                    // passed over.
                    i = size_t(-1); // the page's own resources from the first again
                }
            }
        }
        // Progress.
        if (loading) {
            int64_t sum = 0, count = 0;
            // While the document is pending it alone is measured; afterwards it is left out and
            // the page's resources are averaged. One finished resource and one with its upload
            // complete and half downloaded give (100 + 50) / 2 = 75.
            const size_t first = !resstatus.empty() && resstatus[0] != 0 ? 1 : 0;
            const size_t last = first == 1 ? resaddress.size() : std::min<size_t>(resaddress.size(), 1);
            for (size_t i = first; i < last; ++i, ++count)
                sum += resstatus[i] != 0 ? 100 : resupload[i] < 100 ? resupload[i] : resprogress[i];
            progress = count == 0 ? 0 : int32_t(std::clamp<long double>(std::nearbyint((long double)sum / count), 0, 100));
        } else if (progress != 0) {
            progress = 0;
        }
        if (addressedit != nullptr) addressedit->setprogress(progress);
        if (stoprequested) stopload();
        if (relayoutpending && busy == 0 && isshowing()) {
            relayoutpending = false;
            // Holds the end of the load back to a later pass, so the scroll position is restored
            // on the new layout.
            done = false;
            if (reopeninternal && addresskind(currentaddressvalue) == 1) {
                triggerscope scope(opentrigger, triggerhistory); // shows again, runs nothing again
                open(currentaddressvalue, "", !userscrolled, true, true);
            }
            else
                rebuild(false, true);
        }
        if (loading && done && busy == 0 && !loadrequested) {
            // Cleared first, so the end of the load runs once even if a step below throws.
            loading = false;
            if (restorescroll || !anchor.empty()) {
                restorescroll = false;
                std::pair<int32_t, int32_t> pos{savedhpos(), savedvpos()};
                // An explicitly set position replaces the saved one and is used up here.
                if (scrollposset) {
                    pos = scrollpos;
                    scrollposset = false;
                }
                // Picture sizes must be in place before layout, and layout before the anchor's
                // position is read.
                applypageresources();
                layout();
                int32_t y = 0;
                // An anchor overrides only the vertical position: saved (0, 120) with an anchor at
                // 840 gives (0, 840). noscrollrestore then overrides both.
                if (!anchor.empty() && anchorpos(anchor, y)) pos.second = y;
                if (noscrollrestore) pos = {0, 0};
                ++scrollquiet;
                setscroll(hscroll, pos.first);
                setscroll(vscroll, pos.second);
                --scrollquiet;
                updatevisible();
                if (!anchor.empty() && historypos >= 0 && historypos < int32_t(historyy.size()))
                    historyy[size_t(historypos)] = vscrollpos();
                anchor.clear();
                if (content != nullptr) content->invalidate();
            }
            const int64_t now = tickms();
            // "goto" is looked at first. If it sets refreshdue, "refresh" is skipped, and neither
            // replaces a refresh that is already waiting.
            if (refreshdue == 0 && allowgoto) {
                const std::string target = metavalues->get("goto");
                if (!target.empty()) {
                    joinaddress(target, refreshaddress);
                    refreshdue = now + gotodelay;
                }
            }
            if (refreshdue == 0 && allowrefresh) {
                const std::string value = metavalues->get("refresh");
                int64_t delay = 0;
                std::string target;
                if (!value.empty() && refreshof(value, delay, target)) {
                    joinaddress(target, refreshaddress);
                    refreshdue = now + delay;
                }
            }
        }
        // Something got a status in this pass, so its picture or sound is applied and the layout
        // renewed without waiting for the rest of the load.
        if (finished) {
            applypageresources();
            refreshlayout();
        }
    } catch (...) {
        swallowed();
    }
}

// Hands finished resources to the items and page parts waiting for them. Those still pending stay
// listed for the next call; settled ones are marked -1, failures included, so they aren't tried
// again. Returns whether anything was applied.
bool tpageviewer::applypageresources() {
    bool applied = false;
    // A copy of the decoded picture of a page resource that has a status; false while pending.
    auto finishedimage = [this](const std::string& address, std::unique_ptr<tbitmapenhanced>& copy) {
        const int n = resourceindex(address);
        if (n < 0 || resstatus[size_t(n)] == 0) return false;
        decodeimage(n);
        if (const tbitmapenhanced* image = imageforaddress(address)) {
            // The favicon and background own their picture, separate from the one kept with the
            // resource.
            copy = std::make_unique<tbitmapenhanced>(1, 1);
            copy->assign(*image);
        }
        return true;
    };
    try {
        for (int32_t& item : pendingimages) {
            if (!isitem(item)) {
                item = -1;
                continue;
            }
            // Looked up by address, so several items with the same source share one resource and
            // one decoded picture.
            const int n = resourceindex(items.itemsrc.at(size_t(item)));
            if (n < 0 || resstatus[size_t(n)] == 0) continue;
            decodeimage(n);
            const tbitmapenhanced* image = imageforaddress(resaddress[size_t(n)]);
            items.itemstatus[size_t(item)] = image != nullptr ? 200 : 404;
            // A failed picture gets a 32 by 32 place. Only missing dimensions are filled: an item
            // with width 100 and no height, showing a 400 by 300 picture, becomes 100 by 300.
            const int32_t w = image != nullptr ? std::max(image->width(), 1) : 32;
            const int32_t h = image != nullptr ? std::max(image->height(), 1) : 32;
            if (items.itemwidth[size_t(item)] < 1) items.itemwidth[size_t(item)] = w;
            if (items.itemheight[size_t(item)] < 1) items.itemheight[size_t(item)] = h;
            item = -1;
            applied = true;
        }
        for (int32_t& code : pendingpage) {
            if (code == 3 && soundindex == -1) {
                const int n = resourceindex(soundaddress);
                if (n < 0 || resstatus[size_t(n)] == 0) continue;
                // Must be set before preparesound, which reads the sound's data through it.
                soundindex = n;
                preparesound();
                std::string name, error;
                tempfilename("snd", name);
                // preparesound deletes the previous file first, so a file found here means that
                // this sound was accepted and written.
                if (!muted && playsounds && plat::sys::fileexists(name)) {
                    if (!soundplayer) soundplayer = std::make_unique<tmm>();
                    soundplayer->loop = soundloop != 0;
                    soundplayer->playfile(name, error);
                }
                code = -1;
                applied = true;
                continue;
            }
            if (code != 1 && code != 2) continue;
            std::unique_ptr<tbitmapenhanced> copy;
            if (!finishedimage(code == 1 ? faviconaddress : backgroundaddress, copy)) continue;
            if (code == 1 && copy) {
                pageicon = pageiconof(*copy);
                favicon = std::move(copy);
                if (iconbutton != nullptr) iconbutton->setglyph(pageicon.empty() ? defaulticon : pageicon);
                updatetab();
            } else if (copy) {
                background = std::move(copy);
                backgroundstale = true;
            }
            code = -1;
            applied = true;
        }
        // Removed after the loop, since erasing inside it would invalidate the reference being
        // iterated.
        std::erase(pendingimages, -1);
    } catch (...) {
        swallowed();
    }
    return applied;
}

// Built from the same parts on each call, so stopsound, preparesound and the player agree on the
// file without storing its name.
void tpageviewer::tempfilename(const std::string& extension, std::string& out) const {
    out = makertempfolder() + safefilename(apptitle, false) + "_" + instancename + "." + extension;
}

// The player is stopped before the file is deleted, as a file in use may not be deletable.
void tpageviewer::stopsound() {
    try {
        if (soundplayer) soundplayer->stop();
        std::string name;
        tempfilename("snd", name);
        if (plat::sys::fileexists(name)) plat::sys::deletefile(name);
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::preparesound() {
    try {
        // Runs before the index check, so calling this without a valid sound still stops and
        // removes the previous one.
        stopsound();
        if (soundindex < 0 || soundindex >= int(resdata.size())) return;
        std::string data = resdata[size_t(soundindex)];
        // Only what the media player knows as sound is written: anything else could be a
        // program or a document that some other program would open.
        if (plat::sound::mediakindof(data.substr(0, 64)) == plat::sound::mediakind::unknown) return;
        std::string name, error;
        tempfilename("snd", name);
        if (tio* io = getio()) io->savefile(name, data, error);
    } catch (...) {
        swallowed();
    }
}

// Finds the y an anchor scrolls to. The anchor itself has no place of its own, so the first
// visible item from it onwards is used, or else the nearest one before it. A known anchor on a
// page with nothing visible gives true with y = 0; an unknown name gives false.
bool tpageviewer::anchorpos(const std::string& name, int32_t& y) const {
    y = 0;
    // The parser keeps anchor names lower-cased.
    const std::string lowered = lowercase(name);
    const uint32_t crc = tmisc::crc32(lowered);
    const int count = std::min<int>(lastitem + 1, int(items.count()));
    for (int i = 0; i < count; ++i) {
        // An anchor's itemcolor holds the CRC of its name, which rules out most others cheaply;
        // the text comparison then settles collisions.
        if (items.itemkind[size_t(i)] != itemanchor || items.itemcolor[size_t(i)] != crc ||
            items.itemsrc.at(size_t(i)) != lowered)
            continue;
        for (int j = i; j < count; ++j)
            if (isvisiblekind(items.itemkind[size_t(j)])) {
                y = items.itemy[size_t(j)];
                return true;
            }
        for (int j = i - 1; j >= 0; --j)
            if (isvisiblekind(items.itemkind[size_t(j)])) {
                y = items.itemy[size_t(j)];
                return true;
            }
        return true;
    }
    return false;
}

// Queues an item for repainttick as four bytes, lowest first: item 300 is appended as 44, 1, 0, 0.
// Reader and writer must keep this order and width.
void tpageviewer::markdirty(int item) {
    for (int shift = 0; shift < 32; shift += 8)
        dirtyitems += char((uint32_t(item) >> shift) & 255);
}

void tpageviewer::restrepaint(bool rest) {
    // Without a timer the state stays unchanged, so a later call can still switch it.
    if (rest == repaintresting || repainttimer == 0) return;
    tmt* timers = gettimers();
    if (timers == nullptr) return;
    repaintresting = rest;
    timers->setinterval(repainttimer, (rest ? 1000 : 20) * msfixed);
    // The main tick slows down too only when resthidden is set; otherwise a hidden page keeps
    // loading at its normal pace.
    if (resthidden && ticktimer != 0) timers->setinterval(ticktimer, (rest ? 1000 : 100) * msfixed);
}

void tpageviewer::repainttick(tobjectex*) {
    if (dying) return;
    if (content == nullptr || !content->isshowing()) {
        restrepaint(true);
        return;
    }
    // The queue is kept while painting has to wait, so no marked item is lost.
    if (pendingsubmit != nullptr || busy != 0) return;
    try {
        if (!dirtyitems.empty()) {
            bool marked = false;
            // Only complete groups of four are read; 13 bytes give 12, and the last one stays
            // queued.
            const size_t whole = dirtyitems.size() / 4 * 4;
            for (size_t at = 0; at < whole; at += 4) {
                uint32_t n = 0;
                for (int k = 3; k >= 0; --k)
                    n = (n << 8) | uint8_t(dirtyitems[at + size_t(k)]);
                const int i = int32_t(n);
                // A queued number may be out of date by now, so it is checked against the visible
                // range and the current items before use.
                if (i < firstvisible || i > lastvisible || !isitem(i) || !items.itemonscreen[size_t(i)]) continue;
                items.itemdirty[size_t(i)] = 1;
                marked = true;
            }
            // Erased before painting, so items marked during the paint remain for the next tick.
            dirtyitems.erase(0, whole);
            if (marked) paintdirtyitems();
        } else if (animationtick()) {
            paintdirtyitems();
        }
    } catch (...) {
        swallowed();
    }
}

// Shrinks the work bitmaps to 1 by 1 to release their memory. Both flags must fall with them, or
// the tiny back buffer would pass for a finished picture.
void tpageviewer::shrinkbitmaps() {
    for (auto* b : {&tile, &imagework, &cellbitmap, &backbuffer})
        b->reset(1, 1, 0);
    backbufferready = backbuffervalid = false;
}

} // namespace tolvex
