// The page's resources: override look-up, address rewriting, registration in page order and
// the look-ups of loaded resources by address.
#include "pageviewer/viewer/pageviewer.h"

#include "imaging/formats/bitmapenhanced.h"

#include "core/containers/tdynamicvars.h"
#include "core/diag/swallowed.h"
#include "core/general/textroutines.h"

namespace tolvex {

namespace {

bool isptr(const std::string& value) {
    return value.size() >= 4 && lowercase(value.substr(0, 4)) == "ptr:";
}

// Caps the walk in findoverride, so entries that point at each other in a circle still end it.
constexpr int maxptrsteps = 31;

} // namespace

// Follows "ptr:" values from entry to entry and returns the index of the last one reached, or -1
// for an empty or unknown name. If "a" holds "ptr:b" and "b" holds plain data, the result is the
// index of "b"; if "b" is missing, it stays at "a".
int tpageviewer::findoverride(const std::string& name) const {
    if (name.empty()) return -1;
    int index = overrides->indexof(name);
    for (int step = 0; index >= 0 && step < maxptrsteps; ++step) {
        const std::string value = overrides->valueat(index);
        if (!isptr(value)) break;
        const int next = overrides->indexof(value.substr(4));
        if (next < 0) break;
        index = next;
    }
    return index;
}

// The query is cut first, so a slash inside it cannot be taken for the path's last one. For
// example "x/y/a#b.gif?p=1/2" becomes "a_b.gif".
std::string tpageviewer::addressfilename(const std::string& address) {
    std::string name = address.substr(0, address.find('?'));
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    for (char& c : name)
        if (c == '#') c = '_';
    return name;
}

// An address that ends in a slash has no file name and gives "index.html". With indexwhenbare set,
// so does one without a slash, such as "host".
std::string tpageviewer::pagefilename(const std::string& address, bool indexwhenbare) {
    const std::string name = addressfilename(address);
    if (name.empty() || (indexwhenbare && address.find_first_of("/\\") == std::string::npos)) return "index.html";
    return name;
}

// Returns the index of the address, adding it when new, or -1 when it is empty or there is no
// room. Addresses that differ only in case share one index, and a known one is still found when
// the page is full.
int tpageviewer::addresource(const std::string& address, bool first) {
    if (address.empty()) return -1;
    const std::string key = lowercase(address);
    int index;
    if (auto found = resindex_.find(key); found != resindex_.end()) {
        index = found->second;
    } else {
        if (static_cast<int>(resaddress.size()) >= maxresources) return -1;
        index = static_cast<int>(resaddress.size());
        // These vectors run in parallel by index, so a new field per resource needs its push here
        // too.
        resaddress.push_back(address);
        resdata.emplace_back();
        resstatus.push_back(0);
        reskind.push_back(static_cast<uint8_t>(addresskind(address)));
        resfirst.push_back(0);
        resimage_.push_back(nullptr);
        resanimated.push_back(0);
        resframe.push_back(0);
        resnextframe.push_back(0);
        resindex_.emplace(key, index);
    }
    if (first && firstresource < 0) {
        resfirst[index] = 1;
        firstresource = index;
    }
    return index;
}

// In item mode type is the item's index; otherwise 1 is the favicon, 2 the background and 3 the
// sound. The same number goes into the pending list.
void tpageviewer::queueresource(const std::string& address, const std::string& writtenname, int type, bool itemmode,
                                int firsttype) {
    try {
        std::string target = address;
        const int n = findoverride(writtenname);
        if (n >= 0) {
            target = "*/overridden." + std::to_string(n) + "/" + pagefilename(writtenname, false);
            if (itemmode) {
                if (type >= 0 && type < static_cast<int>(items.count())) items.itemsrc.set(type, target);
            } else if (type == 1) {
                faviconaddress = target;
            } else if (type == 2) {
                backgroundaddress = target;
            } else if (type == 3) {
                soundaddress = target;
            }
        }
        const int index = addresource(target, firsttype >= 0 && firsttype == type);
        if (index < 0) {
            // Past the last resource the page may have: the image is not found.
            if (itemmode && type >= 0 && type < static_cast<int>(items.count())) items.itemstatus[type] = 404;
            return;
        }
        (itemmode ? pendingimages : pendingpage).push_back(type);
    } catch (...) {
        swallowed();
    }
}

void tpageviewer::queueresources(int gourlimage) {
    for (size_t i = 0; i < items.count(); ++i) {
        if (items.itemkind[i] != itemimagekind) continue;
        queueresource(items.itemsrc.at(i), items.itemrawsrc.at(i), static_cast<int>(i), true, gourlimage);
    }
    if (!faviconaddress.empty()) queueresource(faviconaddress, faviconname, 1, false, gourlimage);
    if (!backgroundaddress.empty()) queueresource(backgroundaddress, backgroundname, 2, false, gourlimage);
    if (!soundaddress.empty()) queueresource(soundaddress, soundname, 3, false, gourlimage);
}

int tpageviewer::resourceindex(const std::string& address) const {
    if (address.empty()) return -1;
    const auto found = resindex_.find(lowercase(address));
    return found == resindex_.end() ? -1 : found->second;
}

bool tpageviewer::findimageresource(const std::string& address, tbitmapenhanced*& image, int& index) const {
    image = nullptr;
    index = -1;
    const std::string key = lowercase(address);
    for (size_t i = 0; i < resaddress.size(); ++i) {
        if (resimage_[i] && lowercase(resaddress[i]) == key) {
            image = resimage_[i];
            index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

tbitmapenhanced* tpageviewer::imageforaddress(const std::string& address) const {
    tbitmapenhanced* image = nullptr;
    int index = -1;
    findimageresource(address, image, index);
    return image;
}

// Takes ownership; with n out of range the new image is simply destroyed. The old image is
// deleted, so pointers to it obtained earlier are void. A null image empties the place and marks
// it as not animated.
void tpageviewer::setresourceimage(int n, std::unique_ptr<tbitmapenhanced> image) {
    if (n < 0 || n >= static_cast<int>(resimage_.size())) return;
    delete resimage_[n];
    resimage_[n] = image.release();
    const tbitmapenhanced* b = resimage_[n];
    resanimated[n] = b && (b->info.frames > 1 || b->movie) ? 1 : 0;
    resframe[n] = 0;
    resnextframe[n] = 0;
}

void tpageviewer::freeresourceimages() {
    for (auto*& image : resimage_) {
        delete image;
        image = nullptr;
    }
    resimage_.clear();
    resanimated.clear();
    resframe.clear();
    resnextframe.clear();
}

// An image tied to the item itself wins over the one its address leads to, even when that entry is
// null.
tbitmapenhanced* tpageviewer::itemimageof(int item) const {
    if (!isitem(item)) return nullptr;
    if (auto found = items.itemimage.find(item); found != items.itemimage.end()) return found->second;
    const int n = resourceindex(items.itemsrc.at(item));
    // freeresourceimages empties resimage_ but keeps the addresses, so a known index can lie past
    // its end.
    return n >= 0 && n < static_cast<int>(resimage_.size()) ? resimage_[n] : nullptr;
}

} // namespace tolvex
