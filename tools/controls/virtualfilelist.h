// A list of the files of one extension in one folder under a title bar with "save as", "save",
// "load", "folder" and "refresh": the owner's handlers turn its state into a file's content and
// back, and the chosen file's name is kept in the control's settings slot.
#pragma once

#include "toolkit/pages/virtualpage.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tvirtuallist;

class tvirtualfilelist : public tvirtualpage {
public:
    // The file's content into the owner; false refuses it (with an error text or none).
    using loadhandler = std::function<bool(tobjectex* sender, const std::string& filename, std::string& error,
                                           const std::string& content)>;
    // The owner's state as a file's content; false refuses to save.
    using savehandler =
        std::function<bool(tobjectex* sender, const std::string& filename, std::string& error, std::string& content)>;

    tvirtualfilelist(tvirtualform* owner, const std::string& title, const std::string& kind = "");

    tvirtuallist* list = nullptr;
    tvirtualcontrol* folderlink = nullptr;
    tvirtualcontrol* savelink = nullptr;
    tvirtualcontrol* saveaslink = nullptr;
    tvirtualcontrol* loadlink = nullptr;
    tvirtualcontrol* refreshlink = nullptr;
    std::string kindlabel;
    std::string extension;       // without the dot
    std::string folderpath = "\\"; // a single backslash: none
    loadhandler onload;
    savehandler onsave;

    // The extension, a leading "*." or "." dropped; the list is rebuilt.
    void setfilter(const std::string& filter);
    void setfolder(const std::string& path);
    void setrowicon(const std::string& icon);
    bool hasfolder() const { return folderpath != "\\" && !folderpath.empty(); }
    // The folder with a trailing backslash, made with its parents when the program may write.
    std::string folder();
    // The current file's full name; empty for line 0 or without a folder.
    std::string currentpath();
    std::string currentname();
    void selectname(const std::string& filename);
    void rebuild(const std::string& selectedname);
    void refresh();
    void updatelinks();
    void linkclicked(tobjectex* sender);

    void settingsnotify(int phase) override;
    void tick() override;
    void changed() override;

private:
    void load();
    void save();
    void saveas();
    // The name without folder and without this list's extension.
    std::string barename(const std::string& filename) const;
    // The files' own names by line (none for line 0): the lines show them title-cased, and
    // the file system tells case apart.
    std::vector<std::string> files_;
};

} // namespace tolvex
