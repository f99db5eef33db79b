// Store choice: the values of ZKT_DATABASE, and the messages of a server that cannot be used.
#include "tests/runtime/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

struct ConfigCase {
    const char* name;
    const char* value;
    bool accepted;
};

const ConfigCase kConfigCases[] = {
    {"Unset", nullptr, true},
    {"Empty", "", true},
    {"Uri", "postgresql://zkt:secret@db.example/app", true},
    {"ShortUri", "postgres:///app?host=/tmp", true},
    {"KeywordString", "host=/tmp dbname=app user=zkt", true},
    {"KeywordStringWithSpaces", "  dbname = app", true},
    {"OtherScheme", "mysql://db.example/app", false},
    {"PlainWord", "CUST", false},
    {"FilePath", "/var/data/app.db", false},
    {"UnknownKeyword", "colour=blue", false},
    {"UnclosedQuote", "dbname='app", false},
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigCaseTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigCaseTest, AcceptsOnlyStoreChoices) {
    std::string error;
    int rc = storeConfigure(GetParam().value, error);
    EXPECT_EQ(rc, GetParam().accepted ? 0 : -1) << error;
    if (!GetParam().accepted) {
        EXPECT_NE(error.find("ZKT_DATABASE"), std::string::npos);
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
    storeConfigure(nullptr, error);
}

INSTANTIATE_TEST_SUITE_P(Values, ConfigCaseTest, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& i) {
                             return i.param.name;
                         });

// Opening with `database` fails; the message.
std::string openFailure(const std::string& database) {
    std::string error;
    EXPECT_EQ(storeConfigure(database.c_str(), error), 0) << error;
    auto store = storeOpen("CUST", customers("CUST"), error);
    EXPECT_FALSE(store);
    storeConfigure(nullptr, error);
    return error;
}

class ServerFailure : public InTempDir {};

TEST_F(ServerFailure, AbsentServerIsNamedWithoutPassword) {
    std::string socketDir = dir() + "/nothing-here";
    std::string error =
        openFailure("postgresql://zkt:Sesame99@/zkttest?host=" + socketDir + "&password=Other77");
    EXPECT_NE(error.find("data file CUST"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot connect to zkttest on " + socketDir), std::string::npos)
        << error;
    EXPECT_EQ(error.find("Sesame99"), std::string::npos) << error;
    EXPECT_EQ(error.find("Other77"), std::string::npos) << error;
    error = openFailure("host=" + socketDir + " dbname=zkttest password=Sesame99");
    EXPECT_NE(error.find("cannot connect to zkttest on " + socketDir), std::string::npos)
        << error;
    EXPECT_EQ(error.find("Sesame99"), std::string::npos) << error;
}

TEST_F(ServerFailure, WrongPasswordIsRefusedWithoutShowingIt) {
    std::string conninfo = serverConninfo();
    if (conninfo.empty()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    std::string right = conninfo.substr(conninfo.find("password=") + 9);
    std::string wrong = conninfo.substr(0, conninfo.find("password=")) + "password=Wrong1234";
    std::string error = openFailure(wrong);
    EXPECT_NE(error.find("cannot connect to"), std::string::npos) << error;
    EXPECT_NE(error.find("password authentication failed"), std::string::npos) << error;
    EXPECT_EQ(error.find("Wrong1234"), std::string::npos) << error;
    EXPECT_EQ(error.find(right), std::string::npos) << error;
}

} // namespace
