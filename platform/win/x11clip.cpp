// The X11 back end's selections: the CLIPBOARD (owning it and answering requests from the
// event loop, INCR for large data; asking another owner for its data) and the receiving
// side of drag and drop (XDND with text/uri-list).
#include "platform/text/charset.h"
#include "platform/win/formats.h"
#include "platform/win/x11.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstring>

namespace plat::win::detail {

namespace {

// The limit holds for one wait, not for a whole transfer: convert starts it afresh for each INCR
// piece.
constexpr int replytimeoutms = 3000;
// When this many INCR transfers are under way, a new one pushes out the oldest.
constexpr size_t maxtransfers = 16;

// waitfor takes a plain function pointer, so what the predicate compares travels through its void
// pointer in a struct like this one.
struct selwait {
    Window into;
    Atom selection;
};
// The property is left out of the match because a refusal carries None there; convert checks it
// afterwards.
bool pickselection(const XEvent& ev, const void* arg) {
    const auto* w = static_cast<const selwait*>(arg);
    return ev.type == SelectionNotify && ev.xselection.requestor == w->into && ev.xselection.selection == w->selection;
}

struct propwait {
    Window w;
    Atom prop;
};
// Our own deletions raise PropertyNotify as well, with state PropertyDelete; only a newly written
// value may end the wait.
bool picknewvalue(const XEvent& ev, const void* arg) {
    const auto* p = static_cast<const propwait*>(arg);
    return ev.type == PropertyNotify && ev.xproperty.window == p->w && ev.xproperty.atom == p->prop &&
           ev.xproperty.state == PropertyNewValue;
}

} // namespace

// Gives the most data bytes to put in one property write. The server counts request sizes in units
// of four bytes, and 1024 bytes are kept back for the request's header. A limit of 65535 units
// gives 262140 - 1024 = 261116; larger limits stop at 262144.
size_t chunksize(Display* d) {
    const long maxreq = XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
    return std::min<size_t>(256 * 1024, static_cast<size_t>(maxreq) * 4 - 1024);
}

bool x11backend::setclipboard(std::vector<std::pair<clipformat, std::string>> items) {
    if (items.empty()) {
        // Ownership is given up only if it is ours, so an empty list leaves another program's
        // clipboard alone.
        if (ownclip) XSetSelectionOwner(dpy, a.clipboard, None, CurrentTime);
        ownclip = false;
        clip.clear();
        XFlush(dpy);
        return true;
    }
    // With the fixes extension, clipboardserial counts the server's notice of this change, and
    // counting here too would make it two.
    if (!hasfixes) ++clipserial;
    clip = std::move(items);
    // CurrentTime: an input time older than another owner's claim would be refused.
    XSetSelectionOwner(dpy, a.clipboard, clipwin, CurrentTime);
    // XSetSelectionOwner reports no result, so the owner is read back; the round trip also sends
    // the claim out.
    ownclip = XGetSelectionOwner(dpy, a.clipboard) == clipwin;
    if (!ownclip) clip.clear();
    return ownclip;
}

void x11backend::clearclipboard() {
    // No owner at the server's present time empties the selection for everyone: the owner,
    // whoever it is, gets SelectionClear.
    XSetSelectionOwner(dpy, a.clipboard, None, CurrentTime);
    // The flag drops at once, without waiting for SelectionClear, so queries made before the next
    // event pass no longer see the old content.
    ownclip = false;
    clip.clear();
    if (!hasfixes) ++clipserial;
    XFlush(dpy);
}

uint32_t x11backend::clipboardserial() {
    // Without the fixes extension no change is seen: every call counts as one.
    if (!hasfixes) return ++clipserial;
    // Notices the server has sent but the loop has not read yet count too; only they are taken
    // out of the queue, so no other event is handled in the middle of the caller's work.
    XEvent ev;
    // XPending brings waiting events from the socket into Xlib's queue, where the typed check can
    // then pick out the notices.
    if (XPending(dpy) > 0)
        while (XCheckTypedEvent(dpy, fixesevent + XFixesSelectionNotify, &ev))
            if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev).selection == a.clipboard) ++clipserial;
    return clipserial;
}

// Asks the present owner which formats it can supply. The list is empty when the request fails or
// the answer is not a list of atoms; the two callers treat that case differently.
std::vector<Atom> x11backend::clipboardtargets() {
    std::vector<Atom> out;
    std::string data;
    Atom type = None;
    if (!convert(a.clipboard, a.targets, a.clipprop, clipwin, data, type) || type != XA_ATOM) return out;
    // Xlib holds format 32 items as longs, which take 8 bytes on 64-bit Linux: 24 bytes then give
    // three atoms. An incomplete tail is ignored.
    for (size_t i = 0; i + sizeof(long) <= data.size(); i += sizeof(long)) {
        long v;
        std::memcpy(&v, data.data() + i, sizeof v);
        out.push_back(static_cast<Atom>(v));
    }
    return out;
}

bool x11backend::hasclipboard(clipformat f) {
    // Our own content is looked up directly. Asking through the server would stall, since waitfor
    // leaves our own SelectionRequest queued and unanswered until the time runs out.
    if (ownclip) return std::any_of(clip.begin(), clip.end(), [&](const auto& item) { return item.first == f; });
    const std::vector<Atom> t = clipboardtargets();
    auto offers = [&](Atom x) { return std::find(t.begin(), t.end(), x) != t.end(); };
    switch (f) {
    case clipformat::text:
        return offers(a.utf8_string) || offers(a.text_plain_utf8) || offers(a.string);
    case clipformat::png:
        return offers(a.image_png);
    case clipformat::bmp:
        return offers(a.image_bmp);
    }
    return false;
}

bool x11backend::getclipboard(clipformat f, std::string& data) {
    if (ownclip) {
        for (const auto& [format, bytes] : clip)
            if (format == f) {
                data = bytes;
                return true;
            }
        return false;
    }
    const std::vector<Atom> t = clipboardtargets();
    // Here an empty list counts as offering everything, unlike in hasclipboard, so an owner that
    // does not answer the target query is still asked for the data itself.
    auto offers = [&](Atom x) { return t.empty() || std::find(t.begin(), t.end(), x) != t.end(); };
    Atom type = None;
    // The conversion must also come back with the wanted type, as an owner may answer in another
    // encoding than the one asked for.
    auto take = [&](Atom target, Atom want) {
        return offers(target) && convert(a.clipboard, target, a.clipprop, clipwin, data, type) && type == want;
    };
    switch (f) {
    case clipformat::text:
        // The UTF-8 targets come first because the plain string target can only carry Latin-1.
        if (take(a.utf8_string, a.utf8_string) || take(a.text_plain_utf8, a.text_plain_utf8)) {
            // Bytes that are no valid UTF-8 are taken as the Latin-1 an older program meant.
            if (!validutf8(data)) data = latin1toutf8(data);
            return true;
        }
        if (take(a.string, a.string)) {
            data = latin1toutf8(data);
            return true;
        }
        return false;
    case clipformat::png:
        return take(a.image_png, a.image_png);
    case clipformat::bmp:
        return take(a.image_bmp, a.image_bmp);
    }
    return false;
}

bool x11backend::convert(Atom selection, Atom target, Atom prop, Window into, std::string& data, Atom& type) {
    data.clear();
    // A value left from an earlier transfer must go first, or it could be read as this answer.
    XDeleteProperty(dpy, into, prop);
    XConvertSelection(dpy, selection, target, prop, into, CurrentTime);
    XEvent ev;
    const selwait sw{into, selection};
    if (!waitfor(ev, replytimeoutms, pickselection, &sw)) return false;
    // None means that the owner refused the target or that nobody owns the selection.
    if (ev.xselection.property == None) return false;
    int format = 0;
    // Reading with deletion also drives INCR: removing the marker tells the owner to write the
    // first piece.
    if (!readproperty(into, prop, true, type, format, data)) return false;
    if (type != a.incr) return true;
    // Large data comes in pieces: each time we delete the property the owner writes the next
    // one; an empty piece ends the transfer.
    data.clear();
    const propwait pw{into, prop};
    for (;;) {
        if (!waitfor(ev, replytimeoutms, picknewvalue, &pw)) return false;
        std::string piece;
        Atom ptype = None;
        if (!readproperty(into, prop, true, ptype, format, piece)) {
            if (ptype == None) continue; // a stale notice of the INCR marker itself
            return false;                // beyond the size cap
        }
        if (piece.empty()) return true;
        if (data.size() + piece.size() > maxclipboardbytes) {
            XDeleteProperty(dpy, into, prop);
            return false;
        }
        data += piece;
        // The pieces carry the real type, which replaces the INCR marker for the caller's check.
        type = ptype;
    }
}

void x11backend::selectionrequest(const XSelectionRequestEvent& req) {
    // The reply starts out as a refusal, with property None, and is sent in every case, so the
    // requestor is not left waiting. The property is filled in only once data or the INCR marker
    // has been written.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    const Atom prop = req.property != None ? req.property : req.target; // obsolete clients name none
    if (req.selection == a.clipboard && ownclip && req.owner == clipwin) {
        const std::string* text = nullptr;
        const std::string* png = nullptr;
        const std::string* bmp = nullptr;
        for (const auto& [f, bytes] : clip) {
            if (f == clipformat::text) text = &bytes;
            if (f == clipformat::png) png = &bytes;
            if (f == clipformat::bmp) bmp = &bytes;
        }
        // This outlives the branch that fills it because data points into it until the property is
        // written.
        std::string latin;
        const std::string* data = nullptr;
        Atom type = req.target;
        if (req.target == a.targets) {
            // Xlib expects format 32 data as an array of longs, even where a long has 64 bits.
            std::vector<long> list{static_cast<long>(a.targets)};
            if (text)
                for (Atom t : {a.utf8_string, a.text_plain_utf8, a.string, a.text})
                    list.push_back(static_cast<long>(t));
            if (png) list.push_back(static_cast<long>(a.image_png));
            if (bmp) list.push_back(static_cast<long>(a.image_bmp));
            XChangeProperty(dpy, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
            reply.xselection.property = prop;
        } else if (text && (req.target == a.utf8_string || req.target == a.text_plain_utf8)) {
            data = text;
        } else if (text && (req.target == a.string || req.target == a.text)) {
            latin = systemtolatin1(*text);
            data = &latin;
            // A request for either target is answered with the string type, which tells the
            // requestor the bytes are Latin-1.
            type = a.string;
        } else if (png && req.target == a.image_png) {
            data = png;
        } else if (bmp && req.target == a.image_bmp) {
            data = bmp;
        }
        if (data) {
            const size_t chunk = chunksize(dpy);
            if (data->size() > chunk) {
                // Too large for one request: announce INCR and send pieces as the requestor
                // deletes the property.
                if (transfers.size() >= maxtransfers) transfers.erase(transfers.begin());
                // The deletions happen on the requestor's window, so its property events must be
                // selected before the reply goes out, or the first deletion could be missed.
                XSelectInput(dpy, req.requestor, PropertyChangeMask);
                long size = static_cast<long>(data->size());
                XChangeProperty(dpy, req.requestor, prop, a.incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                // The transfer keeps its own copy of the data, so the clipboard can change while
                // pieces are still going out.
                transfers.push_back(transfer{req.requestor, prop, type, *data, 0});
            } else {
                XChangeProperty(dpy, req.requestor, prop, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
            }
            reply.xselection.property = prop;
        }
    }
    XSendEvent(dpy, req.requestor, False, NoEventMask, &reply);
    XFlush(dpy);
}

// Sends the next INCR piece each time a requestor deletes the last one. Notices of our own writes
// have another state and are skipped, as are deletions that match no transfer.
void x11backend::propertynotify(const XPropertyEvent& ev) {
    if (ev.state != PropertyDelete) return;
    auto it = std::find_if(transfers.begin(), transfers.end(),
                           [&](const transfer& t) { return t.requestor == ev.window && t.property == ev.atom; });
    if (it == transfers.end()) return;
    // With a chunk of 261116, 600000 bytes go out as 261116, 261116, 77768 and then 0; the empty
    // piece is what tells the requestor that the data is complete.
    const size_t n = std::min(chunksize(dpy), it->data.size() - it->sent);
    XChangeProperty(dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data.data() + it->sent), static_cast<int>(n));
    it->sent += n;
    if (n == 0) { // the empty piece went out: done
        // Once the transfer is over, the requestor's events are no longer wanted.
        XSelectInput(dpy, it->requestor, NoEventMask);
        transfers.erase(it);
    }
    XFlush(dpy);
}

// Follows one drag through enter, position, and leave or drop, with its state in drop. The first
// data item names the source window in each of these messages. A drop only requests the data here;
// xdnddata finishes the work when the answer arrives.
void x11backend::xdndmessage(xwindow* w, const XClientMessageEvent& cm) {
    if (cm.format != 32) return;
    const Window source = static_cast<Window>(cm.data.l[0]);
    const Window self = idof(w);
    if (cm.message_type == a.xdnd_enter) {
        // A new enter discards whatever an earlier drag left behind.
        drop = {};
        drop.source = source;
        drop.target = self;
        // The top byte holds the protocol version and bit 0 the long-list flag: 0x05000001 means
        // version 5 with the types in a property.
        drop.version = static_cast<int>((static_cast<unsigned long>(cm.data.l[1]) >> 24) & 255);
        bool uris = false;
        if (cm.data.l[1] & 1) { // more than three types: the list is on the source window
            Atom type;
            int format;
            std::string list;
            if (readproperty(source, a.xdnd_typelist, false, type, format, list) && format == 32)
                for (size_t i = 0; i + sizeof(long) <= list.size(); i += sizeof(long)) {
                    long v;
                    std::memcpy(&v, list.data() + i, sizeof v);
                    uris = uris || static_cast<Atom>(v) == a.text_urilist;
                }
        } else {
            for (int i = 2; i <= 4; ++i)
                uris = uris || static_cast<Atom>(cm.data.l[i]) == a.text_urilist;
        }
        // Decided once on entry; the position and drop messages reuse the answer.
        drop.accepted = uris && acceptsfiles(w);
    } else if (cm.message_type == a.xdnd_position) {
        // Messages that do not belong to the drag under way are ignored, so they cannot move or
        // finish it.
        if (source != drop.source || self != drop.target) return;
        // Both root coordinates share one value, x in the upper 16 bits: 0x012C00C8 is x 300, y
        // 200.
        drop.rootx = static_cast<int>((static_cast<unsigned long>(cm.data.l[2]) >> 16) & 0xFFFF);
        drop.rooty = static_cast<int>(static_cast<unsigned long>(cm.data.l[2]) & 0xFFFF);
        // The source expects a status for its position messages. Items 2 and 3 stay zero, an empty
        // rectangle, so it goes on reporting each move.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = source;
        ev.xclient.message_type = a.xdnd_status;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(self);
        ev.xclient.data.l[1] = drop.accepted ? 1 : 0;
        ev.xclient.data.l[4] = drop.accepted ? static_cast<long>(a.xdnd_actioncopy) : 0;
        XSendEvent(dpy, source, False, NoEventMask, &ev);
        XFlush(dpy);
    } else if (cm.message_type == a.xdnd_leave) {
        if (source == drop.source) drop = {};
    } else if (cm.message_type == a.xdnd_drop) {
        if (source != drop.source || self != drop.target) return;
        // A refused drop is still answered, so the source can end its drag.
        if (!drop.accepted) return xdndfinish(false);
        XDeleteProperty(dpy, self, a.dropprop);
        // The drop's own timestamp is passed on so that the source can match the request to this
        // drag. Nothing waits here, and the event loop stays free.
        XConvertSelection(dpy, a.xdnd_selection, a.text_urilist, a.dropprop, self, static_cast<Time>(cm.data.l[2]));
        XFlush(dpy);
    }
}

void x11backend::xdnddata(xwindow* w, const XSelectionEvent& ev) {
    if (ev.selection != a.xdnd_selection || drop.target != idof(w) || drop.source == 0) return;
    std::string data;
    Atom type = None;
    int format = 0;
    // A property of None means the source could not convert. That, a failed read or a wrong type
    // all lead to a negative finish and no event.
    const bool ok = ev.property != None && readproperty(idof(w), ev.property, true, type, format, data) &&
                    type == a.text_urilist && format == 8;
    const rect b = boundsof(w);
    event e;
    e.kind = eventkind::dropfiles;
    // The last position was in root coordinates; taking off the window's corner makes it relative:
    // root x 300 with left 250 gives 50.
    e.x = drop.rootx - b.left, e.y = drop.rooty - b.top;
    if (ok) e.files = parseurilist(data);
    // The source is released before the files are delivered, so it does not wait for the
    // receiver's handler. This clears drop, which is why the position was copied into the event
    // first.
    xdndfinish(ok);
    if (!e.files.empty()) deliverto(w, e);
}

void x11backend::xdndfinish(bool accepted) {
    // With no drag under way there is nobody to answer, so a repeated call does nothing.
    if (!drop.source) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = drop.source;
    ev.xclient.message_type = a.xdnd_finished;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(drop.target);
    ev.xclient.data.l[1] = accepted ? 1 : 0;
    ev.xclient.data.l[2] = accepted ? static_cast<long>(a.xdnd_actioncopy) : 0;
    XSendEvent(dpy, drop.source, False, NoEventMask, &ev);
    XFlush(dpy);
    // Clearing comes last because the message above is built from these fields.
    drop = {};
}

} // namespace plat::win::detail
