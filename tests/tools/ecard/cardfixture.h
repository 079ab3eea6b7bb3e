// The electronic card page on the headless back end inside a temporary root: the page made
// as a new card (editing mode), saving a card program, and item records for the card data.
#pragma once

#include "tools/ecard/electroniccard.h"

#include "core/containers/tdynamicvars.h"
#include "core/general/generalroutines.h"
#include "core/startup/programvalues.h"
#include "tests/support/temproot.h"
#include "tests/toolkit/factory/pagefixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tolvex::testing {

inline const std::string editpassword = "Osprey-Lantern-5530";

class ElectronicCard : public pagetest {
protected:
    testsupport::temporaryroot root;
    std::string savedpayload = packedpayload, savedargument = switchargument, savedtitle = apptitle;
    telectroniccard* page = nullptr;

    void SetUp() override {
        pagetest::SetUp();
        packedpayload.clear();
        switchargument.clear();
        form->addcontrol(nullptr, "pages", "", 3);
        page = make();
    }
    void TearDown() override {
        form.reset();
        packedpayload = savedpayload;
        switchargument = savedargument;
        apptitle = savedtitle;
        pagetest::TearDown();
    }
    telectroniccard* make() {
        telectroniccard* card = telectroniccard::create(form.get());
        EXPECT_NE(card, nullptr);
        card->programbytes = "program bytes of a test";
        card->tipspending = false; // the tips page is a modal window
        return card;
    }
    // The card saved as a program file, its name.
    std::string save(telectroniccard* card) {
        const std::string name = "C:\\card.exe";
        EXPECT_TRUE(card->saveas(name));
        return name;
    }
    static std::string records(std::initializer_list<int> fields) {
        std::string out;
        for (int f : fields)
            out += inttobytes(f);
        return out;
    }
};

} // namespace tolvex::testing
