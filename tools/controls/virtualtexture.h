// The texture picker: a button showing the chosen texture of "Files\Textures\" that opens the
// textures window when clicked.
#pragma once

#include "tools/controls/pickerbutton.h"

namespace tolvex {

class tvirtualtexture : public tpickerbutton {
public:
    explicit tvirtualtexture(tvirtualform* owner);

    tnotifyevent onpicked;

    // Every '/', '\', ':' and '*' becomes '-'.
    static std::string cleanname(const std::string& name);
    const std::string& texturename() const { return value(); }
    void settexture(const std::string& name) { setvalue(name); }
    bool setvalue(const std::string& text) override;
    void click() override;

protected:
    std::string storedform(const std::string& text) const override { return cleanname(text); }
};

} // namespace tolvex
