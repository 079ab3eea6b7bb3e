/*
 * Lists the print queues, works out the printable page of one, and sends a bitmap to it as a
 * one-page PDF job. Asking for a page and printing both go through readpage, so the pixel size a
 * caller draws for and the area the PDF fills come from the same media and resolution rules.
 * Printing runs strictly in order: find the queue, connect, read the page, build the PDF, create
 * the job, start the document, write the data, finish. A failure after the job exists cancels it.
 */
#include "platform/print/cupsprint.h"

#include "platform/print/pdfpage.h"

#include <cups/cups.h>

#include <memory>

namespace plat::print::cups {

namespace {

constexpr int fallbackdpi = 300;
// Media sizes and margins from libcups are in hundredths of a millimetre, and an inch is 25.4 mm.
constexpr int hundredthsperinch = 2540;

// cupsFreeDests takes an array and its length; a destination from cupsGetNamedDest is an array of
// one.
struct destdeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct infodeleter {
    void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
struct httpdeleter {
    void operator()(http_t* h) const { httpClose(h); }
};
using destptr = std::unique_ptr<cups_dest_t, destdeleter>;
using infoptr = std::unique_ptr<cups_dinfo_t, infodeleter>;
using httpptr = std::unique_ptr<http_t, httpdeleter>;

// An empty name gives null without asking the library. The null instance asks for the queue
// itself, matching the entries that printers() lists.
destptr nameddest(http_t* http, const std::string& name) {
    if (name.empty()) return nullptr;
    return destptr(cupsGetNamedDest(http, name.c_str(), nullptr));
}

// The queue's default resolution in dots per inch, 0 when it names none.
int defaultdpi(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
    ipp_attribute_t* a = cupsFindDestDefault(http, dest, info, "printer-resolution");
    if (a == nullptr || ippGetValueTag(a) != IPP_TAG_RESOLUTION) return 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    // Only the horizontal figure is used; y is there because the call needs somewhere to put it.
    int x = ippGetResolution(a, 0, &y, &units);
    // Dots per centimetre become dots per inch, rounded down: 118 gives 29,972 / 100 = 299.
    if (units == IPP_RES_PER_CM) x = int(x * 254L / 100);
    return x > 0 && x <= 9600 ? x : 0;
}

// To the nearest pixel: an A4 area at 300 dpi is the 2,480 x 3,508 that its 0.01 mm figures
// only just miss.
int pixels(int hundredths, int dpi) {
    // Adding half the divisor rounds to nearest: 29,700 at 300 dpi is 3,507.87 and becomes 3,508.
    // The product is 64-bit because a 3 m length at 9,600 dpi already passes the range of int.
    return int((int64_t(hundredths) * dpi + hundredthsperinch / 2) / hundredthsperinch);
}

// The user's media option, else the queue's default media; libcups' own default would take
// Letter first whenever the queue supports it.
bool defaultmedia(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, cups_size_t& size) {
    const char* chosen = cupsGetOption("media", dest->num_options, dest->options);
    // A media name the queue cannot match is not an error; the search goes on to the next source.
    if (chosen != nullptr && cupsGetDestMediaByName(http, dest, info, chosen, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        return true;
    ipp_attribute_t* media = cupsFindDestDefault(http, dest, info, "media");
    const char* name = media != nullptr ? ippGetString(media, 0, nullptr) : nullptr;
    if (name != nullptr && cupsGetDestMediaByName(http, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, &size)) return true;
    return cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
}

// On false, out is left untouched, as it is filled only after every check has passed.
bool readpage(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, pageinfo& out) {
    cups_size_t size{};
    if (!defaultmedia(http, dest, info, size)) return false;
    const int areawidth = size.width - size.left - size.right;
    const int arealength = size.length - size.top - size.bottom;
    if (areawidth <= 0 || arealength <= 0) return false;
    int dpi = defaultdpi(http, dest, info);
    if (dpi == 0) dpi = fallbackdpi;
    // A page beyond the bitmap caps is rendered at the highest resolution that fits.
    while (dpi > 1 && !plat::bitmapsizeallowed(std::max(1, pixels(areawidth, dpi)), std::max(1, pixels(arealength, dpi))))
        --dpi;
    // This is the resolution after any lowering, and it must stay paired with the pixel size:
    // printpage divides by it to get back to lengths.
    out.dpi = dpi;
    out.width = std::max(1, pixels(areawidth, dpi));
    out.height = std::max(1, pixels(arealength, dpi));
    out.mediawidth = size.width;
    out.medialength = size.length;
    out.left = size.left;
    out.bottom = size.bottom;
    return true;
}

// Call this straight after the failing call, since a later libcups call can replace the text.
std::string lasterror() {
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? std::string(text) : std::string("the scheduler refused the job");
}

} // namespace

std::vector<std::string> printers() {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        if (dests[i].name != nullptr && dests[i].instance == nullptr) names.emplace_back(dests[i].name);
    // The names were copied into strings above, so the list can go.
    cupsFreeDests(n, dests);
    return names;
}

std::string defaultprinter() {
    // The name alone: asking for the destination itself would need a scheduler even when the
    // environment names the printer.
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name != nullptr ? std::string(name) : std::string();
}

bool page(const std::string& printer, pageinfo& out) {
    destptr dest = nameddest(CUPS_HTTP_DEFAULT, printer);
    if (!dest) return false;
    infoptr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    return info && readpage(CUPS_HTTP_DEFAULT, dest.get(), info.get(), out);
}

// reason is written only on failure.
bool printpage(const std::string& printer, const plat::bitmap& picture, const std::string& title, int copies,
               std::string& reason) {
    destptr dest = nameddest(CUPS_HTTP_DEFAULT, printer);
    if (!dest) {
        reason = "no such printer: " + lasterror();
        return false;
    }
    // The scheduler that lists the queue takes its jobs (its own socket included); the queue's
    // advertised address may name another port.
    httpptr http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr));
    // The connect above blocks for at most 30,000 ms.
    if (!http) {
        reason = "no connection to the scheduler: " + lasterror();
        return false;
    }
    // Declared after http, so it is freed before the connection closes.
    infoptr info(cupsCopyDestInfo(http.get(), dest.get()));
    pageinfo sheet;
    if (!info || !readpage(http.get(), dest.get(), info.get(), sheet)) {
        reason = "the printer names no page";
        return false;
    }
    // The picture covers the printable area, whatever its own pixel size.
    const pdfplacement place{sheet.mediawidth,
                             sheet.medialength,
                             sheet.left,
                             sheet.bottom,
                             int(int64_t(sheet.width) * hundredthsperinch / sheet.dpi),
                             int(int64_t(sheet.height) * hundredthsperinch / sheet.dpi)};
    // The area in the placement is worked back from whole pixels, so it can differ slightly from
    // the media's: 2,480 pixels at 300 dpi give 20,997, not 21,000.
    const std::string pdf = pdfpage(picture, place);
    if (pdf.empty()) {
        reason = "the page could not be made";
        return false;
    }
    // From here on failures set ok instead of returning, so that the cancel and the freeing of the
    // options at the end are always reached.
    cups_option_t* options = nullptr;
    int count = cupsAddOption("copies", std::to_string(copies).c_str(), 0, &options);
    // The PDF already places the picture inside the margins, so further scaling by the printing
    // system would shift or shrink it.
    count = cupsAddOption("print-scaling", "none", count, &options);
    int job = 0;
    const ipp_status_t created = cupsCreateDestJob(http.get(), dest.get(), info.get(), &job, title.c_str(), count, options);
    // IPP_STATUS_OK_CONFLICTING is the last of the successful statuses, so substituted or
    // conflicting options still count as a created job.
    bool ok = created <= IPP_STATUS_OK_CONFLICTING && job > 0;
    if (!ok) reason = "job refused: " + lasterror();
    if (ok && cupsStartDestDocument(http.get(), dest.get(), info.get(), job, title.c_str(), CUPS_FORMAT_PDF, count,
                                    options, 1) != HTTP_STATUS_CONTINUE) {
        ok = false;
        reason = "document refused: " + lasterror();
    }
    // Blocks of 64 KiB: 150,000 bytes go as 65,536, 65,536 and 18,928. A failed write clears ok,
    // which ends the loop.
    for (size_t at = 0; ok && at < pdf.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, pdf.size() - at);
        if (cupsWriteRequestData(http.get(), pdf.data() + at, n) != HTTP_STATUS_CONTINUE) {
            ok = false;
            reason = "sending failed: " + lasterror();
        }
    }
    if (ok && cupsFinishDestDocument(http.get(), dest.get(), info.get()) > IPP_STATUS_OK_CONFLICTING) {
        ok = false;
        reason = "document not taken: " + lasterror();
    }
    // A job whose document failed would otherwise stay in the queue. The reason was saved before
    // this call could change the library's last error.
    if (!ok && job > 0) cupsCancelDestJob(http.get(), dest.get(), job);
    cupsFreeOptions(count, options);
    return ok;
}

} // namespace plat::print::cups
