#include "toolkit/dialogs/urldlg.h"

#include "core/general/numbers.h"
#include "core/startup/programvalues.h"
#include "net/client/clientredirect.h"
#include "tests/net/netfixture.h"

namespace tolvex {
namespace {

class UrlDialog : public testing::nettest {
protected:
    void SetUp() override {
        nettest::SetUp();
        saved = useragent;
        useragent = "Tolvex/1.0 (\r\nX: y)";
        dlg = geturldlg();
    }
    void TearDown() override {
        delete urldlgslot;
        useragent = saved;
        nettest::TearDown();
    }
    turldlg* dlg = nullptr;
    std::string saved;
};

TEST_F(UrlDialog, TheClientIsSetUpAtCreation) {
    ASSERT_NE(dlg->client, nullptr);
    EXPECT_EQ(dlg->client->sizelimit, int64_t{10240000} * fixedone);
    EXPECT_TRUE(dlg->client->callerbuilder != nullptr);
    EXPECT_EQ(dlg->resultcode, 904);
    EXPECT_EQ(dlg->progresscaption, "Progress");
    EXPECT_TRUE(dlg->canopen());
}

TEST_F(UrlDialog, TheRequestIsTheStandardOneOrTheTemplate) {
    const std::string agent = tclientbasic::useragent(); // header-safe
    EXPECT_EQ(agent.find('\r'), std::string::npos);
    struct requestcase {
        const char* what;
        std::string templ, expected;
    };
    const requestcase cases[] = {
        {"standard", "",
         "GET /x HTTP/1.0\r\nAccept: */*\r\nAccept-Language: en-us\r\nUser-Agent: " + agent + "\r\nHost: h\r\n\r\n"},
        {"own host kept", "GET /y HTTP/1.0\r\nHost: mine\r\n\r\n",
         "GET /y HTTP/1.0\r\nHost: mine\r\nUser-Agent: " + agent + "\r\n\r\n"},
        {"blank host filled", "GET /y HTTP/1.0\r\nHost: \r\nUser-Agent: me\r\n\r\n",
         "GET /y HTTP/1.0\r\nHost: h\r\nUser-Agent: me\r\n\r\n"},
    };
    for (const requestcase& c : cases) {
        SCOPED_TRACE(c.what);
        dlg->requesttemplate = c.templ;
        std::string request;
        dlg->buildrequest(nullptr, "/x", request, "h");
        EXPECT_EQ(request, c.expected);
    }
    dlg->requesttemplate.clear();
}

TEST_F(UrlDialog, ControlBytesMarkAnAddressUnsafe) {
    const std::pair<std::string, bool> cases[] = {
        {"http://h/a", false},        {"http://h/a b~", false}, {"http://h/\xE9", false},
        {"http://h/a\r\nX: y", true}, {"http://h/a\n", true},   {std::string("http://h/\0", 10), true},
        {"http://h/\t", true},        {"http://h/\x7F", true},  {"", false},
    };
    for (const auto& [address, unsafe] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(turldlg::hascontrolbytes(address), unsafe);
    }
}

TEST_F(UrlDialog, TheProgressLabelCountsOnceABytesArrived) {
    EXPECT_EQ(turldlg::progresstext("Progress", 0), "Progress");
    EXPECT_EQ(turldlg::progresstext("Progress", fixedone - 1), "Progress");
    EXPECT_EQ(turldlg::progresstext("Progress", fixedone), "Progress - 1 b");
    EXPECT_EQ(turldlg::progresstext("Progress", 1234567 * fixedone), "Progress - 1,234,567 b");
}

} // namespace
} // namespace tolvex
