// The audio recorder made by the keyword "AUDIORECORD": it listens to the sound card's input
// (or to a web source that sends raw samples in the asked format) from creation on, shows the
// level and its recent history, and writes headerless raw files while the input is above a
// trigger level and for a while after. It can also play the input back (monitor). The
// settings slot packs paused, trigger level, monitoring and monitor volume into one integer.
#pragma once

#include "net/client/clientredirect.h"
#include "toolkit/pages/virtualpage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class taudiobasic;
class tvirtualbutton;
class tvirtualchart;
class tvirtualscrollbar;
class tvirtualvolume;

class taudiorecord : public tvirtualpage {
public:
    static constexpr size_t receivedlimit = 5120000;  // web bytes held at most
    static constexpr int64_t rollsize = 1024000000; // a file this long continues in a new one
    static constexpr int64_t shortest = 5000;         // ms a trigger records at least
    static constexpr int64_t longestahead = 20000;    // ms the end moves ahead of now at most

    explicit taudiorecord(tvirtualform* owner);
    static taudiorecord* create(tvirtualform* owner);
    ~taudiorecord() override;

    // Fields, in the designed order.
    std::unique_ptr<tclientredirect> webclient;
    std::unique_ptr<taudiobasic> engine;
    tvirtualchart* chart = nullptr;
    tvirtualcontrol* titlerow = nullptr;
    tvirtualbutton* monitorbutton = nullptr;
    tvirtualbutton* pausebutton = nullptr;
    tvirtualbutton* recordlight = nullptr;
    tvirtualbutton* folderlink = nullptr;
    tvirtualvolume* triggermeter = nullptr;
    tvirtualvolume* inputmeter = nullptr;
    tvirtualscrollbar* triggerbar = nullptr;
    tvirtualscrollbar* monitorbar = nullptr;
    tvirtualcontrol* statuslabel = nullptr;
    tvirtualcontrol* chartlabel = nullptr;
    tvirtualcontrol* triggertext = nullptr;
    tvirtualcontrol* monitortext = nullptr;
    tvirtualcontrol* senlabel = nullptr;
    tvirtualcontrol* vollabel = nullptr;
    std::string monitorbuffer;
    std::string detectioncaption;
    std::string lastfileformat;
    std::string outputfolder; // empty: the shared sound folder
    std::string pausedcaption, monitoringcaption, recordingcaption;
    std::string currentfile;
    std::string openingtext;
    std::string sourcestatus;
    std::string monitorformat, monitorsource;
    std::string webaddress; // empty: the sound card
    std::string received;
    std::string requestaddress, requestformat;
    bool lastrecordingstate = false;
    int64_t webdatadeadline = 0; // fixed-point ms
    int32_t triggerlevel = 0;
    int64_t nextchartsample = 0; // fixed-point ms
    int64_t recordingend = 0;    // fixed-point ms
    int64_t bytesreceived = 0;   // web bytes that arrived for the running request
    int64_t rollbytes = rollsize;

    bool isrecording() const;
    bool ispaused() const;
    void setpaused(bool on);
    bool ismonitoring() const;
    void setmonitoring(bool on);
    std::string format() const;
    void setformat(const std::string& text);
    std::string folder() const;

    void scrollchanged(tobjectex* sender);
    void buildrequest(tclientbasic* sender, const std::string& target, std::string& request, const std::string& host);
    void onreceive(tclientbasic* sender, std::string& header, bool isheader, std::string& data);
    void ondone(tobjectex* sender);
    void process();
    void updatelabels();
    void click(tobjectex* sender);
    // The four settings bytes as one integer, and back (flags: any non-zero byte is yes).
    int32_t packed() const;
    void unpack(int32_t value);

    void settingsnotify(int phase) override;
    void tick() override;
    void layout() override;

private:
    // The trigger rule on the level of the sound just taken.
    void applytrigger(int level);
    void webupkeep();
};

} // namespace tolvex
