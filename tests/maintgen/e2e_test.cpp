// End to end: zkmaint CUST runs zkc, the driver zkt, zkcomp and the C compiler.
#include "tests/maintgen/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace zkttest;

namespace {

TEST(MaintEndToEnd, ZkmaintCustMakesTheSourceTheCAndTheObjectFile) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    RunResult run =
        runIn(work.str(), "export PATH=" + quote(searched) + "; unset CC; zkmaint CUST");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string source = readText(work.str("CUST.ZKT"));
    std::string header = "\n!file CUST CUST\n\n!screen CUSTscr CUST\n\n";
    EXPECT_EQ(source.substr(0, header.size()), header);
    EXPECT_NE(source.find("\tZKtitle(\"CUST File Maintenance\", 0);\n"), std::string::npos);
    std::string c = readText(work.str("CUST.C"));
    EXPECT_EQ(c.substr(0, 18), "#include <zkt.h>\n\n");
    EXPECT_NE(c.find("ZKin(void)"), std::string::npos);
    EXPECT_EQ(readText(work.str("CUST.o")).substr(0, 4), "\x7f"
                                                         "ELF");
}

TEST(MaintEndToEnd, AFailingCompileGivesItsStatusAndNoObjectFile) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    RunResult run = runIn(work.str(), "export PATH=" + quote(searched) + " CC=false; zkmaint CUST");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(fs::exists(work.str("CUST.C")));
    EXPECT_FALSE(fs::exists(work.str("CUST.o")));
}

TEST(MaintEndToEnd, WithoutAScreenTheCompilesMessageIsFollowedByHowToMakeOne) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    fs::remove(work.str("CUST.SCR"));
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    RunResult run =
        runIn(work.str(), "export PATH=" + quote(searched) + "; unset CC; zkmaint CUST");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Error: Can't open screen file CUST.SCR\n"
                       "Bad line: !screen CUSTscr CUST\n"
                       "No screen file CUST.SCR: paint it with formdraw CUST\n");
    EXPECT_FALSE(fs::exists(work.str("CUST.o")));
}

} // namespace
