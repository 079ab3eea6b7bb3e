/*
 * Builds tool controls from their keywords and proves that each tested control shares its value
 * with a numbered text slot of the settings store. A control's value reaches the slot when the
 * store is told of a change, and a slot's text reaches the control when the store broadcasts. The
 * tests drive both directions through the form and store of the page fixture. The last test leaves
 * the store aside and checks how the extra text of a control becomes its file filter.
 */
#include "tools/pages/toolfactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>

#include "core/io/tio.h"
#include "core/settings/storage.h"
#include "imaging/pixels/virtualbitmap.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"
#include "toolkit/lists/virtuallist.h"
#include "tools/pages/toolcontrols.h"

namespace tolvex {
namespace {

class ToolFactory : public testing::pagetest {
protected:
    const testsupport::temporaryroot temp;

    // The result is the base type, so a caller that needs a control's own members casts it down
    // and checks for null first. A slot of -1 serves tests that store nothing.
    tvirtualcontrol* make(const std::string& keyword, const std::string& extra, int slot) {
        return form->newcontrol(keyword, "Cap", extra, "", placerow, root(), {}, slot, tvirtualstorage::typetext, "",
                                "");
    }
};

// A picture of the width with one pixel of the colour, as its "VB01" text.
std::string picturetext(int width, plat::color c) {
    // The picture is one row high. Tests tell two pictures apart by width and colour, and compare
    // the texts directly because a tile saves its image with the same call.
    tvirtualbitmap b;
    b.setsize(width, 1);
    b.setpixel(0, 0, c);
    return b.savetotext();
}

// A row runs in two phases: set the control and read the slot, then write the slot and read the
// control. The stored text differs from the written one, so a control that ignores the broadcast
// fails.
TEST_F(ToolFactory, EachKeywordsControlWritesItsSlotAndReadsItBack) {
    temp.put("lists/alpha.scheme", "a");
    temp.put("lists/beta.scheme", "b");
    struct row {
        const char* keyword;
        std::type_index type;
        std::string extra;
        std::function<void(tvirtualcontrol*)> set; // gives the control a value
        std::string written;                       // what phase 1 writes
        std::string stored;                        // what phase 2 reads
        std::function<std::string(tvirtualcontrol*)> value;
        std::string read; // the value phase 2 leaves
    };
    auto filelist = [](tvirtualcontrol* c) { return dynamic_cast<tvirtualfilelist*>(c); };
    auto picker = [](tvirtualcontrol* c) { return dynamic_cast<tpickerbutton*>(c); };
    const row rows[] = {
        {"FILELIST", typeid(tvirtualfilelist), "*.scheme",
         [&](tvirtualcontrol* c) {
             // The folder is set before a name in it can be selected. The name is given as BETA
             // with its path and extension, yet the slot must hold "beta", so matching ignores
             // case and only the bare name is stored.
             filelist(c)->setfolder("C:\\lists");
             filelist(c)->selectname("C:\\lists\\BETA.scheme");
         },
         "beta", "ALPHA", [&](tvirtualcontrol* c) { return filelist(c)->currentname(); }, "alpha"},
        {"PATH", typeid(tvirtualpath), "", [&](tvirtualcontrol* c) { picker(c)->setvalue("C:\\x\\"); }, "C:\\x\\",
         "C:\\y\\", [&](tvirtualcontrol* c) { return picker(c)->value(); }, "C:\\y\\"},
        // The texture's name is cleaned on the way out and in.
        {"TEXTURE", typeid(tvirtualtexture), "", [&](tvirtualcontrol* c) { picker(c)->setvalue("a/b.bmp"); },
         "a-b.bmp", "c:d*.bmp", [&](tvirtualcontrol* c) { return picker(c)->value(); }, "c-d-.bmp"},
        {"FILE", typeid(tvirtualfile), "Texts (txt)", [&](tvirtualcontrol* c) { picker(c)->setvalue("C:\\f.txt"); },
         "C:\\f.txt", "C:\\g.txt", [&](tvirtualcontrol* c) { return picker(c)->value(); }, "C:\\g.txt"},
        {"TILE", typeid(tvirtualtile), "",
         [&](tvirtualcontrol* c) {
             dynamic_cast<tvirtualtile*>(c)->image->loadfromtext(picturetext(2, 0x0000FF));
         },
         picturetext(2, 0x0000FF), picturetext(3, 0x00FF00),
         [&](tvirtualcontrol* c) { return dynamic_cast<tvirtualtile*>(c)->image->savetotext(); },
         picturetext(3, 0x00FF00)},
        // A corrupt picture leaves an empty image.
        {"TILE", typeid(tvirtualtile), "", [](tvirtualcontrol*) {}, "", std::string("VB01\x05\0\0\0\x05\0\0\0short", 17),
         [&](tvirtualcontrol* c) { return std::to_string(dynamic_cast<tvirtualtile*>(c)->image->isempty()); }, "1"},
    };
    // Rows get slots 2301 upwards. Controls of earlier rows stay on the form, so a shared slot
    // would let one row's control overwrite another's text.
    int slot = 2300;
    for (const row& r : rows) {
        SCOPED_TRACE(r.keyword);
        tvirtualcontrol* c = make(r.keyword, r.extra, ++slot);
        ASSERT_NE(c, nullptr);
        // typeid on the dereferenced pointer gives the most derived class, so a parent or sibling
        // type does not pass. It needs the null check above.
        EXPECT_EQ(std::type_index(typeid(*c)), r.type);
        EXPECT_EQ(c->sysptr, slot);
        r.set(c);
        store->changed();
        EXPECT_EQ(store->gettext(slot), r.written);
        // Writing the slot alone is not relied on to update the control; the broadcast delivers
        // the text.
        store->settext(slot, r.stored);
        store->broadcast();
        EXPECT_EQ(r.value(c), r.read);
    }
}

TEST_F(ToolFactory, ContactsKeepTheChosenGroupInTheSlot) {
    maywrite = true;
    auto* contacts = dynamic_cast<tvirtualcontacts*>(make("CONTACTS", "", 2350));
    ASSERT_NE(contacts, nullptr);
    for (const char* name : {"one.txt", "two.txt"}) {
        std::string empty, error;
        ASSERT_TRUE(getio()->savefile(tvirtualcontacts::contactsfolder() + name, empty, error)) << error;
    }
    // The groups are the files of the contacts folder, so they are loaded after both files exist.
    // Index 1 is then "two.txt".
    contacts->loadgroups();
    contacts->grouplist->setitemindex(1);
    store->changed();
    EXPECT_EQ(store->gettext(2350), "two.txt");
    store->settext(2350, "ONE.TXT");
    store->broadcast();
    EXPECT_EQ(contacts->grouplist->itemindex(), 0);
    // A name that matches no group clears the selection instead of keeping the previous one.
    store->settext(2350, "gone.txt");
    store->broadcast();
    EXPECT_EQ(contacts->grouplist->itemindex(), -1);
}

TEST_F(ToolFactory, TheExtraTextsBecomeTheFilters) {
    struct row {
        const char* extra;
        const char* extension;
    };
    // Star and dot are stripped, so "*.scheme", ".txt" and "log" give bare extensions. The keyword
    // is in lower case here and must still be found.
    for (const row& r : {row{"*.scheme", "scheme"}, row{".txt", "txt"}, row{"log", "log"}}) {
        auto* list = dynamic_cast<tvirtualfilelist*>(make("filelist", r.extra, -1));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->extension, r.extension);
        EXPECT_FALSE(list->list->rowicontext.empty());
    }
    auto* file = dynamic_cast<tvirtualfile*>(make("file", "Texts (txt)\r\n", -1));
    ASSERT_NE(file, nullptr);
    // Unlike the file list's extension, this filter keeps its text whole, line break included.
    EXPECT_EQ(file->filter, "Texts (txt)\r\n");
}

} // namespace
} // namespace tolvex
