/*
 * Checks how the dial reads its data store, a list of named entries. An entry's first character
 * gives its kind (F face, H hands, 0, 1 and 2 the intro, main and ending part of a chime, T style,
 * M mode), and the rest is the item's name with a file ending. Lists, names and flags are worked
 * out from those entries, with an item's index counted within its kind. Tests fill the store
 * through makedial, or through a packed text that the dial loads, and then ask the dial.
 */
#include "clock/clockfixture.h"

#include "core/io/tio.h"

namespace tolvex {
namespace {

// Two faces with their hands, chimes of one, two and three parts, three styles, three modes.
const std::vector<std::pair<std::string, std::string>> teststore = {
    {"Fbig ben.img", "C!0face1"},
    {"Hbig ben.txt", "hands 1"},
    {"1westminster iii.mid", "main 1"},
    {"Fsmall <dial>.img", "C!0face2"},
    {"Hsmall <dial>.txt", "hands 2"},
    {"0westminster iii.mid", "intro 1"},
    {"2westminster iii.mid", "ending 1"},
    {"1whittington.mid", "main 2"},
    {"2whittington.mid", "ending 2"},
    {"1&bell iv.mid", "main 3"},
    {"Tplain.txt", "test: s d i\r\n0100: s\r\n"},
    {"Tquarters.txt", "test: i s s d\r\n00: i 9p sss\r\n15: i\r\n"},
    {"Tsilent.txt", "0000: s\r\n"},
    {"Mall.txt", "00: 1\r\n15: 1\r\n30: 1\r\n45: 1\r\n"},
    {"Mhours.txt", "00: 1\r\n"},
    {"Mnone.txt", ""},
};

class ClockData : public clockfixture {};

TEST_F(ClockData, ListsShowDisplayNamesInStoreOrder) {
    makedial(teststore);
    // The strings start non-empty, so a list call that appended to its argument instead of
    // replacing it would fail.
    std::string faces = "left", chimes = "left", styles = "left", modes = "left";
    dial->facelist("|", faces);
    dial->chimelist("|", chimes);
    dial->stylelist("|", styles);
    dial->modelist("|", modes);
    EXPECT_EQ(faces, "Big Ben|Small {dial}");
    // A chime is listed by its main part, so Westminster III appears once despite its three
    // entries, and &Bell IV comes last because nothing is sorted.
    EXPECT_EQ(chimes, "Westminster III|Whittington|&Bell IV");
    EXPECT_EQ(styles, "Plain|Quarters|Silent");
    EXPECT_EQ(modes, "All|Hours|None");
}

TEST_F(ClockData, EmptyStoreGivesEmptyListsAndNames) {
    makedial({});
    std::string faces = "left", chimes = "left", styles = "left", modes = "left";
    dial->facelist(", ", faces);
    dial->chimelist(", ", chimes);
    dial->stylelist(", ", styles);
    dial->modelist(", ", modes);
    EXPECT_EQ(faces + chimes + styles + modes, "");
    // A new dial has face index -1; index 0 would be the first face, and with no entries it still
    // gives an empty name.
    dial->faceindex = 0;
    EXPECT_EQ(dial->facename(), "");
    EXPECT_EQ(dial->chimename(), "");
    EXPECT_EQ(dial->stylename(), "");
    EXPECT_EQ(dial->modename(), "");
    EXPECT_FALSE(dial->chimehasintro(0));
    EXPECT_FALSE(dial->chimehasending(0));
    EXPECT_EQ(dial->stylekind(0), 0);
}

TEST_F(ClockData, DisplayNames) {
    // Numerals become capitals only as whole words: iv turns into IV, while the iv inside olivia
    // stays small. Other words get one capital, also after an ampersand, and a word in braces is
    // left as it is.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"westminster iii", "Westminster III"},
        {"big BEN", "Big Ben"},
        {"chapter iv", "Chapter IV"},
        {"&chimes", "&Chimes"},
        {"ii", "II"},
        {"i", "I"},
        {"tv", "Tv"},
        {"olivia", "Olivia"},
        {"", ""},
        {"daisy {two}", "Daisy {two}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ttolvexface::displayname(c.name), c.shown) << c.name;
}

TEST_F(ClockData, FindItemTakesOnlyTheKindAsked) {
    makedial(teststore);
    // Here n counts within the kind, while position counts over the whole store: face 1 is entry
    // 3, since the hands and a main part lie between the two faces. The letter's case does not
    // matter.
    const struct {
        std::string letter;
        int n;
        int position;
        std::string name;
    } cases[] = {
        {"f", 0, 0, "big ben"},
        {"F", 1, 3, "small <dial>"},
        {"h", 1, 4, "small <dial>"},
        {"1", 2, 9, "&bell iv"},
        {"0", 0, 5, "westminster iii"},
        {"2", 1, 8, "whittington"},
        {"t", 2, 12, "silent"},
        {"M", 0, 13, "all"},
        {"F", 2, -1, ""},
        {"1", -1, -1, ""},
        {"", 0, -1, ""},
        {"x", 0, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter + std::to_string(c.n));
        // Both outputs start with values that no case expects, so a failed search has to set them
        // to -1 and an empty name itself.
        int position = 99;
        std::string name = "left";
        EXPECT_EQ(dial->finditem(c.letter, c.n, position, name), c.position >= 0);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(ClockData, PartFlagsAndStyleKindsFollowTheLists) {
    makedial(teststore);
    std::string list;
    dial->chimelist("|", list);
    dial->stylelist("|", list);
    // Westminster iii has parts 0, 1 and 2, whittington has 1 and 2, and &bell iv has only 1,
    // which gives these two rows.
    const bool intro[] = {true, false, false}, ending[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dial->chimehasintro(i), intro[i]) << i;
        EXPECT_EQ(dial->chimehasending(i), ending[i]) << i;
    }
    EXPECT_FALSE(dial->chimehasintro(3));
    EXPECT_FALSE(dial->chimehasending(-1));
    // "s d i" names the ending first, "i s s d" the intro, and a style without a test neither.
    EXPECT_EQ(dial->stylekind(0), 2);
    EXPECT_EQ(dial->stylekind(1), 0);
    EXPECT_EQ(dial->stylekind(2), 1);
    // An index past the end gives 0, the same as a style that names the intro first, so 0 alone
    // does not prove that the style exists.
    EXPECT_EQ(dial->stylekind(3), 0);
}

TEST_F(ClockData, NamesReadTheirSlots) {
    makedial(teststore);
    // Slot 510 holds the chime, 511 the style and 512 the mode, each as an index within its kind.
    // The names come back as stored, without the capitals of the lists.
    store->setint(510, 1);
    store->setint(511, 2);
    store->setint(512, 1);
    EXPECT_EQ(dial->chimename(), "whittington");
    EXPECT_EQ(dial->stylename(), "silent");
    EXPECT_EQ(dial->modename(), "hours");
    store->setint(510, 7);
    EXPECT_EQ(dial->chimename(), "");
    // The face name is looked up again only when the dial's face index changes.
    dial->faceindex = 1;
    EXPECT_EQ(dial->facename(), "small <dial>");
    // Emptying the store shows that the name is kept: it stays while the index is 1, and the
    // change to 0 looks it up again and finds nothing.
    dial->data->clear();
    EXPECT_EQ(dial->facename(), "small <dial>");
    dial->faceindex = 0;
    EXPECT_EQ(dial->facename(), "");
}

TEST_F(ClockData, LoadReplacesTheStoreAndRestoresThePosition) {
    tdynamictext source;
    for (const auto& [name, value] : teststore)
        source.set(name, value);
    std::string packed;
    ASSERT_TRUE(source.pack("core", packed));

    makedial({{"Fold.img", "x"}});
    dial->setbounds({5, 6, 205, 306});
    dial->loadclockdatafrom(packed);
    EXPECT_TRUE(dial->dataloaded);
    EXPECT_EQ(dial->data->vars().count(), int(teststore.size()));
    // The entry was stored with a capital H, so names are matched without regard to case.
    EXPECT_EQ(dial->data->get("hsmall <dial>.txt"), "hands 2");
    // No saved position: the top left corner, the size kept.
    EXPECT_EQ(dial->bounds(), (plat::rect{0, 0, 200, 300}));

    ASSERT_TRUE(getio()->savesnippet("pos.x", "40"));
    ASSERT_TRUE(getio()->savesnippet("pos.y", "-7"));
    dial->loadclockdatafrom(packed);
    EXPECT_EQ(dial->savedleft, 40);
    EXPECT_EQ(dial->savedtop, -7);
    // The saved position moves the window and keeps its 200 by 300 size: 40 + 200 = 240 and -7 +
    // 300 = 293.
    EXPECT_EQ(dial->bounds(), (plat::rect{40, -7, 240, 293}));

    // A pack under another header leaves an empty store.
    ASSERT_TRUE(source.pack("face", packed));
    dial->loadclockdatafrom(packed);
    EXPECT_EQ(dial->data->get("Fbig ben.img"), "");
    std::string list = "left";
    dial->facelist("|", list);
    EXPECT_EQ(list, "");

    // Modes other than 0 read no payload.
    dial->data->set("Fkept.img", "x");
    // The store is emptied and marked as loaded even though nothing is read into it, so the entry
    // set just before is gone.
    dial->loadclockdata(1);
    EXPECT_TRUE(dial->dataloaded);
    EXPECT_EQ(dial->data->get("Fkept.img"), "");
}

TEST_F(ClockData, ANewDialStartsAsItsFieldsSay) {
    makedial({});
    EXPECT_TRUE(dial->constructed);
    EXPECT_FALSE(dial->dataloaded);
    EXPECT_FALSE(dial->applied);
    EXPECT_EQ(dial->faceindex, -1);
    // The cached index starts apart from the face index of -1, so the first call for the face name
    // already counts as a change.
    EXPECT_EQ(dial->cachedfaceindex, -2);
    EXPECT_NE(dial->chime, nullptr);
    // The chime works on the dial's own store object, not on a copy.
    EXPECT_EQ(dial->chime->data, dial->data);
    EXPECT_EQ(dial->bounds(), (plat::rect{0, 0, 100, 100}));
    // Times are kept in units of msfixed to the millisecond, so the first full second is due 1000
    // ms after creation, while the timer runs at 50 ms, twenty times a second.
    EXPECT_EQ(dial->nextsecond, tickms() + 1000 * msfixed);
    EXPECT_NE(dial->timer, 0);
    EXPECT_EQ(timers->getinterval(dial->timer), 50 * msfixed);
}

} // namespace
} // namespace tolvex
