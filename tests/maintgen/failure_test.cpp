// Tests of zkmaint's failures and limits: usage, unreadable designs, names, the run of zkc.
#include "tests/maintgen/fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zkttest;

namespace {

// Checks how zkmaint ends when its input, its limits or its compile step fail, with a stub script
// in the place of zkc. A table gives the setup, the arguments, the place of the stub and the
// expected results, and one test runs through it; the tests after it cover the search for zkc, the
// longest names, help and the warnings about screens. The stub leaves zkc.args in the work folder
// when it runs, so that file tells whether and with what zkc was started. The usage text here is
// expected both after errors and from --help.
const std::string kUsage =
    "zkmaint - ZKT Program Generation Tool Version: 01.00 (Release)\n"
    "Usage: zkmaint dfile\n"
    "\n"
    "Part of the ZKT system for C. For more details, please read the README\n"
    "that comes with the ZKT tool set.\n";

// Says where the stub is put and how it ends. InCurrentDir puts it in the work folder, where the
// command runs but which is not on PATH, so it must not be found.
enum class Zkc { OnPath, Missing, InCurrentDir, Exits7, Killed };

struct FailureCase {
    const char* label;
    std::function<void(const TempDir& work)> setup;
    // Pasted into the shell command as it stands: an empty string gives no argument at all, and a
    // backslash needs quote().
    std::string args;
    Zkc zkc;
    int status;
    std::string err;
    bool sourceWritten; // CUST.ZKT (or the case's source) exists afterwards
    // Judged by zkc.args in the work folder, which the stub writes before it ends.
    bool zkcRan;
};

void custFixture(const TempDir& work) {
    writeFixture(custDesign(), work.str("CUST"), "CUST");
}

std::string repeat(char c, int n) {
    return std::string(n, c);
}

std::vector<FailureCase> failureCases() {
    auto none = [](const TempDir&) {};
    // A design begins with a four-byte field count, so three bytes cannot hold even that.
    auto shortFile = [](const TempDir& w) { writeText(w.str("CUST.ZKD"), std::string(3, '\0')); };
    auto cutRecord = [](const TempDir& w) {
        // The length 4 is given because the count holds zero bytes, at which a plain literal would
        // end. The count promises one field, and the file stops inside its record.
        writeText(w.str("CUST.ZKD"), std::string("\x01\x00\x00\x00", 4) + "custno");
    };
    // A directory holds the name of the source, so no file can be created there.
    auto blocked = [](const TempDir& w) {
        custFixture(w);
        stdfs::create_directories(w.str("CUST.ZKT"));
    };
    // The first key is good and the second names field 4 of 3, so keys after the first are checked
    // as well.
    auto badKey = [](const TempDir& w) { writeFixture(custDesign({1, 4}), w.str("CUST"), "CUST"); };
    auto negativeKey = [](const TempDir& w) {
        writeFixture(custDesign({-2}), w.str("CUST"), "CUST");
    };
    // With the 33 letters of longDir, a slash and a name of 32, the argument has 33 + 1 + 32 = 66
    // characters, one too many, while its name part is still within the limit. The other long
    // cases are short as a whole and have a name part of 33.
    std::string longDir = repeat('d', 33), longName = repeat('n', 33);
    // longDir is captured by value because the function object outlives this function. The design
    // does exist, so a refusal can only be due to the length.
    auto longFixture = [longDir](const TempDir& w) {
        writeFixture(custDesign(), w.str(longDir + "/" + repeat('n', 32)), "CUST");
    };
    const char* badIndex = "The first index \"custno\" of CUST names field 4, but the design has "
                           "3 fields\n";
    // The values follow the order of the members of FailureCase. Failures before the compile leave
    // no source; a zkc that cannot be found or dies by a signal leaves the source and gives 255,
    // and an exit status of zkc itself, such as 7, is passed on.
    return {
        {"no argument", none, "", Zkc::OnPath, 1, kUsage, false, false},
        {"missing design", none, "nosuch", Zkc::OnPath, 1, "Can't open nosuch.ZKD\n" + kUsage,
         false, false},
        {"design of three bytes", shortFile, "CUST", Zkc::OnPath, 1,
         "Not a dbdesign file: CUST.ZKD\nCan't open CUST.ZKD\n" + kUsage, false, false},
        {"field record cut short", cutRecord, "CUST", Zkc::OnPath, 1,
         "Error reading file: CUST.ZKD\nCan't open CUST.ZKD\n" + kUsage, false, false},
        {"argument of 66 characters", longFixture, longDir + "/" + repeat('n', 32), Zkc::OnPath, 1,
         kUsage, false, false},
        {"name part of 33 characters", custFixture, "data/" + longName, Zkc::OnPath, 1, kUsage,
         false, false},
        {"name part of 33 after a backslash", custFixture, quote("c:\\" + longName), Zkc::OnPath, 1,
         kUsage, false, false},
        {"index past the field count", badKey, "CUST", Zkc::OnPath, 1, badIndex, false, false},
        {"negative index field", negativeKey, "CUST", Zkc::OnPath, 1,
         "The first index \"custno\" of CUST names field -2, but the design has 3 fields\n", false,
         false},
        {"source cannot be created", blocked, "CUST", Zkc::OnPath, 1,
         "Error creating file CUST.ZKT\n", false, false},
        {"zkc not on PATH", custFixture, "CUST", Zkc::Missing, 255, "", true, false},
        {"zkc only in the current directory", custFixture, "CUST", Zkc::InCurrentDir, 255, "", true,
         false},
        {"zkc exits 7", custFixture, "CUST", Zkc::Exits7, 7, "", true, true},
        {"zkc dies by a signal", custFixture, "CUST", Zkc::Killed, 255, "", true, true},
    };
}

// The stub notes its arguments in the work folder wherever it is placed, so one check serves all
// cases.
void placeZkc(Zkc zkc, const TempDir& work, const TempDir& tools) {
    switch (zkc) {
    case Zkc::OnPath: writeStubZkc(tools.str(), work.str(), "exit 0"); break;
    case Zkc::Missing: break;
    case Zkc::InCurrentDir: writeStubZkc(work.str(), work.str(), "exit 0"); break;
    case Zkc::Exits7: writeStubZkc(tools.str(), work.str(), "exit 7"); break;
    // In the script $$ is the shell's own process id, so the stub kills itself, but only after it
    // has written its notes.
    case Zkc::Killed: writeStubZkc(tools.str(), work.str(), "kill -9 $$"); break;
    }
}

TEST(MaintFailures, StatusMessagesAndFiles) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.label);
        // New folders for each case, so that no source or note of an earlier one can be taken for
        // this one's.
        TempDir work, tools;
        c.setup(work);
        placeZkc(c.zkc, work, tools);
        RunResult run = runZkmaint(work.str(), tools.str(), c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // Asks for a regular file because one case puts a directory under this name, which must
        // not count as a source.
        EXPECT_EQ(stdfs::is_regular_file(work.str("CUST.ZKT")), c.sourceWritten);
        // The source takes the design's name in upper case, so this is what the argument nosuch
        // would have produced.
        EXPECT_FALSE(stdfs::exists(work.str("NOSUCH.ZKT")));
        EXPECT_EQ(stdfs::exists(work.str("zkc.args")), c.zkcRan);
    }
}

// From a build or install folder that is not on PATH, the zkc beside zkmaint
// runs, before one on PATH.
TEST(MaintFailures, RunsTheZkcBesideItselfFirst) {
    for (bool onPath : {false, true}) {
        SCOPED_TRACE(onPath ? "another zkc on PATH" : "nothing on PATH");
        TempDir work, tools, self;
        custFixture(work);
        // runZkmaint uses a copy that stands alone, which cannot show this; here the copy gets a
        // zkc in its own folder. The statuses 5 and 6 tell which of the two stubs ran.
        stdfs::copy_file(bin("zkmaint"), self.str("zkmaint"));
        writeStubZkc(self.str(), work.str(), "exit 5");
        if (onPath) writeStubZkc(tools.str(), work.str(), "exit 6");
        RunResult run = runIn(work.str(), "export PATH=" + quote(tools.str()) + "; " +
                                              quote(self.str("zkmaint")) + " CUST");
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(readText(work.str("zkc.args")), "CUST.ZKT\n");
    }
}

TEST(MaintLimits, AcceptsSixtyFiveCharactersAndANamePartOfThirtyTwo) {
    TempDir work, tools;
    // Makes 32 + 1 + 32 = 65 characters, the longest argument taken; both parts are at their limit
    // together.
    std::string dir = repeat('d', 32), name = repeat('n', 32);
    writeFixture(custDesign(), work.str(dir + "/" + name), name);
    writeStubZkc(tools.str(), work.str(), "exit 0");
    RunResult run = runZkmaint(work.str(), tools.str(), dir + "/" + name);
    EXPECT_EQ(run.status, 0) << run.err;
    // The source is named after the name part in upper case and goes to the current folder, not to
    // the design's, while its !file line keeps the path as typed.
    std::string source = repeat('N', 32) + ".ZKT";
    EXPECT_EQ(readText(work.str("zkc.args")), source + "\n");
    EXPECT_NE(readText(work.str(source)).find("\n!file " + name + " " + dir + "/" + name + "\n"),
              std::string::npos);
}

TEST(MaintLimits, IgnoresFurtherArgumentsAndReplacesAnOldSource) {
    TempDir work, tools;
    custFixture(work);
    writeText(work.str("cust.zkt"), "old text that is longer than nothing\n");
    writeStubZkc(tools.str(), work.str(), "exit 0");
    RunResult run = runZkmaint(work.str(), tools.str(), "cust more args");
    EXPECT_EQ(run.status, 0) << run.err;
    // zkc is given the upper-case name although the file on disk is cust.zkt. The stub's cat
    // cannot open it under that name, so this test does not compare the error text.
    EXPECT_EQ(readText(work.str("zkc.args")), "CUST.ZKT\n");
    // The old file is replaced under its own spelling; no second file appears.
    EXPECT_EQ(readText(work.str("cust.zkt")).substr(0, 17), "\n!file cust cust\n");
    EXPECT_FALSE(stdfs::exists(work.str("CUST.ZKT")));
}

// A screen file: one placed field per "name:data-file number", then the data-file list.
std::string screenOf(const std::vector<std::string>& placed, const std::string& list) {
    std::string text;
    int row = 3;
    for (const std::string& field : placed) {
        // Each entry needs its colon: without one, npos + 1 wraps to 0 and the whole entry would
        // stand in the place of the number. With it, "name:1" as the second entry gives the record
        // name,,4,20,,0,,0,[],1.
        size_t colon = field.find(':');
        text += field.substr(0, colon) + ",," + std::to_string(row++) + ",20,,0,,0,[]," +
                field.substr(colon + 1) + "\r\n";
    }
    return text + "\r\n" + list + "\r\n";
}

// When several fields are missing, the warnings come in the order of the design, so the expected
// texts are simply joined.
std::string offScreen(const std::string& field) {
    return "Warning: Field " + field +
           " of CUST is not on the screen CUST.SCR: the program will "
           "never ask for it\n";
}

TEST(MaintHelp, GoesToStandardOutputWithStatusZero) {
    TempDir work, tools;
    // No design is written here, so help must not depend on one.
    RunResult run = runZkmaint(work.str(), tools.str(), "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
    // With anything after it, it is a design's name like any other.
    run = runZkmaint(work.str(), tools.str(), "--help more");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Can't open --help.ZKD\n" + kUsage);
}

TEST(MaintWarnings, NamesTheDesignFieldsThatTheScreenDoesNotShow) {
    // Field names must match exactly, so Name does not show name, while the data file is
    // recognised without regard to case, folder or extension: DATA\cust.zkd is CUST. A field
    // counts only if its number leads to that entry of the list.
    const struct {
        const char* label;
        std::string screen; // empty: no screen file
        std::string err;
    } cases[] = {
        {"every field shown", screenOf({"balance:0", "custno:0", "name:0"}, "CUST"), ""},
        {"one field left out", screenOf({"custno:0", "name:0"}, "CUST"), offScreen("balance")},
        {"the data file listed under its file name",
         screenOf({"custno:0", "name:0", "balance:0"}, "DATA\\cust.zkd"), ""},
        {"a field of another data file",
         screenOf({"custno:0", "name:1", "balance:0"}, "CUST\r\nOTHER"), offScreen("name")},
        {"a name in another case", screenOf({"custno:0", "Name:0", "balance:0"}, "CUST"),
         offScreen("name")},
        {"the data file not listed", screenOf({"custno:0", "name:0", "balance:0"}, "OTHER"),
         offScreen("custno") + offScreen("name") + offScreen("balance")},
        {"no screen file: after the compile's message, how to make one", "",
         "No screen file CUST.SCR: paint it with formdraw CUST\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work, tools;
        custFixture(work);
        // Taken away first, so that a case with an empty text really has no screen file.
        stdfs::remove(work.str("CUST.SCR"));
        if (!c.screen.empty()) writeText(work.str("CUST.SCR"), c.screen);
        // The stub prints nothing here, so the error text is zkmaint's own, and 7 shows that
        // neither a warning nor the hint changes the status.
        writeStubZkc(tools.str(), work.str(), "exit 7");
        RunResult run = runZkmaint(work.str(), tools.str(), "CUST");
        EXPECT_EQ(run.status, 7) << "the status stays the compile command's";
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(readText(work.str("zkc.args")), "CUST.ZKT\n");
    }
}

} // namespace
