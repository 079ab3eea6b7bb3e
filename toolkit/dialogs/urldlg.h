// The open-address dialog: the user types an internet address and the dialog fetches it over
// HTTP with a progress bar and label, closing itself when the fetch ends. It is the download
// path of the content service (tmisc::downloadurl). One process-wide service object
// (geturldlg) owns the HTTP client for its whole life and builds the dialog anew for every run.
#pragma once

#include "core/services/rootobject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tolvex {

class tclientbasic;
class tclientredirect;
class tvirtualcontrol;
class tvirtualdlg;
class tvirtualedit;
class tvirtualprogress;

class turldlg : public trootobject {
public:
    // The content a fetch may bring, in bytes.
    static constexpr int64_t contentlimit = 10240000;

    turldlg();
    ~turldlg() override;
    // The client with its size limit and its three hooks.
    void create() override;

    // run without a request template.
    bool download(std::string& address, std::string& content, int waitflag, int& code, std::string& status);
    // Opens the dialog on the address (empty: "http://"); with the wait flag 0 the fetch starts
    // at once, else on Open or Enter. True when the run ended accepted with code 200. Always
    // afterwards: the address is the edit's text, the code and status line those of the last
    // result (904 while nothing arrived), the fetch cancelled and the dialog freed. A second
    // run while one is open answers false with 904.
    bool run(std::string& address, std::string& content, int waitflag, int& code, std::string& status,
             const std::string& requesttext);
    // True while no run is in progress.
    bool canopen() const { return !showing; }

    // The proxy button opens the proxy settings; Open and Enter in the edit start the fetch of
    // the edit's text while none runs. An address holding a control byte starts nothing: the
    // code becomes 912 and the label shows its status line, the edit staying open for a
    // correction.
    void onclick(tobjectex* sender);
    // Open and the edit while no fetch runs; the bar while one does.
    void updatecontrols();
    // The request template when one is set, else the client's standard request; then the Host
    // and User-Agent lines go in without overwriting non-blank values.
    void buildrequest(tclientbasic* client, const std::string& path, std::string& request, const std::string& host);
    // The bar (when the total is known) and the label follow the client, while a fetch runs.
    void onprogress(tobjectex* sender);
    // The fetch ended: its code and content are taken and the run ends accepted.
    void ondone(tobjectex* sender);

    // A byte below 32 or DEL: such an address would add header lines or a second request.
    static bool hascontrolbytes(const std::string& address);
    // The progress label: the caption and, once a byte arrived, " - " and the byte count
    // (fixed point).
    static std::string progresstext(const std::string& caption, int64_t received);

    // Fields, in the designed order; the controls exist only during a run.
    tvirtualdlg* dialog = nullptr;
    tvirtualedit* addressedit = nullptr;
    std::string requesttemplate;
    tvirtualcontrol* proxybutton = nullptr;
    tvirtualcontrol* openbutton = nullptr;
    tvirtualcontrol* cancelbutton = nullptr;
    tvirtualprogress* progressbar = nullptr;
    tvirtualcontrol* progresslabel = nullptr;
    std::string* contenttarget = nullptr;
    std::unique_ptr<tclientredirect> client;
    uint8_t fetching = 0, showing = 0;
    int32_t resultcode = 904;
    std::string progresscaption;
    // The done notice of this run came; before the modal run begins that means a fetch that
    // failed at once, and the run ends without showing the dialog.
    uint8_t ended = 0;

private:
    void setanimating(bool on);
    // The address as the caller handed it in, and as the edit first showed it.
    std::string givenaddress, shownaddress;
};

} // namespace tolvex
