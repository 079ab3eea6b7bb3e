// The clock's own settings slots.
#pragma once

namespace tolvex {

class tvirtualstorage;

// The store's hook after the framework's declarations: the clock declares nothing there, its
// settings page's controls declare its slots.
void clockdeclareslots(tvirtualstorage* storage);

} // namespace tolvex
