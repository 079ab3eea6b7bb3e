// Shared between the file, find and folder units of the layer; not for the system.
#pragma once

#include <cstdint>
#include <string>

#include <sys/stat.h>

namespace plat::sys {

// The designed attribute bits of a file system entry whose last name element is name.
uint32_t attributesof(const std::string& name, const struct stat& st);

} // namespace plat::sys
