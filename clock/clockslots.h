// The clock's own settings slots, declared after the framework's.
#pragma once

namespace tolvex {

class tvirtualstorage;

// The clock declares no slots of its own yet.
void clockdeclareslots(tvirtualstorage* storage);

} // namespace tolvex
