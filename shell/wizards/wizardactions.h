// What the wizards and the launcher menu do to the world outside their page: questions, notice
// pages, starting programs and closing the program. Each defaults to the framework's own; tests
// set their own to record and answer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tolvex {

class tobjectex;

struct twizardactions {
    std::function<bool(const std::string& question)> ask;         // Yes and Cancel: true for Yes
    std::function<void(const std::string& message)> notice;       // an information page
    std::function<void(const std::string& message)> failure;      // an error page
    std::function<void(const std::string& message)> protectedbox; // a plain error box
    // Starts a program file by argument vector (never through a shell or the desktop opener).
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> start;
    std::function<void()> close;
    // A folder to choose, starting at the one given (in/out); true when one was chosen.
    std::function<bool(std::string& folder)> choosefolder;

    // The framework's own for every member left empty; the anchor is where boxes open.
    void filldefaults(tobjectex* anchor);
};

} // namespace tolvex
