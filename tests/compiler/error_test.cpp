// zkcomp's failures, file names and main forms, as tables of command lines and what they leave.
#include "harness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <utility>

namespace stdfs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>; // path in work, content

// EndsAsExpected makes the files, then the recipe's fixtures, then the link, runs zkcomp and
// compares what is left with the remaining members. Rows are positional initializers, so the order
// of the members is part of the tables: a member added in the middle would shift the values after
// it. The last three have defaults, so a row can stop at after.
struct RunCase {
    std::string name;
    Files files;        // a path ending in '/' makes a directory, one ending in '|' a FIFO
    std::string recipe; // fixtures, as in the golden folders
    std::vector<std::string> args;
    // Compared for equality, so an extra or missing message fails the case, and an empty text
    // demands silence.
    std::string err; // the whole standard error stream
    int status;
    // These and the paths in absent and after are taken from work even when cwd is set:
    // ParentFolder runs in sub, expects prog.C in work and lists sub/prog.C as absent.
    std::vector<std::string> present; // paths in work that must exist afterwards
    std::vector<std::string> absent;  // and that must not
    Files after;                      // files whose content afterwards is known
    std::string cwd = "";             // where zkcomp runs, inside work
    std::string tempLink = "";        // ZKCTMP.TMP made a symbolic link to this first
    // Matched as whole lines between newlines; it may span several lines, as in DesignFileMissing.
    // It is looked up in PROG.C by that exact name, so a row that sets it must be run with an
    // argument that gives this output name.
    std::string outputHas = "";       // a line PROG.C must hold
};

// GoogleTest finds this by argument type when it describes a parameter; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.name;
}

// Four lines long, which the line numbers expected in UnknownDirectiveInAnInclude depend on.
const std::string kMain = "int main(void)\n{\n\treturn 0;\n}\n";
const std::string kOld = "previous output\n";
const std::string kUsage = "zkcomp - Quorvane Compiler Version: 01.00 (Release)\n"
                           "Usage: zkcomp sourcefile [...]\n\n"
                           "Part of the ZKT system for C. For more details, please "
                           "read the README\nthat comes with the ZKT tool set.\n";
const std::string kTemp = "ZKCTMP.TMP";

// A source PROG.ZKT and an earlier output PROG.C, which a failing run must leave alone.
Files program(const std::string& text) {
    // Having the old output in place lets the after check tell an untouched PROG.C from one that
    // was emptied, replaced or removed.
    return {{"PROG.ZKT", text}, {"PROG.C", kOld}};
}

// A failure through fatalExit: no temporary file, the earlier output untouched.
RunCase fatal(const std::string& name, const std::string& source, const std::string& recipe,
              const std::string& err) {
    // The argument is PROG without an extension, which reads PROG.ZKT and would write PROG.C;
    // recipe and err are the parts that vary besides the source.
    return {name, program(source), recipe, {"PROG"}, err, 1, {}, {kTemp}, {{"PROG.C", kOld}}};
}

// A stop that ends the run at once while screen S binds its temporary fields: the
// temporary file stays, holding what was written before.
RunCase stop(const std::string& name, const std::string& recipe, const std::string& err) {
    // kTemp is left out of absent and put in after instead. Its expected text ends with the
    // constant of screen S, so nothing of kMain may have been copied when the run stops.
    return {name,
            program("!screen S SCR\\S\n" + kMain),
            recipe,
            {"PROG"},
            err,
            1,
            {},
            {},
            {{"PROG.C", kOld}, {kTemp, "#include <zkt.h>\n\nconst int S = 0;\n\n"}}};
}

// A run that succeeds, maybe after messages of the design reader.
RunCase fine(const std::string& name, const std::string& source, const std::string& recipe,
             const std::string& err) {
    // PROG.C is checked just for existence here; a case that cares about the content sets
    // outputHas on the returned row.
    return {name, {{"PROG.ZKT", source}}, recipe, {"PROG"}, err, 0, {"PROG.C"}, {kTemp}, {}};
}

// The warning of a data file whose design file cannot be opened.
std::string missingDesign(const std::string& path, const std::string& dataName) {
    // The path is repeated as the directive spells it, with .ZKD added. A missing design is not an
    // error in itself: the run goes on with a data file without fields, so this text appears in
    // both failing and accepted cases.
    return "Warning: Can't open design file " + path + ".ZKD of data file " + dataName +
           ": it has no fields\n";
}

// The warnings of the first `count` data files of manyFiles, which have no design files.
std::string missingDesigns(int count) {
    // Numbers start at 0, as in manyFiles: a count of 2 gives the warnings for D0 of F0 and D1 of
    // F1, in that order.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += missingDesign("D" + std::to_string(i), "F" + std::to_string(i));
    return text;
}

// The names and the paths both differ from line to line, because a repeated one would stop the run
// as a duplicate before the limit is reached. With 33 the last line is F32, the one past the 32
// allowed, so the expected error text has 32 warnings and then the bad line for F32.
std::string manyFiles(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "!cfile F" + std::to_string(i) + " D" + std::to_string(i) + "\n";
    return text + kMain;
}

// Unlike data files, the screens here share one file, SCR\E, and differ in name alone, so a single
// fixture serves them all. With 17 the last is S16, the first one refused.
std::string manyScreens(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "!screen S" + std::to_string(i) + " SCR\\E\n";
    return text + kMain;
}

// Recipes are built by joining such texts, so each ends with a newline. This design has two
// fields, which is why an index naming field 3 is refused in IndexPastTheFieldTable.
const std::string kCust = "design DATA\\CUST\nfield CODE|Code|s|6\nfield AGE|Age|u|1\n";
// The last value of the place line is the data file number: 0 is the first data file declared in
// the source, and the same line with 1 fails in FieldOfAnotherDataFileNumber. Temporary fields use
// 255 there.
const std::string kCustScreen = "screen SCR\\S\nplace CODE,,3,20,,0,,0,[],0\nlist DATA\\CUST\n";
// A temporary field T placed on screen S, of the type and size given.
std::string tempField(const std::string& text) {
    // The text continues the field line after its title: "i|3||5" is type i, size 3, an empty part
    // and box length 5. The cases named WithoutBoxLength leave out the last two parts, which leads
    // to a different message.
    return "tempdesign SCR\\S\nfield T|Temp|" + text +
           "\nscreen SCR\\S\nplace T,,3,20,,0,,0,[],255\n";
}

// A design DATA\BIG with `count` two-byte integer fields.
std::string manyFields(int count) {
    // The two callers sit on either side of the limit: 255 fields are accepted and 256 are
    // refused.
    std::string recipe = "design DATA\\BIG\n";
    for (int i = 0; i < count; ++i) recipe += "field F" + std::to_string(i) + "|F|i|2\n";
    return recipe;
}

// A chain of included files I1 ... I<count>, each including the next; the last
// includes `last` (nothing when it is empty).
Files includeChain(int count, const std::string& last) {
    // With a count of 2 and an empty last, PROG.ZKT includes I1, I1 declares level1 and includes
    // I2, and I2 declares level2 and ends the chain. The declarations let a case prove which level
    // was read. PROG.ZKT itself is not counted as a level: 64 files pass and the 65th is refused.
    Files files = program("!include I1\n" + kMain);
    for (int i = 1; i <= count; ++i) {
        std::string next = i < count ? "!include I" + std::to_string(i + 1) + "\n" : last;
        files.push_back({"I" + std::to_string(i), "int level" + std::to_string(i) + ";\n" + next});
    }
    return files;
}

// A run that ends through fatalExit with the files given.
RunCase fatalWith(const std::string& name, Files files, const std::string& recipe,
                  const std::string& err) {
    // The expectations are those of fatal, including an unchanged PROG.C, so the caller's files
    // must hold PROG.C with kOld as well as the source.
    return {name, std::move(files), recipe, {"PROG"}, err, 1, {}, {kTemp}, {{"PROG.C", kOld}}};
}

// "DIR\" is 4 characters, and 66 more make 70, the longest design path accepted; kPath71 adds the
// one that is too much. kPath71 is built from this constant, so it must stay after it.
const std::string kPath70 = "DIR\\" + std::string(66, 'A');
const std::string kPath71 = kPath70 + "B";

// Some rows force a failure through the file system. A directory with a file in it stands where
// the temporary file or PROG.C should go, so it can be neither opened for writing nor replaced by
// a rename. /dev/full refuses written data as a full disk would. The FIFOs have no writer, so a
// plain blocking open of one would hang the test instead of giving the message.
std::vector<RunCase> failureCases() {
    // Where a limit is tested, the value just inside it is in acceptedCases or mainForms: 64
    // nested includes, 255 fields, a path of 70 characters, three parameters of main. When
    // changing a limit, change both sides. FieldRecordCut also has a counterpart, IndexRecordCut,
    // with the same reader message but a run that succeeds.
    return {
        {"UsageWithoutArguments", {}, "", {}, kUsage, 1, {}, {kTemp}, {}},
        {"UsageWhenEveryArgumentIsASwitch", {}, "", {"-x", "-y"}, kUsage, 1, {}, {kTemp}, {}},
        {"TemporaryFileCannotBeCreated",
         {{"PROG.ZKT", kMain}, {"PROG.C", kOld}, {"ZKCTMP.TMP/", ""}, {"ZKCTMP.TMP/keep", "x"}},
         "",
         {"PROG"},
         "Can't open temporary file\n",
         1,
         {"ZKCTMP.TMP/keep"},
         {},
         {{"PROG.C", kOld}}},
        {"SourceCannotBeOpened",
         {{"PROG.C", kOld}},
         "",
         {"prog"},
         "Can't open PROG.ZKT\n",
         1,
         {},
         {kTemp},
         {{"PROG.C", kOld}}},
        fatal("IncludeCannotBeOpened", "int a;\n!include missing.h\n" + kMain, "",
              "Can't open missing.h\n"),
        fatal("IncludeNameEndsAtSemicolon", "!include defs.h; x\n" + kMain, "",
              "Can't open defs.h;\n"),
        {"CopiedTextCannotBeWritten",
         program(std::string(20000, ' ') + kMain),
         "",
         {"PROG"},
         "File write error\n",
         1,
         {},
         {kTemp},
         {{"PROG.C", kOld}},
         "",
         "/dev/full"},
        fatal("IncludeOfADevice", "!include /dev/zero\n" + kMain, "", "Can't open /dev/zero\n"),
        fatalWith("IncludeOfAFifo",
                  {{"PROG.ZKT", "!include pipe.h\n" + kMain}, {"PROG.C", kOld}, {"PIPE.H|", ""}},
                  "", "Can't open pipe.h\n"),
        fatalWith("ScreenFileIsAFifo",
                  {{"PROG.ZKT", "!screen S PIPE\n" + kMain}, {"PROG.C", kOld}, {"PIPE.SCR|", ""}},
                  "", "Error: Can't open screen file PIPE.SCR\nBad line: !screen S PIPE\n"),
        fatal("IncludeOfItself", "int a;\n!include prog.zkt\n" + kMain, "",
              "Error: Include loop: prog.zkt is already being read\n"
              "Bad line: !include prog.zkt\n"),
        fatalWith("IncludeLoopThroughAnotherFile",
                  {{"PROG.ZKT", "!include A.H\n" + kMain},
                   {"PROG.C", kOld},
                   {"A.H", "!include b.h\n"},
                   {"B.H", "!include a.h\n"}},
                  "", "Error: Include loop: a.h is already being read\nBad line: !include a.h\n"),
        fatal("IncludeOfTheOutput", std::string(20000, ' ') + "\n!include zkctmp.tmp\n" + kMain, "",
              "Error: Can't include zkctmp.tmp, the compiler's own output\n"
              "Bad line: !include zkctmp.tmp\n"),
        fatalWith("IncludesNested65Deep", includeChain(65, ""), "",
                  "Error: Includes nested deeper than 64 levels at I65\nBad line: !include I65\n"),
        fatal("DataFileOf256Fields", "!file BIG DATA\\BIG\n" + kMain, manyFields(256),
              "Error: DATA\\BIG has 256 fields, but a data file can have at most 255\n"
              "Bad line: !file BIG DATA\\BIG\n"),
        fatal("UnsignedOfSizeThreeCrLf", "!file X DATA\\X\r\n" + kMain,
              "design DATA\\X\nfield N|N|u|3\n", "Bad line: !file X DATA\\X\n"),
        fatal("UnknownFieldType", "!cfile X DATA\\X\n" + kMain, "design DATA\\X\nfield N|N|x|3\n",
              "Bad line: !cfile X DATA\\X\n"),
        fatal("DateOfSizeThree", "!file X DATA\\X\n" + kMain, "design DATA\\X\nfield N|N|d|3\n",
              "Bad line: !file X DATA\\X\n"),
        fatal("TemporaryFieldOfUnknownType", "!screen S SCR\\S\n" + kMain,
              "tempdesign SCR\\S\nfield T|Temp|q|2\nscreen SCR\\S\n",
              "Bad line: !screen S SCR\\S\n"),
        fatal("ScreenFileMissing", "!screen S NOSUCH\n" + kMain, "",
              "Error: Can't open screen file NOSUCH.SCR\nBad line: !screen S NOSUCH\n"),
        fatal("FieldNameNotInDesign", "!file CUST DATA\\CUST\n!screen S SCR\\S\n" + kMain,
              kCust + "screen SCR\\S\nplace NOPE,,3,20,,0,,0,[],0\nlist DATA\\CUST\n",
              "Error: Can't locate field NOPE\nBad line: !screen S SCR\\S\n"),
        fatal("FieldOfAnotherDataFileNumber", "!file CUST DATA\\CUST\n!screen S SCR\\S\n" + kMain,
              kCust + "screen SCR\\S\nplace CODE,,3,20,,0,,0,[],1\nlist DATA\\CUST\n",
              "Error: Can't locate field CODE\nBad line: !screen S SCR\\S\n"),
        fatal("ScreenBeforeItsDataFile", "!screen S SCR\\S\n!file CUST DATA\\CUST\n" + kMain,
              kCust + kCustScreen, "Error: Can't locate field CODE\nBad line: !screen S SCR\\S\n"),
        fatal("TemporaryFieldWithoutTemporaryDesign", "!screen S SCR\\S\n" + kMain,
              "screen SCR\\S\nplace T,,3,20,,0,,0,[],255\n",
              "Error: Can't locate field T\nBad line: !screen S SCR\\S\n"),
        fatal("DuplicateDataFileName", "!file CUST DATA\\CUST\n!cfile CUST DATA\\OTHER\n" + kMain,
              kCust, "Duplicate file name: CUST\n"),
        fatal("DuplicateDesignPathInOtherCase", "!file A data\\cust\n!cfile B DATA\\CUST\n" + kMain,
              kCust, "Duplicate file: DATA\\CUST\n"),
        fatal("FieldRecordCut", "!file BAD DATA\\BAD\n" + kMain,
              kCust + "design DATA\\BAD\nfield A|A|i|2\nfield B|B|i|2\ncut DATA\\BAD.ZKD 76\n",
              "Error reading file: DATA\\BAD.ZKD\nBad line: !file BAD DATA\\BAD\n"),
        fatal("IndexPastTheFieldTable", "!file CUST DATA\\CUST\n" + kMain,
              kCust + "index BYX 1 3\n",
              "Error: Index BYX of DATA\\CUST names field 3, but the design has 2 fields\n"
              "Bad line: !file CUST DATA\\CUST\n"),
        fatal("TooManyDataFiles", manyFiles(33), "",
              missingDesigns(32) + "Too many data files\nBad line: !cfile F32 D32\n"),
        fatal("TooManyScreens", manyScreens(17), "screen SCR\\E\n",
              "Too many screens\nBad line: !screen S16 SCR\\E\n"),
        fatal("NoMain", "int mainly;\n", "", "Error: No main function\n"),
        fatal("EmptySource", "", "", "Error: No main function\n"),
        fatal("MainWithFourParameters", "int main(int a, int b, int c, int d)\n{\n\treturn 0;\n}\n",
              "", "Error: Too many arguments in main()\n"),
        fatal("DesignPathOf71Characters", "!cfile LONG " + kPath71 + "\n" + kMain, "",
              missingDesign(kPath71, "LONG") + "cpath error\n"),
        stop("BoundIntegerOfSizeThree", tempField("i|3||5"), "OOGA OOGA\n"),
        stop("BoundIntegerOfSizeThreeWithoutBoxLength", tempField("u|3"), "Ouch!!\n"),
        stop("BoundFieldOfUnknownType", tempField("x|2||4"), "ByeBye\n"),
        stop("BoundFieldOfUnknownTypeWithoutBoxLength", tempField("x|2"), "Ouch Too!!\n"),
        {"FinalRenameFails",
         {{"PROG.ZKT", kMain}, {"PROG.C/", ""}, {"PROG.C/keep", "x"}},
         "",
         {"PROG"},
         "",
         255,
         {kTemp, "PROG.C/keep"},
         {},
         {}},
    };
}

// The rows that need more than one source file or a look at the output start from fine and are
// then adjusted; the others stand in the returned list.
std::vector<RunCase> acceptedCases() {
    // The empty source is a placeholder, replaced on the next line by the chain, which brings its
    // own PROG.ZKT.
    RunCase nested64 = fine("IncludesNested64Deep", "", "", "");
    nested64.files = includeChain(64, "");
    // The declaration of the deepest file shows that the whole chain was copied, not just that the
    // run ended well.
    nested64.outputHas = "int level64;";
    RunCase fifoDesign =
        fine("DesignFileIsAFifo", "!file P PIPE\n" + kMain, "", missingDesign("PIPE", "P"));
    // The '|' makes makeFiles create a FIFO named PIPE.ZKD. With no writer, it has to be treated
    // as a missing design rather than waited for.
    fifoDesign.files.push_back({"PIPE.ZKD|", ""});
    fifoDesign.outputHas = "\t} P;"; // declared as for a missing design: fileno alone
    RunCase fields255 =
        fine("DataFileOf255Fields", "!file BIG DATA\\BIG\n" + kMain, manyFields(255), "");
    // With 255 fields numbered from 0 the last is 254, so the closing NULL falls at 255.
    fields255.outputHas = "\t\tptrarray[255] = NULL;";
    RunCase missing = fine("DesignFileMissing", "!file SUPPLIER DATA\\SUPPLY\n" + kMain, "",
                           missingDesign("DATA\\SUPPLY", "SUPPLIER"));
    // The text ends with a newline and the check adds another, so an empty line must follow the
    // struct.
    missing.outputHas = "struct _SUPPLIER {\n\tint fileno;\n\t} SUPPLIER;\n";
    RunCase mistyped =
        fine("MistypedDirectiveWarned", "/* x */\nint a;\n!fil BOOKS BOOKS\n" + kMain, "",
             "Warning: unknown directive !fil (line 3)\n");
    mistyped.outputHas = "int a;\nint ZKin(void)"; // the line dropped, as before
    // The empty line counts too, and the name in the warning must come without the carriage
    // return.
    RunCase crlf = fine("UnknownDirectiveLineWithCrLf", "int a;\r\n\r\n!defin X\r\n" + kMain, "",
                        "Warning: unknown directive !defin (line 3)\n");
    RunCase included = fine("UnknownDirectiveInAnInclude", "int a;\n!include defs.h\n" + kMain, "",
                            "Warning: unknown directive !screne (line 2 of defs.h)\n"
                            "Warning: unknown directive ! (line 7)\n");
    // Replaces the source given to fine, which lacks the "!" after kMain.
    included.files = program("int a;\n!include defs.h\n" + kMain + "!\n");
    included.files.push_back({"defs.h", "int b;\n!screne S SCR\n"});
    // The output name depends on how the argument is typed: prog gives prog.C, while prog.zkt and
    // prog.xyz give PROG.C. Rows that want one spelling present and the other absent need a file
    // system that tells upper case from lower.
    return {
        mistyped,
        crlf,
        included,
        nested64,
        fifoDesign,
        missing,
        fields255,
        fine("DesignHeaderCut", "!file BAD DATA\\BAD\n" + kMain, "bytes DATA\\BAD.ZKD 010000\n",
             "Not a dbdesign file: DATA\\BAD.ZKD\n"),
        fine("IndexRecordCut", "!file BAD DATA\\BAD\n" + kMain,
             "design DATA\\BAD\nfield A|A|i|2\nindex BYA 1\ncut DATA\\BAD.ZKD 80\n",
             "Error reading file: DATA\\BAD.ZKD\n"),
        fine("TemporaryDesignDamaged", "!screen S SCR\\S\n" + kMain,
             "screen SCR\\S\nbytes SCR\\S.ZKV 01\n", "Not a dbdesign file: SCR\\S.ZKV\n"),
        {"DesignPathOf70Characters",
         {{"PROG.ZKT", "!cfile LONG " + kPath70 + "\n" + kMain}},
         "",
         {"PROG"},
         missingDesign(kPath70, "LONG"),
         0,
         {"PROG.C"},
         {kTemp},
         {},
         "",
         "",
         "\tZKfile[0].path = \"DIR\\\\" + std::string(66, 'A') + "\";"},
        {"PlainName",
         {{"PROG.ZKT", kMain}},
         "",
         {"prog"},
         "",
         0,
         {"prog.C"},
         {"PROG.C", kTemp},
         {}},
        {"ExtensionZkt",
         {{"PROG.ZKT", kMain}},
         "",
         {"prog.zkt"},
         "",
         0,
         {"PROG.C"},
         {"prog.C"},
         {}},
        {"OtherExtension", {{"PROG.ZKT", kMain}}, "", {"prog.xyz"}, "", 0, {"PROG.C"}, {}, {}},
        {"ParentFolder",
         {{"PROG.ZKT", kMain}, {"sub/", ""}},
         "",
         {"..\\prog"},
         "",
         0,
         {"prog.C"},
         {"sub/prog.C", "sub/ZKCTMP.TMP", "PROG.C"},
         {},
         "sub"},
        {"OnlyTheFirstSource",
         {{"A.ZKT", kMain}, {"B.ZKT", kMain}},
         "",
         {"a", "b"},
         "",
         0,
         {"a.C"},
         {"b.C", "B.C"},
         {}},
        {"SwitchesSkipped", {{"PROG.ZKT", kMain}}, "", {"-x", "prog"}, "", 0, {"prog.C"}, {}, {}},
        {"SourceFoundInAnyCase", {{"prog.zkt", kMain}}, "", {"PROG"}, "", 0, {"PROG.C"}, {}, {}},
        {"EarlierOutputInOtherCaseReplaced",
         {{"PROG.ZKT", kMain}, {"prog.c", kOld}},
         "",
         {"PROG"},
         "",
         0,
         {"PROG.C"},
         {"prog.c"},
         {}},
    };
}

// Both lists run through the one test body below; what sets a failure apart from a success lies in
// the row alone.
class RunTable : public ::testing::TestWithParam<RunCase> {};

// Paths must not be empty, since their last character decides what is made. The function returns
// void because ASSERT_EQ requires it.
void makeFiles(const std::string& work, const Files& files) {
    for (const auto& [path, text] : files) {
        std::string full = work + "/" + path;
        // For "sub/" the parent path is sub itself, so this call already makes the directory and
        // nothing is left to write. For "ZKCTMP.TMP/keep" it makes the directory the file goes
        // into.
        stdfs::create_directories(stdfs::path(full).parent_path());
        if (path.back() == '|')
            ASSERT_EQ(mkfifo(full.substr(0, full.size() - 1).c_str(), 0644), 0) << path;
        else if (path.back() != '/')
            writeFile(full, text);
    }
}

TEST_P(RunTable, EndsAsExpected) {
    const RunCase& c = GetParam();
    // The one target in use, /dev/full, does not exist on every system; there the case is skipped
    // rather than failed.
    if (!c.tempLink.empty() && !fileExists(c.tempLink)) GTEST_SKIP() << c.tempLink << " missing";
    Scratch scratch(c.name);
    makeFiles(scratch.work, c.files);
    // An empty text means the fixtures were built; anything else stops the test here, as the run
    // would then prove nothing.
    ASSERT_EQ(buildFixtures(scratch.work, c.recipe), "");
    // Must come before the run, so that what zkcomp writes to its temporary file goes to the
    // link's target.
    if (!c.tempLink.empty()) stdfs::create_symlink(c.tempLink, scratch.work + "/" + kTemp);

    RunResult run = runZkcomp(scratch, scratch.work + "/" + c.cwd, c.args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    for (const std::string& path : c.present)
        EXPECT_TRUE(fileExists(scratch.work + "/" + path)) << path << " should exist";
    for (const std::string& path : c.absent)
        EXPECT_FALSE(fileExists(scratch.work + "/" + path)) << path << " should not exist";
    for (const auto& [path, text] : c.after) EXPECT_EQ(readFile(scratch.work + "/" + path), text);
    if (!c.outputHas.empty()) {
        // The newline put in front lets the first line of the output match like any other.
        std::string output = "\n" + readFile(scratch.work + "/PROG.C");
        EXPECT_NE(output.find("\n" + c.outputHas + "\n"), std::string::npos) << output;
    }
    // Asked after all the checks, because HasFailure reports the failures up to this point.
    scratch.keep = HasFailure();
}

// GoogleTest accepts letters, digits and underscores in such names and requires them to be unique
// within an instantiation, so a new row needs a name of that kind.
std::string caseName(const ::testing::TestParamInfo<RunCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(compilerFailures, RunTable, ::testing::ValuesIn(failureCases()), caseName);
INSTANTIATE_TEST_SUITE_P(compilerAccepted, RunTable, ::testing::ValuesIn(acceptedCases()),
                         caseName);

} // namespace

namespace {

// Each form of the source's main: how it is renamed, and the main and ZKexit lines it gives.
struct MainForm {
    // Used both as the test's name and, after "main-", as the name of its scratch folder.
    std::string name;
    std::string source;
    std::string renamed;    // a line of the output
    // Written as void when there are none, though the source may have empty parentheses or blanks.
    // An old-style definition gets its types here: argc, argv becomes int argc, char *argv[].
    std::string parameters; // of the generated main
    std::string exitLine;
};

void PrintTo(const MainForm& form, std::ostream* out) {
    *out << form.name;
}

// Begins with a newline so that the line of main ends right after its parameters; with the brace
// on the same line, the whole-line check of renamed would fail.
const std::string kBody = "\n{\n\treturn 0;\n}\n";

// LastMentionCounts shows that the parameters are taken from the last main in the text, even in a
// comment: main(count) there yields one argument, although the function has none. Its definition
// has empty parentheses, not void, because older C lets such a function be called with an argument
// and the output must still pass the syntax check.
std::vector<MainForm> mainForms() {
    return {
        {"EmptyParentheses", "int main()" + kBody, "int ZKin()", "void", "\tZKexit(ZKin());"},
        {"Void", "int main(void)" + kBody, "int ZKin(void)", "void", "\tZKexit(ZKin());"},
        {"BlanksAroundVoid", "int main ( void )" + kBody, "int ZKin ( void )", "void",
         "\tZKexit(ZKin());"},
        {"BlanksOnly", "int main( \t )" + kBody, "int ZKin( \t )", "void", "\tZKexit(ZKin());"},
        {"OneParameter", "int main(int argc)" + kBody, "int ZKin(int argc)", "int argc",
         "\tZKexit(ZKin(argc));"},
        {"TwoParameters", "int main(int argc, char *argv[])" + kBody,
         "int ZKin(int argc, char *argv[])", "int argc, char *argv[]",
         "\tZKexit(ZKin(argc, argv));"},
        {"ThreeParameters", "int main(int argc, char *argv[], char *env[])" + kBody,
         "int ZKin(int argc, char *argv[], char *env[])", "int argc, char *argv[], char *env[]",
         "\tZKexit(ZKin(argc, argv, env));"},
        {"OldStyleDefinition", "int main(argc, argv)\nint argc;\nchar *argv[];" + kBody,
         "int ZKin(argc, argv)", "int argc, char *argv[]", "\tZKexit(ZKin(argc, argv));"},
        {"LastMentionCounts", "int main()" + kBody + "/* then main(count) */\n",
         "/* then ZKin(count) */", "int argc", "\tZKexit(ZKin(argc));"},
    };
}

class MainFormTable : public ::testing::TestWithParam<MainForm> {};

// A line matches in full or not at all: "int ZKin()" is not found in "int ZKin() {". A last line
// without a newline does not match.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST_P(MainFormTable, RenamesAndForwards) {
    const MainForm& form = GetParam();
    Scratch scratch("main-" + form.name);
    writeFile(scratch.work + "/PROG.ZKT", form.source);
    RunResult run = runZkcomp(scratch, scratch.work, {"PROG"});
    // Stops here on failure, as there may be no PROG.C to read; the messages of the run are shown
    // instead.
    ASSERT_EQ(run.status, 0) << run.err;
    std::string output = readFile(scratch.work + "/PROG.C");
    EXPECT_TRUE(hasLine(output, form.renamed)) << output;
    EXPECT_TRUE(hasLine(output, "int main(" + form.parameters + ")")) << output;
    EXPECT_TRUE(hasLine(output, form.exitLine)) << output;
    // First and last occurrence coincide when the word stands in the output once; the check for
    // "int main(" above rules out that it is missing. Longer words containing main would count
    // too, so sources in the table must avoid them.
    EXPECT_EQ(output.find("main"), output.rfind("main")) << "only the generated main remains";
    EXPECT_EQ(syntaxCheck(scratch, scratch.work + "/PROG.C"), "");
    scratch.keep = HasFailure();
}

// The names come from a lambda because caseName takes the parameter type of the other table.
INSTANTIATE_TEST_SUITE_P(compiler, MainFormTable, ::testing::ValuesIn(mainForms()),
                         [](const ::testing::TestParamInfo<MainForm>& info) {
                             return info.param.name;
                         });

} // namespace
