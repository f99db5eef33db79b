// Store choice: the values of ZKT_DATABASE, and the messages of a server that cannot be used.
#include "tests/store/store_testing.h"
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
    EXPECT_NE(error.find("cannot connect to zkttest on " + socketDir), std::string::npos) << error;
    EXPECT_EQ(error.find("Sesame99"), std::string::npos) << error;
    EXPECT_EQ(error.find("Other77"), std::string::npos) << error;
    error = openFailure("host=" + socketDir + " dbname=zkttest password=Sesame99");
    EXPECT_NE(error.find("cannot connect to zkttest on " + socketDir), std::string::npos) << error;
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

// Connection strings that hide their passwords badly: none may show in a
// message, as written or as read. Each names a server that is not there.
struct HostileCase {
    const char* name;
    const char* value;
    std::vector<std::string> secrets;
};

const HostileCase kHostileCases[] = {
    {"AtInPassword", "postgresql://u:pa@S3CRET@localhost:1/db", {"pa@S3CRET", "S3CRET"}},
    {"EncodedKey", "postgresql://u@localhost:1/db?pass%77ord=S3CRET", {"S3CRET"}},
    {"EncodedPassword", "postgresql://u:S3%43RET@localhost:1/db", {"S3%43RET", "S3CRET"}},
    {"EncodedSeparators",
     "postgresql://u:p%40ss%3Aw%2Fo%3Frd%25x%26y%3Dz@localhost:1/db",
     {"p%40ss%3Aw%2Fo%3Frd%25x%26y%3Dz", "p@ss:w/o?rd%x&y=z"}},
    {"ColonsInPassword", "postgresql://u:pw:S3:CRET@localhost:1/db", {"pw:S3:CRET", "S3:CRET"}},
    {"SlashInPassword", "postgresql://u:S3/CRET@localhost:1/db", {"S3/CRET", "CRET"}},
    {"QuotesInPassword", "postgresql://u:\"S3'CRET\"@localhost:1/db", {"S3'CRET"}},
    {"TwoPasswordParameters",
     "postgresql://u@localhost:1/db?password=S3CRET&password=OTHER9",
     {"S3CRET", "OTHER9"}},
    {"AmpersandAndEquals",
     "postgresql://u@localhost:1/db?password=S3%26C%3DRET&sslmode=disable",
     {"S3%26C%3DRET", "S3&C=RET"}},
    {"SeveralHosts", "postgresql://u:S3CRET@localhost:1,localhost:2/db", {"S3CRET"}},
    {"QuotedKeyword",
     "host=localhost port=1 dbname=db password='S3 \\'CR\\\\ET'",
     {"S3 \\'CR\\\\ET", "S3 'CR\\ET"}},
    {"BackslashKeyword",
     "host=localhost port=1 dbname=db password=S3CR\\ET",
     {"S3CR\\ET", "S3CRET"}},
    {"KeywordSeveralHosts",
     "host=/nowhere-zkt,localhost port=5432,1 password=S3CRET dbname=db",
     {"S3CRET"}},
    {"PasswordInUserPart", "postgresql://S3CRET:S3CRET@localhost:1/db", {"S3CRET"}},
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileConninfo : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileConninfo, NoMessageShowsThePassword) {
    std::string error;
    if (storeConfigure(GetParam().value, error) == 0) {
        EXPECT_FALSE(storeOpen("CUST", customers("CUST"), error));
        EXPECT_NE(error.find("cannot connect to "), std::string::npos) << error;
    }
    storeConfigure(nullptr, error);
    ASSERT_FALSE(error.empty());
    for (const std::string& secret : GetParam().secrets)
        EXPECT_EQ(error.find(secret), std::string::npos) << secret << " in: " << error;
}

INSTANTIATE_TEST_SUITE_P(Values, HostileConninfo, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& i) {
                             return i.param.name;
                         });

// The target a message names is short: database and host, or the socket directory.
TEST(ServerTarget, MessagesNameDatabaseAndHost) {
    struct {
        const char* value;
        const char* shown;
    } cases[] = {
        {"postgresql://clerk@/shop?host=/nowhere-zkt/shop/run", "shop on /nowhere-zkt/shop/run"},
        {"postgresql://clerk:pw@localhost:1/shop", "shop@localhost:1"},
        {"host=/nowhere-zkt dbname=shop port=5432 user=clerk", "shop on /nowhere-zkt"},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_EQ(storeConfigure(c.value, error), 0) << error;
        StoreSchema schema = customers("PART");
        EXPECT_FALSE(storeOpen("PART", schema, error));
        EXPECT_EQ(
            error.rfind(std::string("data file PART: cannot connect to ") + c.shown + ": ", 0), 0u)
            << error;
    }
    std::string error;
    storeConfigure(nullptr, error);
}

// ZKT_PG_TIMEOUT: seconds, decimals allowed, from a tenth of a second to a day.
TEST(ServerTimeout, AcceptsOnlySecondsInRange) {
    struct {
        const char* value;
        bool accepted;
    } cases[] = {{"", true},    {"1", true},      {"0.5", true}, {"2.25", true}, {"86400", true},
                 {"0", false},  {"0.05", false},  {"-1", false}, {"1e3", false}, {"abc", false},
                 {"1.", false}, {"86401", false}, {" 1", false}, {"1s", false}};
    for (const auto& c : cases) {
        setenv("ZKT_PG_TIMEOUT", c.value, 1);
        std::string error;
        EXPECT_EQ(storeConfigure("host=/tmp dbname=app", error), c.accepted ? 0 : -1)
            << c.value << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("ZKT_PG_TIMEOUT"), std::string::npos) << error;
        }
        EXPECT_EQ(storeConfigure(nullptr, error), 0) << "SQLite needs no timeout";
    }
    unsetenv("ZKT_PG_TIMEOUT");
}

// ZKT_READ_AHEAD_MS: whole milliseconds from 0 (never) to a minute.
TEST(ServerReadAhead, AcceptsOnlyMillisecondsInRange) {
    struct {
        const char* value;
        bool accepted;
    } cases[] = {{"", true},       {"0", true},    {"200", true},    {"60000", true},
                 {"60001", false}, {"-1", false},  {"0.5", false},   {"abc", false},
                 {" 5", false},    {"5ms", false}, {"999999", false}};
    for (const auto& c : cases) {
        ScopedEnv ahead("ZKT_READ_AHEAD_MS", c.value);
        std::string error;
        EXPECT_EQ(storeConfigure("host=/tmp dbname=app", error), c.accepted ? 0 : -1)
            << c.value << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("ZKT_READ_AHEAD_MS"), std::string::npos) << error;
        }
        EXPECT_EQ(storeConfigure(nullptr, error), 0) << "SQLite reads ahead without it";
    }
}

} // namespace
