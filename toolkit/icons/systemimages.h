// The table of named icons that lists, the folder panel and the page viewer show: the
// built-in icons and, added on demand, one entry per folder path with a picture of its own.
// Each entry has a name, a picture, its picture text, a caption and a flag. Names are unique
// and looked up without regard to case.
#pragma once

#include "core/containers/dynamiclist.h"
#include "core/services/rootobject.h"
#include "imaging/pixels/virtualbitmap.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class tsystemimages : public trootobject {
public:
    tsystemimages();
    ~tsystemimages() override;

    // The process-wide instance loads the whole built-in set.
    void create() override { createset(true); }
    // Without the full set only "*home*", "*folder*" and "*file*" come, with the first pathicon.
    virtual void createset(bool full);
    // Empties the table and loads the built-in set again.
    void reset();
    void loadbuiltin();

    // A new entry; an empty name stands for the null name. With a picture text the picture is
    // that text's, else the bitmap's, fitted to 20 x 20. False, with index -1 and no change,
    // for a name already present when unique.
    bool add(const std::string& name, const std::string& caption, int& index, bool unique, bool flag,
             plat::bitmap* bitmap, const std::string& picturetext);
    bool addpicture(const std::string& name, const std::string& caption, bool flag, const std::string& picturetext);

    int count() const { return names_.count(); }
    bool isvalid(int index) const { return index >= 0 && index < count(); }
    std::string name(int index) const;
    tvirtualbitmap* image(int index) const;
    std::string picturetext(int index) const;
    std::string caption(int index) const;
    bool flag(int index) const;
    // The picture text as animation data: "anm:t1#" in front unless it is one already.
    std::string animationtext(int index) const;

    int indexof(const std::string& name) const;
    bool find(const std::string& name, int& index) const;
    int indexordefault(const std::string& name, int fallback) const;

    // The icon of a file's type by its extension; "*file*" for types without one.
    int fileicon(const std::string& filename) const;
    // The icon of a folder: home addresses, drives, the special folders and folders with an icon
    // of their own get theirs (added on first use); any other folder "*folder*".
    int pathicon(const std::string& path);
    // The icon of an address in this table: folders as pathicon, files by their type, the type's
    // built-in icon added on first use.
    int iconindex(const std::string& address);

    const std::string nullname = "*nil_patch*";

private:
    void clearlists();
    void loadbasics();
    // The built-in name of a file's type ("*filebmp*").
    static std::string typeiconname(const std::string& filename);

    uint8_t builtinloaded_ = 0;
    uint8_t fullset_ = 1;
    std::string schemes_, desktop_, startmenu_, programs_, maker_, dataroot_;
    int home_ = -1, folder_ = -1, file_ = -1;
    std::vector<std::unique_ptr<tvirtualbitmap>> pictures_;
    tdynamicnamelist names_;
    std::vector<std::string> texts_, captions_;
    std::vector<bool> flags_;
};

} // namespace tolvex
