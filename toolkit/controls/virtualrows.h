// The text rows: the first lines of a string list in a fixed number of equally high rows,
// painted by the list row painter. Every change of the lines repaints the control.
#pragma once

#include <string>
#include <vector>

#include "toolkit/controls/virtualcontrol.h"
#include "toolkit/draws/listrow.h"

namespace tolvex {

class tvirtualrows : public tvirtualcontrol {
public:
    explicit tvirtualrows(tvirtualform* owner);
    ~tvirtualrows() override;

    using rowpainter = std::function<void(tvirtualrows*, plat::canvas&, const plat::rect&, int row)>;

    // Fields, in the designed order.
    int32_t rowcount = 5; // at least 1
    rowpainter onpaintrow;
    trowtexthandler onrowtext;
    trowiconhandler onrowicon;
    trownumberhandler onrownumber;

    const std::vector<std::string>& lines() const { return lines_; }
    void setlines(std::vector<std::string> lines);
    void addline(const std::string& line);
    // The lines changed: repaint.
    void lineschanged();

    void setrowcount(int n);
    int rowheight() const;
    int contentheight() override;
    // The lines, each ended by a line break.
    std::string contenttext() const override;
    void paint(plat::canvas& canvas) override;
    void paintrow(plat::canvas& canvas, const plat::rect& r, int row);

private:
    std::vector<std::string> lines_;
};

} // namespace tolvex
