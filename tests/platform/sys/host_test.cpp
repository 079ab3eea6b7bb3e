/*
 * Checks what the platform layer reports about the machine and process: names, network interfaces,
 * heap figures, random numbers, drives, special folders and the program's own path. Results that
 * vary between machines are tested by relations, such as committed memory being at least the
 * allocated memory, and not by fixed values. The drive and folder tests use a temporary root as
 * drive C: and steer the lookup through environment variables, which are shared by the whole
 * process.
 */
#include "platform/sys/drives.h"
#include "platform/sys/folders.h"
#include "platform/sys/host.h"
#include "platform/sys/random.h"

#include "support/temproot.h"

#include <memory>
#include <sys/stat.h>

namespace {

using namespace plat::sys;

TEST(host, namesAndInterfaces) {
    EXPECT_FALSE(username().empty());
    EXPECT_FALSE(hostname().empty());
    bool loopback = false;
    for (auto& i : interfaces())
        if (i.loopback) {
            // At least one loopback interface must turn up, and each one found must meet the
            // checks below.
            loopback = true;
            EXPECT_EQ(i.address, 0x0100007Fu) << i.name; // 127.0.0.1, first octet low
            EXPECT_EQ(i.netmask & 0xFF, 0xFFu);
            EXPECT_TRUE(i.up);
        }
    EXPECT_TRUE(loopback);
    EXPECT_GT(systemuptimems(), 0);
}

TEST(host, heapFiguresSeeAnAllocation) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no figures for mallinfo2";
#endif
    heapfigures before = heap();
    // The block is 8 MiB, large enough to stand out from small allocations made between the two
    // readings. It is still owned when the second reading is taken.
    auto block = std::make_unique<char[]>(8 << 20);
    block[0] = 1;
    heapfigures after = heap();
    EXPECT_GE(after.allocated, before.allocated + (8 << 20));
    EXPECT_GE(after.committed, after.allocated);
    // The derived figures must agree exactly with the ones they are computed from, so all of them
    // have to belong to the same reading.
    EXPECT_EQ(after.uncommitted, after.addressspace - after.committed);
    EXPECT_EQ(after.freebig, after.free - after.freesmall);
    EXPECT_GE(after.overhead, 0);
}

TEST(host, theAddressSpaceIsTheProcessVirtualSize) {
    EXPECT_GT(virtualsize(), 0);
    EXPECT_GE(heap().addressspace, heap().committed);
}

TEST(random, sameSeedSameSequenceAndBounds) {
    uniformrandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint64_t x = a.next64();
        EXPECT_EQ(x, b.next64());
        // A single differing value in 100 draws is enough, since two seeds may agree by chance on
        // one draw.
        differs |= x != c.next64();
    }
    EXPECT_TRUE(differs);
    int counts[10] = {};
    for (int i = 0; i < 100000; ++i) {
        uint32_t v = a.below(10);
        ASSERT_LT(v, 10u);
        // 100000 draws over ten values give about 10000 each, with a standard deviation near 95,
        // so the margin of 600 below is about six deviations.
        ++counts[v];
        // Both bounds of between can occur, whereas below and unit leave out their upper end.
        int32_t w = a.between(100, 149);
        ASSERT_GE(w, 100);
        ASSERT_LE(w, 149);
        double u = a.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    for (int k : counts)
        EXPECT_NEAR(k, 10000, 600); // seeded, so this never varies between runs
    // An empty range gives 0, so a caller may pass the size of an empty list without a division by
    // zero.
    EXPECT_EQ(a.below(0), 0u);
    EXPECT_EQ(a.between(5, 5), 5);
    EXPECT_EQ(a.between(7, 6) >= 6, true);
    // The free functions share one generator, so seeding it again must replay the same draw.
    seedrandom(9);
    uint32_t first = randombelow(1000000);
    seedrandom(9);
    EXPECT_EQ(randombelow(1000000), first);
}

class machine : public testsupport::temproottest {};

TEST_F(machine, driveCIsTheFixedRoot) {
    EXPECT_EQ(driveletters().substr(0, 1), "C");
    driveinfo c;
    // A lower-case letter is accepted, and the answer carries the upper-case one.
    ASSERT_TRUE(getdrive('c', c));
    EXPECT_EQ(c.letter, 'C');
    EXPECT_EQ(c.kind, drivekind::fixed);
    EXPECT_EQ(c.native, root);
    driveinfo again;
    getdrive('C', again);
    // The serial has to stay the same between queries, whichever case the letter was given in.
    EXPECT_EQ(c.serial, again.serial);
    EXPECT_TRUE(driveready('C'));
    EXPECT_FALSE(driveready('1'));
    for (auto& d : drives()) {
        if (d.letter != 'C') {
            EXPECT_EQ(d.kind, drivekind::removable);
        }
    }
}

// Follows each special folder from the environment and the user-dirs file to a C: path. The order
// matters: later expectations depend on the variables set just before them.
TEST_F(machine, specialFoldersFollowXdg) {
    put("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                       "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    std::string oldhome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", n("home").c_str(), 1);
    // With these unset, the lookup falls back to .config and .local/share below HOME, which is
    // where the prepared file lies.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    const char* oldruntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the setenv below may invalidate the pointer.
    std::string keepruntime = oldruntime ? oldruntime : "";
    setenv("XDG_RUNTIME_DIR", n("run").c_str(), 1);
    std::filesystem::create_directory(n("run"));

    EXPECT_EQ(getspecialfolder(specialfolder::desktop), "C:\\home\\Schreibtisch\\");
    EXPECT_EQ(getspecialfolder(specialfolder::music), "C:\\home\\Musik\\");
    // The prepared file has no entry for documents, so the default name below HOME is used.
    EXPECT_EQ(getspecialfolder(specialfolder::documents), "C:\\home\\Documents\\");
    EXPECT_EQ(getspecialfolder(specialfolder::appdata), "C:\\home\\.local\\share\\");
    EXPECT_EQ(getspecialfolder(specialfolder::startup), "C:\\home\\.config\\autostart\\");
    setenv("XDG_DATA_HOME", n("data").c_str(), 1);
    EXPECT_EQ(getspecialfolder(specialfolder::programs), "C:\\data\\");
    EXPECT_EQ(getspecialfolder(specialfolder::fonts), ""); // /usr/share/fonts lies outside this drive C:

    std::string temp = getspecialfolder(specialfolder::temp);
    EXPECT_EQ(temp, "C:\\run\\tolvex\\");
    struct stat st {};
    ASSERT_EQ(stat(n("run/tolvex").c_str(), &st), 0);
    // The call has created the folder itself, open to its owner alone, so that other users cannot
    // read temporary files.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A runtime folder outside drive C: is passed over for the drive's own "tmp" folder.
    setenv("XDG_RUNTIME_DIR", "/run/elsewhere", 1);
    const char* oldtmp = std::getenv("TMPDIR");
    std::string keeptmp = oldtmp ? oldtmp : "";
    // TMPDIR points outside drive C: as well, so neither variable offers a usable folder.
    setenv("TMPDIR", "/var/elsewhere", 1);
    // The user id in the name keeps the folders of several users apart, as "tmp" is shared, unlike
    // a runtime folder.
    EXPECT_EQ(tempfolder(), "C:\\tmp\\tolvex-" + std::to_string(getuid()) + "\\");
    if (oldtmp)
        setenv("TMPDIR", keeptmp.c_str(), 1);
    else
        unsetenv("TMPDIR");

    setenv("HOME", oldhome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    if (oldruntime)
        setenv("XDG_RUNTIME_DIR", keepruntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(machine, ownExecutable) {
    // Without a root, drive C: is the whole file system, so the running program has a C: path
    // although it lies outside the temporary folder.
    unsetenv("TOLVEX_ROOT");
    rootchanged();
    std::string exe = exepath();
    EXPECT_EQ(exe.substr(0, 3), "C:\\");
    EXPECT_NE(exe.find("test_platform"), std::string::npos);
    EXPECT_GT(exesize(), 0);
}

} // namespace
