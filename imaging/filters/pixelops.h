// The per-pixel operations of the filter service. Each takes the red, green and blue of one
// pixel and writes new ones; blending, protection of key colours and channel choice are the
// engine's business.
#pragma once

#include "imaging/pixels/colorvalues.h"

#include <cstdint>
#include <random>

namespace tolvex {

// What an operation may know about the pixel in hand besides its channels. Every call of the
// engine has its own, so two threads filtering at once never share it.
struct tfilterpixel {
    int x = 0, y = 0;
    color light = 0xFFFFFF;
    color dark = 0;
};

using tpixeloperation = void (*)(const tfilterpixel& at, int& r, int& g, int& b);

// clamp(v): 0..255; wrap(v): v moved by steps of 255 into 0..255. Both for v in -1,024..1,024.
int filterclamp(int v);
int filterwrap(int v);

// The generator the noise operations draw from: one per thread, seedable for tests.
std::mt19937& filterrandom();
void seedfilterrandom(uint32_t seed);

struct tpixelopentry {
    const char* name;
    const char* caption; // empty: the name
    tpixeloperation operation;
};

// The 67 per-pixel operations in the order the service registers them ("none" first).
const tpixelopentry* pixeloperations(int& count);

void pixelnone(const tfilterpixel&, int&, int&, int&);

} // namespace tolvex
