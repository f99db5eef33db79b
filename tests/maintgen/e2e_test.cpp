// End to end: zkmaint CUST runs zkc, the driver zkt, zkcomp and the C compiler.
#include "tests/maintgen/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace zkttest;

namespace {

// Drives the built zkmaint through the shell in a private folder, with the folder of the built
// programs put at the front of PATH so that each step finds the next one there. Each test writes
// its designs first, runs the one command, and then judges the files left in the folder, the exit
// status and the error text. Where later checks read what a good run leaves behind, the status is
// an ASSERT that prints the error text.
TEST(MaintEndToEnd, ZkmaintCustMakesTheSourceTheCAndTheObjectFile) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    // CC is unset because a value inherited from the caller's environment could choose another C
    // compiler, as the next test does on purpose.
    RunResult run =
        runIn(work.str(), "export PATH=" + quote(searched) + "; unset CC; zkmaint CUST");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string source = readText(work.str("CUST.ZKT"));
    std::string header = "\n!file CUST CUST\n\n!screen CUSTscr CUST\n\n";
    // Only the start is compared. A missing file reads as empty text, so the check fails and does
    // not throw.
    EXPECT_EQ(source.substr(0, header.size()), header);
    EXPECT_NE(source.find("\tZKtitle(\"CUST File Maintenance\", 0);\n"), std::string::npos);
    std::string c = readText(work.str("CUST.C"));
    EXPECT_EQ(c.substr(0, 18), "#include <zkt.h>\n\n");
    EXPECT_NE(c.find("ZKin(void)"), std::string::npos);
    // An ELF file begins with the byte 0x7F and the letters ELF. The literal is in two parts
    // because a hex escape takes in all hex digits that follow, and E is one.
    EXPECT_EQ(readText(work.str("CUST.o")).substr(0, 4), "\x7f"
                                                         "ELF");
}

TEST(MaintEndToEnd, AFailingCompileGivesItsStatusAndNoObjectFile) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    // The command false does nothing and exits with 1, so the C step fails after CUST.C has been
    // written.
    RunResult run = runIn(work.str(), "export PATH=" + quote(searched) + " CC=false; zkmaint CUST");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(stdfs::exists(work.str("CUST.C")));
    EXPECT_FALSE(stdfs::exists(work.str("CUST.o")));
}

// LOANS (LOANNO, MEMBER, DUE) with rules, the MEMBERS it refers to, and a screen that
// carries MEMBERS.NAME and a temporary field NOTE, in the form the painter saves.
void writeLoansFixture(const TempDir& work) {
    Design members;
    members.fields = {makeField("NO", "Member", 'u', 4), makeField("NAME", "Name", 's', 30)};
    members.fieldCount = 2;
    // Index fields count from 1, so {1} is NO.
    members.indexes[0] = testdesign::makeIndex("BYNO", {1});
    members.indexCount = 1;
    // An ASSERT leaves only this helper, which must return void for it; the calling test goes on.
    ASSERT_EQ(writeDesign(members, work.str("MEMBERS")), 0);
    Design loans;
    loans.fields = {makeField("LOANNO", "Loan", 'u', 4), makeField("MEMBER", "Member", 'u', 4),
                    makeField("DUE", "Due", 'd', 4)};
    loans.fieldCount = 3;
    loans.indexes[0] = testdesign::makeIndex("BYLOAN", {1});
    loans.indexCount = 1;
    ASSERT_EQ(writeDesign(loans, work.str("LOANS")), 0);
    Design temporary;
    temporary.fields = {makeField("NOTE", "Note", 's', 10)};
    temporary.fieldCount = 1;
    {
        // The temporary field goes to the same base name under another extension, so it lands
        // beside the LOANS design. The braces end the switch of extension.
        ScopedDesignExtension extension(kTempDesignExtension);
        ASSERT_EQ(writeDesign(temporary, work.str("LOANS")), 0);
    }
    writeText(work.str("LOANS.ZKR"), "unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME\n");
    writeText(work.str("MEMBERS.ZKR"), "unique BYNO\n");
    // The last number of a record picks its data file from the list at the end: 0 is LOANS, 1 is
    // MEMBERS, and 255 marks the temporary field NOTE.
    writeText(work.str("LOANS.SCR"), "LOANNO,,3,20,,0,,0,[],0\r\nMEMBER,,4,20,,0,,0,[],0\r\n"
                                     "NAME,,4,40,,0,,0,[],1\r\nDUE,,5,20,,0,,0,[],0\r\n"
                                     "NOTE,,7,20,,0,,0,[],255\r\n\r\nLOANS\r\nMEMBERS\r\n");
}

TEST(MaintEndToEnd, AScreenOfTwoDataFilesAndATemporaryFieldCompiles) {
    TempDir work;
    writeLoansFixture(work);
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    RunResult run =
        runIn(work.str(), "export PATH=" + quote(searched) + "; unset CC; zkmaint LOANS");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string source = readText(work.str("LOANS.ZKT"));
    std::string header = "\n!file LOANS LOANS\n!file MEMBERS MEMBERS\n\n!screen LOANSscr LOANS\n\n";
    EXPECT_EQ(source.substr(0, header.size()), header);
    EXPECT_EQ(source.find("input_NAME"), std::string::npos) << "input only for its own fields";
    EXPECT_EQ(source.find("input_NOTE"), std::string::npos);
    std::string c = readText(work.str("LOANS.C"));
    EXPECT_NE(c.find("MEMBERS.NAME"), std::string::npos);
    // The fixture writes no file LOANS without an extension, so this one comes from the run.
    EXPECT_TRUE(stdfs::exists(work.str("LOANS")));
}

TEST(MaintEndToEnd, WithoutAScreenTheCompilesMessageIsFollowedByHowToMakeOne) {
    TempDir work;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    // writeFixture also writes a screen, so it has to be taken away again.
    stdfs::remove(work.str("CUST.SCR"));
    const char* path = std::getenv("PATH");
    std::string searched = std::string(ZKT_BIN_DIR) + ":" + (path ? path : "");
    RunResult run =
        runIn(work.str(), "export PATH=" + quote(searched) + "; unset CC; zkmaint CUST");
    EXPECT_EQ(run.status, 1);
    // The first two lines come from the compile and the last from zkmaint, which adds it after zkc
    // has ended.
    EXPECT_EQ(run.err, "Error: Can't open screen file CUST.SCR\n"
                       "Bad line: !screen CUSTscr CUST\n"
                       "No screen file CUST.SCR: paint it with formdraw CUST\n");
    EXPECT_FALSE(stdfs::exists(work.str("CUST.o")));
}

} // namespace
