/*
 * Checks how a service address is chosen: a given option is used, else the environment variable if
 * it holds an http or https address with a host, else nothing. A variable that is refused leaves
 * an error in the log, while an unset or empty one is passed over silently.
 */
#include <gtest/gtest.h>

#include "app/entry/ServiceAddress.h"
#include "platform/sim/SimMac.h"

namespace qvt {
namespace {

struct AddressCase {
    const char* name;
    std::optional<std::string> option;
    std::optional<std::string> variable;
    // Empty when no source gives a usable address.
    std::optional<std::string> chosen;
    bool logsError;
};

const AddressCase kAddressCases[] = {
    {"NeitherGivesNothing", std::nullopt, std::nullopt, std::nullopt, false},
    {"TheVariable", std::nullopt, "http://127.0.0.1:8123", "http://127.0.0.1:8123", false},
    {"TheOptionWins", "https://feed.example.org/a.xml", "http://127.0.0.1:8123", "https://feed.example.org/a.xml",
     false},
    {"AnEmptyVariableIsUnset", std::nullopt, "", std::nullopt, false},
    {"AFileAddressIsIgnored", std::nullopt, "file:///etc/passwd", std::nullopt, true},
    {"TextThatIsNoAddressIsIgnored", std::nullopt, "127.0.0.1:8123", std::nullopt, true},
    {"AnAddressWithoutAHostIsIgnored", std::nullopt, "http://", std::nullopt, true},
    {"ALineBreakIsIgnored", std::nullopt, "http://a.example\n", std::nullopt, true},
};

class ServiceAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddressTest, TheOptionThenAValidVariable) {
    const AddressCase& c = GetParam();
    sim::SimMac mac;
    // An absent value leaves the variable unset, while "" really sets it to empty text, so the two
    // rows take different inputs to the same outcome.
    if (c.variable) mac.runtime.setEnvironment(std::string(kUpdateFeedVariable), *c.variable);
    Logger logger(mac.log, "Shell");
    EXPECT_EQ(chooseServiceAddress(c.option, mac.runtime, kUpdateFeedVariable, logger), c.chosen);
    // Compared in both directions, so a needless error fails the quiet rows.
    EXPECT_EQ(mac.log.contains(LogLevel::error, "QVT_UPDATE_FEED_URL is not an http or https address"), c.logsError);
}

INSTANTIATE_TEST_SUITE_P(Sources, ServiceAddressTest, testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qvt
