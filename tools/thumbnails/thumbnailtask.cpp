/*
 * Decodes picture files on worker threads and turns each into a 100 x 100 thumbnail on white. A
 * worker waits on the shared queue, takes the front job, renders it into a zeroed record and posts
 * the result to the user-interface thread, where the grid receives it. The job's generation is
 * compared before and after the render, so work that a reload has overtaken is dropped. The
 * load-and-draw step stands apart from the worker, which lets the grid call it directly for files
 * that must stay on its own thread.
 */
#include "tools/thumbnails/thumbnailtask.h"

#include "core/diag/swallowed.h"
#include "core/general/generalroutines.h"
#include "imaging/filters/filters.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageformats.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/app/app.h"
#include "platform/sys/files.h"
#include "tools/thumbnails/thumbnailrecord.h"
#include "tools/thumbnails/virtualthumbnails.h"

#include <algorithm>
#include <cstring>

namespace tolvex {

std::atomic<int64_t> thumbnailrenders{0};

namespace {

constexpr int64_t largestfile = 512000000;
constexpr int blurside = 200;

// Fits the source without enlarging into the target's middle (offsets truncated).
bool fitinto(plat::bitmap* source, plat::bitmap* target, int mode) {
    int w = 0, h = 0;
    // The rectangles include their last pixel. A 400 x 200 source in a 200 x 200 target becomes
    // 200 x 100 and goes to 0, 50, 199, 149.
    fitsize(target->width(), target->height(), source->width(), source->height(), w, h);
    if (w < 1 || h < 1) return false;
    const int x = (target->width() - w) / 2, y = (target->height() - h) / 2;
    return stretchcopymode({x, y, x + w - 1, y + h - 1}, {0, 0, source->width() - 1, source->height() - 1}, 0, clnone,
                           mode, source, target);
}

} // namespace

void tthumbnailqueue::push(const tthumbnailjob& job) {
    {
        std::lock_guard<std::mutex> guard(lock);
        jobs.push_back(job);
    }
    // Woken after the lock is released, so the worker does not run straight into a held lock.
    wake.notify_one();
}

void tthumbnailqueue::dropstale() {
    std::lock_guard<std::mutex> guard(lock);
    // The generation must be raised before this call. Jobs already taken by a worker are not in
    // the list; work() drops those itself.
    const int64_t now = generation.load();
    std::erase_if(jobs, [now](const tthumbnailjob& j) { return j.generation != now; });
}

void tthumbnailqueue::close() {
    {
        std::lock_guard<std::mutex> guard(lock);
        closed = true;
        jobs.clear();
    }
    wake.notify_all();
}

bool thumbnailrenderable(const std::string& path) {
    const std::string ext = lowerascii(extractext(path, false));
    if (ext == "db" || ext == "sys" || ext == "url" || ext == "bat") return false;
    if (!isimageext(path)) return false;
    const int64_t size = plat::sys::filesize(path);
    return size >= 0 && size <= largestfile;
}

bool thumbnailonuithread(const std::string& path) {
    const std::string ext = lowerascii(extractext(path, false));
    return ext == "aan" || ext == "aas";
}

void renderthumbnailfile(const std::string& path, std::string& record) {
    auto* r = reinterpret_cast<uint8_t*>(record.data());
    // Cleared first, so every early return below leaves a record without a picture.
    r[thumbrecord::present] = 0;
    try {
        if (!thumbnailrenderable(path)) return;
        tbitmapenhanced picture;
        std::string error;
        if (!loadimagefile(&picture, path, error)) return;
        // Taken before the picture is cut to its first frame, and at least 1, because the grid's
        // details line reads 0 cells as nothing loaded.
        const int cells = std::max(picture.info.frames, 1);
        firstframeonly(&picture);
        // Stored before drawing, so a picture that loads but cannot be drawn still has its
        // dimensions.
        setrecordint(r, thumbrecord::cells, cells);
        setrecordint(r, thumbrecord::width, std::max(1, picture.width()));
        setrecordint(r, thumbrecord::height, std::max(1, picture.height()));
        if (tvirtualthumbnailtask::drawthumbnail(&picture, picture.info.transparent != 0, r))
            r[thumbrecord::present] = 1;
    } catch (...) {
        swallowed();
        r[thumbrecord::present] = 0;
    }
}

tvirtualthumbnailtask::tvirtualthumbnailtask(std::shared_ptr<tthumbnailqueue> queue) : queue_(std::move(queue)) {}

void tvirtualthumbnailtask::work() {
    for (;;) {
        tthumbnailjob job;
        std::function<void(const tthumbnailjob&, std::string&)> renderer;
        {
            std::unique_lock<std::mutex> guard(queue_->lock);
            queue_->wake.wait(guard, [this] { return queue_->closed || !queue_->jobs.empty(); });
            // Closing wins over waiting jobs. The lock is held only while a job is taken, not
            // during the render.
            if (queue_->closed) return;
            job = std::move(queue_->jobs.front());
            queue_->jobs.pop_front();
            renderer = queue_->renderer;
        }
        if (job.generation != queue_->generation.load()) continue;
        tthumbnailresult result;
        result.record.assign(thumbrecord::size, '\0');
        try {
            if (renderer)
                renderer(job, result.record);
            else
                render(job, result.record);
        } catch (...) {
            swallowed();
            result.record[thumbrecord::present] = 0;
        }
        if (job.generation != queue_->generation.load()) continue;
        result.job = std::move(job);
        std::shared_ptr<tthumbnailqueue> queue = queue_;
        // The closure holds its own share of the queue, and the grid pointer is tested when it
        // runs, since the grid may end between the post and then.
        plat::app::post([queue, result = std::move(result)]() mutable {
            if (queue->grid != nullptr) queue->grid->jobdone(std::move(result));
        });
    }
}

void tvirtualthumbnailtask::render(const tthumbnailjob& job, std::string& record) {
    ++thumbnailrenders;
    if (thumbnailwidth <= 0 || thumbnailheight <= 0) return;
    // A reload meanwhile makes the work useless: skip the decode.
    if (job.generation != queue_->generation.load()) return;
    renderthumbnailfile(job.path, record);
}

bool tvirtualthumbnailtask::drawthumbnail(plat::bitmap* picture, bool transparent, uint8_t* record) {
    try {
        if (!valid24bit(picture)) return false;
        plat::bitmap target(thumbrecord::side, thumbrecord::side);
        target.clear(0xFFFFFF);
        plat::bitmap middle;
        plat::bitmap* source = picture;
        int mode = transparent ? 5 : 4;
        if (picture->width() > thumbrecord::side || picture->height() > thumbrecord::side) {
            // A 400 x 200 picture first becomes 200 x 100 in the middle of this square. After the
            // blur the whole square, white bands included, is halved, so the picture ends as 100 x
            // 50 at y 25.
            middle = plat::bitmap(blurside, blurside);
            middle.clear(0xFFFFFF);
            if (!fitinto(picture, &middle, transparent ? 5 : 4)) return false;
            if (transparent)
                applyfilterskeyed(&middle, nullptr, "blur", 0xFFFFFF);
            else
                applyfilters(&middle, "blur");
            source = &middle;
            mode = transparent ? 5 : 0;
        }
        if (!fitinto(source, &target, mode)) return false;
        for (int y = 0; y < thumbrecord::side; ++y)
            std::memcpy(record + thumbrecord::pixels + y * thumbrecord::rowbytes, target.row(y), thumbrecord::rowbytes);
        return true;
    } catch (...) {
        swallowed();
        return false;
    }
}

} // namespace tolvex
