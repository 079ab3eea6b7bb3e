// The line list that keeps its lines itself, in a string list; every change of the lines
// updates the list's count and repaints it.
#pragma once

#include <string>
#include <vector>

#include "toolkit/lists/virtualbaselist.h"

namespace tolvex {

class tvirtuallist : public tvirtualbaselist {
public:
    explicit tvirtuallist(tvirtualform* owner);
    ~tvirtuallist() override;

    std::string itemtext(int line) override;
    void setitemtext(int line, const std::string& text) override;
    // Each line ended by CR LF.
    std::string gettext() override;
    // Lines separated by LF or CR LF; a last line break adds no empty line.
    void settext(const std::string& text) override;
    void deleteitem(int line) override;
    void settingsnotify(int phase) override;

    const std::vector<std::string>& lines() const { return lines_; }
    void setlines(std::vector<std::string> lines);
    void addline(const std::string& line);
    // The lines changed: the count follows them.
    void listchanged();

private:
    std::vector<std::string> lines_;
};

} // namespace tolvex
