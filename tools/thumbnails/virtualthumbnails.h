// The thumbnail grid: every picture file of one folder as a 100 x 100 thumbnail with a numbered
// caption in a scrolling grid, and a details line for the selected file. Two workers make the
// thumbnails; the grid keeps them in "zrthumbs.db" in the folder, so it opens at once next time.
#pragma once

#include "platform/sys/files.h"
#include "toolkit/pages/virtualpage.h"
#include "tools/thumbnails/thumbnailtask.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvex {

class tvirtuallabel;
class tvirtualscrollbar;

class tvirtualthumbnails : public tvirtualpage {
public:
    explicit tvirtualthumbnails(tvirtualform* owner);
    ~tvirtualthumbnails() override;

    static constexpr int workercount = 2;
    static constexpr int jobsperworker = 2;

    tvirtualthumbnailtask* workers[workercount] = {nullptr, nullptr};
    std::vector<uint8_t> records; // count x 30,334 bytes
    std::string placeholder;      // one record
    int32_t busy = 0;
    int32_t draganchor = 0;
    int32_t margin = 10;
    int32_t selectioninset = 6;
    int32_t visiblerows = 1, columns = 1, page = 1;
    int32_t thumbnailwidth = 100, thumbnailheight = 100;
    int32_t cellwidth = 120, cellheight = 120;
    int32_t count = 0;
    int32_t donecount = 0;
    int32_t maximumfiles = 30000;
    int64_t nextdetailstime = 0;
    int64_t generation = 0;
    uint8_t loading = 0;
    uint8_t writable = 0;
    std::unique_ptr<plat::sys::file> cachefile;
    std::string headertext = "zrthumbs.v01";
    std::string cachefilename = "zrthumbs.db";
    std::string loadedfolder;
    std::string appliedsort;
    std::string repaintlist;
    tvirtualscrollbar* scrollbar = nullptr;
    tvirtuallabel* detailslabel = nullptr;
    std::vector<std::string> names;
    std::vector<int64_t> filetimes;
    std::vector<int32_t> sizes;
    std::vector<int32_t> recordoffile;
    std::vector<int64_t> namekeys;
    std::vector<uint8_t> done;
    std::vector<int32_t> displayorder;
    std::string mask = "*";
    std::string folder;
    uint8_t folderchanged = 0;
    int32_t current = -1;
    int32_t requestedcurrent = -1;
    uint8_t startatfirst = 1;
    std::string sorttext = "10";
    uint8_t resamplerequested = 0;
    uint8_t ondemand = 0;
    uint8_t cachetodisk = 1;

    // The folder with a trailing backslash and the current file's name; empty for none.
    std::string currentfile() const;
    void reload(bool resample);
    void sort();
    // Ascending (first) and the key 0..3 (second) of a sort text.
    static void parsesort(const std::string& text, bool& ascending, int& key);
    // The first undone file from the first visible position on that no job holds; false for none.
    bool nextjob(bool visibleonly, int32_t& fileindex, int32_t& position);
    // A worker's result, on the user-interface thread.
    void jobdone(tthumbnailresult result);
    void makeplaceholder();
    // Draws a picture into the record's pixels without the blur step.
    static bool renderrecord(plat::bitmap* picture, bool transparent, uint8_t* record);

    // Display.
    void computemetrics();
    int firstvisible() const;
    int lastvisible() const;
    int positionat(int x, int y) const;
    int visibleheight() const;
    int scrollposition() const;
    void setscrollposition(int value);
    void markdirty(int position);
    void updatedetails();
    std::string detailstext() const;

    void settingsnotify(int phase) override;
    void mousewheel() override;
    void tick() override;
    void layout() override;
    void paint(plat::canvas& canvas) override;
    void handleinput() override;

    // Renders made on the user-interface thread (movie files).
    int64_t uirenders = 0;
    // The queue the workers share (tests install a renderer on it).
    std::shared_ptr<tthumbnailqueue> queue;

private:
    std::string folderslash() const;
    std::string cachepath() const;
    void opencache(bool resample);
    void readcache();
    void matchrecords();
    void storeresult(int32_t fileindex, const std::string& record);
    void filljobs();
    void endloadingwhendone();
    void servecurrent();
    void updateprogress();
    void paintcells(plat::canvas& canvas, int first, int last, bool whole);
    bool scrolledto(int top);
    // Jobs handed out in this generation and not back yet: file index each.
    std::vector<int32_t> pending_;
    std::string lastdetails_;
    bool ticking_ = false;
};

} // namespace tolvex
