// Starts the built program in a folder of its own and reads back what its start-up fixed.
#include "support/programrun.h"

#include "core/general/tbt.h"
#include "core/startup/builtinkeys.h"

#include <sys/prctl.h>

namespace {

using namespace tolvex::programrun;

class programstart : public programfixture {};

TEST_F(programstart, temporaryfileargumentisreadanddeleted) {
    fs::path exe = install("prog/tolvex");
    writeall(temp() / "x", std::string("say \x01hi\x01"));
    ASSERT_EQ(run(exe, {"/MENU:temp:x"}), 0);
    auto v = values();
    EXPECT_EQ(v["activeswitch"], "/menu");
    EXPECT_EQ(v["switchargument"], "say \"hi\"");
    EXPECT_FALSE(fs::exists(temp() / "x"));
    EXPECT_EQ(v["allfreed"], "1");
    EXPECT_EQ(v["programstate"], "3");
    EXPECT_EQ(v["applicationicon"], "32x32");
    // The units started in their order, the framework's line put in front.
    EXPECT_EQ(v["components"], "Quillon Engine:3.00.26025 / 01FEB2012 - Virtual Control Management|"
                               "Network:3.00.54951 / 01FEB2012 - Network Management|"
                               "Clock:3.00.11122 / 01FEB2012 - Clock Management|");
    EXPECT_EQ(v["presencefile"], "C:\\tmp\\tolvex-" + std::to_string(getuid()) +
                                     "\\Orvel Vavuzeruvuz\\zr-presence.Tolvex." + std::to_string(lastpid) + ".txt");
}

TEST_F(programstart, temporaryargumentsoutsidethetemporaryfolderareneverread) {
    fs::path exe = install("prog/tolvex");
    writeall(root / "tmp" / "x", "outside");
    writeall(temp() / "a" / "b", "inner");
    for (std::string arg : {"/menu:temp:../x", "/menu:temp:a/b", "/menu:temp:", "/menu:temp:..", "/menu:temp:a\\b",
                            "/menu:host:..", "/menu:host:a\\b"}) {
        SCOPED_TRACE(arg);
        ASSERT_EQ(run(exe, {arg}), 0);
        auto v = values();
        EXPECT_EQ(v["activeswitch"], "/menu");
        EXPECT_EQ(v["switchargument"], "");
        EXPECT_EQ(v["hostlink"], "");
    }
    EXPECT_EQ(readall(root / "tmp" / "x"), "outside");
    EXPECT_EQ(readall(temp() / "a" / "b"), "inner");
}

TEST_F(programstart, switchesandmodes) {
    struct item {
        std::string exe, arg;
        bool marker;
        std::string activeswitch, standard, maywrite, installed, portable;
    };
    const item cases[] = {
        {"prog/tolvex", "/*menu", true, "/menu", "0", "0", "0", "0"},
        {"prog/tolvex", "hello", true, "", "1", "1", "0", "0"},
        {"prog/tolvex", "/nosuchswitch", true, "", "1", "1", "0", "0"},
        {"prog/tolvex", "", false, "/menu", "1", "0", "0", "0"},
        {"prog/a~b", "hello", false, "/menu", "1", "0", "0", "1"},
    };
    for (const item& c : cases) {
        SCOPED_TRACE(c.exe + " " + c.arg);
        std::error_code ec;
        fs::remove_all(settingsfolder(), ec);
        fs::path exe = install(c.exe);
        if (c.marker) currentmarker(exe.stem().string());
        ASSERT_EQ(run(exe, c.arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.arg}), 0);
        auto v = values();
        EXPECT_EQ(v["activeswitch"], c.activeswitch);
        EXPECT_EQ(v["standardinstance"], c.standard);
        EXPECT_EQ(v["maywrite"], c.maywrite);
        EXPECT_EQ(v["isinstalled"], c.installed);
        EXPECT_EQ(v["isportable"], c.portable);
        EXPECT_EQ(v["allfreed"], "1");
    }
}

TEST_F(programstart, aprogramnamedsetuprunssetup) {
    ASSERT_EQ(run(install("prog/setup_x"), {}), 0);
    EXPECT_EQ(values()["activeswitch"], "/setup");
    EXPECT_EQ(values()["window"].substr(0, 7), "600x480");
}

TEST_F(programstart, portablemarkermakesaportablerun) {
    fs::path exe = install("usb/tolvex");
    writeall(root / "usb/Orvel Vavuzeruvuz/System/Critical/Settings/tolvex.portable", "");
    ASSERT_EQ(run(exe, {"/menu"}), 0);
    EXPECT_EQ(values()["isportable"], "1");
}

TEST_F(programstart, packedcopyrefusesaswitchitdoesnotcarry) {
    const std::string settings = "$system$.switch: /bogus\r\n";
    fs::path exe = install("prog/tolvex", tolvex::packmarker() + le32(uint32_t(settings.size())) + settings + le32(0));
    // "/bogus" is no program of the catalogue: the program stops by itself after its message,
    // before the event loop, and says it failed.
    const fs::path messages = root / "messages.txt";
    EXPECT_EQ(run(exe, {}, false, messages), 1);
    EXPECT_NE(readall(messages).find("\"/bogus\" not available"), std::string::npos) << readall(messages);
    EXPECT_FALSE(fs::exists(state));
    // A typed switch that the copy does not carry is the one named.
    EXPECT_EQ(run(exe, {"/Nosuch:x"}, false, messages), 1);
    EXPECT_NE(readall(messages).find("\"/Nosuch:x\" not available"), std::string::npos) << readall(messages);
}

// The children of this test process, orphans included (it is their subreaper).
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = readall(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid() && state != 'Z') found.push_back(std::stoi(name));
    }
    return found;
}

TEST_F(programstart, unpackmodebuildsaprogramcopycarryingtheenciphereddata) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); // the copy outlives the qvd that starts it
    fs::path exe = install("prog/qvd");
    const std::string data = std::string("clock data\0\x01\xFF", 13) + std::string(3000, 'z');
    writeall(root / "prog/qvd.pay", data);
    ASSERT_EQ(run(exe, {"/pay"}, false), 0);
    EXPECT_EQ(values()["dial"], "0"); // unpack mode builds no clock

    const fs::path copy = root / "prog/tolvex.exe";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);
    // The program is large: its bytes are compared on disk, and only the packs are read.
    size_t programsize = 0, ownsize = 0;
    const std::string pack = packpart(copy, programsize);
    packpart(exe, ownsize);
    ASSERT_NE(programsize, std::string::npos);
    ASSERT_NE(ownsize, std::string::npos);
    // The program's own bytes, unchanged, its own pack replaced.
    EXPECT_EQ(programsize, ownsize);
    EXPECT_TRUE(sameprefix(copy, exe, ownsize));
    std::string settings, payload;
    ASSERT_TRUE(tolvex::readappendedpack(pack, settings, payload));
    EXPECT_EQ(settings, "");
    ASSERT_EQ(payload.substr(0, 4), "pay:");
    std::string plain, error;
    ASSERT_TRUE(tolvex::tbtcrypttext(tolvex::builtinkeys::packkey, payload.substr(4), plain, error, 1000, 0)) << error;
    EXPECT_TRUE(plain == data);

    // The copy was started and runs as a plain program: its data is no packed document.
    std::vector<pid_t> started = children();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(started[0]) + "/exe"), copy);
    EXPECT_EQ(finish(started[0], true), 0);
    EXPECT_EQ(values()["standardinstance"], "1");
    EXPECT_EQ(values()["allfreed"], "1");
}

TEST_F(programstart, unpackmodeunderawrongnameorwithoutdatastops) {
    const struct {
        std::string exe;
        bool data;
        std::string message;
        int status; // a wrong name is a fatal stop; a missing payload only an error box
    } cases[] = {
        {"a/tolvex", true, "Destination name in collision with source", 1},
        {"b/other", true, "Source name not true", 1},
        {"c/qvd", false, "File not found - qvd.pay", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        fs::path exe = install(c.exe);
        if (c.data) writeall(exe.parent_path() / "qvd.pay", "data");
        const fs::path messages = root / "messages.txt";
        EXPECT_EQ(run(exe, {"/pay"}, false, messages), c.status);
        EXPECT_NE(readall(messages).find(c.message), std::string::npos) << readall(messages);
        EXPECT_FALSE(fs::exists(exe.parent_path() / "tolvex.exe"));
    }
}

} // namespace
