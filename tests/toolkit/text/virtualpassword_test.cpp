/*
 * Checks that the password box shows mask characters in place of its text and keeps that text away
 * from the clipboard, the settings file and the scheme. The drawing is compared with a picture
 * built from the empty box, commands are tried through the form's shortcuts and the context menu,
 * and a bound box is followed from its slot to the written file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/settings/storage.h"
#include "platform/sys/paths.h"
#include "tests/toolkit/text/textfixture.h"
#include "toolkit/fonts/fontmap.h"
#include "toolkit/look/appearance.h"
#include "toolkit/text/virtualedit.h"

namespace tolvex {
namespace {

class VirtualPassword : public testing::texttest {};

TEST_F(VirtualPassword, TenCharactersDrawTenMaskCharacters) {
    auto* box = make<tvirtualpassword>("password", "", 200, 20);
    ASSERT_NE(box, nullptr);
    // The expected picture: the empty box with ten "#" drawn where the box puts its text.
    form->repaintwindow();
    const int cw = box->clientwidth(), ch = box->clientheight();
    // Copying the empty box first brings in its border and background, so that the text is all the
    // comparison can differ in.
    plat::bitmap golden(cw, ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            golden.setpixel(x, y, pixel(box, x, y));
    plat::canvas canvas(golden);
    canvas.font = standardcolors.fontmap->font;
    canvas.font.color = standardcolors.font;
    // A clear brush keeps the copied background behind the mask characters.
    canvas.brush.style = plat::brushstyle::clear;
    // The row is centred by the font's height: a box 20 high and a font 16 high put it at y = 2.
    canvas.textrect({2, 0, cw - 2, ch}, 2, (ch - standardcolors.fontmap->maxheight) / 2, "##########");
    box->settext("s3cr3t-pwd");
    form->repaintwindow();
    int differing = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            if (pixel(box, x, y) != golden.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(box->contenttext(), "##########\r\n");
    box->setmaskchar('*');
    EXPECT_EQ(box->contenttext(), "**********\r\n");
}

TEST_F(VirtualPassword, ItCanBeNeitherCutNorCopied) {
    auto* box = make<tvirtualpassword>("password");
    ASSERT_NE(box, nullptr);
    box->settext("secret");
    // This known text would be replaced if a refused command copied after all, and it makes Paste
    // available in the menu.
    plat::win::setclipboardtext("clip");
    EXPECT_FALSE(box->cancut());
    EXPECT_FALSE(box->cancopy());
    EXPECT_FALSE(box->cancopyall());
    EXPECT_FALSE(box->caneditinwindow());
    focus(box);
    EXPECT_FALSE(form->shortcut("CTRL+C"));
    EXPECT_FALSE(form->shortcut("CTRL+T"));
    EXPECT_EQ(clipboard(), "clip");
    std::vector<int> shown;
    during({[&] {
               shown = enabledcodes();
               press(XK_Escape);
           }},
           [&] {
               click(at(box, 10, 5), plat::win::mousebutton::right);
               return 0;
           });
    EXPECT_EQ(shown, (std::vector<int>{3, 4, 5, 6})); // Paste, Delete, Upper and Lower Case
}

TEST_F(VirtualPassword, ABoundPasswordIsASecretSlotKeptOutOfFilesAndSchemes) {
    constexpr int slot = 900;
    auto* box = dynamic_cast<tvirtualpassword*>(
        form->newcontrol("password", "", "", "", placeleft, nullptr, {}, slot, tvirtualstorage::typetext));
    ASSERT_NE(box, nullptr);
    // Asked for as text, the slot is made secret by the password box.
    EXPECT_EQ(store->slottype(slot), tvirtualstorage::typesecret);
    const std::string before = store->fullblock();
    const std::string secret = "Zq7-unlikely-bytes";
    box->settext(secret);
    store->changed(); // Apply: phase 1 writes the box into its slot
    EXPECT_EQ(store->gettext(slot), secret);
    EXPECT_EQ(store->fullblock(), before); // the scheme has no record of it
    EXPECT_EQ(store->schemetext().find(secret), std::string::npos);

    const std::string path = ::testing::TempDir() + "tolvex-password-settings.dat";
    std::string error, syspath;
    ASSERT_TRUE(plat::sys::fromnative(path, syspath));
    ASSERT_TRUE(store->writefile(syspath, true, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // An empty file would pass both searches without proving anything.
    ASSERT_FALSE(bytes.str().empty());
    EXPECT_EQ(bytes.str().find(secret), std::string::npos);
    // A fragment is searched for too, to catch a secret that was stored broken up.
    EXPECT_EQ(bytes.str().find("unlikely"), std::string::npos);
    std::remove(path.c_str());
    EXPECT_EQ(box->contenttext(), std::string(secret.size(), '#') + "\r\n");
}

} // namespace
} // namespace tolvex
