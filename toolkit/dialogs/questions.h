// The questions the framework puts to the user. Until the toolkit's dialogs exist there is
// no one to answer, so every question is taken as cancelled and nothing is changed.
#pragma once

#include <functional>
#include <string>

namespace tolvex {

enum : int { answeryes = 1, answerno = 2, answercancel = 3 };

// Asks twice; true only when both answers are yes.
bool confirmtwice(const std::string& question);
bool askquery(const std::string& question);
// answeryes, answerno or answercancel; countdown (seconds, 0 for none) picks Cancel.
int askyesnocancel(const std::string& question, int countdown);

// The list choice: items one a line (in/out), the selection (in/out); true when accepted.
// There is no dialog yet, so it is cancelled unless a test has set an answer.
bool choosefromlist(std::string& items, std::string& selection, const std::string& title,
                    const std::string& listcaption, const std::string& okcaption, bool tall, bool readonly,
                    bool multiple, int countdown);
// Tests answer the list choice with this; an empty function restores the cancel.
void setlistchoiceanswer(std::function<bool(std::string& items, std::string& selection)> answer);
// Tests answer the yes/no questions of confirmtwice and askquery with this (confirmtwice asks
// it twice); an empty function restores the cancel.
void setquestionanswer(std::function<bool(const std::string& question)> answer);

} // namespace tolvex
