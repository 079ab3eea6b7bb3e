// The pictures of the built-in icon set, drawn by us and kept as text pictures: file types,
// tools, edit operations, drives and the large dialog pictures. Each picture has the size and
// colour depth its place in the set asks for; names of one group share one picture.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

struct tbuiltinicon {
    std::string name; // "*folder*"
    std::string picture;
};

// The set in the order it is added: 90 names and, after "*upone*", "*new*" offered again.
const std::vector<tbuiltinicon>& builtinicons();

// The picture of a built-in name (without regard to case), and of the pictures only the folder
// icons use: "*startmenu*" and "*programs*". Empty for any other name.
const std::string& builtinicon(const std::string& name);

} // namespace tolvex
