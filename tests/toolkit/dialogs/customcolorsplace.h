// The custom colours file in a fresh temporary drive C: for the length of a test, with the
// data folder set and writing allowed; what a test writes there and reads back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/io/tio.h"
#include "core/services/getters.h"
#include "core/startup/programvalues.h"
#include "toolkit/dialogs/customcolors.h"

namespace tolvex::testing {

struct customcolorsplace {
    std::string native, oldroot, saveddataroot;
    bool hadroot = false, savedmaywrite = false;

    void makeplace() {
        char pattern[] = "/tmp/tolvex-colors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        native = pattern;
        const char* old = std::getenv("TOLVEX_ROOT");
        hadroot = old != nullptr;
        if (old) oldroot = old;
        setenv("TOLVEX_ROOT", native.c_str(), 1);
        saveddataroot = dataroot;
        savedmaywrite = maywrite;
        dataroot = "C:\\data\\";
        maywrite = true;
    }
    void removeplace() {
        dataroot = saveddataroot;
        maywrite = savedmaywrite;
        if (hadroot)
            setenv("TOLVEX_ROOT", oldroot.c_str(), 1);
        else
            unsetenv("TOLVEX_ROOT");
        std::error_code ec;
        std::filesystem::remove_all(native, ec);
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
};

} // namespace tolvex::testing
