#include "shell/wizards/wizardmarkup.h"

#include "core/containers/tdynamictext.h"
#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class WizardMarkup : public frameworktest {
protected:
    tdynamictext values;
    void SetUp() override {
        values.set("name", "Tolvex");
        values.set("on", "1");
        values.set("off", "0");
        values.set("folder", "C:\\a \"b\" <c> & d\\");
        values.set("cost", "5$");
    }
};

TEST_F(WizardMarkup, VariablesExpandByTheirDelimitersAndNames) {
    const struct {
        const char* markup;
        const char* expanded;
    } cases[] = {
        {"$name$ v1", "Tolvex v1"},
        {"$NAME$", "Tolvex"},         // names are read in lower case
        {"!name!", ""},               // closed by "!": empty
        {"$name!", ""},               // the closing delimiter decides
        {"$$name$", "$Tolvex"},       // "$$" opens none; the second "$" opens
        {"a $$ b", "a $$ b"},         // and here a blank cancels it
        {"$na me$", "$na me$"},       // a blank cancels
        {"$na\r\nme$", "$na\r\nme$"}, // CR or LF cancels
        {"$na\xa0me$", "$na\xa0me$"}, // so does 0xA0
        {"end $", "end $"},           // the last character opens none
        {"$open", "$open"},           // never closed
        {"$unknown$", "***[var_not_found]***"},
        {"$checked.on$|$checked.off$|$checked.none$", "CHECKED||"},
        {"$cost$name$", "5$name$"}, // the scan goes on after a value
        {"$link.folder$",
         "<a href=\"http://*/uc.run?C:\\a &quot;b&quot; &lt;c&gt; &amp; d\\\">C:\\a &quot;b&quot; &lt;c&gt; &amp; "
         "d\\</a>"},
        {"$view.name$", "<a href=\"http://*/uc.view?Tolvex\">Tolvex</a>"},
        {"$browse$", "<a href=\"http://*/uc.cmd?browse\">Browse...</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(expandwizardvariables(c.markup, values), c.expanded);
    }
}

TEST_F(WizardMarkup, SourcesShowBracketsAsBracesAndDoubleBracketsAsMarkup) {
    EXPECT_EQ(wizardsource({"Head", "a <b> [[b]]c[[/b]]", ""}), "Head\r\na {b} <b>c</b>\r\n");
}

TEST_F(WizardMarkup, StepPagesFrameTheHeadingAndBreakEachLine) {
    const std::string head = "<html>\r\n<body wordwrap=true background=background.gif bgcolor=background text=font "
                             "link=link alink=alink>\r\n<h2><img src=http://*/setup32.tep>";
    EXPECT_EQ(wizardstep("On $name$\r\none\r\n\r\ntwo", values, ""),
              head + "On Tolvex</h2><hr>\r\n<br><br>\r\none<br>\r\n<br>\r\ntwo<br>\r\n</body>\r\n</html>\r\n");
    // Under two lines the page says so.
    EXPECT_EQ(wizardstep("lonely", values, ""),
              head + "Error</h2><hr>\r\n<br><br>\r\nNo Content<br>\r\n</body>\r\n</html>\r\n");
    // The stored picture comes before the end of the body.
    const std::string picture = wizardpicture("GIF89a");
    EXPECT_EQ(picture, "\r\n<store name=\"setup.img\" value=\"b64:R0lGODlh\">\r\n");
    const std::string page = wizardstep("h\r\nx", values, picture);
    EXPECT_NE(page.find("x<br>\r\n" + picture + "</body>"), std::string::npos) << page;
}

TEST_F(WizardMarkup, ThePaneCountsTheSteps) {
    EXPECT_EQ(wizardpane(1, 5, values, ""), "<html>\r\n<body bgcolor=background text=font>\r\n<center>\r\n<br>\r\n"
                                            "<br>\r\n<b>Step 2 of 5</b><br>\r\n</center>\r\n</body>\r\n</html>\r\n");
    EXPECT_NE(wizardpane(0, 3, values, "x").find("<img src=\"http://*/stored/setup.img\">\r\n"), std::string::npos);
}

} // namespace
} // namespace tolvex
