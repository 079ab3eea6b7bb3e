// The clock's own settings slots.
#pragma once

namespace tolvex {

class tvirtualstorage;

// The store's hook after the framework's declarations: the clock declares nothing there, its
// settings page's controls declare its slots.
void clockdeclareslots(tvirtualstorage* storage);
// The slots 500 to 529 with the types, limits and defaults the clock settings page's controls
// give them. Until that page is built the start-up declares them in its stead, so the dial and
// the chimes start from the designed defaults.
void declarepageslots(tvirtualstorage* storage);

} // namespace tolvex
