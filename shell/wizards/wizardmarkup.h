// The markup the setup wizard, the removal wizard and the launcher menu share: page sources from
// fixed lines, the step page around them, the left pane, the stored picture element and the one
// variable expansion all three use.
#pragma once

#include <string>
#include <vector>

namespace tolvex {

class tdynamictext;

// The lines joined by CR LF, with "<" and ">" of the text shown as braces and "[[" and "]]"
// standing for the angle brackets of markup.
std::string wizardsource(const std::vector<std::string>& lines);
// The step page: the first source line is its heading, every later line ends in "<br>"; the
// values are expanded. "Error" / "No Content" for a source under two lines, "Content Failure"
// when the expansion leaves under two.
std::string wizardstep(const std::string& source, tdynamictext& values, const std::string& picture);
// The narrow pane: the stored picture when there is one and "Step n of count".
std::string wizardpane(int step, int count, tdynamictext& values, const std::string& picture);
// The "store" element carrying a picture as "http://*/stored/setup.img"; empty without one.
std::string wizardpicture(const std::string& picture);
// Variables between "$" or "!" delimiters replaced by their values (see the .cpp).
std::string expandwizardvariables(const std::string& markup, tdynamictext& values);

} // namespace tolvex
