// The filter service: a table of named filters (per-pixel, whole-image, convolution and
// reference steps) and the engine that applies a comma-separated list of them to a bitmap.
#pragma once

#include "core/services/rootobject.h"
#include "imaging/filters/pixelops.h"
#include "platform/gfx/bitmap.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvex {

struct tkernel {
    std::array<int32_t, 25> values{};
    int32_t divisor = 1;
    int32_t bias = 0;
    int32_t count = 0;
    int32_t size = 3;
    int32_t radius = 1;
};

// What a whole-image operation gets; mask, when set, is a 24-bit picture of the caller's mask
// that must go through the same change of geometry.
struct timagecall {
    plat::bitmap* bitmap = nullptr;
    plat::bitmap* mask = nullptr;
    int b = 0, a = 0;
    std::string* error = nullptr;
    color* transparent = nullptr;
};
using timageoperation = bool (*)(timagecall& call);

enum class tfilterkind : uint8_t { pixel, image, kernel, reference };
enum class treferencestep : uint8_t { build, use, end };

struct tfilter {
    std::string name;
    std::string caption;
    tfilterkind kind = tfilterkind::pixel;
    tpixeloperation pixel = nullptr;
    timageoperation image = nullptr;
    treferencestep reference = treferencestep::end;
    bool hidden = false;
    bool channel = false; // a whole-image entry that chooses channels
    tkernel kernel;
    int b = 0, a = 0;
};

class tfilters : public trootobject {
public:
    static constexpr int slots = 200;
    // Kinds for listtext: bits of the filters to list.
    static constexpr int kindevery = 1, kindpixel = 2, kindimage = 4, kindreference = 8, kindkernel = 16,
                         kindhidden = 256;

    tfilters();

    void addpixelfilter(const std::string& name, const std::string& caption, tpixeloperation operation);
    void addimagefilter(const std::string& name, const std::string& caption, timageoperation operation, int a, int b,
                        bool channel = false);
    void addreffilter(const std::string& name, const std::string& caption, treferencestep step);
    void addkernelfilter(const std::string& name, const std::string& caption, const std::string& kerneltext);
    static void parsekernel(const std::string& text, tkernel& kernel);

    bool findfilter(const std::string& text, int& index) const;
    bool filterinfo(int index, int kinds) const;
    std::string listtext(const std::string& prefix, const std::string& separator, int kinds, bool ordered,
                         bool names) const;
    bool isindex(int index) const { return index >= 0 && index < count(); }
    int sortedindex(int position) const;
    int count() const { return static_cast<int>(filters_.size()); }
    const tfilter& filter(int index) const { return filters_[static_cast<size_t>(index)]; }

    void setlightcolour(color c) { light_ = c; }
    void setdarkcolour(color c) { dark_ = c; }
    color lightcolour() const { return light_; }
    color darkcolour() const { return dark_; }

private:
    tfilter* nameentry(const std::string& name, const std::string& caption);
    void registerbuiltins();
    void buildorder();

    std::vector<tfilter> filters_;
    std::vector<int> order_;
    std::string lastname_;
    int repeats_ = 0;
    color light_ = 0xFFFFFF;
    color dark_ = 0;
};

// The process-wide filter service, made on first use.
tfilters* getfilters();

// Applies the list. transparent receives the transparent colour last chosen (clnone for none).
bool applyfilterlist(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, bool blueon, bool greenon,
                     bool redon, int power, color key, int maskvalue, color& transparent, std::string& error);
bool applyfilters(plat::bitmap* bitmap, const std::string& list, color& transparent, std::string& error);
bool applyfilters(plat::bitmap* bitmap, const std::string& list);
// Pixels whose mask byte is 255 are filtered; whole-image filters that move pixels move the
// mask's pixels the same way, so the mask keeps selecting the same picture pixels.
bool applyfilterskeyed(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, color key, color& transparent,
                       std::string& error);
bool applyfilterskeyed(plat::bitmap* bitmap, plat::bitmap* mask, const std::string& list, color key);

} // namespace tolvex
