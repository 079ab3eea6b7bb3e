// The page packer: the packer menu page, packing a start page's folder into the internal
// folder, the pack options, and saving a page as a standalone copy, a page with its images
// carried inside, the page alone or the data as loaded.
#include "pageviewer/viewer/pageviewer.h"

#include <algorithm>
#include <set>

#include "core/containers/tdynamictext.h"
#include "core/diag/messages.h"
#include "core/diag/swallowed.h"
#include "core/general/numbertexts.h"
#include "core/general/parseurl.h"
#include "core/general/shellopen.h"
#include "core/general/textcodecs.h"
#include "core/general/textroutines.h"
#include "core/io/tio.h"
#include "core/services/filedialogs.h"
#include "core/services/getters.h"
#include "core/services/messagepages.h"
#include "core/services/runswitch.h"
#include "core/services/shellservices.h"
#include "core/settings/storage.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "net/web/virtualfiles.h"
#include "platform/sys/files.h"
#include "toolkit/dialogs/edittext.h"
#include "toolkit/dialogs/questions.h"
#include "toolkit/errorbox.h"
#include "toolkit/forms/virtualform.h"

namespace tolvex {

// Shared by all viewers. It may hold a full file path or, after saveallimages, a folder with its
// separator; readers pass it through folderof, which gives the folder in both cases.
std::string tpageviewer::lastsavepath;

namespace {

const char* const crlf = "\r\n";

std::string tickimage(bool on) {
    return std::string("<img src=\"http://*/") + (on ? "ticked" : "unticked") + ".tep\" align=middle> ";
}

std::string textline(const std::string& text) {
    return text + "<br>" + crlf;
}

// The label starts at the left edge and the value at a quarter of the width; subrow puts further
// values in that same column under an earlier label.
std::string row(const std::string& label, const std::string& value) {
    return "<hr>" + label + "<tabto width=25%>" + value + crlf;
}

std::string subrow(const std::string& value) {
    return std::string("<br>") + crlf + "<tabto width=25%>" + value + crlf;
}

// Changes ASCII letters only, whatever the locale, so extensions can be compared with fixed
// upper-case words.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// The extension after the last "." of a file name, empty when none.
std::string extensionof(const std::string& name) {
    // Only the last dot counts: "a.tar.gz" gives "gz", and a name ending in a dot gives an empty
    // extension.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The separator stays on the result so that a file name or a mask can be appended directly:
// "C:\site\a.htm" gives "C:\site\". A bare name gives an empty string.
std::string folderof(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The extension an image's data says it is, for names the address does not give.
std::string imageextension(const std::string& data) {
    // Data shorter than a signature simply compares unequal, so empty or cut-off data falls
    // through to "img".
    if (data.compare(0, 4, "GIF8") == 0) return "gif";
    if (data.compare(0, 4, "\x89PNG") == 0) return "png";
    if (data.compare(0, 2, "BM") == 0) return "bmp";
    if (data.compare(0, 2, "\xFF\xD8") == 0) return "jpg";
    // The length must be given, because a plain literal would end at its first zero byte. Icons
    // and cursors differ only in the third byte.
    if (data.compare(0, 4, std::string("\0\0\1\0", 4)) == 0) return "ico";
    if (data.compare(0, 4, std::string("\0\0\2\0", 4)) == 0) return "cur";
    return "img";
}

// The first "title" element's text (any case).
std::string titleofpage(const std::string& text) {
    // The text comes back as written in the page; selectstartpage passes it through safefilename
    // before using it as a title.
    std::string before, content, after;
    if (!tmisc::splittag("title", text, before, content, after)) return {};
    return content;
}

} // namespace

// Builds the whole menu from the viewer's present state, so it shows a changed option only when it
// is built again. The names placed in the option links are the ones packoption compares with, and
// both sides must change together.
std::string tpageviewer::packmenu() {
    if (form != nullptr) form->fixedframe = exesize != 0 ? 0 : 1;
    int heading = 0;
    // Each call raises the shared heading number, so the order of the calls gives the numbering: 1
    // for selecting, 2 for the overview, 3 for saving.
    auto numbered = [&](const std::string& title) { return "<b>" + std::to_string(++heading) + ". " + title + "</b>"; };
    // The link is opened here but closed inside the text passed in, which lets a caller add words
    // after it that are not part of the link.
    auto option = [](const char* name, bool on, const std::string& text) {
        return std::string("<a href=\"http://*/uc.opts?") + name + "\">" + tickimage(on) + text;
    };
    std::string out = std::string("<html>") + crlf + "<body background=\"http://*/background.gif\">" + crlf;
    out += textline("<center><h1>Main Menu</h1></center>") + textline("");
    out += textline(numbered("Select and Pack"));
    out += textline("<a href=\"http://*/uc.ppack?\"><img src=\"http://*/folder.tep\">Select start page</a>. The page "
                    "and it's folder contents and subfolders will be packed into memory to a maximum of 300 MB.");
    out += textline("");
    out += numbered("Overview") + crlf;
    out += row("<a href=\"http://*/uc.opts?exetitle\">Title</a>", "\"" + escapemarkup(packtitle) + "\"");
    const bool ownicon = internalfiles->fileexists("/favicon.ico");
    out += row("Icon", std::string("<img src=\"http://*/") + (ownicon ? "internalfolder/favicon.ico" : "icon.ico") +
                           "\" width=32 height=32> sourced from \"favicon.ico\" in start page folder");
    int folders = 0;
    // Folder slots can be null and are left out. The root is not shown as a folder, hence the one
    // taken off below: 3 live folders display as 2, and an empty store stays at 0 instead of -1.
    for (int i = 0; i < internalfiles->foldercount(); ++i)
        if (internalfiles->folder(i) != nullptr) ++folders;
    out += row("Data", "<img src=\"http://*/file.tep\">" + thousands(internalfiles->filecount) + " files / " +
                           "<img src=\"http://*/folder.tep\">" + thousands(std::max(folders - 1, 0)) + " folders / " +
                           "<img src=\"http://*/fixeddisk.tep\">" + tmisc::mbtext(true, internalfiles->bytetotal));
    out += row("Settings", option("execopy", execopy, "Copy</a>"));
    out += subrow(option("exeprint", exeprint, "Print</a>"));
    out += subrow(option("exesize", exesize, "Size window</a>"));
    out += subrow(option("exesave", exesave, "Save</a>"));
    out += subrow(option("exeexport", exeexport, "Export</a> (save contents to disk)"));
    out += subrow(
        option("exemsg", exemsg, "Write message</a> - requires <b>&lt;pmsg&gt;</b>...<b>&lt;/pmsg&gt;</b> html code"));
    out += subrow(option("exescheme", exescheme, "Retain current scheme appearance</a>"));
    out += subrow(option("exeindex", exeindex, "Index</a> (file listing)"));
    // The password has no flag of its own; holding a non-empty one is what ticks this entry.
    out += subrow(option("exepassword", !packpassword.empty(), "Password protect</a>"));
    out += row("Start Page", "<a href=\"http://*/internalfolder/" + escapemarkup(startfile) +
                                 "\"><img src=\"http://*/home.tep\" align=bottom>Home</a> - right click page and "
                                 "select \"Main Menu\" to return");
    out += row("Index", "<a href=\"http://*/internalfolder/\"><img src=\"http://*/folder.tep\" align=bottom>View</a> - "
                        "right click page and select \"Main Menu\" to return");
    const int formwidth = form != nullptr ? form->width() : 0, formheight = form != nullptr ? form->height() : 0;
    out += row("Dimensions", thousands(formheight) + "h x " + thousands(formwidth) +
                                 "w - <a href=\"http://*/uc.reload\">refresh</a>");
    out += row("", "") + textline("") + textline("");
    out += textline(numbered("Save"));
    out += textline("<a href=\"http://*/uc.psave\"><img src=\"http://*/saveas.tep\" align=bottom>Save to file</a> as a "
                    "standalone, installation free <img src=\"http://*/start.tep\">Windows executable (exe).");
    out += std::string("</html>") + crlf;
    return out;
}

// With a path the page is packed without asking; with an empty one a dialog opens on the previous
// choice, and cancelling it leaves the present pack untouched.
void tpageviewer::selectstartpage(const std::string& path) {
    try {
        if (!path.empty()) {
            startpagepath = path;
            if (!tmisc::fileexists(path)) return;
        } else {
            std::string chosen = startpagepath, entry;
            if (!opendialog(this, safecaptiontext("start page") + " (html;htm;txt)", "", chosen, entry, "")) return;
            startpagepath = chosen;
        }
        // From here on the old pack is gone, even if archiving the new folder fails.
        internalfiles->clear();
        startfile.clear();
        std::string archive, error;
        // The kept separator serves twice: it makes the mask for the archive, and its length cuts
        // the path down to the page name. "C:\site\index.html" gives the folder "C:\site\" and the
        // name "index.html", looked up as "/index.html".
        const std::string folder = folderof(startpagepath);
        // Files are taken while they fit; a larger folder packs in part.
        if (!tmisc::archivefolder(folder + "*", true, packlimit * 10000, archive, error)) {
            messagehook()->showerror(escapemarkup(error.empty() ? "Task failed" : error));
            return;
        }
        internalfiles->beginload();
        internalfiles->loadarchive(archive, error);
        internalfiles->endload();
        const std::string name = startpagepath.substr(folder.size());
        // A folder that packs only in part may have left out the start page itself, so its
        // presence is checked in the loaded store and not on disk.
        if (!name.empty() && internalfiles->fileexists("/" + name)) {
            const std::string title = safefilename(titleofpage(internalfiles->filecontent("/" + name)), false);
            packtitle = title.empty() ? "Untitled" : title;
            startfile = name;
        } else {
            // Without its start page the pack is of no use, so the store is emptied and startfile
            // stays empty.
            internalfiles->clear();
            messagehook()->showerror(escapemarkup("Start page \"") + escapemarkup(name) + escapemarkup("\" not found"));
        }
    } catch (...) {
        swallowed();
    }
}

// Names match in any letter case. An unknown name changes nothing, yet the page is still loaded
// again.
void tpageviewer::packoption(const std::string& argument) {
    const std::string name = lowercase(argument);
    struct {
        const char* name;
        uint8_t tpageviewer::*option;
    } const options[] = {{"exescheme", &tpageviewer::exescheme}, {"execopy", &tpageviewer::execopy},
                         {"exeprint", &tpageviewer::exeprint},   {"exesave", &tpageviewer::exesave},
                         {"exeexport", &tpageviewer::exeexport}, {"exesize", &tpageviewer::exesize},
                         {"exemsg", &tpageviewer::exemsg},       {"exeindex", &tpageviewer::exeindex}};
    // Any non-zero value counts as on and flips to 0, so the fields end up holding just 0 or 1.
    for (const auto& o : options)
        if (name == o.name) this->*o.option = this->*o.option != 0 ? 0 : 1;
    if (name == "exetitle") {
        // Cancelling keeps the old title. An accepted answer that safefilename reduces to nothing
        // becomes "Untitled".
        std::string answer = safefilename(packtitle, false);
        if (inputchoice(answer, "", "", captiontext("document title"), escapemarkup("Type a title"), "")) {
            packtitle = safefilename(answer, true);
            if (packtitle.empty()) packtitle = "Untitled";
        }
    } else if (name == "exepassword") {
        // The box starts blank, so the present password is not displayed. An accepted empty answer
        // removes the password, which also clears the tick in packmenu.
        std::string answer;
        if (inputchoice(answer, "", "", captiontext("Type a password"), escapemarkup("Password protect content"), ""))
            packpassword = answer;
    }
    // Loads the current page again so that it is drawn from the changed options.
    navigate(currentaddressvalue);
}

// Gives the page source followed by one override element for each distinct written name. The
// source itself is not edited: a name in it is tied to its data by the matching override.
std::string tpageviewer::packedmarkup() const {
    std::string out = parsedsource;
    if (!out.empty() && out.back() == ' ') out.pop_back();
    // The resources in the order the page registers them, each under its written name.
    std::vector<std::pair<std::string, std::string>> named; // written name, address loaded
    for (size_t i = 0; i < items.count(); ++i)
        if (items.itemkind[i] == itemimagekind) named.emplace_back(items.itemrawsrc.at(i), items.itemsrc.at(i));
    // These follow the images, so when one shares its written name with an image, the image's
    // address is the one used.
    named.emplace_back(faviconname, faviconaddress);
    named.emplace_back(backgroundname, backgroundaddress);
    named.emplace_back(soundname, soundaddress);
    // Two kinds of repeat are handled. A name already written is skipped. A resource reached by a
    // second name is not encoded again but points to the first: if "logo.png" and "./logo.png"
    // load the same address, the first carries "b64:" and the data, the second "raw:ptr:logo.png".
    std::set<std::string> writtennames;
    std::vector<std::string> firstname(resaddress.size());
    for (const auto& [name, address] : named) {
        if (name.empty() || !writtennames.insert(name).second) continue;
        const int index = resourceindex(address);
        // This bare value remains when the resource is not found, did not load with status 200, is
        // empty or cannot be encoded; the name still gets its override.
        std::string value = "raw:";
        if (index >= 0 && size_t(index) < resdata.size() && resstatus[size_t(index)] == 200) {
            std::string& first = firstname[size_t(index)];
            if (!first.empty()) {
                value = "raw:ptr:" + first;
            } else if (!resdata[size_t(index)].empty()) {
                tio* io = getio();
                std::string text;
                if (io != nullptr && io->base64encode(resdata[size_t(index)], 1000, text)) {
                    value = "b64:" + text;
                    // Recorded only after the encoding succeeded, so a later name cannot point to
                    // an override without data.
                    first = name;
                }
            }
        }
        out += std::string(crlf) + "<override name=\"" + name + "\" value=\"" + value + "\">" + crlf;
    }
    return out;
}

// Writes one "name: value" line per setting. loadpack reads the start file, the title and the
// option switches back under these same names, so a rename has to be made in both places. The
// password is not among the lines; savepage hands it to packprogram separately.
std::string tpageviewer::packsettings(const std::string& programswitch) const {
    std::string out;
    auto line = [&](const char* name, const std::string& value) { out += std::string(name) + ": " + value + crlf; };
    auto flag = [](uint8_t on) { return std::string(on ? "1" : "0"); };
    // Only a "/phtml" pack can leave the scheme out, and does so when exescheme is off; for other
    // switches the line is always present.
    if (programswitch != "/phtml" || exescheme) {
        std::string block;
        if (tvirtualstorage* storage = getstorage()) block = storage->storageblock(false);
        tio* io = getio();
        // The line is written with an empty value when there is no storage block or no encoder.
        line("$system$.scheme", io != nullptr && !block.empty() ? io->base64encode(block, 0) : "");
    }
    line("width", std::to_string(width));
    line("height", std::to_string(height));
    // A visible name bar takes its height off the view: a form 600 high with a bar of 24 gives
    // 576. The clamp below stops a bar taller than the form from giving a negative height.
    const int viewheight = form != nullptr ? form->height() - (shownamebar && namebar ? namebar->height : 0) : 0;
    line("viewwidth", std::to_string(form != nullptr ? form->width() : 0));
    line("viewheight", std::to_string(std::max(viewheight, 0)));
    line("exestartfile", startfile);
    line("exeindex", flag(exeindex));
    line("exetitle", safefilename(packtitle, false));
    line("execopy", flag(execopy));
    line("exemsg", flag(exemsg));
    line("exesave", flag(exesave));
    line("exeexport", flag(exeexport));
    line("exesize", flag(exesize));
    line("exeprint", flag(exeprint));
    return out;
}

// Builds the dialog's list of formats, one per line. The extensions matter beyond the dialog,
// because savepage picks what to write from the one in the chosen path: html means images carried
// inside, htm the page as loaded.
std::string tpageviewer::savefiletypes(const std::string& programswitch, const std::string& extension) const {
    const std::string standalone = safecaptiontext("standalone document") + " (exe)";
    if (programswitch == "/phtml") return standalone;
    const std::string ext = upper(extension.empty() ? "htm" : extension);
    const bool web = ext == "HTM" || ext == "HTML";
    // Either the first loaded resource or the parsed source may show that this is markup, so a
    // page whose address ends in something like "php" still gets the web formats.
    const bool markup = tmisc::ishtml(resdata.empty() ? std::string() : resdata[0]) || tmisc::ishtml(parsedsource);
    const std::string extline = ext + " " + safecaptiontext("document") + " (" + ext + ")" + crlf;
    std::string out;
    // A plain "txt" document is offered as TXT and standalone; a "php" address holding markup gets
    // html, htm, PHP and standalone. With logstats set, the entry for the document's own extension
    // is dropped.
    if (!web && !markup) {
        if (!logstats) out += extline;
    } else {
        out += safecaptiontext("web page and images") + " (html)" + crlf;
        if (markup) out += safecaptiontext("web page only") + " (htm)" + crlf;
        if (!web && !extension.empty() && !logstats) out += extline;
    }
    if (ext != "EXE") out += standalone + crlf;
    return out;
}

// Asks for a path, builds the output that its extension calls for, then writes it. Packing steps
// that fail throw, so that one handler clears the progress text and shows the message. Cancelling
// the dialog returns before any remembered path changes.
void tpageviewer::savepage(const std::string& programswitch) {
    const bool standalone = programswitch == "/phtml";
    // Stands as the message until a called routine puts its own reason here.
    std::string error = "Out of memory";
    try {
        if (resaddress.empty()) return;
        const std::string settings = packsettings(programswitch);
        std::string path;
        if (standalone) {
            path = packfilename;
        } else {
            // Proposes the address's file name in the folder used last; an address without a file
            // name, such as one ending in a slash, gets "index.html".
            std::string name = addressfilename(currentaddressvalue);
            if (name.empty()) name = "index.html";
            path = folderof(lastsavepath) + name;
        }
        const std::string formats = savefiletypes(programswitch, extensionof(addressfilename(path)));
        std::string entry;
        if (!savefiledialog(this, formats, makerfolder("Files\\Documents\\"), path, entry, "")) return;
        (standalone ? packfilename : lastsavepath) = path;
        const std::string ext = upper(extensionof(addressfilename(path)));
        std::string output;
        // The search is case-sensitive on purpose of the list's wording: a document that is itself
        // an EXE is listed as "(EXE)" without the standalone entry, so the test fails and its
        // loaded data is written unchanged.
        if (ext == "EXE" && formats.find("(exe)") != std::string::npos) {
            std::string titletext, icon1, icon2;
            const int kind = addresskind(currentaddressvalue);
            if (standalone) {
                titletext = safefilename(packtitle, false);
                icon1 = internalfiles->filecontent("/favicon.ico");
            } else {
                titleor("", titletext);
                if (faviconaddress.size() && resourceindex(faviconaddress) >= 0)
                    icon1 = resdata[size_t(resourceindex(faviconaddress))];
            }
            if (titletext.empty()) {
                titletext = addressfilename(path);
                // Uses the file name without its extension as the title, so "report.exe" gives
                // "report".
                titletext = titletext.substr(0, titletext.rfind('.'));
            }
            packdebug(captiontext("Packing content..."));
            std::string content;
            // The content has three sources: the internal folder for the packer, the whole current
            // folder on disk for address kind 2, and otherwise an archive made from the current
            // page alone, with its images already inside the markup.
            if (standalone) {
                if (!internalfiles->packall(content, error)) throw std::runtime_error(error);
            } else if (kind == 2) {
                std::string folder;
                currentfolderpath(folder);
                if (!tmisc::archivefolder(folder + "*", true, packlimit * 10000, content, error))
                    throw std::runtime_error(error);
            } else {
                int used = 0;
                if (!tmisc::archivestore(used, content, pagefilename(currentaddressvalue, true), packedmarkup(),
                                         error) ||
                    !tmisc::archivestore(used, content, "", "", error))
                    throw std::runtime_error(error);
            }
            packdebug(captiontext("Creating EXE..."));
            tmisc* misc = getmisc();
            tpg* pg = getpg();
            // The new program starts with the switch for what it carries: the packer's own switch
            // for a pack, the viewer's active one for a page.
            if (misc == nullptr ||
                !misc->packprogram(standalone ? programswitch : activeswitch, packpassword, titletext, settings, icon1,
                                   icon2, "", content, pg != nullptr && pg->fullscreenrequest != 0, output, error,
                                   programbytes))
                throw std::runtime_error(error);
            packdebug(captiontext("Saving..."));
        } else if (ext == "HTML") {
            output = packedmarkup();
        } else {
            // Here the first resource is written as it was loaded, which covers both "web page
            // only" and a document's own format.
            output = resdata[0];
        }
        tio* io = getio();
        std::string saveerror;
        const bool saved = io != nullptr && io->savefile(path, output, saveerror);
        // Runs only after a successful save, since the mark is put on the file at that path.
        if (saved && ext == "EXE") plat::sys::setexecutable(path);
        packdebug("");
        if (!saved) messagehook()->showerror(escapemarkup(saveerror.empty() ? error : saveerror));
    } catch (const std::exception& e) {
        packdebug("");
        messagehook()->showerror(escapemarkup(e.what()));
    } catch (...) {
        swallowed();
    }
}

// Tries "Site", then "Site (2)", "Site (3)" and so on. A file of that name blocks a candidate just
// as a folder does. After 10000 attempts the result is empty, which exportfiles treats as failure.
std::string tpageviewer::freefoldername(const std::string& folder, const std::string& name) {
    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        if (!tmisc::fileexists(folder + candidate) && !plat::sys::folderexists(folder + candidate)) return candidate;
    }
    return {};
}

// Writes the internal files into a new subfolder of the chosen folder and opens it when done. The
// chosen folder is remembered before the separator is added.
void tpageviewer::exportfiles() {
    try {
        std::string folder = exportfolder;
        if (!askfolder(this, folder)) return;
        exportfolder = folder;
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        // The program's title: a packed copy's is its pack title.
        std::string name = safefilename(packtitle.empty() ? apptitle : packtitle, false);
        // A slash left in the title would turn one folder name into a nested path.
        for (char& c : name)
            if (c == '\\' || c == '/') c = '-';
        if (name.empty()) name = "Untitled";
        const std::string free = freefoldername(folder, name);
        std::string error;
        // The empty test must come first: with no free name, the save would otherwise go straight
        // into the chosen folder.
        if (free.empty() || !internalfiles->savetofolder(folder + free + "\\", error)) {
            showerrorpage(escapemarkup(error.empty() ? "Task failed" : error));
            return;
        }
        shellopen(folder + free, "");
    } catch (...) {
        swallowed();
    }
}

bool tpageviewer::hasimageatpointer() const {
    return imageforaddress(hoverimage) != nullptr;
}

bool tpageviewer::hasimages() const {
    return std::any_of(resimage_.begin(), resimage_.end(), [](auto* p) { return p != nullptr; });
}

// Returns exactly one name per input, in the same order; saveallimages relies on that to match
// each name with its image data.
std::vector<std::string> tpageviewer::imagefilenames(const std::vector<std::string>& names,
                                                     const std::vector<std::string>& extensions) {
    std::vector<std::string> out;
    std::set<std::string> taken;
    int unnamed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = names[i];
        name = safefilename(name, false);
        for (char& c : name)
            if (c == '\\' || c == '/' || c == ':') c = '-';
        // Only nameless entries advance the number, so the first becomes "image1.gif" even if it
        // is the fifth image. A missing extension falls back to "img".
        if (name.empty() || name == "." || name == "..")
            name = "image" + std::to_string(++unnamed) + "." + (i < extensions.size() ? extensions[i] : "img");
        std::string unique = name;
        const size_t dot = name.rfind('.');
        // A dot at the very start does not count as an extension: ".gif" is all stem, while
        // "a.b.png" splits into "a.b" and ".png".
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string ext = stem.size() == name.size() ? std::string() : name.substr(stem.size());
        // Names are compared in lower case because Windows treats "Logo.png" and "logo.png" as one
        // file; the second becomes "logo (2).png". Each candidate is tested too, so a real "logo
        // (2).png" taken earlier pushes the number to 3.
        for (int n = 2; taken.count(lowercase(unique)) != 0; ++n)
            unique = stem + " (" + std::to_string(n) + ")" + ext;
        taken.insert(lowercase(unique));
        out.push_back(unique);
    }
    return out;
}

void tpageviewer::saveimage() {
    try {
        int index = -1;
        tbitmapenhanced* image = nullptr;
        if (!findimageresource(hoverimage, image, index) || image == nullptr) return;
        std::string path = folderof(lastsavepath) + addressfilename(hoverimage), entry;
        if (!savefiledialog(this, "", makerfolder("Files\\Documents\\"), path, entry, "")) return;
        lastsavepath = path;
        // Writes the resource's bytes as loaded, not a new encoding of the decoded image, so the
        // file keeps its original format.
        std::string data = resdata[size_t(index)], error;
        tio* io = getio();
        if (io == nullptr || !io->savefile(path, data, error))
            messagehook()->showerror(escapemarkup(error.empty() ? "Task failed" : error));
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::saveallimages() {
    try {
        if (!hasimages()) return;
        std::string folder = folderof(lastsavepath);
        if (!askfolder(this, folder)) return;
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        // Stored with its separator, so that folderof returns the whole folder next time and not
        // its parent.
        lastsavepath = folder;
        std::vector<std::string> addresses, extensions;
        std::vector<size_t> which;
        // Only resources with a decoded image and an address are taken. The skipped ones make the
        // lists shorter than the resource list, so which keeps the original index for each name.
        for (size_t i = 0; i < resimage_.size() && i < resaddress.size(); ++i) {
            if (resimage_[i] == nullptr || resaddress[i].empty()) continue;
            addresses.push_back(addressfilename(resaddress[i]));
            extensions.push_back(imageextension(resdata[i]));
            which.push_back(i);
        }
        const std::vector<std::string> names = imagefilenames(addresses, extensions);
        int written = 0;
        tio* io = getio();
        // A file that fails does not stop the rest; it only lowers the count. Without an io
        // service the loop is skipped and the message reports 0 written.
        for (size_t k = 0; k < names.size() && io != nullptr; ++k) {
            std::string data = resdata[which[k]], error;
            if (io->savefile(folder + names[k], data, error)) ++written;
        }
        showinfo(std::to_string(written) + " " + captiontext("of") + " " + std::to_string(names.size()) + " " +
                 captiontext("images saved successfully to folder") + crlf + crlf + folder);
    } catch (...) {
        swallowed();
    }
}

// A quick test for the opening tag alone; writemessage still depends on splitmessage to find the
// whole element.
bool tpageviewer::hasmessageslot() const {
    return lowercase(parsedsource).find("<pmsg>") != std::string::npos;
}

// Cuts the page around the pmsg element and turns its line breaks into CR LF for editing. Only the
// plain four-character br tag is converted, in any letter case; other tags stay in the message as
// text.
bool tpageviewer::splitmessage(const std::string& text, std::string& before, std::string& message, std::string& after) {
    if (!tmisc::splittag("pmsg", text, before, message, after)) return false;
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message.size() - i >= 4 && lowercase(message.substr(i, 4)) == "<br>") {
            out += crlf;
            // Together with the loop's own step this passes over the four characters of the tag.
            i += 3;
        } else {
            out += message[i];
        }
    }
    message = out;
    return true;
}

// The way back from splitmessage. CR is dropped and LF becomes a break, so a CR LF pair gives one
// break and not two. Angle brackets become round ones, so typed text cannot close the element or
// add tags: "a<b" is stored as "a(b".
std::string tpageviewer::joinmessage(const std::string& before, const std::string& message, const std::string& after) {
    std::string text;
    for (char c : message) {
        if (c == '\r') continue;
        if (c == '\n')
            text += "<br>";
        else
            text += c == '<' ? '(' : c == '>' ? ')' : c;
    }
    return before + "<pmsg>" + text + "</pmsg>" + after;
}

void tpageviewer::writemessage() {
    try {
        if (!hasmessageslot()) return;
        const bool internal = lowercase(currentaddressvalue).compare(0, 17, "*/internalfolder/") == 0;
        // An internal page is written back beside its resources, so its plain source is enough.
        // Another page is shown from markup alone and takes its images along.
        const std::string text = internal ? parsedsource : packedmarkup();
        std::string before, message, after;
        if (!splitmessage(text, before, message, after)) return;
        if (!edittextdialog(captiontext("message"), escapemarkup("Type a message"), message, true, 0)) return;
        const std::string page = joinmessage(before, message, after);
        if (internal) {
            // The file has to be replaced before navigating, or the old text would be loaded
            // again.
            internalfiles->replacefile("/" + currentaddressvalue.substr(17), page);
            navigate(currentaddressvalue);
        } else {
            showmarkup(page);
        }
    } catch (...) {
        swallowed();
    }
}

// Prefers the last part of the address without its fragment: "docs/a.htm#top" gives "a.htm". When
// nothing follows the last slash, the whole address is flattened into one name instead.
std::string tpageviewer::defaultfilename() const {
    std::string full;
    currentaddress(full);
    full = full.substr(0, full.find('#'));
    const size_t cut = full.find_last_of("/\\");
    std::string name = safefilename(cut == std::string::npos ? full : full.substr(cut + 1), false);
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':') c = '-';
    if (!name.empty()) return name;
    std::string flat;
    // Slashes become underscores and the one left by a closing slash is removed, so "site/docs/"
    // gives "site_docs.html". If nothing usable remains, the name is "untitled.html".
    for (char c : full) {
        if (c == '\\' || c == '*') continue;
        flat += c == '/' ? '_' : c;
    }
    if (!flat.empty() && flat.back() == '_') flat.pop_back();
    flat = safefilename(flat, false);
    return flat.empty() ? "untitled.html" : flat + ".html";
}

} // namespace tolvex
