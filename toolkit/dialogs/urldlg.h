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

class turldlg : public trootobject {
public:
    // The content a fetch may bring, in bytes.
    static constexpr int64_t contentlimit = 10240000;

    turldlg();
    ~turldlg() override;
    // The client with its size limit and its three hooks.
    void create() override;

    // True while no run is in progress.
    bool canopen() const { return !showing; }

    // The request template when one is set, else the client's standard request; then the Host
    // and User-Agent lines go in without overwriting non-blank values.
    void buildrequest(tclientbasic* client, const std::string& path, std::string& request, const std::string& host);

    // A byte below 32 or DEL: such an address would add header lines or a second request.
    static bool hascontrolbytes(const std::string& address);
    // The progress label: the caption and, once a byte arrived, " - " and the byte count
    // (fixed point).
    static std::string progresstext(const std::string& caption, int64_t received);

    std::string requesttemplate;
    std::unique_ptr<tclientredirect> client;
    uint8_t fetching = 0, showing = 0;
    int32_t resultcode = 904;
    std::string progresscaption;
};

} // namespace tolvex
