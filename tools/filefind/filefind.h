// The file finder page: the options, state, statistics and first results of its search engine
// as page markup in an embedded viewer, and the user's choices as the markup's internal commands.
#pragma once

#include "tools/pages/toolpage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tolvex {

class tfilefinder;

class tfilefind : public ttoolpage {
public:
    static constexpr int listedresults = 20;

    tfilefind(tvirtualform* owner, const std::string& icon, const std::string& caption, int slot);
    ~tfilefind() override;
    static tfilefind* create(tvirtualform* form, const std::string& icon, const std::string& caption, int slot);

    // Fields, in the designed order.
    std::string title;
    tfilefinder* engine = nullptr;
    std::string lastdroppedfile;
    std::string lastmarkup;
    int64_t nextrender = 0; // fixed-point ms
    bool resultsview = false;
    bool viewchanged = false;
    // The text and folder questions (caption, label, hint); tests answer them.
    std::function<bool(std::string&, const std::string&, const std::string&, const std::string&)> asktext;
    std::function<bool(std::string&)> askfolderfor;

    void oncommand(const std::string& command) override;
    bool dropfile(tvirtualform* owner, const std::string& filename, int x, int y, const std::string& text) override;
    void tick() override;
    void render();
    // The options view's markup, and the results list of the first n results.
    std::string optionsmarkup();
    std::string resultsmarkup(const std::string& caption, int n);

private:
    std::string head();
    std::string button(const std::string& command, const std::string& icon, bool enabled);
    void asknumber(bool scope);
    void askmask(bool exclude);
};

} // namespace tolvex
