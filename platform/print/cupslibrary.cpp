// The printing system's client library is loaded when a printer is first asked for: it brings
// TLS, Kerberos and service discovery with it. These are the functions the print back end calls;
// without the library each answers as the printing system would when it cannot be reached.
#include "platform/sys/lazylibrary.h"

#include <cups/cups.h>

// Each use gives a return type, a name, the parameters, the same parameters as call arguments, and
// the answer for when the library cannot be used. The parameter and argument lists keep their own
// parentheses so that their commas stay inside one macro argument. The failure answer needs the
// same care: cupsGetDests2 wraps its comma expression in parentheses, and being an expression over
// the parameters it can also set an output, here the caller's list pointer. Functions returning
// void leave the last argument empty, but the comma before it stays. A new function needs its
// argument names in the order of its parameters.
#define CUPS_FORWARD(result, name, params, args, failure) \
    TOLVEX_LAZY_FORWARD(TOLVEX_CUPS_LIBRARY, result, name, params, args, failure)

// The failure answers are chosen so that callers take their ordinary error paths. cupsGetDests2
// reports 0 entries and a null list, so a loop over them does nothing. cupsAddOption returns the
// count it was given, so count and list still agree when both go to cupsFreeOptions. The job calls
// answer IPP_STATUS_ERROR_INTERNAL, which lies above the successful statuses, and the document
// calls answer HTTP_STATUS_ERROR, which is not the HTTP_STATUS_CONTINUE that a sender waits for.
// cupsLastErrorString gives a readable sentence, which printpage appends to its reason, so an
// absent library shows up there as text.
CUPS_FORWARD(const char*, cupsGetDefault2, (http_t * http), (http), nullptr)
CUPS_FORWARD(int, cupsGetDests2, (http_t * http, cups_dest_t** dests), (http, dests), (*dests = nullptr, 0))
CUPS_FORWARD(void, cupsFreeDests, (int num_dests, cups_dest_t* dests), (num_dests, dests), )
CUPS_FORWARD(cups_dest_t*, cupsGetNamedDest, (http_t * http, const char* name, const char* instance),
             (http, name, instance), nullptr)
CUPS_FORWARD(int, cupsAddOption, (const char* name, const char* value, int num_options, cups_option_t** options),
             (name, value, num_options, options), num_options)
CUPS_FORWARD(const char*, cupsGetOption, (const char* name, int num_options, cups_option_t* options),
             (name, num_options, options), nullptr)
CUPS_FORWARD(void, cupsFreeOptions, (int num_options, cups_option_t* options), (num_options, options), )
CUPS_FORWARD(cups_dinfo_t*, cupsCopyDestInfo, (http_t * http, cups_dest_t* dest), (http, dest), nullptr)
CUPS_FORWARD(void, cupsFreeDestInfo, (cups_dinfo_t * dinfo), (dinfo), )
CUPS_FORWARD(ipp_attribute_t*, cupsFindDestDefault,
             (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* option), (http, dest, dinfo, option),
             nullptr)
CUPS_FORWARD(int, cupsGetDestMediaByName,
             (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, const char* media, unsigned flags,
              cups_size_t* size),
             (http, dest, dinfo, media, flags, size), 0)
CUPS_FORWARD(int, cupsGetDestMediaDefault,
             (http_t * http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size),
             (http, dest, dinfo, flags, size), 0)
CUPS_FORWARD(ipp_status_t, cupsCreateDestJob,
             (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, int* job_id, const char* title, int num_options,
              cups_option_t* options),
             (http, dest, info, job_id, title, num_options, options), IPP_STATUS_ERROR_INTERNAL)
CUPS_FORWARD(http_status_t, cupsStartDestDocument,
             (http_t * http, cups_dest_t* dest, cups_dinfo_t* info, int job_id, const char* docname,
              const char* format, int num_options, cups_option_t* options, int last_document),
             (http, dest, info, job_id, docname, format, num_options, options, last_document), HTTP_STATUS_ERROR)
CUPS_FORWARD(http_status_t, cupsWriteRequestData, (http_t * http, const char* buffer, size_t length),
             (http, buffer, length), HTTP_STATUS_ERROR)
CUPS_FORWARD(ipp_status_t, cupsFinishDestDocument, (http_t * http, cups_dest_t* dest, cups_dinfo_t* info),
             (http, dest, info), IPP_STATUS_ERROR_INTERNAL)
CUPS_FORWARD(ipp_status_t, cupsCancelDestJob, (http_t * http, cups_dest_t* dest, int job_id), (http, dest, job_id),
             IPP_STATUS_ERROR_INTERNAL)
CUPS_FORWARD(const char*, cupsLastErrorString, (void), (), "the printing system's library is not installed")
CUPS_FORWARD(const char*, cupsServer, (void), (), "")
CUPS_FORWARD(http_encryption_t, cupsEncryption, (void), (), HTTP_ENCRYPTION_IF_REQUESTED)
CUPS_FORWARD(int, ippPort, (void), (), 631)
CUPS_FORWARD(http_t*, httpConnect2,
             (const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,
              int blocking, int msec, int* cancel),
             (host, port, addrlist, family, encryption, blocking, msec, cancel), nullptr)
CUPS_FORWARD(void, httpClose, (http_t * http), (http), )
CUPS_FORWARD(int, ippGetResolution, (ipp_attribute_t * attr, int element, int* yres, ipp_res_t* units),
             (attr, element, yres, units), 0)
CUPS_FORWARD(const char*, ippGetString, (ipp_attribute_t * attr, int element, const char** language),
             (attr, element, language), nullptr)
CUPS_FORWARD(ipp_tag_t, ippGetValueTag, (ipp_attribute_t * attr), (attr), IPP_TAG_ZERO)
