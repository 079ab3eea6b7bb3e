// The shell's extension factory: the controls of keywords the toolkit's rows do not know (page
// viewers, audio pages, players, managed servers, security filter pages, the folder panel). Of
// them the folder panel ("NAV"), the security filter editors, the page viewer with its help and
// status variants, the music player, the movie player ("MOVIEPLAYER"), the level meter, the audio
// player pages, the audio recorder, the system volume keeper ("MONVOL"), the managed server and the
// image viewer ("BROWSEBASIC") are built so far.
#include "audio/media/virtualmovieplayer.h"
#include "audio/pages/audioplay.h"
#include "audio/pages/audioplaycompact.h"
#include "audio/pages/audiorecord.h"
#include "audio/pages/monitorvolume.h"
#include "audio/pages/virtualvolume.h"
#include "audio/player/virtualmusicplayer.h"
#include "core/diag/swallowed.h"
#include "net/pages/managedserver.h"
#include "net/security/filtertextviews.h"
#include "pageviewer/help/helpviewers.h"
#include "pageviewer/viewer/pageviewer.h"
#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/factory/controlfactory.h"
#include "tools/imageviewer/browserbasic.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/nav/virtualnav.h"
#include "tools/explorer/see.h"

namespace tolvex {

namespace {

// What a keyword's maker is given and may change.
struct extensionrequest {
    tvirtualform* form = nullptr;
    std::string& caption;
    int& slot;
    tvirtualcontrol* parent = nullptr;
    const std::string& extra;
};

struct extensionrow {
    const char* keyword;
    tvirtualcontrol* (*make)(extensionrequest&);
};

// A control that follows a caption label of its own.
template <class T> tvirtualcontrol* afterlabel(extensionrequest& r) {
    r.form->addcontrol(r.parent, "*", r.caption, placerow);
    return tvirtualcontrol::create<T>(r.form);
}

template <class T> tvirtualcontrol* plain(extensionrequest& r) {
    return tvirtualcontrol::create<T>(r.form);
}

// The help viewers take the options text as their help text or markup.
tvirtualcontrol* makehelpviewer(extensionrequest& r) {
    r.form->addcontrol(r.parent, "*", r.caption, placerow);
    return tpageviewerhelp::create(r.form, "", r.extra, nullptr);
}

tvirtualcontrol* makestatusviewer(extensionrequest& r) {
    r.form->addcontrol(r.parent, "*", r.caption, placerow);
    return tpageviewerstatus::create(r.form, r.extra, nullptr);
}

// The keeper declares its own slot and shows no caption.
tvirtualcontrol* makemonvol(extensionrequest& r) {
    tvirtualcontrol* keeper = tmonitorvolume::createsysptr(r.form, r.slot);
    r.caption.clear();
    r.slot = -1;
    return keeper;
}

// The small player declares its own two slots.
tvirtualcontrol* makeaudioplaycompact(extensionrequest& r) {
    tvirtualcontrol* player = taudioplaycompact::createsysptr(r.form, r.slot);
    r.caption.clear();
    r.slot = -1;
    return player;
}

// A player of its own settings slot, not the program's main player: it takes the caption.
tvirtualcontrol* makemusicplayer(extensionrequest& r) {
    tvirtualcontrol* player = tvirtualmusicplayer::createsysptr(r.form, r.slot, r.caption, "", false);
    r.caption.clear();
    r.slot = -1;
    return player;
}

// The page binds its 22 slots itself, from the definition text.
tvirtualcontrol* makemanagedserver(extensionrequest& r) {
    tvirtualcontrol* page = tmanagedserver::createsysptr(r.form, r.extra, r.slot);
    r.slot = -1;
    return page;
}

// The explorer with the caption as its title and no icon; it binds its slots itself.
tvirtualcontrol* makesee(extensionrequest& r) {
    tvirtualcontrol* page = tsee::create(r.form, r.slot, r.caption, "");
    r.caption.clear();
    r.slot = -1;
    return page;
}

// The image viewer keeps its state in the slot itself and shows the caption as its tab.
tvirtualcontrol* makebrowserbasic(extensionrequest& r) {
    tvirtualcontrol* page = tvirtualbrowserbasic::create(r.form, "", r.caption, r.slot);
    r.caption.clear();
    r.slot = -1;
    return page;
}

// Keywords compared exactly, in this order.
const extensionrow rows[] = {
    {"SECURITYFILTER", &afterlabel<tvirtualsecurityfilter>},
    {"FILTERSNIPPET", &afterlabel<tvirtualfiltersnippet>},
    {"PAGEVIEWER", &afterlabel<tpageviewer>},
    {"PAGEVIEWERHELP", &makehelpviewer},
    {"PAGEVIEWERSTATUS", &makestatusviewer},
    {"NAV", &plain<tvirtualnav>},
    {"SEE7", &makesee},
    {"MUSICPLAYER", &makemusicplayer},
    {"MOVIEPLAYER", &plain<tvirtualmovieplayer>},
    {"BROWSEBASIC", &makebrowserbasic},
    {"AUDIOVOLUME", &plain<tvirtualvolume>},
    {"AUDIOPLAY", &plain<taudioplay>},
    {"AUDIOPLAYCOMPACT2", &makeaudioplaycompact},
    {"AUDIORECORD", &plain<taudiorecord>},
    {"MONVOL", &makemonvol},
    {"MANAGEDSERVER22", &makemanagedserver},
};

} // namespace

bool createextensioncontrol(tvirtualform* form, const std::string& keyword, std::string& caption,
                            const std::string& extra, uint8_t, tvirtualcontrol* parent, const tnotifyevent&, int& slot,
                            int, const std::string&, const std::string&, tvirtualcontrol*& result) {
    result = nullptr;
    if (form == nullptr) return false;
    try {
        for (const extensionrow& row : rows)
            if (keyword == row.keyword) {
                extensionrequest r{form, caption, slot, parent, extra};
                result = row.make(r);
                return true;
            }
    } catch (...) {
        swallowed();
    }
    return false;
}

} // namespace tolvex
