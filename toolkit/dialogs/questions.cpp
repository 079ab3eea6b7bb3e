#include "toolkit/dialogs/questions.h"

namespace tolvex {

namespace {

std::function<bool(std::string&, std::string&)>& listchoiceanswer() {
    static std::function<bool(std::string&, std::string&)> answer;
    return answer;
}

std::function<bool(const std::string&)>& questionanswer() {
    static std::function<bool(const std::string&)> answer;
    return answer;
}

} // namespace

bool confirmtwice(const std::string& question) {
    const auto& answer = questionanswer();
    return answer && answer(question) && answer(question);
}

bool askquery(const std::string& question) {
    const auto& answer = questionanswer();
    return answer ? answer(question) : false;
}

int askyesnocancel(const std::string&, int) {
    return answercancel;
}

bool choosefromlist(std::string& items, std::string& selection, const std::string&, const std::string&,
                    const std::string&, bool, bool, bool, int) {
    const auto& answer = listchoiceanswer();
    return answer ? answer(items, selection) : false;
}

void setquestionanswer(std::function<bool(const std::string& question)> answer) {
    questionanswer() = std::move(answer);
}

void setlistchoiceanswer(std::function<bool(std::string& items, std::string& selection)> answer) {
    listchoiceanswer() = std::move(answer);
}

} // namespace tolvex
