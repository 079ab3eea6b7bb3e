// The questions the framework puts to the user. Until the toolkit's dialogs exist there is
// no one to answer, so every question is taken as cancelled and nothing is changed.
#pragma once

#include <string>

namespace tolvex {

enum : int { answeryes = 1, answerno = 2, answercancel = 3 };

// Asks twice; true only when both answers are yes.
bool confirmtwice(const std::string& question);
bool askquery(const std::string& question);
// answeryes, answerno or answercancel; countdown (seconds, 0 for none) picks Cancel.
int askyesnocancel(const std::string& question, int countdown);

} // namespace tolvex
