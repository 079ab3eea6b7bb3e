/*
 * Keeps small copies of images in a cache folder beside them and answers the path to show for an
 * image. makethumbnail compares the image's file time with the number stored in the "info" file
 * and decodes the image again only when they differ or the "thumb" file is gone. thumbfolder and
 * thumbname build the paths for it. cleanthumbs works the other way, from the cache files back to
 * the images they belong to.
 */
#include "imaging/services/thumbnails.h"

#include "core/diag/swallowed.h"
#include "core/general/filehelpers.h"
#include "core/general/folderscan.h"
#include "core/general/generalroutines.h"
#include "core/general/lines.h"
#include "core/general/numbers.h"
#include "core/io/tio.h"
#include "core/services/shellservices.h"
#include "core/startup/folders.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imagefiles.h"
#include "imaging/loading/imageload.h"
#include "imaging/pixels/bitmaps.h"
#include "imaging/pixels/stretch.h"
#include "imaging/transfer/imagetransfer.h"
#include "platform/sys/folders.h"

namespace tolvex {

namespace {

constexpr int maxthumbwidth = 640, maxthumbheight = 480;
// Up to this size a thumbnail is kept exactly, as BMP.
constexpr int maxbmpside = 200;

// The image's first frame within the thumbnail's bounds, never enlarged.
bool thumbpicture(const std::string& imagepath, tbitmapenhanced& thumb) {
    std::string error;
    tbitmapenhanced image;
    if (!loadimagefile(&image, imagepath, error)) return false;
    // Cut before the size is tested, so that a wide strip of frames is judged by one frame and not
    // by its whole width.
    firstframeonly(&image);
    // A 640 x 480 picture is copied as it is; a 641 x 480 one already goes through the scaling
    // below.
    if (image.width() <= maxthumbwidth && image.height() <= maxthumbheight) return copybitmap24(&thumb, &image);
    int w = 0, h = 0;
    scaletofit(maxthumbwidth, maxthumbheight, image.width(), image.height(), w, h);
    return sizebitmap24(&thumb, w, h) && stretchcopy({0, 0, w, h}, &image, clnone, &thumb);
}

} // namespace

void thumbfolder(const std::string& imagepath, bool create, std::string& folder) {
    folder.clear();
    try {
        folder = extractpath(imagepath) + "ZEDEROVU.ZR$\\";
        if (create) ensurefolder(folder, true);
    } catch (...) {
        swallowed();
    }
}

void thumbname(const std::string& imagepath, const std::string& kind, std::string& path) {
    path.clear();
    try {
        thumbfolder(imagepath, false, path);
        // The image's own extension stays in the name, so "cat.png" gives "cat.png.thumb" and
        // cannot collide with "cat.jpg.thumb".
        path += extractname(imagepath) + "." + (!kind.empty() && kind[0] == '.' ? kind.substr(1) : kind);
    } catch (...) {
        swallowed();
    }
}

void makethumbnail(const std::string& imagepath, bool& madenew, std::string& path) {
    // The image itself is the answer until a thumbnail is known to be on disk, so each failure
    // below can simply fall through.
    path = imagepath;
    madenew = false;
    try {
        if (tmisc::fileexists(imagepath)) {
            const int stamp = filedatetime(imagepath);
            std::string thumb, info, stored, error;
            thumbname(imagepath, "thumb", thumb);
            thumbname(imagepath, "info", info);
            tio* io = getio();
            // Without a readable info file the stamp counts as -1.
            const int known = io && io->loadfile(info, stored, error) ? texttoint(stored) : -1;
            // A matching stamp without its thumbnail file makes the thumbnail again.
            if (known == stamp && tmisc::fileexists(thumb)) {
                path = thumb;
            } else if (io) {
                // Set before the attempt, so it tells that a thumbnail was due, even if the making
                // then fails.
                madenew = true;
                tbitmapenhanced picture;
                std::string folder, data, stamptext = std::to_string(stamp);
                if (thumbpicture(imagepath, picture)) {
                    thumbfolder(imagepath, true, folder);
                    // Both sides must fit: 200 x 200 is stored as BMP, 201 x 50 is not.
                    const bool small = picture.width() <= maxbmpside && picture.height() <= maxbmpside;
                    picture.info.format = small ? "bmp" : "jif";
                    // The stamp is written last. If writing the thumbnail fails, the old stamp
                    // stays and the next call tries again.
                    if (saveimage(&picture, data, error) && io->savefile(thumb, data, error) &&
                        io->savefile(info, stamptext, error))
                        path = thumb;
                }
            }
        }
        if (tpg* pg = runningpg()) pg->showactivity();
    } catch (...) {
        swallowed();
        path = imagepath;
    }
}

void thumbnailfile(const std::string& imagepath, std::string& path) {
    bool madenew = false;
    makethumbnail(imagepath, madenew, path);
}

void cleanthumbs(const std::string& path) {
    try {
        if (!pathdriveready(path)) return;
        std::string folder;
        thumbfolder(path, false, folder);
        // The names are gathered into one text before anything is deleted, so the deletions cannot
        // disturb the walk.
        const std::string names = foldertextsorted(folder + "*.thumb", false);
        const std::string imagefolder = extractpath(path);
        int position = 1;
        std::string name;
        while (nextline(position, names, name)) {
            // ".thumb" has six characters, so a shorter or equal name holds no image name.
            // "cat.png.thumb" leaves "cat.png", which is then looked for beside the cache folder.
            if (name.size() <= 6) continue;
            const std::string image = name.substr(0, name.size() - 6);
            if (isfile(imagefolder + image)) continue;
            erasefile(folder + name);
            erasefile(folder + image + ".info");
        }
        // Removing fails while anything is left in the folder.
        if (folderexists(folder)) plat::sys::removefolder(folder);
    } catch (...) {
        swallowed();
    }
}

} // namespace tolvex
