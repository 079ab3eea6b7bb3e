/*
 * Checks the tables behind translated texts: their statistics, the register of original texts with
 * a kind for each, and the template a translator fills in. Originals are registered first, by
 * create() or addoriginal(), and the reports are then made from them.
 */
#include "core/general/resulttexts.h"
#include "core/general/textroutines.h"
#include "core/language/language.h"

#include <gtest/gtest.h>

#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "core/timers/timerservice.h"
#include "support/processstate.h"

#include <set>

using namespace tolvex;

namespace {
// The services add their 2-second timers to a timer service of the test's own, made without
// the loop's timer and gone afterwards.
class Language : public frameworktest {
protected:
    void SetUp() override {
        timers = trootobject::createinslot<tmt>(&timersslot, tmt::ticks::manual);
    }
    tmt* timers = nullptr;
};
} // namespace

namespace {
int count(const std::string& text, const std::string& sought) {
    int n = 0;
    for (size_t p = text.find(sought); p != std::string::npos; p = text.find(sought, p + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(Language, MultilingualDefaultsAndStatistics) {
    tmultilingual table;
    std::string error;
    EXPECT_TRUE(table.loadlanguage(error));
    EXPECT_EQ(error, "Unexpected error");
    table.recount();
    const std::string text = table.statisticstext("", "");
    // Empty separators stand for a tab and a line break. The 32 characters are 17 of heading, 2 of
    // line break, 9 for "Language" with its tab and the first 4 of "English".
    EXPECT_EQ(text.substr(0, 32), "-- Information --\r\nLanguage\tEngl");
    EXPECT_NE(text.find("GUI\t0/0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Realtime Help\t-\r\n"), std::string::npos);
    EXPECT_NE(text.find("Total\t0/0\r\n"), std::string::npos);
    // With "|" as line end the heading takes 17 + 1 characters, so the next line starts at 18.
    EXPECT_EQ(table.statisticstext(";", "|").find("Language;English|"), 18u);
}

TEST_F(Language, SupTransRegisterAndTemplate) {
    tsuptrans t;
    t.create();
    // Every text of both tables once, without case.
    std::set<std::string> lowered;
    std::string text;
    // Codes without a text return false and are skipped, so gaps in the numbering do no harm.
    for (int c = 0; c < errortextcount(); ++c)
        if (errortext(c, text)) lowered.insert(lowercase(text));
    for (int c = 0; c < downloadstatusrange(); ++c)
        if (downloadstatustext(c, text)) lowered.insert(lowercase(text));
    EXPECT_EQ(t.sources.count(), static_cast<int>(lowered.size()));
    EXPECT_GE(t.sources.find("NOT FOUND"), 0);
    for (uint8_t k : t.kinds)
        EXPECT_EQ(k, tsuptrans::kinderror);

    const int i = t.sources.find("Busy");
    // A known original is matched without case and keeps its kind. An entry of kind unused is the
    // exception and takes the later kind, as "Brand new" does below.
    t.addoriginal("busy", "x", tsuptrans::kindgui);
    EXPECT_EQ(t.kinds[i], tsuptrans::kinderror);
    t.addoriginal("Brand new", "Neu", tsuptrans::kindunused);
    t.addoriginal("Brand new", "", tsuptrans::kindhelp);
    EXPECT_EQ(t.kinds[t.sources.find("brand new")], tsuptrans::kindhelp);

    const std::string tmpl = t.translationtext();
    // The heading is filled up to 80 characters, 15 of text and 65 signs.
    EXPECT_EQ(tmpl.substr(0, 80), "## Information " + std::string(65, '#'));
    EXPECT_EQ(count(tmpl, " Error Translation "), 1);
    EXPECT_EQ(count(tmpl, "[ORG]>Timed Out\r\n"), 1);
    // Spellings that differ just in case share one entry, which keeps the form "Not found".
    EXPECT_EQ(count(tmpl, "[ORG]>Not found\r\n"), 1);
    EXPECT_EQ(count(tmpl, "[ORG]>Not Found\r\n"), 0);
    EXPECT_EQ(count(tmpl, " Realtime Help Translation "), 1);
    // No entry has the GUI kind, since "busy" stayed an error text, and a kind without entries
    // gets no heading.
    EXPECT_EQ(count(tmpl, " GUI Translation "), 0);

    t.recount();
    const std::string stats = t.statisticstext("", "");
    EXPECT_NE(stats.find("Language\tEnglish\r\n"), std::string::npos);
    // The one help text counts as translated, so the second call with an empty translation did not
    // erase "Neu".
    EXPECT_NE(stats.find("Realtime Help\t1/1\r\n"), std::string::npos);

    // Clearing empties the translations but leaves the originals registered.
    t.cleartranslations();
    EXPECT_GE(t.sources.find("Busy"), 0);
    EXPECT_EQ(t.translations[t.sources.find("Brand new")], "");
}

TEST_F(Language, SupTransEmptyRegisterHoldsOnlyTheInformationBlock) {
    // Without create() no texts are registered, so no section follows the information block.
    tsuptrans t;
    EXPECT_EQ(t.translationtext(),
              "## Information " + std::string(65, '#') + "\r\n\r\n[Language]>\r\n[Acknowledgement]>\r\n[TEP]>\r\n\r\n");
}
