// The custom colours file in a fresh temporary drive C: for the length of a test, with the
// data folder set and writing allowed; what a test writes there and reads back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "tests/support/temproot.h"
#include "toolkit/dialogs/customcolors.h"

namespace tolvex::testing {

struct customcolorsplace {
    std::string native, saveddataroot;
    bool savedmaywrite = false;

    void makeplace() {
        folder.emplace();
        native = folder->path();
        saveddataroot = dataroot;
        savedmaywrite = maywrite;
        dataroot = "C:\\data\\";
        maywrite = true;
    }
    void removeplace() {
        dataroot = saveddataroot;
        maywrite = savedmaywrite;
        folder.reset();
    }
    static void writefile(std::string text) {
        std::string error;
        ASSERT_TRUE(getio()->savefile(tcustomcolors::filename(), text, error)) << error;
    }
    static std::string readfile() {
        std::string data, error;
        getio()->loadfile(tcustomcolors::filename(), data, error);
        return data;
    }

private:
    std::optional<testsupport::temporaryroot> folder;
};

} // namespace tolvex::testing
