// zkmaint and the other data files of a screen, the rules of a design, and a source edited by hand.
#include "maintgen/maintgen.h"
#include "tests/maintgen/fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace zkttest;

namespace {

// MEMBERS: NO (u4), NAME (s30), index BYNO; written at `base` (a host path).
void writeMembers(const std::string& base) {
    Design members;
    members.fields = {makeField("NO", "Member", 'u', 4), makeField("NAME", "Name", 's', 30)};
    members.fieldCount = 2;
    members.indexes[0] = testdesign::makeIndex("BYNO", {1});
    members.indexCount = 1;
    // The base may lie in a subfolder such as data, which has to exist before the design is
    // written.
    stdfs::create_directories(stdfs::path(base).parent_path());
    ASSERT_EQ(writeDesign(members, base), 0);
}

// The cust design in `work`, its screen listing `list` (CR LF between names) and
// one field of the second data file.
void writeCust(const TempDir& work, const std::string& list, const std::string& at = "CUST") {
    // Writes the design and a plain screen; the next statement replaces that screen with one that
    // has a fourth field, NAME, whose number 1 means the second entry of `list`.
    writeFixture(custDesign(), work.str(at), "CUST");
    writeText(work.str(at + ".SCR"), "custno,,3,20,,0,,0,[],0\r\nname,,4,20,,0,,0,[],0\r\n"
                                     "balance,,5,20,,0,,0,[],0\r\nNAME,,6,20,,0,,0,[],1\r\n\r\n" +
                                         list + "\r\n");
}

TEST(MaintDataFiles, EveryOtherFileOfTheScreenIsDeclaredAfterTheDesignsOwn) {
    // The design's own file is declared first wherever the screen lists it, and the others follow
    // in list order. Names are compared without case, folder or extension, so MEMBERS, members and
    // old/MEMBERS give one line, from the first of them. A listed name without a folder is taken
    // from the design's folder: data/cust makes MEMBERS into data/MEMBERS. ORDERS has no design
    // here and is still declared.
    const struct {
        const char* label;
        std::string list;
        const char* argument;
        const char* at; // where the design lives in the work folder
        std::string files;
    } cases[] = {
        {"a second file", "CUST\r\nMEMBERS", "cust", "CUST", "!file MEMBERS MEMBERS\n"},
        {"the design's own listed later", "MEMBERS\r\nCUST\r\nORDERS", "cust", "CUST",
         "!file MEMBERS MEMBERS\n!file ORDERS ORDERS\n"},
        {"a name twice", "CUST\r\nMEMBERS\r\nmembers\r\nold/MEMBERS", "cust", "CUST",
         "!file MEMBERS MEMBERS\n"},
        {"names with extensions", "cust.zkd\r\nold\\members.zkd", "cust", "CUST",
         "!file MEMBERS OLD\\MEMBERS\n"},
        {"a file of the design's folder", "CUST\r\nMEMBERS", "data/cust", "data/CUST",
         "!file MEMBERS data/MEMBERS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work, tools;
        writeCust(work, c.list, c.at);
        // Cutting the four letters of CUST off `at` leaves the folder: data/CUST gives
        // data/MEMBERS, and CUST gives plain MEMBERS. So each `at` in the table has to end in
        // CUST.
        writeMembers(
            work.str(std::string(c.at).substr(0, std::string(c.at).size() - 4) + "MEMBERS"));
        writeStubZkc(tools.str(), work.str(), "exit 0");
        RunResult run = runZkmaint(work.str(), tools.str(), c.argument);
        EXPECT_EQ(run.status, 0) << run.err;
        // The own line follows the spelling of the argument, cust, and not that of the file
        // CUST.ZKD.
        std::string own = std::string("\n!file cust ") + c.argument + "\n";
        std::string screen = std::string("\n!screen custscr ") + c.argument + "\n\n";
        std::string header = own + c.files + screen;
        EXPECT_EQ(readText(work.str("CUST.ZKT")).substr(0, header.size()), header);
    }
}

TEST(MaintDataFiles, OneFileScreensKeepTheirSource) {
    Design design = custDesign();
    // maintSource is called directly here, with no program run to fill in these names, and the
    // !file line is made from both.
    design.dataName = "cust";
    design.fileName = "cust";
    std::string one = maintSource(design, {});
    EXPECT_EQ(one, maintSource(design));
    const std::string own = "\n!file cust cust\n";
    // An ASSERT, because the next check cuts this many characters off the front and puts the new
    // lines in the gap.
    ASSERT_EQ(one.substr(0, own.size()), own);
    EXPECT_EQ(maintSource(design, {{"MEMBERS", "MEMBERS"}, {"ORDERS", "data\\ORDERS"}}),
              own + "!file MEMBERS MEMBERS\n!file ORDERS data\\ORDERS\n" + one.substr(own.size()))
        << "only the !file lines are added";
}

TEST(MaintRules, BadRulesGetNoSource) {
    const struct {
        const char* label;
        const char* rules;
        int status;
        std::string err;
    } cases[] = {
        {"good rules", "unique custno\n", 0, ""},
        {"a bad line", "unique\n", 1, "cust.ZKR:1: a unique rule reads unique INDEX\n"},
        {"a rule that does not fit", "# keys\nunique byname\n", 1,
         "cust.ZKR:2: unique byname: cust has no index byname\n"},
        {"an unknown design", "refer custno PEOPLE BYNO\n", 1,
         "cust.ZKR:1: refer custno: there is no design PEOPLE (PEOPLE.ZKD)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work, tools;
        writeFixture(custDesign(), work.str("CUST"), "CUST");
        writeText(work.str("CUST.ZKR"), c.rules);
        writeStubZkc(tools.str(), work.str(), "exit 0");
        RunResult run = runZkmaint(work.str(), tools.str(), "cust");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        // Rules are checked before anything is written, so a bad one leaves neither a source nor a
        // run of zkc.
        EXPECT_EQ(stdfs::exists(work.str("CUST.ZKT")), c.status == 0);
        EXPECT_EQ(stdfs::exists(work.str("zkc.args")), c.status == 0);
    }
}

TEST(MaintSourceBackup, AnEditedSourceIsKeptAsBak) {
    TempDir work, tools;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    writeStubZkc(tools.str(), work.str(), "exit 0");
    ASSERT_EQ(runZkmaint(work.str(), tools.str(), "cust").status, 0);
    // Kept as the reference: the same design must give exactly this text again, or each run would
    // look like a change by hand.
    std::string generated = readText(work.str("CUST.ZKT"));

    RunResult again = runZkmaint(work.str(), tools.str(), "cust");
    EXPECT_EQ(again.err, "") << "the same text again: nothing to keep";
    EXPECT_FALSE(stdfs::exists(work.str("CUST.ZKT.BAK")));

    // There is only one backup name, so an older backup gives way to the text that was edited
    // last.
    writeText(work.str("CUST.ZKT.BAK"), "an older backup\n");
    writeText(work.str("CUST.ZKT"), generated + "/* mine */\n");
    RunResult edited = runZkmaint(work.str(), tools.str(), "cust");
    EXPECT_EQ(edited.status, 0);
    EXPECT_EQ(edited.err,
              "The previous CUST.ZKT differs from the source written now: kept as CUST.ZKT.BAK\n");
    EXPECT_EQ(readText(work.str("CUST.ZKT.BAK")), generated + "/* mine */\n");
    EXPECT_EQ(readText(work.str("CUST.ZKT")), generated);
    // The stub copies the source it is given, so this shows that the new text was already in place
    // when the compile began.
    EXPECT_EQ(readText(work.str("zkc.seen")), generated);
}

TEST(MaintSourceBackup, ASourceOfAnotherSpellingKeepsItAndItsBackupBesideIt) {
    TempDir work, tools;
    writeFixture(custDesign(), work.str("CUST"), "CUST");
    // Differs from the expected CUST.ZKT only in case. The run must treat it as the same source
    // and keep its spelling for the backup too.
    writeText(work.str("cust.zkt"), "my own program\n");
    writeStubZkc(tools.str(), work.str(), "exit 0");
    RunResult run = runZkmaint(work.str(), tools.str(), "cust");
    EXPECT_EQ(run.status, 0);
    // (the stub zkc cannot cat the source under the name it is given: the real one matches it)
    EXPECT_EQ(run.err.find("The previous cust.zkt differs from the source written now: kept as "
                           "cust.zkt.BAK\n"),
              0u);
    EXPECT_EQ(readText(work.str("cust.zkt.BAK")), "my own program\n");
    // 17 is the length of the expected line with both of its line ends.
    EXPECT_EQ(readText(work.str("cust.zkt")).substr(0, 17), "\n!file cust cust\n");
    // A second file here would leave two sources whose names differ only in case.
    EXPECT_FALSE(stdfs::exists(work.str("CUST.ZKT")));
}

} // namespace
