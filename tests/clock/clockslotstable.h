// The clock's settings slots 500 to 529 as its settings page declares them: value type, default
// text and integer limits (both 0: none). Tests that need the clock's defaults without building
// the page declare them from here; the page's own test checks the page against it.
#pragma once

#include "core/settings/storage.h"

namespace tolvex {

struct clockslot {
    int slot, type;
    const char* value;
    int minimum, maximum;
};

// The page sets the limits of the dials, chimes, styles and modes lists from their item counts,
// so the table gives those four none.
inline constexpr int number = tvirtualstorage::typeint, flag = tvirtualstorage::typeflag;
inline constexpr clockslot clockslots[] = {
    {500, number, "0", 0, 0},        {501, number, "100", 20, 400},   {502, number, "0", 0, 3},
    {503, flag, "0", 0, 0},          {504, flag, "1", 0, 0},          {505, flag, "0", 0, 0},
    {506, number, "16739840", 0, 0}, {507, number, "16777215", 0, 0}, {508, number, "16777215", 0, 0},
    {509, number, "16739840", 0, 0}, {510, number, "0", 0, 0},        {511, number, "0", 0, 0},
    {512, number, "2", 0, 0},        {513, flag, "1", 0, 0},          {514, flag, "1", 0, 0},
    {515, number, "0", 0, 0},        {516, number, "0", 0, 0},        {517, number, "0", 0, 0},
    {518, number, "0", 0, 0},        {519, flag, "0", 0, 0},          {520, flag, "1", 0, 0},
    {521, flag, "1", 0, 0},          {522, flag, "0", 0, 0},          {523, number, "100", 25, 400},
    {524, flag, "1", 0, 0},          {525, flag, "0", 0, 0},          {526, number, "3276800", 0, 0},
    {527, number, "50", 0, 100},     {528, number, "50", 0, 100},     {529, flag, "1", 0, 0},
};

inline void declareclockslots(tvirtualstorage* store) {
    for (const clockslot& s : clockslots)
        store->define(s.slot, s.type, s.value,
                      s.minimum != 0 || s.maximum != 0 ? tvirtualstorage::intlimits(s.minimum, s.maximum) : "");
}

} // namespace tolvex
