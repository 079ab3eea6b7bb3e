/*
 * Shows the pictures of a folder as a scrolling grid and keeps their thumbnails in memory and,
 * where possible, in a cache file. The tick drives it: a changed folder is scanned and matched
 * with the cache, files without a thumbnail go to the workers, and their results are stored,
 * written back and marked for repainting. Three numberings meet here. A file index selects in the
 * scanned lists, a slot selects a record, and a position is a place on screen; displayorder leads
 * from position to file and recordoffile from file to slot. Mixing them up shows or overwrites the
 * wrong picture.
 */
#include "tools/thumbnails/virtualthumbnails.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/namehash.h"
#include "core/general/numbers.h"
#include "core/general/numbertexts.h"
#include "core/general/substitution.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "imaging/filters/filters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/boxes.h"
#include "imaging/pixels/stretch.h"
#include "platform/sys/datetime.h"
#include "toolkit/controls/virtuallabel.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/look/appearance.h"
#include "tools/thumbnails/thumbnailrecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tolvex {

namespace {

constexpr int vkpageup = 33, vkpagedown = 34, vkend = 35, vkhome = 36, vkleft = 37, vkup = 38, vkright = 39,
              vkdown = 40;
// The furthest, in pixels each way, that the pointer may move between press and release for a
// click to count.
constexpr int clickslack = 10;

// Takes a slot, not a file index. The cast comes before the multiplication because slot times
// 30334 would overflow an int from about 70,800 slots on. The pointer is good only until records
// is assigned again.
uint8_t* slotof(std::vector<uint8_t>& records, int slot) {
    return records.data() + static_cast<size_t>(slot) * thumbrecord::size;
}

std::string twodigits(int v) {
    return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

// Fills with zeros so that numbers compared as text keep their order: 950 and 1200 at width 10
// become 0000000950 and 0000001200. Negative values count as 0, and longer numbers are not cut.
std::string padded(int64_t v, int width) {
    std::string s = std::to_string(std::max<int64_t>(v, 0));
    return s.size() < size_t(width) ? std::string(size_t(width) - s.size(), '0') + s : s;
}

// The builtin placeholder: a framed picture of a hill under a sun, on white.
plat::bitmap placeholderpicture() {
    plat::bitmap b(48, 36);
    b.clear(0xFFFFFF);
    plat::canvas c(b);
    c.brush.style = plat::brushstyle::solid;
    // The shade itself is never shown: paintcells draws every placeholder pixel that is not white
    // in the theme's colour. The drawing only has to differ from white.
    c.brush.color = 0x404040;
    c.fillrect({0, 0, 48, 2});
    c.fillrect({0, 34, 48, 36});
    c.fillrect({0, 0, 2, 36});
    c.fillrect({46, 0, 48, 36});
    c.pen.color = 0x404040;
    c.polygon({{4, 32}, {18, 14}, {28, 24}, {34, 18}, {44, 32}});
    c.ellipse(32, 6, 40, 14);
    return b;
}

} // namespace

tvirtualthumbnails::tvirtualthumbnails(tvirtualform* owner) : tvirtualpage(owner) {
    // Pages take no input; the grid is clicked, scrolled and driven by keys, and draws its own
    // selection rather than the hover and pressed looks.
    setinteraction(interacthover | interactfocus);
    highlightbackground = highlightframe = underlinehot = pressedtextcolor = 0;
    cellwidth = thumbnailwidth + 2 * margin;
    cellheight = thumbnailheight + 2 * margin + textrowheight;
    displayorder.reserve(size_t(maximumfiles));
    // The queue and its grid pointer are set before the workers start, because they use the queue
    // at once and their results come back through that pointer.
    queue = std::make_shared<tthumbnailqueue>();
    queue->grid = this;
    // The services exist before any worker asks for them: their registry is not made for
    // two threads creating them at once.
    getgeneral();
    getio();
    getimaging();
    getfilters();
    for (auto*& w : workers) {
        w = new tvirtualthumbnailtask(queue);
        w->thumbnailwidth = thumbnailwidth;
        w->thumbnailheight = thumbnailheight;
        w->start();
    }
    // The scrollbar's change handler marks the whole view, as any scroll moves every cell. The
    // repaint itself waits for the next tick.
    scrollbar = addpartscrollbar(this, true, "");
    if (scrollbar != nullptr)
        scrollbar->onchange = {[](void* self, tobjectex*) { static_cast<tvirtualthumbnails*>(self)->markdirty(-1); },
                               this};
    detailslabel = tvirtualcontrol::create<tvirtuallabel>(owner);
    if (detailslabel != nullptr) {
        detailslabel->setparent(this);
        // A made control stays detached, and so unpainted, until attached to its parent.
        detailslabel->attach();
        detailslabel->placement = placenone; // placed by the grid's layout
        detailslabel->hinttext = tolvex::hinttext("Image details");
        detailslabel->setvisible(true);
    }
    // Made before the timer starts, because paintcells reads the placeholder's pixels for every
    // cell without a picture of its own and does not test whether they exist.
    makeplaceholder();
    settimer(50);
}

tvirtualthumbnails::~tvirtualthumbnails() {
    // Workers still inside a decode finish on their own: they hold the queue, not the grid.
    queue->grid = nullptr;
    // A worker in the middle of a render sees the new number afterwards and drops its result. One
    // that has already posted finds the grid pointer null.
    queue->generation = queue->generation.load() + 1;
    queue->close();
    for (auto*& w : workers) {
        if (w != nullptr) w->stop();
        w = nullptr;
    }
    // Closed last of all; the workers never touch the cache file, so it need not wait for them.
    cachefile.reset();
}

std::string tvirtualthumbnails::folderslash() const {
    return addbackslash(folder);
}

std::string tvirtualthumbnails::cachepath() const {
    // The folder that was loaded counts, not the one asked for: between a change of folder and the
    // reload the records still belong to the old one.
    return addbackslash(loadedfolder.empty() ? folder : loadedfolder) + cachefilename;
}

std::string tvirtualthumbnails::currentfile() const {
    if (current < 0 || current >= count || size_t(current) >= displayorder.size()) return {};
    const int file = displayorder[size_t(current)];
    if (file < 0 || file >= count) return {};
    return folderslash() + names[size_t(file)];
}

// Loading a folder.

void tvirtualthumbnails::reload(bool resample) {
    // While busy is above 0, filljobs returns at once and the tick leaves sorting, reloading and
    // repainting alone, so none of them meets lists of different lengths.
    ++busy;
    try {
        // The old cache is closed before the lists change, so no record of the new folder can be
        // written into it, and a resample can delete a file this grid no longer holds open.
        cachefile.reset();
        writable = 0;
        loading = 0;
        names.clear();
        sizes.clear();
        filetimes.clear();
        done.clear();
        pending_.clear();
        // Two reloads within one millisecond still differ.
        generation = std::max(tickms(), generation + 1);
        // The queue's number is raised first, since dropstale keeps the jobs that match it. In the
        // other order the old folder's jobs would survive.
        queue->generation = generation;
        queue->dropstale();
        loadedfolder = folder;

        std::vector<int32_t> sizelist;
        tfolderlists lists;
        lists.names = &names;
        lists.sizes = &sizelist;
        lists.write = &filetimes;
        // A failed scan leaves an empty grid rather than part of a folder.
        if (!scanfolderex(folderslash() + (mask.empty() ? "*" : mask), "", maximumfiles, 0, lists)) names.clear();
        count = static_cast<int32_t>(std::min<size_t>(names.size(), size_t(maximumfiles)));
        // Every list is brought to exactly count entries, so one file index is valid in all of
        // them.
        names.resize(size_t(count));
        filetimes.resize(size_t(count), 0);
        sizelist.resize(size_t(count), 0);
        sizes = std::move(sizelist);
        donecount = 0;

        // There are as many slots as files. At 30334 bytes each, 1000 files take about 30 MB
        // whether or not their thumbnails have been made.
        records.assign(size_t(count) * thumbrecord::size, 0);
        recordoffile.assign(size_t(count), -1);
        done.assign(size_t(count), 0);
        namekeys.resize(size_t(count));
        displayorder.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            namekeys[size_t(i)] = namehash(names[size_t(i)]);
            // An offset of -1 means the record has no place in the cache file yet. Slots that
            // readcache fills get their real offset.
            setrecordint(slotof(records, i), thumbrecord::offset, -1);
            displayorder[size_t(i)] = i;
        }
        // The order matters: the cache is opened, its records are read into the slots, and only
        // then can they be matched with the files. Without a usable cache the first two leave the
        // slots empty, and matching just deals them out.
        opencache(resample);
        readcache();
        matchrecords();
        donecount = static_cast<int32_t>(std::count(done.begin(), done.end(), 1));
        loading = 1;
        computemetrics();
    } catch (...) {
        swallowed();
    }
    --busy;
    if (scrollbar != nullptr) scrollbar->invalidate();
    markdirty(-1);
    // Must follow the decrement of busy, or filljobs would return without queueing anything.
    filljobs();
    endloadingwhendone();
}

// Leaves cachefile empty when no usable cache can be opened, and the grid then works from memory
// alone. A file with the wrong header is replaced by an empty cache, and a missing one is created,
// but only when caching to disk is on.
void tvirtualthumbnails::opencache(bool resample) {
    // A drive that is not ready gets no cache; the thumbnails are then kept in memory only.
    if (!pathdriveready(loadedfolder)) return;
    const std::string path = cachepath();
    if (resample && cachetodisk) plat::sys::deletefile(path);
    bool usable = false;
    plat::sys::file probe;
    if (probe.opennofollow(path, plat::sys::openmode::read)) {
        usable = hasthumbheader(probe);
        probe.close();
        if (!usable && cachetodisk) usable = writeheaderonlyfile(path);
    } else if (!plat::sys::pathexists(path) && !plat::sys::issymboliclink(path)) {
        if (cachetodisk) usable = writeheaderonlyfile(path);
    }
    // A link, a folder or anything else under the name is no cache: memory only.
    if (!usable) return;
    auto f = std::make_unique<plat::sys::file>();
    // Writing is tried first and shuts out other writers. If that open fails, for example because
    // another program is writing the file or it is read-only, the cache is still read and writable
    // stays 0.
    if (cachetodisk && f->opennofollow(path, plat::sys::openmode::readwrite, plat::sys::sharemode::denywrite))
        writable = 1;
    else if (!f->opennofollow(path, plat::sys::openmode::read, plat::sys::sharemode::denynone))
        return;
    // Another file put there between the check and the open is not ours.
    if (!hasthumbheader(*f)) {
        writable = 0;
        return;
    }
    cachefile = std::move(f);
}

// Puts the file's first count records into the slots one for one, whatever files they belong to;
// matchrecords sorts that out. Reading ends at the first record that is not whole, and the slots
// from there on keep the offset -1.
void tvirtualthumbnails::readcache() {
    if (!cachefile) return;
    for (int i = 0; i < count; ++i) {
        uint8_t* r = slotof(records, i);
        if (cachefile->readat(recordoffset(i), r, thumbrecord::size) != thumbrecord::size) {
            // A short read may have filled part of the slot, so it is wiped back to a free one.
            std::memset(r, 0, thumbrecord::size);
            setrecordint(r, thumbrecord::offset, -1);
            break;
        }
        // The offset held inside the record is replaced by the place it was really read from. Free
        // records get theirs too, so they are later overwritten in place.
        setrecordint(r, thumbrecord::offset, static_cast<int32_t>(recordoffset(i)));
    }
}

// Gives each file a slot in two passes: the first keeps cached records that still fit a file, the
// second hands the free slots to the remaining files. With files a, b and c, and slots holding a,
// a deleted x and nothing, a keeps slot 0, b takes slot 1 and c takes slot 2.
void tvirtualthumbnails::matchrecords() {
    std::unordered_map<std::string, int> exact, folded;
    for (int i = 0; i < count; ++i) {
        // emplace keeps the first entry of a name, so where two names differ only in case the
        // folded lookup gives the earlier file.
        exact.emplace(names[size_t(i)], i);
        folded.emplace(lowerascii(names[size_t(i)]), i);
    }
    for (int s = 0; s < count; ++s) {
        uint8_t* r = slotof(records, s);
        if (r[thumbrecord::inuse] == 0) continue;
        int file = -1;
        if (recordsound(r)) {
            const std::string name = recordname(r);
            auto at = exact.find(name);
            if (at == exact.end()) at = folded.find(lowerascii(name));
            if (at != exact.end() && at != folded.end()) file = at->second;
            // A second record of one name is free, so every file finds a free slot.
            if (file >= 0 && recordoffile[size_t(file)] != -1) file = -1;
            // A different write time means the file has changed since its thumbnail was made, so
            // the record is given up. Files with the extension DB are excused from the time check.
            if (file >= 0 && getrecordtime(r) != filetimes[size_t(file)] &&
                !sametext(extractext(names[size_t(file)], false), "DB"))
                file = -1;
        }
        if (file < 0) {
            // The slot is freed but keeps its offset, so the next file placed in it overwrites the
            // outdated record in the cache file.
            r[thumbrecord::inuse] = 0;
            r[thumbrecord::present] = 0;
            continue;
        }
        recordoffile[size_t(file)] = s;
        // Done holds even for a record whose present byte is 0. A file that could not be drawn
        // earlier is therefore not tried again until its time changes or a resample is asked for.
        done[size_t(file)] = 1;
    }
    int freeslot = 0;
    for (int i = 0; i < count; ++i) {
        if (recordoffile[size_t(i)] != -1) continue;
        // The search never goes back: slots behind freeslot are all in use, because fillrecord
        // marks each one it fills.
        while (freeslot < count && slotof(records, freeslot)[thumbrecord::inuse] != 0)
            ++freeslot;
        if (freeslot >= count) break;
        fillrecord(slotof(records, freeslot), names[size_t(i)], filetimes[size_t(i)], sizes[size_t(i)]);
        recordoffile[size_t(i)] = freeslot;
    }
}

// Sorting.

void tvirtualthumbnails::parsesort(const std::string& text, bool& ascending, int& key) {
    // The added digits stand in for missing ones. An empty text reads as 10, ascending by name; 02
    // is descending by size and 13 ascending by extension.
    const std::string t = text + "10";
    ascending = std::clamp(texttoint(t.substr(0, 1)), 0, 1) == 1;
    key = std::clamp(texttoint(t.substr(1, 1)), 0, 3);
}

void tvirtualthumbnails::sort() {
    try {
        // Noted before the work starts, so a sort that fails is not repeated on every tick.
        appliedsort = sorttext;
        bool ascending = true;
        int key = 0;
        parsesort(sorttext, ascending, key);
        // Each file gets one text key, indexed by file like names, so a single text comparison
        // serves all the sort kinds.
        std::vector<std::string> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string& name = names[size_t(i)];
            std::string k;
            switch (key) {
            case 1: {
                int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
                plat::sys::decodedatetime(plat::sys::filetimetolocal(filetimes[size_t(i)]), y, mo, d, h, mi, s, ms);
                // Year, month, day, hour and minute go in falling order of weight and with fixed
                // widths, so text order is time order. Seconds are left out, and files of the same
                // minute are ordered by name.
                k = padded(y, 4) + twodigits(mo) + twodigits(d) + twodigits(h) + twodigits(mi) + "." + name;
                break;
            }
            case 2:
                // Ten digits hold the largest 32-bit value, 2147483647, so no size outgrows the
                // padding.
                k = padded(sizes[size_t(i)], 10) + "." + name;
                break;
            case 3:
                k = lowerascii(extractext("." + name, false)) + "." + name;
                break;
            default:
                k = name;
            }
            keys[size_t(i)] = lowerascii(k);
        }
        displayorder.resize(size_t(count));
        // Starts again from the scan order, so equal keys fall the same way whatever the previous
        // sort was.
        for (int i = 0; i < count; ++i)
            displayorder[size_t(i)] = i;
        std::stable_sort(displayorder.begin(), displayorder.end(), [&](int a, int b) {
            // Descending swaps the two sides instead of negating the result, which would break the
            // strict ordering that the sort requires.
            return ascending ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
        });
    } catch (...) {
        swallowed();
    }
}

// Jobs.

bool tvirtualthumbnails::nextjob(bool visibleonly, int32_t& fileindex, int32_t& position) {
    // Looks for a file that is neither done nor pending, beginning at the first visible cell and
    // wrapping round. With 10 files and the first visible at 6 the order is 6, 7, 8, 9, 0 and on
    // to 5, so what the user sees is made first.
    fileindex = -1;
    position = -1;
    if (count <= 0) return false;
    const int first = firstvisible(), last = lastvisible();
    for (int step = 0; step < count; ++step) {
        const int p = (first + step) % count;
        const int file = displayorder[size_t(p)];
        if (done[size_t(file)] != 0) continue;
        if (visibleonly && (p < first || p > last)) continue;
        // A plain search is enough here, as filljobs keeps pending_ down to a few entries.
        if (std::find(pending_.begin(), pending_.end(), file) != pending_.end()) continue;
        fileindex = file;
        position = p;
        return true;
    }
    return false;
}

void tvirtualthumbnails::filljobs() {
    if (loading == 0 || busy > 0) return;
    // Only a few jobs are handed out at a time. Each new one is chosen from the current scroll
    // position, so scrolling soon changes what is made next.
    while (pending_.size() < size_t(workercount * jobsperworker)) {
        int32_t file = -1, position = -1;
        if (!nextjob(ondemand != 0, file, position)) break;
        const std::string path = folderslash() + names[size_t(file)];
        if (thumbnailonuithread(path)) {
            // Movies build the movie engine, which lives on this thread: the tick makes one.
            pending_.push_back(file);
            continue;
        }
        // The file stays in pending_ until its result is stored; without that nextjob would hand
        // it out again while a worker still has it.
        pending_.push_back(file);
        queue->push({path, file, position, generation});
    }
}

// Runs on the user-interface thread through the worker's post. A result is taken only if its
// generation is current and its file is still pending, so a late or repeated one changes nothing.
void tvirtualthumbnails::jobdone(tthumbnailresult result) {
    try {
        if (result.job.generation != generation) return;
        auto at = std::find(pending_.begin(), pending_.end(), result.job.fileindex);
        if (at == pending_.end()) return;
        pending_.erase(at);
        // The result is stored before more jobs are chosen. The file has just left pending_, and
        // only its done flag keeps nextjob from picking it again.
        storeresult(result.job.fileindex, result.record);
        filljobs();
        endloadingwhendone();
    } catch (...) {
        swallowed();
    }
}

void tvirtualthumbnails::storeresult(int32_t fileindex, const std::string& record) {
    if (fileindex < 0 || fileindex >= count || done[size_t(fileindex)] != 0) return;
    const int slot = recordoffile[size_t(fileindex)];
    if (slot >= 0 && record.size() == size_t(thumbrecord::size)) {
        uint8_t* r = slotof(records, slot);
        const auto* from = reinterpret_cast<const uint8_t*>(record.data());
        // Only what the render produced is copied. Name, time, size and offset were set when the
        // slot was matched, and the worker's record does not hold them.
        for (int field : {thumbrecord::width, thumbrecord::height, thumbrecord::cells})
            setrecordint(r, field, getrecordint(from, field));
        r[thumbrecord::present] = from[thumbrecord::present] == 1 ? 1 : 0;
        std::memcpy(r + thumbrecord::pixels, from + thumbrecord::pixels, thumbrecord::side * thumbrecord::rowbytes);
        if (getrecordint(r, thumbrecord::offset) < 0 && cachetodisk && cachefile) {
            const int64_t size = cachefile->size();
            // The offset field has 32 bits, so a record that would lie beyond INT32_MAX gets no
            // place and stays in memory only.
            if (size >= 0 && appendoffset(size) <= INT32_MAX)
                setrecordint(r, thumbrecord::offset, static_cast<int32_t>(appendoffset(size)));
        }
        const int offset = getrecordint(r, thumbrecord::offset);
        if (writable && cachetodisk && cachefile && offset >= thumbheadersize) {
            // After one failed write no more are tried for this folder. The thumbnails still show,
            // as they are in memory.
            if (!writerecord(*cachefile, offset, r)) writable = 0;
        }
    }
    // Set even when the render failed, so an unreadable file shows the placeholder and is not
    // rendered over and over.
    done[size_t(fileindex)] = 1;
    donecount = std::min(donecount + 1, count);
    const int first = firstvisible(), last = lastvisible();
    // Only visible positions are searched. Cells elsewhere need no repaint, and with an empty grid
    // last is -1 and the loop does not run.
    for (int p = first; p >= 0 && p <= last; ++p)
        if (displayorder[size_t(p)] == fileindex) markdirty(p);
}

void tvirtualthumbnails::endloadingwhendone() {
    if (loading == 0 || !pending_.empty()) return;
    int32_t file = -1, position = -1;
    // Asks about all files, not just the visible ones. With on-demand loading the state therefore
    // stays on while unseen files are left, and the tick can queue them once they scroll into
    // view.
    if (!nextjob(false, file, position)) loading = 0;
}

void tvirtualthumbnails::makeplaceholder() {
    // The placeholder has the layout of a real record, so paintcells finds its pixels at the same
    // offset. The 48 x 36 picture is not enlarged and lies at x 26, y 32.
    placeholder.assign(thumbrecord::size, '\0');
    auto* r = reinterpret_cast<uint8_t*>(placeholder.data());
    plat::bitmap picture = placeholderpicture();
    r[thumbrecord::present] = renderrecord(&picture, false, r) ? 1 : 0;
    setrecordint(r, thumbrecord::width, picture.width());
    setrecordint(r, thumbrecord::height, picture.height());
    setrecordint(r, thumbrecord::cells, 1);
}

// Fills only the pixel area, centred on white; the present byte, dimensions and cells are left to
// the caller. A null or empty picture gives false.
bool tvirtualthumbnails::renderrecord(plat::bitmap* picture, bool transparent, uint8_t* record) {
    try {
        if (picture == nullptr || picture->empty()) return false;
        plat::bitmap target(thumbrecord::side, thumbrecord::side);
        target.clear(0xFFFFFF);
        int w = 0, h = 0;
        fitsize(thumbrecord::side, thumbrecord::side, picture->width(), picture->height(), w, h);
        if (w < 1 || h < 1) return false;
        const int x = (thumbrecord::side - w) / 2, y = (thumbrecord::side - h) / 2;
        if (!stretchcopymode({x, y, x + w - 1, y + h - 1}, {0, 0, picture->width() - 1, picture->height() - 1}, 0,
                             clnone, transparent ? 5 : 0, picture, &target))
            return false;
        for (int row = 0; row < thumbrecord::side; ++row)
            std::memcpy(record + thumbrecord::pixels + row * thumbrecord::rowbytes, target.row(row),
                        thumbrecord::rowbytes);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

// The tick.

void tvirtualthumbnails::tick() {
    // ticking_ turns away a tick that arrives while this one is still at work. It is cleared after
    // the catch, so an exception cannot stop later ticks.
    if (programstate >= 1 || dying != 0 || ticking_) return;
    ticking_ = true;
    try {
        if (busy == 0 && (resamplerequested != 0 || folderchanged != 0 || folder != loadedfolder)) {
            const bool resample = resamplerequested != 0;
            // The requests are cleared before the reload, so one made while it runs is kept for
            // the next tick.
            resamplerequested = 0;
            folderchanged = 0;
            if (startatfirst != 0) requestedcurrent = 0;
            folder = addbackslash(folder);
            reload(resample);
            // A reload leaves displayorder in scan order. This mark differs from the usual sort
            // texts, so the next step sorts the new list.
            appliedsort = std::string(1, '\xff');
        }
        if (busy == 0 && sorttext != appliedsort) {
            sort();
            markdirty(-1);
        }
        // Comes after the reload and the sort, because the requested value is a position and means
        // nothing until the order is final.
        servecurrent();
        if (tickms() >= nextdetailstime) {
            nextdetailstime = tickms() + 250 * msfixed;
            updatedetails();
        }
        updateprogress();
        // markdirty only collects positions; this is where they become a paint, so many marks
        // between two ticks cost one repaint.
        if (busy == 0 && !repaintlist.empty()) invalidate();
        if (loading != 0 && busy == 0) {
            // One movie file a tick, made here.
            for (int32_t file : pending_) {
                const std::string path = folderslash() + names[size_t(file)];
                if (!thumbnailonuithread(path)) continue;
                std::string record(thumbrecord::size, '\0');
                ++uirenders;
                renderthumbnailfile(path, record);
                // Erasing makes the loop's iterator invalid, so the loop must be left straight
                // after. The file number is a copy and can still be used.
                pending_.erase(std::find(pending_.begin(), pending_.end(), file));
                storeresult(file, record);
                break;
            }
            filljobs();
            endloadingwhendone();
        }
    } catch (...) {
        swallowed();
    }
    ticking_ = false;
}

// Display.

int tvirtualthumbnails::visibleheight() const {
    // The details line covers the bottom of the client area, so the cells end above it.
    const int label = detailslabel != nullptr && detailslabel->visible ? detailslabel->height : 0;
    return std::max(clientheight() - label, 0);
}

int tvirtualthumbnails::scrollposition() const {
    return scrollbar != nullptr ? scrollbar->position : 0;
}

void tvirtualthumbnails::setscrollposition(int value) {
    if (scrollbar != nullptr) scrollbar->setparams(scrollbar->minimum, value, scrollbar->maximum, true);
}

// Works out rows, columns and the scroll range from the current size. It has to run again whenever
// the client area, the scrollbar or the number of files changes.
void tvirtualthumbnails::computemetrics() {
    cellheight = thumbnailheight + 2 * margin + textrowheight;
    const int vh = visibleheight();
    // Rounded to the nearest row: a height of 500 with cells of 140 is 3.57 and counts as 4 rows.
    // Never below 1, or paging would stand still.
    visiblerows = std::max(static_cast<int>(std::nearbyint(double(vh) / double(std::max(cellheight, 1)))), 1);
    const int bar = scrollbar != nullptr && scrollbar->visible ? scrollbar->width : 0;
    // At least one column even in a very narrow window, as other methods divide by this value.
    columns = std::max((clientwidth() - bar) / std::max(cellwidth, 1), 1);
    page = columns * visiblerows;
    if (scrollbar != nullptr) {
        // The furthest scroll position puts the last row at the top. With 10 files in 4 columns
        // that is row 2, so 2 cell heights.
        const int top = count > 0 ? (count - 1) / columns * cellheight : 0;
        scrollbar->setsmallstep(cellheight);
        scrollbar->setlargestep(visiblerows * cellheight);
        scrollbar->setparams(0, scrollbar->position, top, false);
    }
}

int tvirtualthumbnails::firstvisible() const {
    if (count <= 0) return 0;
    // A row that is partly scrolled away still counts. At scroll position 300 with cells of 140
    // and 4 columns, row 2 is first and the result is 8.
    return std::clamp(scrollposition() / std::max(cellheight, 1) * columns, 0, count - 1);
}

int tvirtualthumbnails::lastvisible() const {
    // With no files the last position is -1 and the first 0, so a loop from first to last does
    // nothing.
    if (count <= 0) return -1;
    int last = std::clamp(firstvisible() + page - 1, 0, count - 1);
    const int reach = std::max(visibleheight() - cellheight, 1);
    // One page may not reach the bottom edge when the top row is cut, so up to two rows are added.
    // With cells of 140, height 500, 4 columns and scroll 70, a page ends at position 15; its row
    // starts at 350, below the reach of 360, so 19 becomes the last.
    for (int i = 0; i < 2; ++i)
        if (last / columns * cellheight - scrollposition() < reach) last = std::clamp(last + columns, 0, count - 1);
    return last;
}

int tvirtualthumbnails::positionat(int x, int y) const {
    if (count <= 0) return -1;
    const int column = std::clamp(x / std::max(cellwidth, 1), 0, columns - 1);
    const int row = (y + scrollposition()) / std::max(cellheight, 1);
    // A point beyond the last file gives the last file. With 10 files in 4 columns, column 3 of
    // row 2 would be 11 and becomes 9.
    return std::clamp(column + columns * row, 0, count - 1);
}

// Takes a position, not a file index; -1 stands for the whole view. The marks are packed as 4-byte
// integers in one string, which paint reads back in the same way.
void tvirtualthumbnails::markdirty(int position) {
    if (position != -1 && (position < 0 || position >= count)) return;
    std::string bytes(4, '\0');
    setrecordint(reinterpret_cast<uint8_t*>(bytes.data()), 0, position);
    repaintlist += bytes;
}

bool tvirtualthumbnails::scrolledto(int top) {
    const int before = scrollposition();
    setscrollposition(top);
    return scrollposition() != before;
}

void tvirtualthumbnails::servecurrent() {
    if (requestedcurrent < 0 || count <= 0) {
        // A request cannot wait for files to appear: in an empty grid it is dropped.
        if (count <= 0) requestedcurrent = -1;
        return;
    }
    // Both the old and the new cell are marked, the old one to lose its highlight and the new one
    // to gain it.
    markdirty(current);
    current = std::clamp(requestedcurrent, 0, count - 1);
    markdirty(current);
    requestedcurrent = -1;
    const int top = current / columns * cellheight;
    const int reach = std::max(visibleheight() - cellheight, 1);
    // Scrolls no further than needed. With cells of 140 and height 500, row 4 starts at 560; from
    // scroll 0 the view goes to 560 + 140 - 500 = 200, where the row ends exactly at the bottom
    // edge.
    if (top < scrollposition())
        scrolledto(top);
    else if (top - scrollposition() > reach)
        scrolledto(top + cellheight - visibleheight());
}

void tvirtualthumbnails::updateprogress() {
    if (busy != 0 || detailslabel == nullptr) return;
    // On-demand loading shows no progress, since it is not meant to finish the whole folder.
    const long double value = loading != 0 && ondemand == 0 ? percent64(donecount, count) : 0;
    if (detailslabel->progress != value) detailslabel->setprogress(value);
}

std::string tvirtualthumbnails::detailstext() const {
    if (current < 0 || current >= count) return {};
    const int file = displayorder[size_t(current)];
    const int slot = recordoffile[size_t(file)];
    // A file without a slot has no record to describe, so the line stays empty.
    if (slot < 0) return {};
    const uint8_t* r = records.data() + size_t(slot) * thumbrecord::size;
    const int cells = getrecordint(r, thumbrecord::cells);
    std::string style = "-";
    if (cells == 1)
        style = captiontext("still image");
    else if (cells > 1)
        style = escapemarkup(copyreplaceall(captiontext("Animation of %1 cells"), "%1", thousands(cells)));
    std::string dims = "-", date = "-";
    // 0 cells means the picture is not loaded yet or could not be read, so dimensions and date
    // stay a dash.
    if (cells != 0) {
        dims = thousands(getrecordint(r, thumbrecord::height)) + "h x " +
               thousands(getrecordint(r, thumbrecord::width)) + "w";
        static const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        int y = 0, mo = 1, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        plat::sys::decodedatetime(plat::sys::filetimetolocal(filetimes[size_t(file)]), y, mo, d, h, mi, s, ms);
        date = twodigits(d) + " " + captiontext(months[std::clamp(mo, 1, 12) - 1]) + " " + padded(y, 4) + ", " +
               twodigits(h) + ":" + twodigits(mi);
    }
    const std::string sep = "  |  ";
    return captiontext("position") + ": " + thousands(current + 1) + " / " + thousands(count) + sep +
           captiontext("dimensions") + ": " + dims + sep + escapemarkup("Size on disk") + ": " +
           tmisc::sizetext(true, int64_t(sizes[size_t(file)]) * 10000) + sep + captiontext("style") + ": " + style +
           sep + captiontext("extension") + ": " + uppercase(extractext(names[size_t(file)], false)) + sep +
           captiontext("date") + ": " + date + sep + captiontext("name") + ": " + names[size_t(file)];
}

void tvirtualthumbnails::updatedetails() {
    if (detailslabel == nullptr) return;
    const std::string text = detailstext();
    // Called again and again by the tick; comparing first spares the label a new caption when
    // nothing has changed.
    if (text == lastdetails_) return;
    lastdetails_ = text;
    detailslabel->setcaption(text);
}

void tvirtualthumbnails::settingsnotify(int phase) {
    if (phase == 3) markdirty(-1);
}

void tvirtualthumbnails::mousewheel() {
    tvirtualpage::mousewheel();
    if (form == nullptr) return;
    // Whole steps are used up and the rest stays for later. A turn of 0.4 moves nothing, a second
    // one makes 0.8, scrolls one row and leaves -0.2.
    const float steps = std::nearbyint(form->wheelaccumulator);
    form->wheelaccumulator -= steps;
    if (steps != 0) setscrollposition(scrollposition() - static_cast<int>(steps) * cellheight);
}

void tvirtualthumbnails::layout() {
    try {
        const int cw = clientwidth(), ch = clientheight();
        // Room for one line of the interface font whatever the label's own measure says.
        const int labelheight =
            detailslabel != nullptr ? std::max(detailslabel->preferredheight(), int(textrowheight) + 4) : 0;
        // The label is placed first because visibleheight subtracts its height, and the scrollbar
        // below is sized by that. The metrics come last, as they need both.
        if (detailslabel != nullptr) detailslabel->setbounds(0, ch - labelheight, cw, labelheight);
        if (scrollbar != nullptr) {
            scrollbar->setbounds(cw - controlscrollbarsize, 0, controlscrollbarsize, visibleheight());
            scrollbar->measure();
        }
        computemetrics();
        markdirty(-1);
    } catch (...) {
        swallowed();
    }
}

void tvirtualthumbnails::paint(plat::canvas& canvas) {
    // Keeps a tick that arrives during the paint from reloading or sorting the lists being drawn.
    ++busy;
    try {
        canvas.brush.style = plat::brushstyle::solid;
        canvas.brush.color = colors != nullptr ? colors->background : 0xFFFFFF;
        if (count <= 0) {
            const int bar = scrollbar != nullptr && scrollbar->visible ? scrollbar->width : 0;
            canvas.fillrect({0, 0, std::max(clientwidth() - bar, 0), visibleheight()});
            repaintlist.clear();
        } else {
            int first = firstvisible(), last = lastvisible();
            bool whole = true;
            // An empty list means the paint was not asked for by a mark, for example after the
            // window was uncovered, so the whole view is drawn.
            if (!repaintlist.empty()) {
                int low = INT32_MAX, high = -1;
                // The marks are joined into one range from the lowest to the highest visible
                // position, and clean cells in between are drawn again with them.
                for (size_t i = 0; i + 4 <= repaintlist.size(); i += 4) {
                    const int p = getrecordint(reinterpret_cast<const uint8_t*>(repaintlist.data() + i), 0);
                    if (p == -1) {
                        low = std::min(low, first);
                        high = std::max(high, last);
                    } else if (p >= first && p <= last) {
                        low = std::min(low, p);
                        high = std::max(high, p);
                    }
                }
                whole = low == first && high == last;
                // Every mark was outside the view, yet a paint was asked for, so everything
                // visible is drawn.
                if (high < 0) {
                    low = first;
                    high = last;
                    whole = true;
                }
                // The cells are drawn through one rectangle, so a range over several rows is
                // widened to full rows. With 4 columns, 2 to 5 becomes 0 to 7; otherwise cells 0,
                // 1, 6 and 7 would be wiped to background.
                if (low / columns != high / columns) {
                    low = low / columns * columns;
                    high = std::min(high / columns * columns + columns - 1, count - 1);
                }
                first = low;
                last = high;
            }
            repaintlist.clear();
            paintcells(canvas, first, last, whole);
        }
    } catch (...) {
        swallowed();
    }
    --busy;
}

void tvirtualthumbnails::paintcells(plat::canvas& canvas, int first, int last, bool whole) {
    const int firstrow = first / columns, lastrow = last / columns;
    // Within a single row the buffer covers only the columns concerned; over several rows it
    // covers all of them.
    const int firstcol = firstrow == lastrow ? first % columns : 0;
    const int lastcol = firstrow == lastrow ? last % columns : columns - 1;
    // Negative when the first row is partly scrolled off the top; the crop at the end removes that
    // part.
    const int left = firstcol * cellwidth, top = firstrow * cellheight - scrollposition();
    plat::bitmap buffer((lastcol - firstcol + 1) * cellwidth, (lastrow - firstrow + 1) * cellheight);
    const tcolor background = colors != nullptr ? colors->background : 0xFFFFFF;
    const tcolor selfill = colors != nullptr ? colors->highlight : 0xC0C0C0;
    const tcolor selframe = colors != nullptr ? colors->border : 0;
    const tcolor text = colors != nullptr ? colors->font : 0;
    const tcolor seltext = colors != nullptr ? colors->fonthighlight : 0;
    const tcolor placeholdercolor = colors != nullptr ? colors->disable : 0x808080;
    buffer.clear(background);
    plat::canvas off(buffer);
    off.font = canvas.font;
    for (int p = first; p <= last; ++p) {
        const int x = (p % columns) * cellwidth - left, y = (p / columns - firstrow) * cellheight;
        const int file = displayorder[size_t(p)];
        const bool selected = p == current;
        if (selected)
            drawbox(&off, {x + 4, y + 4, x + cellwidth - 4, y + cellheight - 4 + 1}, roundedcorners ? 1 : 0, selfill,
                    selframe);
        const tcolor cellback = selected ? selfill : background;
        const int slot = recordoffile[size_t(file)];
        const uint8_t* r = slot >= 0 ? records.data() + size_t(slot) * thumbrecord::size : nullptr;
        const bool own = r != nullptr && r[thumbrecord::present] == 1;
        const uint8_t* pixels =
            own ? r + thumbrecord::pixels : reinterpret_cast<const uint8_t*>(placeholder.data()) + thumbrecord::pixels;
        const plat::color back = cellback, tint = placeholdercolor;
        for (int row = 0; row < thumbrecord::side; ++row) {
            const int ty = y + margin + row;
            if (ty < 0 || ty >= buffer.height()) continue;
            uint8_t* out = buffer.row(ty) + (x + margin) * 3;
            const uint8_t* in = pixels + row * thumbrecord::rowbytes;
            for (int col = 0; col < thumbrecord::side; ++col, in += 3, out += 3) {
                // Pure white counts as background and takes the cell's colour, so thumbnails blend
                // with any theme and with the selection. White areas inside a picture change too.
                const bool white = in[0] == 255 && in[1] == 255 && in[2] == 255;
                // Pixels lie in memory as blue, green, red, hence the reversed order.
                plat::color c = white ? back : own ? plat::rgb(in[2], in[1], in[0]) : tint;
                out[0] = uint8_t(plat::getb(c));
                out[1] = uint8_t(plat::getg(c));
                out[2] = uint8_t(plat::getr(c));
            }
        }
        const std::string caption = std::to_string(p + 1) + ". " + names[size_t(file)];
        off.font.color = selected ? seltext : text;
        off.brush.style = plat::brushstyle::clear;
        const int th = off.textheight(caption);
        // The text ends 7 pixels above the cell's bottom edge, and a long name is cut at the sides
        // by the rectangle.
        off.textrect({x + 10, y + cellheight - 10 - th, x + cellwidth - 10, y + cellheight + 3 - 10}, x + 10,
                     y + cellheight + 3 - 10 - th, caption);
        off.brush.style = plat::brushstyle::solid;
    }
    // Only the grid's own area: the scrollbar and the details line are children that are not
    // repainted with it.
    const int gridwidth =
        std::max(clientwidth() - (scrollbar != nullptr && scrollbar->visible ? scrollbar->width : 0), 0);
    // From here on, coordinates are those of the control: left and top say where the buffer lies,
    // and only its overlap with the grid area is copied out.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(left + buffer.width(), gridwidth), y1 = std::min(top + buffer.height(), visibleheight());
    if (x1 <= x0 || y1 <= y0) return;
    plat::bitmap shown(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(shown.row(y - y0), buffer.row(y - top) + (x0 - left) * 3, size_t(x1 - x0) * 3);
    canvas.draw(x0, y0, shown);
    // Only after a full paint, as filling around a partial one would erase the neighbouring cells.
    if (whole) fillaroundimage(&canvas, gridwidth, visibleheight(), background, y0, x0, &shown);
}

void tvirtualthumbnails::handleinput() {
    tvirtualpage::handleinput();
    if (form == nullptr || count < 0) return;
    try {
        if (form->iskeyinput() && form->source == sourcekey) {
            int want = 0;
            bool navigation = true;
            // Without a current picture the keys count from the first one.
            const int at = current < 0 ? 0 : current;
            switch (form->currentkey) {
            case vkpageup:
                want = at - page;
                break;
            case vkpagedown:
                want = at + page;
                break;
            case vkend:
                want = count - 1;
                break;
            case vkhome:
                want = 0;
                break;
            case vkleft:
                want = at - 1;
                break;
            case vkright:
                want = at + 1;
                break;
            case vkup:
                want = at - columns;
                break;
            case vkdown:
                want = at + columns;
                break;
            default:
                navigation = false;
                break;
            }
            // The key only leaves a request. The next tick moves the selection and scrolls to it.
            // Steps past the end stop at the last file: with 10 files in 4 columns, down from 7
            // aims at 11 and gives 9.
            if (navigation && count > 0) requestedcurrent = std::clamp(want, 0, count - 1);
            return;
        }
        if (!form->ismouseinput() || form->currentkey != 0) return;
        const int my = mousey();
        if (form->phase == phasepress) {
            // Keeps the point of the content under the pointer. Pressed at 200 with scroll 300 the
            // anchor is 500; moved up to 150 the scroll becomes 350, and the content follows the
            // pointer.
            draganchor = my + scrollposition();
        } else if (form->phase == phasemove && form->buttondown != 0) {
            setscrollposition(draganchor - my);
        } else if (form->phase == phaserelease) {
            const int dx = form->mousepos.x - form->presspos.x, dy = form->mousepos.y - form->presspos.y;
            if (std::abs(dx) <= clickslack && std::abs(dy) <= clickslack && count > 0) {
                // Set directly instead of requested, so a click on a half-visible cell selects it
                // without scrolling the view.
                current = positionat(mousex(), my);
                markdirty(-1);
            }
        }
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
