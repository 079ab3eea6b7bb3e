// The worker side of the thumbnail grid: the job queue the grid fills and its two workers
// share, and the worker, which decodes a picture file and draws its 100 x 100 thumbnail.
#pragma once

#include "core/timers/task.h"
#include "platform/gfx/bitmap.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tolvex {

class tvirtualthumbnails;

struct tthumbnailjob {
    std::string path;
    int32_t fileindex = -1;
    int32_t position = -1;
    int64_t generation = -1;
};

// What a worker hands back: the job and its record buffer (width, height, cells, present
// and the pixels are filled).
struct tthumbnailresult {
    tthumbnailjob job;
    std::string record;
};

// Shared by the grid and its workers and freed by whichever lets go last, so a worker that
// finishes after the grid is gone touches nothing freed. The grid pointer is read and cleared
// on the user-interface thread only.
struct tthumbnailqueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<tthumbnailjob> jobs; // guarded by lock
    bool closed = false;            // guarded by lock
    // Raised by every reload and by the grid's end; work of another generation is dropped.
    std::atomic<int64_t> generation{0};
    // Renders in place of the decoder when set (tests); read under the lock.
    std::function<void(const tthumbnailjob&, std::string& record)> renderer;
    tvirtualthumbnails* grid = nullptr;

    // Queues the job and wakes one worker.
    void push(const tthumbnailjob& job);
    // Drops every queued job of another generation than the current one.
    void dropstale();
    // Ends the workers once their current job is done.
    void close();
};

// The number of renders run by workers (the cache's effect can be counted).
extern std::atomic<int64_t> thumbnailrenders;

class tvirtualthumbnailtask : public ttask {
public:
    explicit tvirtualthumbnailtask(std::shared_ptr<tthumbnailqueue> queue);

    int32_t thumbnailwidth = 100, thumbnailheight = 100;

    // Waits for jobs and renders them until the queue closes.
    void work() override;
    // Fills the record's width, height, cells, present flag and pixels from the file; present
    // stays 0 when the file is no picture it may read.
    void render(const tthumbnailjob& job, std::string& record);
    // Draws a 24-bit picture into the record's pixel area (the 200 x 200 blur step for pictures
    // larger than the thumbnail).
    static bool drawthumbnail(plat::bitmap* picture, bool transparent, uint8_t* record);

private:
    std::shared_ptr<tthumbnailqueue> queue_;
};

// The file may be rendered: its lower-case extension is none of db, sys, url and bat, it has
// an image extension and holds at most 512,000,000 bytes.
bool thumbnailrenderable(const std::string& path);
// Movie packages and scripts build the movie engine, which lives on the user-interface thread.
bool thumbnailonuithread(const std::string& path);
// Loads and draws one file into the record; the shared step of workers and the UI thread.
void renderthumbnailfile(const std::string& path, std::string& record);

} // namespace tolvex
