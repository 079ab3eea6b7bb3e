#include "core/general/protectdata.h"

#include "core/startup/folders.h"
#include "platform/sys/paths.h"
#include "tests/support/processstate.h"
#include "tests/support/temproot.h"

#include <filesystem>
#include <sys/stat.h>

namespace tolvex {
namespace {

class ProtectData : public frameworktest {
protected:
    testsupport::temporaryroot root;
    std::string keyfile() const {
        std::string n;
        plat::sys::tonative(settingsfolder() + protectkeyname, n);
        return n;
    }
};

TEST_F(ProtectData, RoundTripsUnderOneKeyAndRefusesOtherData) {
    std::string plain;
    EXPECT_FALSE(unprotectdata("anything", plain)); // no key yet, and none is made by reading
    EXPECT_FALSE(std::filesystem::exists(keyfile()));
    std::string a, b;
    ASSERT_TRUE(protectdata("pass word", a));
    ASSERT_TRUE(protectdata("pass word", b));
    EXPECT_NE(a, b); // a fresh seed each time
    EXPECT_EQ(a.find("pass word"), std::string::npos);
    EXPECT_TRUE(isprotecteddata(a));
    EXPECT_FALSE(isprotecteddata("old-pw"));
    for (const std::string* p : {&a, &b}) {
        EXPECT_TRUE(unprotectdata(*p, plain));
        EXPECT_EQ(plain, "pass word");
    }
    for (const std::string& bad : {std::string(), std::string("old plain text"), a.substr(0, a.size() / 2)}) {
        EXPECT_FALSE(unprotectdata(bad, plain));
        EXPECT_EQ(plain, "");
    }
    // Another key (another user's, or a replaced one) does not read it.
    std::filesystem::remove(keyfile());
    ASSERT_TRUE(protectdata("x", b));
    EXPECT_FALSE(unprotectdata(a, plain));
    struct stat st {};
    ASSERT_EQ(::stat(keyfile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

} // namespace
} // namespace tolvex
