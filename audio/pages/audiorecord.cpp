/*
 * Records the sound card or a web stream into files once the level reaches a trigger. tick drives
 * it: process takes new bytes from the engine or from received, lets applytrigger push
 * recordingend ahead, feeds the monitor playback and appends to the current file. The web client's
 * callbacks fill received and the status text, while webupkeep starts and cancels the request. No
 * recording flag is set anywhere: isrecording compares the clock with recordingend, and the pause
 * button overrides it.
 */
#include "audio/pages/audiorecord.h"

#include "audio/pages/pageglyphs.h"
#include "audio/pages/virtualvolume.h"
#include "audio/player/musicfolder.h"
#include "audio/services/audioservices.h"
#include "audio/wave/audiobasic.h"
#include "core/diag/swallowed.h"
#include "core/general/dates.h"
#include "core/general/generalroutines.h"
#include "core/general/httpresponse.h"
#include "core/general/numbers.h"
#include "core/general/resulttexts.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "core/timers/tickclock.h"
#include "toolkit/controls/virtualbutton.h"
#include "toolkit/controls/virtualchart.h"
#include "toolkit/controls/virtualscrollbar.h"
#include "toolkit/forms/virtualform.h"
#include "toolkit/icons/builtinicons.h"

#include <algorithm>
#include <cmath>

namespace tolvex {

namespace {

// Width of each of the four label and control columns in layout; the chart starts at 4 * 31 = 124
// and takes what is left.
constexpr int columnwidth = 31;

bool islatched(const tvirtualbutton* button) {
    return button != nullptr && button->down != 0;
}

} // namespace

taudiorecord::taudiorecord(tvirtualform* owner) : tvirtualpage(owner) {
    try {
        heightmode = 1;
        height = 150;
        interaction = 0;
        cursorkind = 0;
        border = 1;
        openingtext = captiontext("opening") + "...";
        detectioncaption = captiontext("audio detection");
        // Both times start as already due: the first tick takes a chart sample, and a web source
        // that has sent nothing reads as level 0.
        nextchartsample = tickms();
        webdatadeadline = tickms();
        pausedcaption = captiontext("paused");
        monitoringcaption = captiontext("monitoring");
        recordingcaption = captiontext("recording");
        sourcestatus = openingtext;

        webclient = std::make_unique<tclientredirect>();
        engine = std::make_unique<taudiobasic>();

        const tnotifyevent onclick = notifyof<&taudiorecord::click>(this);
        if (owner != nullptr) titlerow = owner->addcontrol("titlegrid", captiontext("record"), "", "", placerow, this, {});
        if (titlerow != nullptr) {
            titlerow->buffered = 1;
            auto link = [&](const std::string& caption, const std::string& glyph) {
                return dynamic_cast<tvirtualbutton*>(titlerow->addlinkleft(caption, glyph, onclick));
            };
            recordlight = link("", blinkingicon("*rec*"));
            if (recordlight != nullptr) recordlight->gapafter = 5;
            folderlink = link(captiontext("folder"), builtinicon("*folder*"));
            pausebutton = link(captiontext("pause"), blinkingicon("*stop*"));
            monitorbutton = link(captiontext("monitor"), blinkingicon("*volumes*"));
            for (tvirtualbutton* b : {pausebutton, monitorbutton})
                if (b != nullptr) b->setglyphanimating(false);
        }

        const tnotifyevent onscroll = notifyof<&taudiorecord::scrollchanged>(this);
        statuslabel = addchild("label", "#", {}, placerow);
        if (statuslabel != nullptr) {
            statuslabel->setstandardcolors(false);
            statuslabel->buffered = 1;
        }
        vollabel = addchild("label", "vol", {}, placerow);
        inputmeter = dynamic_cast<tvirtualvolume*>(addchild("audiovolume", "", {}, placerow,
                                                            tolvex::hinttext("Realtime audio level")));
        if (inputmeter != nullptr) inputmeter->heightmode = 1;
        senlabel = addchild("label", "sen", {}, placerow);
        triggermeter = tvirtualcontrol::create<tvirtualvolume>(owner);
        if (triggermeter != nullptr) {
            embed(triggermeter);
            triggermeter->hinttext = tolvex::hinttext("Automatic record trigger level");
            triggermeter->heightmode = 1;
        }
        auto verticalbar = [&](const char* hint) {
            auto* bar = dynamic_cast<tvirtualscrollbar*>(addchild("scrollbar", "", {}, placerow, tolvex::hinttext(hint)));
            if (bar != nullptr) {
                bar->setvertical(true);
                bar->setparams(0, 50, 100, false);
                bar->onchange = onscroll;
            }
            return bar;
        };
        triggertext = addchild("label", "0", {}, placerow);
        triggerbar = verticalbar("Record volume trigger");
        monitortext = addchild("label", "0", {}, placerow);
        monitorbar = verticalbar("Monitor volume");
        chartlabel = addchild("label", "#", {}, placerow);
        chart = dynamic_cast<tvirtualchart*>(addchild("chart", "", {}, placerow, tolvex::hinttext("Realtime audio detection")));
        if (chart != nullptr) {
            chart->heightmode = 1;
            chart->height = 72;
            chart->setmaximum(100);
            chart->setdirection(0);
        }

        // The callbacks are in place before the tick call below, because webupkeep can start a
        // fetch there. They hold this, so the destructor has to take them out again.
        webclient->callerbuilder = [this](tclientbasic* sender, const std::string& target, std::string& request,
                                          const std::string& host) { buildrequest(sender, target, request, host); };
        webclient->callerreceive = [this](tclientbasic* sender, std::string& header, bool isheader,
                                          std::string& data) { onreceive(sender, header, isheader, data); };
        webclient->callerdone = notifyof<&taudiorecord::ondone>(this);
        // The stream never ends by itself: the page caps what it holds.
        webclient->sizelimit = -1;
        webclient->deadline = false;
        currentfile.clear();
        engine->setvolume(100);
        setformat("44100 16 1");
        settimer(100);
        tick();
        scrollchanged(triggerbar);
        updatelabels();
    } catch (...) {
        swallowed();
    }
}

taudiorecord* taudiorecord::create(tvirtualform* owner) {
    return tvirtualcontrol::create<taudiorecord>(owner);
}

taudiorecord::~taudiorecord() {
    try {
        // Removes the callbacks before cancelling, so nothing the cancel sets off can call into a
        // page that is being destroyed.
        if (webclient) {
            webclient->callerbuilder = nullptr;
            webclient->callerreceive = nullptr;
            webclient->callerdone = {};
            webclient->cancel();
        }
    } catch (...) {
        swallowed();
    }
}

bool taudiorecord::isrecording() const {
    // Pausing does not clear recordingend: if the pause is released before that time, the same
    // recording goes on.
    return !ispaused() && tickms() <= recordingend;
}

bool taudiorecord::ispaused() const {
    return islatched(pausebutton);
}

void taudiorecord::setpaused(bool on) {
    if (pausebutton != nullptr) pausebutton->setdown(on);
}

bool taudiorecord::ismonitoring() const {
    return islatched(monitorbutton);
}

void taudiorecord::setmonitoring(bool on) {
    if (monitorbutton != nullptr) monitorbutton->setdown(on);
}

std::string taudiorecord::format() const {
    return engine ? engine->recordformattext : std::string();
}

void taudiorecord::setformat(const std::string& text) {
    if (!engine) return;
    // Both directions get the same format because process queues the recorded bytes for monitoring
    // unconverted.
    engine->setrecordformat(text);
    engine->setplayformat(text);
}

std::string taudiorecord::folder() const {
    return addbackslash(outputfolder.empty() ? musicfolder() : outputfolder);
}

void taudiorecord::scrollchanged(tobjectex* sender) {
    try {
        if (sender == triggerbar && triggerbar != nullptr) {
            // Both bars are read from their far end, maximum minus position, so position 30 of 100
            // gives 70. unpack turns its values round the same way.
            triggerlevel = std::clamp(triggerbar->maximum - triggerbar->position, 0, 100);
            if (triggermeter != nullptr) triggermeter->setlevel(float(triggerlevel));
            setcaptionifchanged(triggertext, std::to_string(triggerlevel) + "%");
        } else if (sender == monitorbar && monitorbar != nullptr && engine) {
            engine->setvolume(monitorbar->maximum - monitorbar->position);
            setcaptionifchanged(monitortext, std::to_string(engine->volume) + "%");
        }
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::buildrequest(tclientbasic*, const std::string&, std::string& request, const std::string& host) {
    // A space would end the request target, so the format goes out with hyphens: "44100 16 1" is
    // asked for as /44100-16-1. requestformat is the copy webupkeep took when it started this
    // fetch.
    std::string spec = requestformat;
    std::replace(spec.begin(), spec.end(), ' ', '-');
    request = "GET /" + spec + " HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " +
              tclientbasic::useragent() + "\r\nHost: " + host + "\r\n\r\n";
}

void taudiorecord::onreceive(tclientbasic*, std::string& header, bool isheader, std::string& data) {
    try {
        // Any code but 200 throws the bytes away and stops the client. On 200 the call goes on, so
        // bytes that came along with the header are kept.
        if (isheader) {
            const int code = httpstatuscode(header);
            sourcestatus = downloadstatusline(code, true);
            if (code != 200) {
                data.clear();
                webclient->stop(code);
                return;
            }
        }
        // Counts all accepted arrivals, even bytes the cap drops: with a cap of 1000 and 900 held,
        // 300 new bytes add 300 here and 100 to received.
        bytesreceived += int64_t(data.size());
        // What does not fit under the cap is dropped, not buffered.
        const size_t room = received.size() < receivedlimit ? receivedlimit - received.size() : 0;
        received.append(data, 0, std::min(room, data.size()));
        data.clear();
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::ondone(tobjectex*) {
    try {
        if (webclient) sourcestatus = downloadstatusline(webclient->resultcode, true);
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::applytrigger(int level) {
    // A trigger level of 0 turns automatic recording off; a level equal to the trigger counts as
    // reached.
    if (ispaused() || triggerlevel <= 0 || level < triggerlevel) return;
    const int64_t now = tickms();
    // The first loud pass opens a recording of length shortest, and each later one adds 1000 ms
    // while less than longestahead is left. The limit is tested before adding, so the time left
    // can pass longestahead by just under a second.
    if (now <= recordingend) {
        if (recordingend - now < longestahead * msfixed) recordingend += 1000 * msfixed;
    } else {
        recordingend = now + shortest * msfixed;
    }
}

void taudiorecord::process() {
    if (!engine) return;
    std::string sound;
    const int64_t now = tickms();
    if (!webaddress.empty()) {
        sound = std::move(received);
        // A moved-from string has an unspecified value, so it is cleared before the client appends
        // to it again.
        received.clear();
        if (!sound.empty()) {
            // The last level stands for up to 1000 ms without web data before it falls to 0, so
            // short gaps do not read as silence. Until then applytrigger still sees it and can
            // lengthen the recording.
            webdatadeadline = now + 1000 * msfixed;
            const size_t first = size_t(std::max(engine->playbuffersize, 0));
            engine->recordlevel = taudiobasic::level(engine->record16bit, sound.substr(0, first));
        } else if (now >= webdatadeadline) {
            engine->recordlevel = 0;
        }
    } else {
        engine->takerecorded(sound);
    }
    // The trigger sees the sound before the file is chosen, so the piece that crossed it is kept.
    applytrigger(engine->recordlevel);
    if (sound.empty()) return;

    const std::string spec = format();
    // When monitoring is off, or the format or address has changed, the held sound is dropped
    // along with the engine's queue, and this pass adds nothing to the monitor.
    if (!ismonitoring() || spec != monitorformat || webaddress != monitorsource) {
        monitorformat = spec;
        monitorsource = webaddress;
        monitorbuffer.clear();
        engine->clearplay();
    } else {
        // Monitoring waits for a full second of sound and stops adding at ten: at 88200 bytes a
        // second, queueing begins with 88200 bytes held, and from 882000 new sound is left out of
        // the monitor but still recorded.
        if (int64_t(monitorbuffer.size()) < 10 * int64_t(engine->playbytespersecond)) monitorbuffer += sound;
        if (int64_t(monitorbuffer.size()) >= engine->playbytespersecond) engine->queueplay(monitorbuffer);
    }

    const bool recording = isrecording();
    // A new name is taken when recording starts or stops, the format changes or the current file
    // reaches rollbytes. Choosing a name writes nothing; the append below does, and it runs only
    // while recording.
    if (recording != lastrecordingstate || spec != lastfileformat ||
        (!currentfile.empty() && filesize(currentfile) >= rollbytes)) {
        lastrecordingstate = recording;
        lastfileformat = spec;
        std::string extension;
        if (tass* ass = getaudiostreams()) extension = ass->rawext(spec);
        if (extension.empty()) extension = "WAV";
        std::string stamp;
        if (tdates* dates = getdates()) stamp = dates->filestamp();
        currentfile = folder() + "Recording-" + stamp + "." + extension;
    }
    if (recording) {
        const std::string where = folder();
        if (!folderexists(where)) createfolders(where);
        std::string error;
        // A piece that cannot be written is lost; the recording goes on.
        if (tio* io = getio()) io->appendfile(currentfile, sound, error);
    }
}

void taudiorecord::updatelabels() {
    try {
        const int64_t now = tickms();
        const bool recording = isrecording();
        // The title shows the time left in rounded seconds: 2600 ms gives 3s, and anything above
        // 90 seconds shows as 90s.
        int remaining = 0;
        if (now <= recordingend)
            remaining = std::clamp(int(std::nearbyint(double(recordingend - now) / (1000.0 * msfixed))), 0, 90);
        std::string title;
        if (ispaused())
            title = pausedcaption;
        else if (recording)
            title = recordingcaption + " - " + std::to_string(remaining) + "s";
        else
            title = monitoringcaption;
        if (titlerow != nullptr && titlerow->caption() != title) {
            titlerow->setcaption(title);
            titlerow->relayout(true);
        }
        if (recordlight != nullptr && recordlight->isglyphanimating() != recording)
            recordlight->setglyphanimating(recording);
        // Animation follows the latches here and not in click, so it is also right after unpack
        // has set them.
        for (tvirtualbutton* b : {pausebutton, monitorbutton})
            if (b != nullptr && b->isglyphanimating() != (b->down != 0)) b->setglyphanimating(b->down != 0);
        setcaptionifchanged(chartlabel, detectioncaption + " (" + format() + ")");
        if (monitorbar != nullptr && monitorbar->isenabled() != ismonitoring()) monitorbar->setenabled(ismonitoring());
        std::string status;
        if (!webaddress.empty()) {
            status = captiontext("web stream") + " - " + sourcestatus;
            if (bytesreceived > 0) status += " / " + tmisc::mbtext(true, bytesreceived * fixedone);
        } else {
            const bool open = engine && engine->isrecording();
            status = captiontext("internal soundcard") + " - " + (open ? std::string("OK") : captiontext("failure"));
            // Puts the status back, so a web address set later begins with the opening text and
            // not with the outcome of an earlier stream.
            sourcestatus = openingtext;
        }
        setcaptionifchanged(statuslabel, status);
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::webupkeep() {
    // A new address or format is not applied to a running request: the request is cancelled, and a
    // later tick finds the client idle and fetches again. A stream that ended or failed is
    // restarted the same way.
    if (!webclient) return;
    if (!webaddress.empty() && webclient->isidle()) {
        // Bytes left from the previous request must not run into the new stream, which may have
        // another format.
        received.clear();
        bytesreceived = 0;
        requestaddress = webaddress;
        requestformat = format();
        webclient->fetch(webaddress);
    } else if ((webaddress.empty() && webclient->isbusy()) ||
               (!webaddress.empty() && !webclient->isidle() &&
                (webaddress != requestaddress || format() != requestformat))) {
        webclient->cancel();
    }
}

void taudiorecord::tick() {
    try {
        if (programstate >= 2 || dying) return;
        updatelabels();
        // Comes before the meter and the chart so that both show the level just measured.
        process();
        if (engine && inputmeter != nullptr) inputmeter->setlevel(float(engine->recordlevel));
        const int64_t now = tickms();
        if (now >= nextchartsample) {
            // Counted from now, so after a delay one sample is taken and the missed ones are not
            // made up.
            nextchartsample = now + 500 * msfixed;
            if (chart != nullptr && engine) chart->addvalue(engine->recordlevel);
        }
        webupkeep();
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::click(tobjectex* sender) {
    try {
        if (sender == folderlink)
            shellopen(folder(), "");
        else if (sender == pausebutton && pausebutton != nullptr)
            pausebutton->setdown(pausebutton->down == 0);
        else if (sender == monitorbutton && monitorbutton != nullptr)
            monitorbutton->setdown(monitorbutton->down == 0);
    } catch (...) {
        swallowed();
    }
}

// One settings number holds four bytes, lowest first: pause (0 or 255), trigger level, monitoring
// (0 or 255) and monitor volume. Not paused, trigger 50, monitoring on and volume 100 give
// 0x64FF3200. With the volume held to 100 the top byte is at most 0x64, so the number is never
// negative.
int32_t taudiorecord::packed() const {
    const uint32_t volume = engine ? uint32_t(std::clamp(engine->volume, 0, 100)) : 0;
    const uint32_t value = (ispaused() ? 255u : 0u) | uint32_t(std::clamp(triggerlevel, 0, 100)) << 8 |
                           (ismonitoring() ? 255u : 0u) << 16 | volume << 24;
    return int32_t(value);
}

// Any nonzero pause or monitoring byte counts as on, and a level byte above 100, such as 200, is
// taken as 100. scrollchanged is called directly, so the engine, meter and captions follow without
// relying on setposition to report the move.
void taudiorecord::unpack(int32_t value) {
    const auto bytes = uint32_t(value);
    setpaused((bytes & 0xFF) != 0);
    setmonitoring(((bytes >> 16) & 0xFF) != 0);
    const int trigger = std::clamp(int((bytes >> 8) & 0xFF), 0, 100);
    const int volume = std::clamp(int(bytes >> 24), 0, 100);
    if (triggerbar != nullptr) {
        triggerbar->setposition(triggerbar->maximum - trigger);
        scrollchanged(triggerbar);
    }
    // Sets the level once more so that the loaded value also holds when there is no trigger bar.
    triggerlevel = trigger;
    if (monitorbar != nullptr) {
        monitorbar->setposition(monitorbar->maximum - volume);
        scrollchanged(monitorbar);
    } else if (engine) {
        engine->setvolume(volume);
    }
}

void taudiorecord::settingsnotify(int phase) {
    try {
        tvirtualstorage* storage = getstorage();
        if (storage == nullptr || sysptr < 0) return;
        // Phase 1 saves and phase 2 loads; other phases do nothing.
        if (phase == 1)
            storage->setint(sysptr, packed());
        else if (phase == 2)
            unpack(storage->getint(sysptr));
    } catch (...) {
        swallowed();
    }
}

void taudiorecord::layout() {
    if (!canlayout()) return;
    try {
        const int W = clientwidth(), H = clientheight();
        const int S = statuslabel != nullptr ? statuslabel->preferredheight() : 0;
        int y = 0;
        if (titlerow != nullptr) {
            const int h = titlerow->preferredheight();
            titlerow->setboundsex(0, 0, W, h, true);
            y = h;
        }
        const int labelh = vollabel != nullptr ? vollabel->preferredheight() : 0;
        const int below = y + labelh;
        // Height left for the controls, never below 0: with H 150, a title of 24, labels of 18 and
        // a status line of 20 it is 150 - 20 - 42 = 88.
        const int meterh = std::max(H - S - below, 0);
        // Each column: a label at the top and its control under it, down to H - S.
        auto column = [&](tvirtualcontrol* label, tvirtualcontrol* control, int x, int w) {
            if (label != nullptr) label->setboundsex(x, y, w, labelh, true);
            if (control != nullptr) control->setboundsex(x, below, w, meterh, true);
        };
        column(vollabel, inputmeter, 0, columnwidth);
        column(senlabel, triggermeter, columnwidth, columnwidth);
        column(triggertext, triggerbar, 2 * columnwidth, columnwidth);
        column(monitortext, monitorbar, 3 * columnwidth, columnwidth);
        column(chartlabel, chart, 4 * columnwidth, std::max(W - 4 * columnwidth, 0));
        if (statuslabel != nullptr) statuslabel->setboundsex(0, H - S, W, S, true);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
