// Store on a server: a message leaves out the password where it is echoed, and nothing else.
#include "store/store_impl.h"
#include "tests/store/store_testing.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

// The test server's connection string with `key` set to `value`.
std::string withKey(const std::string& conninfo, const std::string& key, const std::string& value) {
    size_t at = conninfo.find(key + "=");
    size_t end = std::min(conninfo.find(' ', at), conninfo.size());
    return conninfo.substr(0, at) + key + "=" + value + conninfo.substr(end);
}

std::string valueOf(const std::string& conninfo, const std::string& key) {
    size_t at = conninfo.find(key + "=") + key.size() + 1;
    return conninfo.substr(at, conninfo.find(' ', at) - at);
}

// Opening with `database` fails; the message.
std::string refusal(const std::string& database) {
    std::string error;
    EXPECT_EQ(storeConfigure(database.c_str(), error), 0) << error;
    EXPECT_FALSE(storeOpen("CUST", customers("CUST"), error));
    std::string ignored;
    storeConfigure(nullptr, ignored);
    return error;
}

// A wrong password that is a letter of the message, or the database's own
// name: the server's refusal and the target read as they are.
TEST(ServerSecrets, AWrongPasswordLeavesTheRestOfTheMessageWhole) {
    std::string conninfo = serverConninfo();
    if (conninfo.empty()) GTEST_SKIP() << "no PostgreSQL test server: run through ctest";
    std::string target = "cannot connect to zkttest on " + valueOf(conninfo, "host") + ": ";
    for (const char* password : {"a", "e", "zkttest", "s"}) {
        std::string error = refusal(withKey(conninfo, "password", password));
        EXPECT_EQ(error.rfind("data file CUST: " + target, 0), 0u) << password << ": " << error;
        EXPECT_NE(error.find("password authentication failed for user \"zkt\""), std::string::npos)
            << password << ": " << error;
    }
}

// Where the password shows (the connection text, parts that a URI parser
// filled with pieces of it), it is left out; the same letters elsewhere stay.
TEST(ServerSecrets, OnlyEchoesOfThePasswordLoseIt) {
    struct {
        const char* conninfo;
        const char* text;
        const char* shown;
    } cases[] = {
        {"postgresql://u:a@/shop?host=/nowhere", "password authentication failed at shop",
         "password authentication failed at shop"},
        {"host=/nowhere dbname=shop password=shop", "database shop on /nowhere",
         "database shop on /nowhere"},
        {"host=/nowhere password=S3CRET", "bad host=/nowhere password=S3CRET here",
         "bad host=/nowhere password= here"},
        {"postgresql://u:S3CRET@h/db", "in postgresql://u:S3CRET@h/db, S3CRET",
         "in postgresql://u:@h/db, S3CRET"},
        {"postgresql://u:pa@S3CRET@localhost:1/db",
         "could not translate host name \"S3CRET@localhost\" to address; pa",
         "could not translate host name \"@localhost\" to address; pa"},
        {"postgresql://u:pa@S3CRET@h1,h2/db", "host name \"S3CRET@h1\" unknown; h2",
         "host name \"@h1\" unknown; h2"},
        {"postgresql://u:S3/CRET@localhost:1/db",
         "invalid integer value \"S3\" for connection option \"port\"",
         "invalid integer value \"\" for connection option \"port\""},
    };
    for (const auto& c : cases) {
        StorePgTarget target = storePgTarget(c.conninfo);
        EXPECT_EQ(storeWithoutSecrets(c.text, target.echoes), c.shown) << c.conninfo;
    }
}

// The target named in messages keeps a database or host that happens to
// equal the password, and loses a piece of the password a parser put there.
TEST(ServerSecrets, TheTargetShowsItsOwnNames) {
    struct {
        const char* conninfo;
        const char* shown;
    } cases[] = {
        {"host=/nowhere dbname=shop password=shop", "shop on /nowhere"},
        {"postgresql://u:db@db/db", "db@db"},
        {"postgresql://u:S3/CRET@localhost:1/db", "@localhost:1/db@u:"},
    };
    for (const auto& c : cases) EXPECT_EQ(storePgTarget(c.conninfo).shown, c.shown) << c.conninfo;
}

} // namespace
