/*
 * Starts eight threads that ask for the imaging service together and checks that they share one
 * object and one blend table, built a single time. A separate test then destroys a service of its
 * own and checks that its print image goes while a neighbouring file stays. That test points the
 * global dataroot at the fixture's drive and must put it back.
 */
#include "imaging/services/tccs.h"

#include "core/startup/folders.h"
#include "core/startup/programvalues.h"
#include "support/processstate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <thread>
#include <vector>

namespace tolvex {
namespace {

class ImageServices : public frameworktest {};

TEST_F(ImageServices, OneObjectForEveryThreadAndTheBlendTableBuiltOnce) {
    std::vector<tccs*> seen(8, nullptr);
    std::vector<const uint8_t*> tables(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only slot i of vectors sized beforehand, so no lock is needed; the joins
    // must precede the first read.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            seen[i] = getimaging();
            tables[i] = seen[i]->blendtable();
        });
    for (auto& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(tables[i], tables[0]);
    }
    EXPECT_EQ(seen[0]->blend().buildcount(), 1);
    EXPECT_EQ(blendtable(), tables[0]);
}

class ImageServicesPrintImage : public frameworkroottest {};

TEST_F(ImageServicesPrintImage, TheServiceDeletesItsPrintImageWhenItGoes) {
    const std::string saved = dataroot;
    dataroot = "C:\\";
    const std::string file = tccs::printimagefile();
    EXPECT_EQ(file, "C:\\" + makername + "\\System\\Critical\\Temp\\tolvex-printimage.bmp");
    put(makername + "/System/Critical/Temp/tolvex-printimage.bmp", "BM");
    put(makername + "/System/Critical/Temp/other.bmp", "BM");
    delete new tccs;
    EXPECT_FALSE(std::filesystem::exists(n(makername + "/System/Critical/Temp/tolvex-printimage.bmp")));
    EXPECT_TRUE(std::filesystem::exists(n(makername + "/System/Critical/Temp/other.bmp")));
    dataroot = saved;
}

} // namespace
} // namespace tolvex
