#include "core/services/filedialogs.h"

#include "tests/support/processstate.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

class FiledialogsTest : public frameworktest {
protected:
    void TearDown() override {
        setfiledialoganswer(nullptr);
        frameworktest::TearDown();
    }
};

TEST_F(FiledialogsTest, TheSystemOpenDialogGoesThroughOurOwn) {
    const struct {
        const char* name;
        std::string filter;
        int index;
        std::string path, initialfolder;
        bool accept;
        std::string answer;
        // What the dialog saw, then the outcome.
        std::string formats, startpath;
        bool result;
        std::string after;
    } rows[] = {
        {"pairs become format lines", "Sounds|*.wav;*.mid|Wave (*.wav)|*.wav|", 1, "C:\\a\\old.wav", "", true,
         "C:\\b\\new.mid", "Sounds (*.wav;*.mid)\r\nWave (*.wav) (*.wav)", "C:\\a\\old.wav", true, "C:\\b\\new.mid"},
        {"a name without masks is left out", "Only|", 1, "x.wav", "", true, "C:\\y.wav", "", "x.wav", true,
         "C:\\y.wav"},
        {"the initial folder's folder part starts it", "A|*.a", 1, "C:\\a\\old.wav", "D:\\music\\list.txt", true,
         "C:\\z.wav", "A (*.a)", "D:\\music\\old.wav", true, "C:\\z.wav"},
        {"cancelled: the path is kept", "A|*.a", 1, "C:\\a\\old.wav", "", false, "C:\\z.wav", "A (*.a)",
         "C:\\a\\old.wav", false, "C:\\a\\old.wav"},
        {"an empty answer counts as cancelled", "A|*.a", 1, "C:\\a\\old.wav", "", true, "", "A (*.a)", "C:\\a\\old.wav",
         false, "C:\\a\\old.wav"},
        {"the chosen name keeps its case", "A|*.a", 1, "", "", true, "C:\\Sounds\\Bell.wav", "A (*.a)", "", true,
         "C:\\Sounds\\Bell.wav"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string formats, startpath;
        setfiledialoganswer([&](bool save, const std::string& f, std::string& path) {
            EXPECT_FALSE(save);
            formats = f;
            startpath = path;
            path = r.answer;
            return r.accept;
        });
        std::string path = r.path;
        EXPECT_EQ(systemopendialog("", r.filter, path, r.index, r.initialfolder), r.result);
        EXPECT_EQ(formats, r.formats);
        EXPECT_EQ(startpath, r.startpath);
        EXPECT_EQ(path, r.after);
    }
}

} // namespace
} // namespace tolvex
