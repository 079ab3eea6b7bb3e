// The shell services that every layer fetches through its getter; shell/services/ implements
// them, bare until the application shell fills them in.
#pragma once

#include "core/containers/tdynamicvars.h"
#include "core/native/msgwindows.h"
#include "core/native/trayicon.h"
#include "core/services/rootobject.h"
#include "platform/gfx/bitmap.h"
#include "platform/sys/files.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex {

class tfont;
class tstringlist;
class tvirtualform;
class tvirtualbitmapanimated;
class tpageviewer;
class tvirtualcontrol;
struct timagesource;

class tmisc : public trootobject {
public:
    // Defaults, the dialogs' state and the scratch bitmap; destroy also removes the temporary
    // MIDI file that sound tests leave behind.
    void create() override;
    ~tmisc() override;
    void destroy();
    // Deletes "Test-Midi.mid" from the maker folder's "System\Critical\Temp\".
    static void cleanuptemp();

    // The longest password kept, and the pass count of secured content.
    int32_t passwordlimit = 100;
    // Where the text question's "from file" button starts.
    std::string lastdatafile;
    // The file dialogs' scroll positions by path, and the picture format last chosen.
    tdynamicvars* dialogscroll = nullptr;
    std::string lastpictureformat;
    // Empties the scroll memory once it holds 5,000 entries.
    void prunedialogscroll();
    // Text widths are measured on it.
    plat::bitmap measurebitmap;

    // The middle n characters (n clamped to 2..1000) of a longer text: from position
    // max(1, (length - n) div 2); a text not longer than n whole.
    static std::string middlepart(const std::string& text, int n);
    std::string limitpassword(const std::string& password) { return middlepart(password, passwordlimit); }
    // Enciphers (mode 1) or deciphers (mode 0) content in place with the password, limited
    // first, at the password limit's pass count. Without a password they ask for one at the
    // anchor (in a box that masks it), and ask again after an empty one; a cancelled question
    // fails, and so does a cipher error, shown in the cipher's words. opensecurecontent
    // answers the password it used; an empty content opens at once.
    bool securecontent(tobjectex* anchor, const std::string& password, std::string& content);
    // The asking loop behind both, with the question's label, its hint and the error page of an
    // empty answer; the password it used comes back (cut), or stays as given.
    bool cryptcontent(tobjectex* anchor, std::string& password, std::string& content, int mode,
                      const std::string& label, const std::string& hint, const std::string& required);
    bool opensecurecontent(tobjectex* anchor, std::string& password, std::string& content);
    // Asks for a password at the anchor (a masked box with a file button); true when one was
    // given, which is then cut to its middle n characters (n clamped to 2..1000).
    bool askpassword(tobjectex* anchor, std::string& password, int n);

    // 0x00, TAB, LF, CR, blank and 0xA0.
    static bool iswhitespace(char c);
    // A text beginning "[raw]" without those five characters, any other through escapeangles.
    static std::string escapeunlessraw(const std::string& text);
    // The text without its tags, and without the content of script and style elements.
    static std::string striptags(const std::string& text);
    // Whether "<html", "<head" or "<body" (any case) begins within the first 100,000 characters.
    static bool ishtml(const std::string& text);
    // Around the first <name> and the first </name> after it (any case); false, with the whole
    // text as before, when either is missing.
    static bool splittag(const std::string& name, const std::string& text, std::string& before, std::string& content,
                         std::string& after);
    // The number of runs of characters that are not white space.
    static int countwords(const std::string& text);
    // Joins CR LF lines: line mode 1 keeps lines that begin with a blank on their own; blank
    // mode 0 turns each blank line into a paragraph break, mode 1 each run of them.
    static void reflowtext(const std::string& text, int linemode, int blankmode, std::string& result);
    // Removes the lines that begin with the prefix (any case); the kept lines end with CR LF.
    static void droplines(std::string& text, const std::string& prefix);
    // The text ending in CR LF unless it ends in CR or LF; an empty text stays empty unless
    // emptytoo asks for CR LF.
    static std::string endline(const std::string& text, bool emptytoo);
    // At least 50, down to a multiple of 20, at least 50 again.
    static int snap20(int value);
    // The application handle, "_" and a counter of this service.
    std::string uniquename();
    // One of the five accent colours, each as likely.
    static uint32_t randomaccent();

    // Stack strings: values appended to and taken from the end of a text.
    static void pushchar(std::string& stack, char c);
    static char popchar(std::string& stack);
    static void pushbool(std::string& stack, bool flag);
    static bool popbool(std::string& stack, bool fallback);
    static void pushint(std::string& stack, int32_t value);
    static int32_t popint(std::string& stack, int32_t fallback);
    static void pushtext(std::string& stack, const std::string& text);
    static std::string poptext(std::string& stack, const std::string& fallback);

    // The text pictures of a check box's tick and of a bullet, clear or set.
    static std::string tickicon(bool set);
    static std::string bulleticon(bool set);

    // The removal entry of the program in the applications folder, named by its key name
    // (keyname): mode 1 writes it (the name, "-" when empty; the version only when given; the
    // program run with the removal switch), mode 0 deletes it, other modes do nothing.
    // Failures are ignored.
    void uninstallentry(const std::string& name, const std::string& version, const std::string& programfile,
                        const std::string& removalswitch, int mode);
    // "zr." and the program file's folder without its trailing "\", each "\", "/" and ":" as ".".
    static std::string uninstallkeyname(const std::string& programfile);
    // The file uninstallentry writes for the program file.
    static std::string uninstallentryfile(const std::string& programfile);
    // A desktop entry running the target with the arguments (one argument; empty: none) in the
    // target's folder, named by the file name; a ".lnk" ending becomes ".desktop". The icon is
    // kept only when it names a picture file. Entries on the desktop may be run. An existing
    // entry is replaced; failures are ignored.
    void makeshortcut(const std::string& linkfile, const std::string& target, const std::string& iconlocation,
                      const std::string& arguments);
    // The short form of a path; paths here have no other form, so the path itself.
    std::string shortpath(const std::string& path) { return path; }
    // The system volume in percent: the lowest of the wave and MIDI channels, 0 when they
    // cannot be read. setvolume sets all four channels to percent (kept within 0..100) x 655;
    // volumesequal: all four channels read alike (false when they cannot be read).
    int getvolume();
    void setvolume(int percent);
    bool volumesequal();
    // Whether there is a default printer, and its name. The printing system is asked on the
    // first question rather than at creation: its client library is large and nothing on the
    // way to the first paint needs it. sethasprinter answers for it (tests).
    bool hasprinter();
    void sethasprinter(bool has);
    bool hasdefaultprinter() { return hasprinter(); }
    std::string defaultprintername;
    int8_t printerknown = -1; // -1: not asked yet, else whether there is one
    // Reads the printing system's default destination into defaultprintername (at most 79
    // characters); true when there is one. No scheduler answers false at once.
    bool defaultprinter();
    // The file name part of a path without its last extension.
    static std::string basename(const std::string& path);
    // The bytes this user may write on the file system of the path's nearest existing folder
    // (drive C: for an empty path), in fixed point (bytes x 10,000); 0 when unknown.
    static int64_t diskfree(const std::string& path);
    // The first of the folder, "folder (2)", ... "folder (9999)" that does not exist (a drive
    // root gets "Untitled\" first). "Path not found" without a drive, "Task failed" when all
    // are taken.
    static bool uniquefolder(const std::string& folder, std::string& result, std::string& error);
    // The running program's own files: the maker folder's "Files\<product>\<title>\" when the
    // data can be written, else the maker's temporary folder.
    static std::string userfolder();
    // A ".url" file on a drive (at least 7 characters) becomes the address of its first
    // "URL=" line, read from its first 1,024,000 bytes; true when replaced.
    static bool resolveurlfile(std::string& path);
    // The rest of the first line beginning with the key (any case). The section is bracketed
    // but does not narrow the search. False for no lines or no match.
    static bool inivalue(const std::vector<std::string>& lines, std::string section, std::string& value,
                         const std::string& key);
    // A path whose folder is missing is tried on the current folder's drive (C: without one);
    // when the file is there the path is rewritten and the "file remaps" counter advances.
    // True when the file (or, with no file name, the folder) exists where the path ends up.
    static bool relocatepath(std::string& path);
    static bool relocatepathref(std::string& path) { return relocatepath(path); }
    // The IPv4 value of an address's host ("localhost" is 127.0.0.1; no name lookup); 0 when
    // there is no host or it is no IPv4 address.
    static uint32_t hostip(const std::string& address);
    static uint32_t hostaddress(const std::string& address) { return hostip(address); }
    // False for the image browser's thumbnail cache folder ("ZEDEROVU.ZR$", any case).
    static bool isnotthumbcache(const std::string& folder);
    // "<" and ">" written as "&lt;" and "&gt;".
    static std::string escapeangles(const std::string& text);
    // Starts our own executable with "switch:argument" as its one argument (never through a
    // shell). No switch picks "/program" or "/restricted" by the launcher marker; a
    // non-standard instance marks the switch with "*"; an argument over 100 characters travels
    // in a "TEMP:" file in the private temporary folder. Failures are ignored.
    void runinstance(const std::string& programswitch, const std::string& argument);
    // Where the new instance starts; tests record the arguments instead.
    void setstarter(std::function<bool(const std::vector<std::string>& args)> starter);
    // The set-time dialog at the anchor control (none: centred over the active window): mode 0
    // the computer's clock, 1 with the independent time-zone offset (settings slot 20) beside
    // it. True when accepted and applied; false when cancelled, already open, or when the
    // computer refused the new time (the offset is still applied then).
    bool settimedialog(tobjectex* anchor, uint8_t mode);
    uint8_t settimebusy = 0; // the set-time dialog is open
    // The network tools' print dialog for an object (a control or an image holder) or a
    // picture; false when it was open already.
    bool printobject(tobjectex* anchor, tobjectex* object);
    bool printobject(tobjectex* anchor, plat::bitmap* picture);
    // The network tools' print dialog for a text.
    bool printtext(tobjectex* anchor, const std::string& text);
    // Fetches an address through the open-address dialog (turldlg::download; the options are
    // its wait flag: 0 fetches at once). True for status 200; the error is the status line.
    bool downloadurl(std::string& address, std::string& content, int options, int& status, std::string& error);
    // The answers of the question before an existing file is replaced (askskipreplace).
    enum : int { cancel = 2, skiponce = 7, skipall = 51, replaceonce = 6, replaceall = 50 };
    // A note with one Close button, accepted by itself after 60 s; true when closed with it.
    bool shownote(tobjectex* anchor, const std::string& text);
    // A question with Yes and Cancel, cancelled by itself after 60 s; true for Yes.
    bool askyescancel(tobjectex* anchor, const std::string& question);
    // The question before an existing file is replaced: cancel, skip all, skip (pressed by
    // itself after 60 s), replace all, replace. The answer's number; cancel on failure.
    int askskipreplace(tobjectex* anchor, const std::string& question);
    // A one-line text question at the anchor, OK and Cancel (pressed by itself after 60 s); the
    // text changes only when accepted. With the file button, a chosen file's content is the
    // answer (empty when it cannot be read) and lastdatafile keeps its folder and extension.
    // The password style asks in a box that shows masking characters.
    bool asktext(tobjectex* anchor, const std::string& hint, const std::string& label, std::string& text);
    bool asktextorfile(tobjectex* anchor, int minimumwidth, const std::string& hint, const std::string& label,
                       std::string& text, bool filebutton, bool password = false);
    // A one-line question whose editable drop list offers the choices (their first character
    // separates them; the glyph marks the list's rows); OK and Cancel (pressed by itself after
    // 60 s). The value changes only when accepted.
    bool askchoice(tobjectex* anchor, std::string& value, const std::string& hint, const std::string& label,
                   const std::string& glyph, const std::string& choices);
    // The animation options of an icon or cursor: cells (at least 1) and delay (below 20 shown
    // as 500; at least 20) as editable lists, the transparent and 32-bit flags as ticks. Each
    // "1" of the mask enables its option in that order (missing positions count as "1"); the
    // first enabled option takes the focus. A positive countdown presses OK by itself, a
    // negative one Cancel. The values change only when accepted.
    bool askiconoptions(tobjectex* anchor, int32_t& cells, int32_t& delay, bool& transparent, bool& bits32,
                        int countdown, const std::string& mask);
    // askiconoptions over an animated picture's cells, delay, transparency and 32-bit flag, no
    // countdown; on acceptance the picture takes them (its frame timer restarts).
    bool imagesettingsdialog(tvirtualbitmapanimated* picture, const std::string& mask, tobjectex* anchor = nullptr);
    // The find dialog at the anchor: an edit box with the search text and the find and (when
    // its handler is given) find-up buttons, which call their handlers without closing it;
    // Enter in the box finds too. The handlers get the pressed control as sender; its dialog
    // (owningdialog) holds the box as edit and the tag. The run ends when the owner window (may
    // be none) goes away, and the owner is brought back to the front when it closes. The text
    // receives what was typed however the dialog closes. Empty captions, glyphs and title of
    // finddialogex take the defaults.
    void finddialog(tobjectex* anchor, tvirtualform* owner, int32_t tag, const tnotifyevent& onfind,
                    const tnotifyevent& onfindup, std::string& text);
    void finddialogex(tobjectex* anchor, tvirtualform* owner, int32_t tag, const tnotifyevent& onfind,
                      const tnotifyevent& onfindup, std::string& text, std::string findcaption, std::string findglyph,
                      std::string findupcaption, std::string findupglyph, std::string title);
    // The screen capture at the anchor, the target's size: true when a capture was taken, which
    // the target then holds. An empty target (no 24-bit picture with a size) shows nothing.
    bool capturedialog(tobjectex* anchor, plat::bitmap& target);
    // The textures browser at the texture button, opened on the maker folder's
    // "Files\Textures\" and the current name; on Select the name becomes the selected entry's
    // file name. False when cancelled or when nothing is selected.
    bool texturedialog(tobjectex* anchor, std::string& name);
    // A text report shown as an information page with the folder icon and the title; the text
    // is markup-escaped, one line a line.
    void showreport(tobjectex* owner, const std::string& title, const std::string& text);
    std::string reporttitle, reporttext; // the last report, kept for tests

    // Page windows: a framework dialog whose body is a plain page viewer showing the markup, with
    // one close button (result 7, the countdown in seconds pressing it). Sizes of 0 or less give
    // 600 x 500. Without a title the head bar is hidden. True when a command link closed it
    // accepted; link then receives the result text.
    bool pagewindowex(bool headvisible, tobjectex* anchor, std::string& link, const std::string& countdown,
                      const std::string& closecaption, const std::string& markup, const std::string& icon,
                      const std::string& title, int height, int width);
    bool pagewindow(tobjectex* anchor, int width, std::string& link, const std::string& countdown,
                    const std::string& closecaption, const std::string& markup, int height);
    bool showpagewindow(const std::string& title, const std::string& icon, int height, int width,
                        const std::string& markup);
    // Message pages, 350 x 220 by default (sizes of 0 or less) with a 120 s countdown. With no
    // display, or before the toolkit can show a window, the text goes where the plain message box
    // writes, tags removed and entities decoded, and the answer is false.
    bool errorpage(tobjectex* anchor, const std::string& titleaddition, int height, int width, bool wordwrap,
                   const std::string& message);
    bool showerrorpage(tobjectex* anchor, const std::string& message, bool wordwrap = true);
    bool infopage(tobjectex* anchor, const std::string& message, std::string& link, int height, int width,
                  bool wordwrap, const std::string& iconaddress, const std::string& title);
    bool showinfopagelink(tobjectex* anchor, const std::string& message, std::string& link, bool wordwrap,
                          const std::string& iconaddress, const std::string& title);
    bool showinfopage(tobjectex* anchor, const std::string& message, bool wordwrap, const std::string& iconaddress);
    // The list of files not copied (one a line), 450 x 320.
    bool notcopiedpage(tobjectex* anchor, const std::string& heading, const std::string& list);
    // The properties of a picture (a plain, enhanced or animated one), else of the picture that
    // the data names (a drive or network path) or holds, 450 x 320; the address and its size
    // rows only for an existing file. Nothing without a picture or data.
    void imagepropertiespage(tobjectex* anchor, const timagesource& picture, const std::string& address,
                             const std::string& data);
    static std::string imagepropertiesmarkup(const timagesource& picture, const std::string& address,
                                             const std::string& data);
    // The markup of the pages above, for the window and for tests.
    static std::string errormarkup(const std::string& titleaddition, bool wordwrap, const std::string& message);
    static std::string infomarkup(const std::string& message, bool wordwrap, const std::string& iconaddress,
                                  const std::string& title);
    static std::string notcopiedmarkup(const std::string& heading, const std::string& list);
    // The markup as plain text: tags removed, entities decoded.
    static std::string markupplaintext(const std::string& markup);
    // The page windows' command handler: the text after "uc.cmd?" in and out. Two or more
    // characters begin with the close and result digits; the text it leaves is the window's
    // result (pageresult) and a close digit 1 ends the window's dialog (result 1 or 2).
    void pagecommand(tpageviewer* viewer, std::string& text);
    std::string pageresult;
    // Its bracketed commands ("[addpath]", "[editpaths]", "[addbookmark]", "[openallbookmarks]",
    // "[editbookmarks]", "[selectfolder]", "[getform]"); other texts stay as they are.
    void pagebracketcommand(tpageviewer* viewer, std::string& text);

    // "bookmarks.txt" (title*address lines) and "favfolders.txt" (folder lines) in the settings
    // folder, read and written only while the program may write. Both are cleaned on every load
    // and save: bookmark lines of 0-1 characters dropped, "<" ">" and the double quote made "("
    // ")" and "'"; favourites only drive or network paths and "//" comments, each ending in a
    // backslash, stored with the program's own drive in lower case; duplicates (any case) dropped.
    void loadbookmarks(bool addressesonly, std::string& text);
    void savebookmarks(const std::string& text);
    void loadfavfolders(std::string& text);
    void savefavfolders(const std::string& text);
    static std::string cleanbookmarks(const std::string& text);
    static std::string cleanfavfolders(const std::string& text, bool portable);
    // "<" ">" made "(" ")"; mode 0 also the double quote "'", mode 1 "*" "#".
    static std::string bookmarkpart(const std::string& text, int mode);
    static void splitbookmark(const std::string& line, std::string& title, std::string& address);
    // The favourites page (command links only with the read-write flag) and the choice from it.
    std::string favfoldersmarkup(const std::string& currentfolder);
    bool choosefavfolder(tobjectex* anchor, std::string& folder);
    // The bookmarks page: "add page" with the current page's line, "add all" with the lines of
    // several pages, "open all" with several pages and bookmarks, and "edit".
    std::string bookmarksmarkup(const std::string& pageline, const std::string& alllines = "",
                                bool severalpages = false);
    // The bookmarks of a page viewer or a tabbed host of them; the chosen address opens in the
    // current viewer, "open all" opens every bookmark in new tabs. True when something opened.
    bool showbookmarks(tobjectex* anchor, tvirtualcontrol* page);
    // Title "*" full address of the viewer's page, made safe for the list; empty without one.
    static void bookmarkline(tpageviewer* viewer, std::string& line);

    // Self-running copies: the program file up to its pack (the whole file when it has none,
    // so a copy never nests packs), the pack marker, then the settings text and the content,
    // each after its 4-byte little-endian length. Program bytes stand in for the running
    // program file when given. On failure the copy is empty.
    //
    // packprogram writes the settings lines "$system$.switch: " (the switch, "/view" for
    // none), "$system$.title: " and "$system$.fullscreen: " (1 or 0), each ending CR LF, then
    // the extra settings; the content behind "raw:", or enciphered behind "sec:" with a
    // password. The first of the three icon pictures that makes a 32 x 32 icon no larger than
    // the program's main icon replaces that icon in the copy's program bytes. Errors "Task
    // failed" (no program bytes, enciphering failed) or "Out of memory".
    bool packprogram(const std::string& programswitch, const std::string& password, const std::string& title,
                     const std::string& settings, const std::string& icon1, const std::string& icon2,
                     const std::string& icon3, const std::string& content, bool fullscreen, std::string& copy,
                     std::string& error, const std::string& program = "");
    // The settings text unchanged; a content whose fourth character is not ":" carries no kind
    // prefix and gets "raw:" in front. Errors "Task failed" (no program bytes) or "Out of
    // memory".
    static bool buildcopyref(const std::string& settings, const std::string& content, std::string& copy,
                             std::string& error, const std::string& program = "");
    static bool buildcopy(const std::string& settings, const std::string& content, std::string& copy,
                          std::string& error, const std::string& program = "");
    // Pack buffers: a value as 4 bytes, low byte first; a text after its length; the buffer
    // cut to its used length.
    static bool packint(int& used, std::string& buffer, int32_t value);
    static bool packpart(int& used, std::string& buffer, const std::string& text);
    static bool packfinish(int& used, std::string& buffer);

    // The clock data carried by the running program file: a pack content of the kind "pay:",
    // deciphered under the built-in pack key. Any other content gives empty data. No pack, or
    // a content that does not decipher, shows an error page and ends the program. Program
    // bytes stand in for the running file when given.
    void readpayload(std::string& data, const std::string& program = "");
    // The same over the given program bytes (empty: the running program file), answering the
    // failure instead of stopping: false with error the failing step's text.
    static bool readpayloadfrom(const std::string& program, std::string& data, std::string& error);
    // The program bytes (empty: the running program file) with the clock data as their pack:
    // the data enciphered under the built-in pack key behind "pay:", after an empty settings
    // part. A pack the program already carries is replaced. False with the failing step's
    // error and an empty copy.
    static bool buildpayloadcopy(const std::string& program, const std::string& data, std::string& copy,
                                 std::string& error);

    // The standard CRC-32 (polynomial 0xEDB88320, as zlib and PNG use it). The table is built
    // once, on first use. crcstep advances a checksum by one byte: a checksum started at 0 and
    // stepped over a run of bytes is that run's CRC-32, at every step.
    static const uint32_t* crctable();
    static uint32_t crcstep(uint32_t crc, uint8_t value);
    // Of a whole text (0 for an empty one); of the characters a to b, both clamped into the
    // text; and the same as crc32 but 1 where that gives 0 (still 0 for an empty text).
    static uint32_t crc32(const std::string& text);
    static uint32_t crc32range(const std::string& text, int a, int b);
    static uint32_t crc32nonzero(const std::string& text);

    // HTTP header lines, names given with their colon and blank and matched in any case.
    // The value of the last header line with the name and a non-blank rest.
    static bool headervalue(const std::string& header, std::string_view name, std::string& value);
    static bool headervaluecopy(const std::string& header, std::string name, std::string& value) {
        return headervalue(header, name, value);
    }
    // Replaces the first line with the name by name + value, or adds it at the block's end.
    static void setheader(std::string& block, const std::string& name, const std::string& value);
    // The same within a whole message's header; without overwrite a non-blank value stays.
    static void putheader(std::string& message, const std::string& name, bool overwrite, const std::string& value);
    // The client a request comes from: the "proxy-sourceip: " address when the peer is a
    // forwarding server on this computer (127/8), else the peer. Any other peer could name
    // whatever address it likes and so escape the per-address limits.
    static uint32_t proxysourceip(const std::string& header, uint32_t peer);
    // Whether the header's forwarded address counts (client is then that address).
    static bool proxysourcecounts(const std::string& header, uint32_t peer, uint32_t& client);
    // The first of the name and its numbered forms (name without extension + "[001]." + the
    // extension, up to 100) whose file is missing or below the limit; the name when all are full.
    static std::string rolloverfile(const std::string& filename, int64_t limit);
    static bool isredirectstatus(int status) {
        return status == 300 || status == 301 || status == 302 || status == 303 || status == 307;
    }

    // Component streams: "TPF0", the class name and an empty object name, properties (name,
    // value type, value; integers and lengths little-endian) and two zero bytes. The writers
    // append at the running length of a buffer that grows in steps; tpffinish cuts it to size.
    // Names are cut to 255 bytes and an empty name writes nothing. False when memory runs out.
    static bool tpfheader(int& length, std::string& buffer, bool reset, const std::string& classname);
    // The shortest of types 2, 3 and 4 (8, 16, 32 bits) that holds the value.
    static bool tpfint(int& length, std::string& buffer, int32_t value, const std::string& name);
    // Type 6 with a 1-byte length below 256 bytes, else type 12 with a 4-byte length.
    static bool tpftext(int& length, std::string& buffer, const std::string& text, const std::string& name);
    // Type 9 for true, 8 for false, without value bytes.
    static bool tpfbool(int& length, std::string& buffer, bool flag, const std::string& name);
    static bool tpffinish(int& length, std::string& buffer);
    // The next item from the 1-based position: at position 1 (or below) the header, named
    // "TPF0" with the class name as its text; later, the next property, passing over the zero
    // bytes of the end markers. False at the end, at an unknown value type and at a value
    // running past the end (the position then stays).
    static bool tpfnext(int& position, const std::string& stream, bool& isnumber, int32_t& number, std::string& text,
                        std::string& name);

    // A plain file exists under the name; the drive is asked whether it is ready first.
    static bool fileexists(const std::string& filename);
    // Pack parts. readint32: 4 bytes, low byte first, at the 1-based position, which must lie
    // within 1..total - 3; the position advances by 4. readpart: such a length n (bit 31
    // clear), then n bytes within the total; false otherwise, with the position just after the
    // length bytes when those were read.
    static bool readint32(int32_t& position, int32_t total, const std::string& data, int32_t& value);
    static bool readpart(int32_t& position, int32_t total, const std::string& data, std::string& part);

    // Record archives ("KRB!"): per record a 2-byte name length N, a 4-byte length D of the tag
    // plus data, the name, the tag "C!0" (stored) or "C!1" (packed) and the data, little-endian.
    // The writers append at the buffer's used length, writing "KRB!" into an empty buffer first;
    // names are cut to 65,535 bytes; an empty name finishes the archive (cuts it to its used
    // length). archiveadd packs through tio.pack when asked.
    static bool archiveadd(int& used, std::string& buffer, const std::string& name, const std::string& data,
                           std::string& error, bool compress);
    static bool archivestore(int& used, std::string& buffer, const std::string& name, const std::string& data,
                             std::string& error);
    static bool archivestorecopy(int& used, std::string& buffer, std::string name, std::string data,
                                 std::string& error);
    // The record at the 1-based position, which moves past it; a position or total below 1
    // starts at the beginning and checks the magic (any case; "Unknown format" without it).
    // The data position is the tag's, the data length D; a record with another tag gives data
    // position 1 and length 0. False with an empty error exactly at the end; "Data corrupt"
    // for stray bytes after the last record, a length below the tag's 3 bytes and a record
    // that does not lie whole in the archive, so a cut archive never reads as complete.
    static bool archivenextraw(int& position, int& total, const std::string& archive, std::string& name,
                               std::string& tag, int& dataposition, int& datalength, std::string& error);
    // The next record with its data decoded; another tag gives empty data and success.
    static bool archivenext(int& position, int& total, const std::string& archive, std::string& name, std::string& data,
                            std::string& error);
    // One record's data: "C!0" as stored, "C!1" inflated under the core's cap or the smaller
    // limit given ("Out of memory" past it, "Data corrupt" when it does not inflate); another
    // tag is "Data corrupt".
    static bool archivedata(const std::string& archive, int dataposition, int datalength, std::string& data,
                            std::string& error, int64_t limit = -1);

    // Folder packs: the files of a path ending in a mask ("C:\\site\\*"), with subfolders
    // when asked, as records under their relative names ("sub\\name"), packed when asked.
    // A size limit (fixed point, x 10,000) of 1 byte or more packs the files listed before the
    // one that would pass it. Symbolic links are neither entered nor packed: a copy must not
    // carry files from outside the folder. On failure the archive is empty.
    static bool archivefolder(const std::string& path, bool subfolders, int64_t limit, std::string& archive,
                              std::string& error);
    static bool archivefolderex(const std::string& path, bool subfolders, int64_t limit, std::string& archive,
                                std::string& error, bool compress);
    // The entries of a path ending in a mask, in the file system's order, into the list: full
    // paths or relative names, files and folders as asked, recursing when asked; the counters
    // (fixed point) count folders, files and bytes. "Capacity reached" at the file that would
    // pass a limit of 1 byte or more; true when the listing ran to its end.
    static bool listfiles(const std::string& path, bool fullpaths, std::string& error, int64_t limit, int64_t& folders,
                          int64_t& files, int64_t& bytes, tstringlist* list, bool includefiles, bool includefolders,
                          bool recurse);
    struct listing {
        bool fullpaths, includefiles, includefolders, recurse;
        int64_t limit;
        int64_t &folders, &files, &bytes;
        tstringlist& list;
    };
    static bool listfolder(const std::string& folder, const std::string& mask, const std::string& prefix,
                           listing& state, std::string& error);
    // Virtual paths use "/": split at the last "/" or "\" into file name and folder, the folder
    // with "/" only, without a leading drive letter, always beginning and ending with "/".
    static bool splitvirtualpath(const std::string& path, std::string& name, std::string& folder);
    static bool isfolderpath(const std::string& path);
    static bool virtualfilename(const std::string& path, std::string& name);

    // Size texts from a fixed-point byte count, every figure cut, never rounded: whole bytes
    // with "," separators below 1,000, then KB with one decimal, MB and GB with three; the unit
    // flag appends a blank and "b", "KB", "MB" or "GB".
    static std::string bytestext(bool unit, int64_t count);
    static std::string kbtext(bool unit, int64_t count);
    static std::string mbtext(bool unit, int64_t count);
    static std::string gbtext(bool unit, int64_t count);
    static std::string sizetext(bool unit, int64_t count);
    // The whole numbers from the smaller bound to the larger, each zero-padded to the width
    // (plain for a width of 0 or less) and followed by the separator.
    static void numberlistpadded(int low, int high, std::string& text, int width, char separator);
    static void numberlist(int low, int high, std::string& text, char separator) {
        numberlistpadded(low, high, text, 0, separator);
    }
    static std::string formatsize(int64_t count, bool unit) { return sizetext(unit, count); }
    // "Yes" or "No".
    static void yesno(bool flag, std::string& text) { text = flag ? "Yes" : "No"; }
    // Folder and name with one separator between them ("\\" for 0), every other separator of
    // both turned into it.
    static void joinpath(const std::string& folder, const std::string& name, std::string& result, char separator);
    // Later duplicates (any case) removed, the first kept: of a list and of a CR LF text.
    static void dedupelines(tstringlist* list);
    static void dedupetext(std::string& text);
    // Puts the addition in front of the text.
    static bool prepend(std::string& text, const std::string& addition);
    // The width of the text in the font, measured on measurebitmap; 0 without a font.
    int textwidth(const tfont* font, const std::string& text);
    // A weighted line "[weight=]text": false for a "//" comment or a line empty once its CR
    // characters go. A "=" among the first five characters splits off the weight (at least 1,
    // else 1). When expanding, a "[n,n,...]" group of numbers becomes those bytes.
    static bool parseweightedline(const std::string& line, bool expand, std::string& text, int32_t& weight);

    // Decodes a built-in value in place by its 4-character prefix (any case): "res:" names a
    // resource, "raw:" keeps the rest, "b64:" is base64, "c64:" base64 of a zlib stream; text
    // without such a prefix is base64. An unknown prefix is a fault of the build: the program
    // says so and stops. An empty text stays empty.
    static void decodevalue(std::string& text);

    // The pixel width of a text in the named font at a pixel height and style (plat fontstyle bits).
    static int textwidth(const std::string& fontname, int height, uint8_t style, const std::string& text);

    // Dialog anchors meaning the mouse cursor: at it (this service itself means the same) and
    // centred on it.
    tobjectex atcursor, centeredoncursor;
    // Places and sizes a dialog (a framework window) at the anchor: below a control or a
    // framework window, at or centred on the cursor, or, with none, centred over the active
    // form; kept inside the work area, above the anchor when it does not fit below.
    void placedialog(tobjectex* dialog, int width, int height, tobjectex* anchor);
    // Moves the rectangle into the work area (each side at least 16): the left edge first, then
    // the alternative top once when the bottom passes the work area (INT_MAX: none).
    static void fitworkarea(int& left, int& top, int alternativetop, int& height, int& width);

private:
    int tempcounter_ = 0;
    int64_t uniquecounter_ = 0;
    std::function<bool(const std::vector<std::string>&)> starter_;
};

// The start-up splash: a borderless window with the splash picture (a gradient with the title
// when there is none), information lines over its lower left part and a short reveal.
class tsplash : public trootobject {
public:
    tsplash();
    ~tsplash() override;
    // An image, or the first "*a.bmp", "*a.jpg", "*a.jpgt", "*a.omi", "*a.tep" entry of a
    // named-entry archive; false (the picture kept) when there is none.
    bool loadpicture(const std::string& data, std::string& error);
    // A 24-bit copy; none gives 400 x 350 of white.
    void setpicture(const plat::bitmap* source);
    // An empty name, the no-colour 0x1FFFFFFF and a size below 1 leave those unchanged.
    void setfont(const std::string& name, uint32_t accent, uint32_t textcolor, int size, uint8_t style, int left,
                 int bottom);
    void showsplash();
    // Waits 1 s while the window is shown, then hides it.
    void hidelater();
    // The reveal on the window's activation: it grows downward, then the lines slide in.
    void activated();
    void clicked();
    void paint();
    // The 450 x 250 accent gradient with the title, made when the picture is too small.
    void makedefaultpicture();
    bool shown() const;
    plat::win::window* window() const { return window_.get(); }
    // Where the splash waits between its steps (tests record instead of waiting).
    void setwaiter(std::function<void(int milliseconds)> waiter);
    // The information lines, bottom first.
    std::vector<std::string> infolines() const;

    int32_t textleft = 7, textbottom = 7;
    uint8_t resizepending = 0;
    uint8_t revealpending = 0;
    uint8_t revealenabled = 1;
    std::string fontname = "Arial";
    int fontsize = 8;
    uint8_t fontstyle = 0;
    uint32_t fontcolor = 0xFFFFFF;
    uint32_t accentcolor = 0x808080;
    uint32_t backgroundcolor = 0x1FFFFFFF; // none: the lines are drawn transparently
    int32_t textslide = 100;
    int32_t reveal = 0;
    plat::bitmap picture;
    std::string title = "Tolvex";
    std::string version;
    std::string hintlines;
    int32_t titlesize = 0; // the size the default picture's title took

private:
    void wait(int milliseconds);
    std::unique_ptr<plat::win::window> window_;
    std::function<void(int)> waiter_;
};

// The start-up sequence every program runs before its main window's pages are added: single
// instance, stale presence files, this instance's presence file, the launcher marker, the
// splash and the built-in file packs.
void programstartup();

// The program icon as 32 x 32 icon frames, made once from animation data, that animate while
// the program reports activity (mode 1) and otherwise show frame 0.
class tvirtualiconanimated : public tobjectex {
public:
    // The timer runs at 500 ms until frames give another pace.
    tvirtualiconanimated(bool toapplication, uint8_t startmode);
    ~tvirtualiconanimated() override;
    // Rebuilds the frames; data that does not load gives none and leaves the icon alone.
    void setdata(const std::string& data);
    // Animates at least until now + duration (fixed-point ms); never shortens.
    void keepanimating(int64_t duration);
    void tick(tobjectex* sender);
    // Shows the current frame (frame 0 for -1), as the application icon when asked to.
    void applyframe();
    int64_t interval() const { return interval_; }

    int32_t busy = 0;
    int32_t lastappliedframe = -2;
    int32_t currentframe = -1;
    int timerslot = 0;
    uint8_t applytoapplication = 0;
    uint8_t mode = 0; // 0 static, 1 animate while activity is pending
    uint8_t applying = 0;
    std::vector<std::string> frames; // ICO data, one per frame
    std::string source;
    int64_t animateuntil = 0; // fixed-point ms of the tick clock

private:
    int64_t interval_ = 0;
};

// Shakes the front form once a second while alerts are pending.
class talerts : public tobjectex {
public:
    talerts();
    ~talerts() override;
    void readsettings(tobjectex* sender);
    void tick(tobjectex* sender);
    int32_t pendingalerts = 0;
    int32_t changecountseen = 0;
    int listenerindex = -1;
    int timerslot = 0;
    uint8_t flag108 = 0, flag107 = 0;
};

class tpg : public trootobject {
public:
    ~tpg() override;
    // Registers the 200 ms tick, times the presence file's first rewrite and names the caption.
    void create() override;
    // The start options of runswitch: 1 shows no splash, 2 lets another instance of a
    // single-instance program run.
    enum : uint8_t { nosplash = 1, anotherinstancemayrun = 2 };
    uint8_t startoptions = 0;
    // Every 200 ms: the presence file when due, the message file while a receiver is set.
    void tick(tobjectex* sender);
    int timerslot = 0;
    // Fixed-point tick-clock times of the message poll and the presence file's rewrite.
    int64_t nextpolltime = 0, lastmessagetime = 0, nextinformationtime = 0, lastownerchecktime = 0;
    // The packed content's kind ("raw:", "sec:") taken off; an empty content becomes "*". A
    // content too short for its kind, or of another kind, shows its error and stops.
    void openpackedcontent();

    // Requests from instances started linked to this one. The receiver gets the sender (none
    // here) and the request text.
    using hostreceiver = std::function<void(tobjectex* sender, const std::string& text)>;
    // An instance started linked to a host (host address set).
    bool islinked() const;
    // Hands the text to the host through its message file and waits up to 30 s (120 waits of
    // 250 ms) until the host took it. An unlinked instance answers false at once.
    bool sendtohost(const std::string& text, bool showerrors);
    // Sets (or, with none, clears) the receiver; either way this instance's message file goes.
    void sethostreceiver(hostreceiver receiver);
    bool hashostreceiver() const { return static_cast<bool>(receiver_); }
    bool hasmessage();
    // Reads, deletes and delivers this instance's request; true when one was read.
    bool receivemessage();
    // The name of this instance's message file ("host.<id>.tmp" in the temporary folder).
    std::string messagefilename() const;
    // The single-instance marker: its name, taking it (true when another instance holds it or
    // it cannot be made) and releasing it.
    std::string activemarkername();
    bool takeactivemarker();
    void releaseactivemarker();
    // Where the sender waits between its polls (tests count the waits instead of sleeping).
    void setsleeper(std::function<void(int milliseconds)> sleeper);

    // The presence file with this instance's program information, replaced whole.
    void writeinfover();
    // The user's login name; empty when it is 16 characters or longer.
    std::string username();
    // The built-in file packs: outdated (and present) and their unpacking into the support
    // folders; 1 when every file of the last pack was written.
    bool filepacksoutdated();
    int unpackfiles(std::string& error, std::vector<std::string>* failures);
    // "R", "I", "P" for restricted, installed, portable ("N" alone for none of them), then "D"
    // for a duplicate and "L" for a linked instance: IP, N, NDL, RP.
    std::string modeletters();
    // The same as words in caption form joined by " + ": "Installed + Portable", "Normal".
    std::string modetext();
    // The notification-area icon: 0 removes it, 1 adds it (with a front form only). While the
    // icon is docked in a tray the program has no task-bar button; with no tray manager running
    // the button stays, and the icon docks when one starts.
    void settrayicon(int mode);
    // The icon's pixels and tip (the program title) as they are now; only while the mode is 1.
    void updatetrayicon();
    // The application's task-bar buttons: left out only while the tray icon is docked.
    void synctaskbar();
    // The stay-on-top request (the ontop field) for the application's main form; while another
    // form is shown in front of it, neither stays on top.
    void setontop(int flag);
    void applyontop();
    uint8_t trayiconmode = 0;
    // The hidden message window's handle: socket notices (1025) and tray clicks (1026) arrive
    // there. It is an entry of the message table only, so no native window outlives a switch
    // of the window back end.
    hwnd messagehandle() const { return messagewindow_; }
    // The message window's procedure; answers 0. A tray click while starting, inside a modal
    // run, or while another is handled is dropped; otherwise it minimises a program in front
    // and restores one that is not.
    lresult windowproc(hwnd window, uint32_t message, wparam w, lparam l);
    int32_t trayguard = 0;
    // The application's main window when the owner watch last saw it in front.
    plat::win::window* lastownerwindow = nullptr;
    // Set while the application is kept from showing its main form (started minimised).
    uint8_t hidemainform = 0;
    // The program icon; it animates in the tray and in every window's head bar.
    std::unique_ptr<tvirtualiconanimated> animatedicon;
    // The icon animates (slot 116) when there is animation data; run whenever settings apply.
    void applyiconanimation();
    // Keeps the program icon animating for 2 s more; not under "/help".
    void showactivity();
    // The application icon changed: the handler before, the tray icon, every window's icon.
    void oniconchange(tobjectex* sender);
    tnotifyevent previousiconchange;
    // The application's minimise and restore handlers: all its windows follow, then the
    // handlers before; a restore while starting is ignored.
    void onminimize(tobjectex* sender);
    void onrestore(tobjectex* sender);
    tnotifyevent previousminimize, previousrestore;
    std::unique_ptr<talerts> alerts;
    // The autostart entry (1 writes it afresh, 0 removes it); a program that may not start with
    // the computer leaves an earlier one alone.
    void setautostart(int mode);
    // The program-wide start options as the appearance loader last set them (1 on, 0 off).
    uint8_t autostart = 0, showtrayicon = 0, ontop = 0, startminimized = 0;
    uint8_t splashatstart = 1; // slot 99
    // 1 from the switch dispatcher until showmainwindow has shown the main window; windows and
    // alarms defer their work while it is set. started is set once that phase has ended.
    uint8_t starting = 0;
    uint8_t started = 0;
    // The front form's caption: "Tolvex" without a switch, else the program's title.
    void updatecaption();
    // Sizes the front form to the width and height, each capped to the desktop work area (taken
    // as at least 200), centres it there, broadcasts the settings, shows the front form and the
    // application's main form and ends the start phase. A failure shows "Out of memory" and
    // stops the program.
    void showmainwindow(int width, int height);
    // Lets waiting messages run around restoring the application, then starts minimised when
    // the setting asks for it.
    void finishstartup();
    // The main framework window in full screen (head bar hidden, no root border, the whole
    // work area) while the request is set; off again, it takes back the window mode it had.
    void syncfullscreen();
    void fullscreenlayout(int flag);
    void endlayout();
    uint8_t savedwindowmode = 0;
    // The main form is kept hidden and the application minimised.
    void startminimised();
    // The front form's size as showmainwindow left it.
    int32_t startwidth = 0, startheight = 0;
    // The desktop's mixer program: the first of a short list found on PATH, else the last of
    // them; looked up once per process.
    std::string volumecontrolpath();
    bool hasvolumecontrol();
    // Starts it when it exists.
    void showvolumecontrol();
    std::string volumecontrol;
    bool volumecontrolexists = false;
    // Records now as the time of the last keyboard or mouse input.
    void noteinput();
    int64_t lastinput = 0;
    // Idle times in fixed-point ms of the tick clock, 0 on failure. The cursor is sampled only
    // by mouseidletime, so a move counts from the first call that sees it.
    int64_t mouseidletime();
    int64_t inputidletime();
    int64_t idletime(); // the smaller of the two
    int64_t lastmousemove = 0;
    int32_t lastcursorx = -1, lastcursory = -1;
    // The application's windows minimised (1) or restored (0, also showing the main form again
    // and bringing the program to the front); the task-bar buttons follow.
    void setminimised(int flag);
    bool isminimised();
    // Counts modal windows up (1, before one) or down (0, after it); lets waiting events run.
    // While a modal window runs, the application's stay-on-top windows are lowered to normal.
    void modalnesting(int flag);
    int32_t modalnestingcount = 0;
    // Every 500 ms from the tick: whether the application was in front (lastownerwindow).
    void watchowner();
    // Shows the start splash when the splash setting is on and it was not shown at this start.
    void showsplash();
    uint8_t splashshown = 0;
    // The program information page in a page window, 620 x 520; aboutmarkup is its page.
    void showabout();
    std::string aboutmarkup();
    // The running program file copied where the user picks in the save dialog, made runnable
    // and, when the user wants, started; a failed copy offers the dialog again. The folder of
    // the last copy is proposed next time.
    void savecopy();
    std::string copyfolder;
    // Starts a program file by argument vector; tests replace it.
    std::function<bool(const std::string& path)> copystarter;
    // Asks (when ask is set) before unpacking the built-in file packs, then reports the files
    // that failed, or success.
    void unpackfilesasked(tobjectex* anchor, bool ask);
    // 1 asks for the main framework window in full screen; the tick will apply it. The head
    // bar also hides the main window's page tabs while it is set.
    uint8_t fullscreenrequest = 0;

private:
    hostreceiver receiver_;
    std::unique_ptr<plat::sys::file> activemarker_;
    std::function<void(int)> sleeper_;
    void createmessagewindow();
    void destroymessagewindow();
    hwnd messagewindow_ = 0;
    std::unique_ptr<ttrayicon> tray_;
    std::vector<tobjectex*> lowered_; // forms a modal run took off the top
};

// The controller when it exists; never made for the question.
tpg* runningpg();

// The controller exists and is in its start phase (windows and alarms defer their work). A
// controller is not made for the question: made in the middle of other work, it would announce
// a settings change there.
bool programstarting();

// Whether the data folder is read-write and the program carries a built-in file pack.
bool hasfilepacks();

} // namespace tolvex
