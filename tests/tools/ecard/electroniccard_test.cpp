// The electronic card's data on the headless back end inside a temporary root: a new card's
// defaults, the clamps and the unknown style, shared cores and the capacity, items as outside
// input, the card program saved and loaded back, the edit password, and the links and music
// file name a card may ask for.
#include "tools/ecard/electroniccard.h"

#include "core/containers/tdynamicvars.h"
#include "core/general/tbt.h"
#include "core/general/generalroutines.h"
#include "core/startup/builtinkeys.h"
#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "imaging/formats/bitmapenhanced.h"
#include "imaging/loading/imageload.h"
#include "platform/sys/paths.h"
#include "tests/shell/pages/pagefixture.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/dialogs/dialogfixture.h"
#include "tests/tools/ecard/cardfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tolvex {
namespace {

using namespace tolvex::testing;

// Checks how the page turns stored or loaded card data into usable values, and what it refuses.
// Many tests write straight into the card's variables and then ask the page, while the loading
// tests save from one page and read into another so that nothing can be left over. Password and
// error dialogs are answered by steps handed over with the call that opens them. A name that
// matches no style gives index 0, which is a valid style, so an unknown name still leaves a frame
// to draw.
TEST_F(ElectronicCard, ANewCardHasItsDefaultsAndAnUnknownStyleIsTheFirst) {
    EXPECT_TRUE(page->editing);
    EXPECT_EQ(page->cardwidth(), 400);
    EXPECT_EQ(page->cardheight(), 400);
    EXPECT_EQ(page->framesize(), 52);
    EXPECT_EQ(page->card->getint("frame.color"), int32_t(plat::rgb(199, 223, 252)));
    EXPECT_EQ(page->card->getint("background.color"), int32_t(plat::rgb(255, 255, 255)));
    EXPECT_EQ(page->card->get("frame.style"), "gallery");
    EXPECT_EQ(page->styleindex("GALLERY"), 9);
    EXPECT_EQ(page->styleindex("no such style"), 0);
    EXPECT_EQ(page->styles.style(0).name, "traditional");
    EXPECT_EQ(page->styles.style(1).caption, "Traditional II");
    EXPECT_EQ(page->selected, -1);
}

// The variables keep the raw number and the limit is applied on reading: a frame size of 500 is
// used as 200, and a width of 10 as 50. The height of 640 lies inside the range and passes
// unchanged.
TEST_F(ElectronicCard, SizesAndTheFrameAreClamped) {
    const struct {
        const char* key;
        int value, used;
    } rows[] = {
        {"frame.size", 500, 200},         {"frame.size", -5, 0},
        {"background.width", 10, 50},     {"background.width", 100000, 16384},
        {"background.height", -7, 50},    {"background.height", 640, 640},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " " + std::to_string(r.value));
        page->reset();
        page->card->setint(r.key, r.value);
        // Picks the reading method that belongs to the key. The key is made a string first, since
        // comparing two character pointers would compare addresses.
        const int used = std::string(r.key) == "frame.size"          ? page->framesize()
                         : std::string(r.key) == "background.width" ? page->cardwidth()
                                                                     : page->cardheight();
        EXPECT_EQ(used, r.used);
    }
}

// storecore returns the number of the core that holds the data, and equal data gives the earlier
// number again. The loop fills the rest up to and including lastcore with contents that differ
// from each other.
TEST_F(ElectronicCard, IdenticalDataSharesOneCoreUpToTheCapacity) {
    EXPECT_EQ(page->storecore("picture one"), 0);
    EXPECT_EQ(page->storecore("picture two"), 1);
    EXPECT_EQ(page->storecore("picture one"), 0);
    for (int n = 2; n <= telectroniccard::lastcore; ++n)
        ASSERT_EQ(page->storecore("picture " + std::to_string(n + 10)), n);
    std::string error;
    EXPECT_FALSE(page->addanimation(0, 0, "one too many", error));
    EXPECT_EQ(error, "Capacity reached");
    // Data that is already stored needs no new core, so it can still be added to a full card.
    EXPECT_TRUE(page->addanimation(0, 0, "picture one", error)) << error;
}

// A record is three integers of four bytes: core, left and top. The second row has three records,
// and just the one with core 7 is within range.
TEST_F(ElectronicCard, ItemRecordsAreReadAsOutsideInput) {
    const struct {
        const char* what;
        std::string animations;
        int used;
    } rows[] = {
        {"13 bytes: one record, the rest dropped", records({3, -20, 40}) + "x", 1},
        {"core 500 and core -1 are ignored", records({500, 0, 0, -1, 0, 0, 7, 1, 1}), 1},
        {"a short record alone", "short", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        page->card->set("animations", r.animations);
        // Reading replaces the earlier items; otherwise the last row would still count the item of
        // the row before it.
        page->readitems();
        int used = 0;
        for (const tcarditem& item : page->items)
            used += item.used ? 1 : 0;
        EXPECT_EQ(used, r.used);
    }
    page->card->set("animations", records({3, -20, 40}));
    page->readitems();
    EXPECT_EQ(page->items[0].core, 3);
    // A negative position is valid, as an item may stick out over the card's edge.
    EXPECT_EQ(page->items[0].left, -20);
    EXPECT_EQ(page->items[0].top, 40);
}

// The items use cores 0, 1 and 0. With the first one emptied, core 0 is still needed by the third,
// so both cores must come back from the file.
TEST_F(ElectronicCard, ASavedCardLoadsBackWithEverything) {
    std::string error;
    ASSERT_TRUE(page->addanimation(-30, 12, "picture a", error));
    ASSERT_TRUE(page->addanimation(100, -4, "picture b", error));
    ASSERT_TRUE(page->addanimation(5, 6, "picture a", error));
    page->items[1].link = "www.example.com";
    page->items[0] = tcarditem(); // a gap: the written items close up
    page->card->set("sound", "sound bytes");
    page->card->set("cursor.arrow", "arrow bytes");
    page->card->set("cursor.link", "link bytes");
    page->card->set("icon", "icon bytes");
    page->card->set("frame.style", "classic");
    const std::string file = save(page);
    struct stat st {};
    ASSERT_EQ(::stat(plat::sys::nativepath(file).c_str(), &st), 0);
    // The saved card is a program, so its owner must be allowed to run it.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);

    telectroniccard* other = make();
    ASSERT_TRUE(other->load(file));
    EXPECT_TRUE(other->items[0].used);
    // The gap has closed: the item from index 1 is now at 0 and the one from index 2 at 1, each
    // with its own core and position.
    EXPECT_EQ(other->items[0].core, 1);
    EXPECT_EQ(other->items[0].left, 100);
    EXPECT_EQ(other->items[0].top, -4);
    EXPECT_EQ(other->items[0].link, "www.example.com");
    EXPECT_EQ(other->items[1].core, 0);
    EXPECT_EQ(other->items[1].left, 5);
    // The link moved along with its item, so index 1, where it was before saving, must have none.
    EXPECT_EQ(other->items[1].link, "");
    EXPECT_FALSE(other->items[2].used);
    for (const char* key : {"sound", "cursor.arrow", "cursor.link", "icon", "frame.style", "core.0", "core.1"})
        EXPECT_EQ(other->card->get(key), page->card->get(key)) << key;
}

TEST_F(ElectronicCard, OnlyARawPackUnderTheCardKeyIsACard) {
    std::vector<std::string> errors;
    // load accepts a file name as well as the enciphered text itself; the last case below uses the
    // text.
    const auto loads = [&](const std::string& source) {
        return answering({readpage(errors)}, [&] { return page->load(source); });
    };
    root.put("plain.exe", "no pack at all");
    EXPECT_FALSE(loads("C:\\plain.exe"));
    // Content of another kind, and content under another key.
    std::string packed, enciphered, error, copy;
    page->card->packex("ecard", packed, error);
    ASSERT_TRUE(tbtcrypttext(builtinkeys::cardkey, packed, enciphered, error, 1000, 1));
    // The cipher text is the right one here, but the "sec:" mark in front declares another kind of
    // content, so the correct key alone does not make it a card.
    ASSERT_TRUE(tmisc::buildcopy("", "sec:" + enciphered, copy, error, "program"));
    root.put("secure.exe", copy);
    EXPECT_FALSE(loads("C:\\secure.exe"));
    // Same content and settings as before, so the key is the one difference.
    ASSERT_TRUE(tbtcrypttext("another key", packed, enciphered, error, 1000, 1));
    EXPECT_FALSE(loads(enciphered));
    ASSERT_EQ(errors.size(), 3u);
    for (const std::string& e : errors)
        EXPECT_EQ(e, "Error\nUnknown format");
}

// An item is added first, so that there is something to be missing when the card comes up empty.
TEST_F(ElectronicCard, AWrongEditPasswordGivesAnEmptyCardAndTheFileLacksThePassword) {
    std::string error;
    ASSERT_TRUE(page->addanimation(1, 2, "picture", error));
    answering({type(editpassword), press(1)}, [&] { return page->protect(nullptr), true; });
    ASSERT_TRUE(page->isprotected());
    const std::string file = save(page);
    // The root reads the same file that was saved as C:\card.exe, and the typed password must not
    // occur in its bytes.
    EXPECT_EQ(root.get("card.exe").find(editpassword), std::string::npos);

    telectroniccard* other = make();
    std::vector<std::string> errors;
    // The steps follow the order of the dialogs: the password is typed and confirmed, then the
    // error page is read.
    answering({type("not the password"), press(1), readpage(errors)}, [&] { return other->load(file); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Error\nAccess Denied");
    EXPECT_FALSE(other->items[0].used);
    EXPECT_EQ(other->card->get("core.0"), "");
    // The refused page falls back to the defaults, hence the width of 400 again.
    EXPECT_EQ(other->cardwidth(), 400);
    // The right one opens it for editing; the entry again removes the protection.
    answering({type(editpassword), press(1)}, [&] { return other->load(file); });
    EXPECT_TRUE(other->items[0].used);
    // No dialog is answered here: on a protected card that is open for editing, the same call just
    // takes the password away.
    other->protect(nullptr);
    EXPECT_FALSE(other->isprotected());
}

TEST_F(ElectronicCard, OnlyWebAndMailAddressesAreLinks) {
    const struct {
        const char* link;
        const char* opened;
    } rows[] = {
        {"www.example.com", "http://www.example.com"},
        {"https://example.org/a", "https://example.org/a"},
        {"C:\\bin\\sh", ""},
        {"file:///etc/passwd", ""},
        {"http://*/uc.run?x", ""},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.link);
        EXPECT_EQ(telectroniccard::webaddress(r.link), r.opened);
    }
}

TEST_F(ElectronicCard, TheMusicFileStaysInTheTemporaryFolder) {
    // The title goes into the file name, so this one tries to climb out of the folder. TearDown
    // puts the old title back.
    apptitle = "..\\..\\x";
    const std::string name = page->musicfilename();
    EXPECT_EQ(name.rfind(makertempfolder(), 0), 0u) << name;
    // The search starts behind the folder, whose own path contains backslashes; one after it would
    // mean a further folder level.
    EXPECT_EQ(name.find('\\', makertempfolder().size()), std::string::npos) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".snd");
}

TEST_F(ElectronicCard, TheTickDecodesCoresAndTheSurfaceShowsTheItems) {
    tbitmapenhanced picture;
    picture.setsize(40, 30);
    picture.info.format = "BMP";
    std::string data, error;
    ASSERT_TRUE(saveimage(&picture, data, error));
    ASSERT_TRUE(page->addanimation(-10, 150, data, error)) << error;
    showandarrange();
    // The tick decodes the stored data into the core's image, which is checked below.
    page->tick();
    // The surface is the card without its frame, 400 and not 504.
    EXPECT_EQ(page->surface->clientwidth(), 400);
    EXPECT_EQ(page->surface->clientheight(), 400);
    ASSERT_NE(page->cores[0].image, nullptr);
    EXPECT_EQ(page->cores[0].image->width(), 40);
    EXPECT_EQ(page->itemat(0, 160), 0);
    // The picture is 40 wide and starts at -10, so it ends at 29. Position 35 would hit it if the
    // negative start were ignored.
    EXPECT_EQ(page->itemat(35, 160), -1);
}

} // namespace
} // namespace tolvex
