// The program: command line, the cycle of each screen file, the exit question and its failed save.
#include "tests/painter/painter_fixture.h"

#include <sys/stat.h>

namespace {

// Runs whole sessions of the program through painterMain on the memory console and checks the exit
// status, the error text, the screens shown and the files left behind. The keys for every screen
// file have to be queued before run() is called, since it returns only when the program has ended.
// Indexes taken while queueing then find the screens of the session. A table covers the command
// line, and separate tests cover saving, the exit question, failures and Ctrl-C. The text here is
// expected on the standard output with status 0 for --help, and on the standard error with status
// 1 when no argument is given.
const char kUsage[] = "formdraw - Screen Form Painter Version: 01.00 (Release)\n"
                      "Copyright (C) the ZKT tool set developers.\n"
                      "Paints the input screens of ZKT applications.\n"
                      "Usage: formdraw scrfile [...]\n"
                      "\n"
                      "Part of the ZKT system for C. For more details, please read the README\n"
                      "that comes with the ZKT tool set.\n";

// What a run leaves for the caller: the value painterMain returned and all it wrote to the
// standard error meanwhile.
struct Outcome {
    int status;
    std::string err;
};

class ProgramTest : public PainterTest {
protected:
    // Runs the program as main does, on the memory console.
    Outcome run(std::vector<std::string> args) {
        // The program name takes the place of argv[0], so a test passes only the real arguments.
        // Patterns are expanded here, in the process, which is how a quoted *.SCR still finds its
        // files.
        args.insert(args.begin(), "formdraw");
        expandWildcards(args);
        ::testing::internal::CaptureStderr();
        // The status is stored first because reading the captured text also ends the capture, and
        // that must not happen before the program is done.
        int status = painterMain(args);
        return {status, ::testing::internal::GetCapturedStderr()};
    }
    // The name in the title bar when the key at `index` was read.
    std::string titleName(size_t index) { return con.at(index).text(0, 66, 14); }
};

TEST_F(ProgramTest, HelpAskedForGoesToTheStandardOutputBeforeAnyScreen) {
    ::testing::internal::CaptureStdout();
    // The standard output is captured outside run(), which captures only the standard error, so
    // the two texts can be told apart.
    Outcome got = run({"--help"});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), kUsage);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(con.rowText(0), std::string(80, ' ')) << "no menu was drawn";
}

// X chooses Exit and y answers the save question. The name is shown in capitals, padded to 8
// characters before .SCR, which with a blank at each end fills the 14 cells titleName reads.
TEST_F(ProgramTest, AnExtensionIsReplacedBySCR) {
    keys("Xy");
    Outcome r = run({"orders.frm"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(titleName(0), " ORDERS  .SCR ");
    EXPECT_EQ(con.at(0).text(0, 0, 10), " FORMDRAW ");
    EXPECT_EQ(con.at(0).attr(0, 0), 0x4F);
    EXPECT_EQ(con.at(0).attr(0, 67), 0x0F);
    EXPECT_EQ(con.at(0).attr(0, 75), 0x0F);
    EXPECT_EQ(con.at(0).text(0, 10, 56),
              "Edit Screen   Temp Fields   Add Fields   Generate   Exit");
    // The first menu item is highlighted at the start; column 24 is the T of Temp Fields, 14
    // columns further on, and is not.
    EXPECT_EQ(con.at(0).attr(0, 10), 0x31);
    EXPECT_EQ(con.at(0).attr(0, 24), 0x1F);
    // A screen without fields is saved as a single empty line.
    EXPECT_EQ(readFile("ORDERS.SCR"), "\r\n");
    EXPECT_TRUE(con.closed());
    EXPECT_EQ(con.rowText(0), std::string(80, ' '));
    EXPECT_EQ(con.cursorRow(), 0);
}

// Each file has its own menu and exit question, so two pairs of keys are needed. A is left with n
// and must keep its bytes; B is created by the y.
TEST_F(ProgramTest, ASecondScreenThatDoesNotExistStartsEmpty) {
    writeFile("A.SCR", "FIELD,Title,5,10,,4,,0,[],0\r\n\r\n");
    size_t first = mark();
    keys("Xn");
    size_t second = mark();
    keys("Xy");
    Outcome r = run({"a", "b"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(con.at(first).text(5, 3, 12), "Title [    ]");
    EXPECT_EQ(titleName(second), " B       .SCR ");
    // The field of A must not stay on the screen or in memory when B is opened, so the cells where
    // it stood are blank.
    EXPECT_EQ(con.at(second).text(5, 3, 12), std::string(12, ' '));
    EXPECT_EQ(readFile("B.SCR"), "\r\n");
    EXPECT_EQ(readFile("A.SCR"), "FIELD,Title,5,10,,4,,0,[],0\r\n\r\n");
}

// --- the command line as a table ------------------------------------------------

using Files = std::vector<std::pair<std::string, std::string>>;

// One run of the program: the files before it, the keys typed during it and everything expected
// afterwards. The aggregate is filled in member order, and inDir comes last so that its default
// lets nearly all cases leave it out.
struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    Files before;
    const char* keys;
    int status;
    std::string err;
    std::vector<std::string> shown; // the screens in the title bar, in order
    Files after;                    // every file of the directory afterwards
    const char* inDir = ".";        // where the program runs
};

class CommandLineTest : public ProgramTest, public ::testing::WithParamInterface<CommandCase> {
protected:
    // The display names the title bar showed, one per screen opened.
    std::vector<std::string> screensShown() {
        std::vector<std::string> names;
        for (size_t i = 0; i < con.reads(); ++i) {
            const ScreenShot& s = con.at(i);
            // Only screens with the painter's own title bar carry a file name at column 67; others
            // are passed over.
            if (s.text(0, 0, 10) != " FORMDRAW ") continue;
            std::string name = s.text(0, 67, 8);
            // The padding is cut off behind the last character that is not a blank. A name of
            // blanks only gives npos, and npos + 1 wraps to 0, so it becomes empty.
            name.erase(name.find_last_not_of(' ') + 1);
            // A screen is recorded at each key read, so the same name comes many times in a row
            // and is kept once. The same file opened twice running would also count as one.
            if (names.empty() || names.back() != name) names.push_back(name);
        }
        return names;
    }
};

// The order matters: files and the directory sub are made first, then the program runs in inDir,
// and the test goes back to the temporary directory before it reads any result.
TEST_P(CommandLineTest, Runs) {
    const CommandCase& t = GetParam();
    ASSERT_EQ(mkdir("sub", 0755), 0);
    for (const auto& file : t.before) writeFile(file.first, file.second);
    keys(t.keys);
    ASSERT_EQ(chdir(t.inDir), 0);
    Outcome r = run(t.args);
    ASSERT_EQ(chdir(dir().c_str()), 0);
    EXPECT_EQ(r.status, t.status);
    EXPECT_EQ(r.err, t.err);
    EXPECT_EQ(screensShown(), t.shown);
    if (t.shown.empty()) {
        // With no screen expected, the console must not have been shown even once, so bad
        // arguments are reported before anything is drawn.
        EXPECT_EQ(con.shows(), 0);
    }
    // The list has to match exactly, so a stray temporary file fails the case as much as a missing
    // one. sub is there in every case.
    std::vector<std::string> names = {"sub"};
    for (const auto& file : t.after) {
        names.push_back(file.first);
        EXPECT_EQ(readFile(file.first), file.second) << file.first;
    }
    // Sorting is by character value, so capitals come first: B.SCR, a.scr, c.txt, sub.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listDir(), names);
    EXPECT_EQ(con.keysLeft(), 0u);
}

// One character over the limit of 65, the shortest name that must be refused.
const std::string kLong(66, 'x');

// With *.SCR both a.scr and B.SCR match regardless of case, B comes first, and a.scr keeps its
// small letters on disk though the title bar shows A. From sub, ..\orders is saved one directory
// up: the backslash separates directories and the leading dots are not taken for an extension. In
// the last case the good name ok is not opened either, because all arguments are checked
// beforehand.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandCase{"no arguments", {}, {}, "", 1, kUsage, {}, {}},
                      CommandCase{"an extension is replaced",
                                  {"orders.frm"},
                                  {},
                                  "Xy",
                                  0,
                                  "",
                                  {"ORDERS"},
                                  {{"ORDERS.SCR", "\r\n"}}},
                      CommandCase{"a two-dot directory keeps its dots",
                                  {"..\\orders"},
                                  {},
                                  "Xy",
                                  0,
                                  "",
                                  {"ORDERS"},
                                  {{"ORDERS.SCR", "\r\n"}},
                                  "sub"},
                      CommandCase{"the second screen does not exist",
                                  {"a", "b"},
                                  {{"A.SCR", "F,T,5,10,,4,,0,[],0\r\n\r\n"}},
                                  "XnXy",
                                  0,
                                  "",
                                  {"A", "B"},
                                  {{"A.SCR", "F,T,5,10,,4,,0,[],0\r\n\r\n"}, {"B.SCR", "\r\n"}}},
                      CommandCase{"a quoted pattern",
                                  {"*.SCR"},
                                  {{"a.scr", "\r\n"}, {"B.SCR", "\r\n"}, {"c.txt", ""}},
                                  "XnXn",
                                  0,
                                  "",
                                  {"B", "A"},
                                  {{"B.SCR", "\r\n"}, {"a.scr", "\r\n"}, {"c.txt", ""}}},
                      CommandCase{"an argument over 65 characters",
                                  {"ok", kLong},
                                  {},
                                  "",
                                  1,
                                  "formdraw: name longer than 65 characters: " + kLong + "\n",
                                  {},
                                  {}}),
    CaseName());

// The line after the empty one names a data file, GONE, which does not exist. The X is queued only
// to show that it stays unread.
TEST_F(ProgramTest, AScreenWhoseDataFileIsMissingEndsWithStatus1) {
    writeFile("S.SCR", "X,,3,10,,0,,0,[],0\r\n\r\nGONE\r\n");
    keys("X");
    Outcome r = run({"S", "T"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error locating file: GONE\n");
    EXPECT_TRUE(con.closed());
    EXPECT_EQ(con.keysLeft(), 1u); // nothing asked, and T never opened
    EXPECT_FALSE(plFileExists("T.SCR"));
}

// The directory nodir does not exist, so the save answered with y fails. The blank dismisses the
// message, the question returns, and n then leaves without saving; the earlier failure does not
// change the status 0.
TEST_F(ProgramTest, AFailedSaveIsShownAndTheQuestionAskedAgain) {
    size_t message = keys("Xy");
    size_t again = keys(" ");
    keys("n");
    Outcome r = run({"nodir/x"});
    EXPECT_EQ(r.status, 0);
    const ScreenShot& s = con.at(message);
    EXPECT_NE(s.text(11, 9, 62).find("Cannot save NODIR/X.SCR"), std::string::npos);
    EXPECT_NE(s.text(12, 9, 62).find("No such file or directory"), std::string::npos);
    EXPECT_EQ(s.text(14, 34, 11), "Press A Key");
    EXPECT_EQ(con.at(again).text(11, 20, 34), "Save File Before Exiting (Yes/No)?");
    EXPECT_EQ(con.keysLeft(), 0u);
}

// Esc at the exit question goes back to the menu with the screen as it was
// painted; the question comes again on the next Exit.
TEST_F(ProgramTest, EscAtTheExitQuestionGoesBackToTheMenuWithNothingLost) {
    writeFile("KEEP.SCR", "OLD,Old,3,10,,4,,0,[],0\r\n\r\n");
    // E opens Edit Screen, and two {Down} with five {Right} reach row 3, column 5, the first cell
    // of the title Old. The field is carried one row down, a change that must survive the {Esc} at
    // the question.
    keys("E{Down}{Down}" + times(5, "{Right}") + "{Enter}{Down}{Enter}{Esc}");
    size_t asked = keys("X");
    size_t menu = keys("{Esc}");
    size_t again = keys("X");
    keys("y");
    Outcome r = run({"keep"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(con.at(asked).text(11, 20, 34), "Save File Before Exiting (Yes/No)?");
    const ScreenShot& back = con.at(menu);
    EXPECT_EQ(back.text(0, 0, 10), " FORMDRAW ");
    EXPECT_EQ(back.text(0, 62, 4), "Exit");
    EXPECT_EQ(back.attr(0, 62), 0x31) << "the menu is up, on Exit";
    EXPECT_EQ(back.text(11, 18, 43), std::string(43, ' ')) << "the question is gone";
    EXPECT_EQ(back.text(4, 5, 10), "Old [    ]");
    EXPECT_EQ(back.text(3, 5, 11), std::string(11, ' '));
    EXPECT_EQ(con.at(again).text(11, 20, 34), "Save File Before Exiting (Yes/No)?");
    // The answer would stand at 20 + 34 + 1 = column 55; the earlier {Esc} must not have left
    // anything there.
    EXPECT_EQ(con.at(again).text(11, 55, 3), "   ") << "nothing was answered";
    // Only the row differs from the file written above, 4 in place of 3.
    EXPECT_EQ(readFile("KEEP.SCR"), "OLD,Old,4,10,,4,,0,[],0\r\n\r\n");
    EXPECT_EQ(con.keysLeft(), 0u);
}

// The screen is opened and left unchanged, so the saved file must equal the old one byte for byte,
// and the directory must hold nothing else.
TEST_F(ProgramTest, ASaveThatWorksLeavesNoTemporaryFile) {
    writeFile("KEEP.SCR", "OLD,,3,10,,0,,0,[],0\r\n\r\n");
    keys("E{Esc}Xy");
    Outcome r = run({"keep"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile("KEEP.SCR"), "OLD,,3,10,,0,,0,[],0\r\n\r\n");
    EXPECT_EQ(listDir(), std::vector<std::string>{"KEEP.SCR"});
}

} // namespace

namespace {

// A save of the temporary fields that fails is shown by the design editor,
// and the program then ends with status 1.
TEST_F(ProgramTest, AFailedSaveOfTheTemporaryFieldsGivesStatusOne) {
    // A directory of that name cannot be opened for writing, so the save fails whatever rights the
    // test runs with.
    ASSERT_EQ(mkdir("TEST.ZKV", 0755), 0); // a directory in the file's place
    keys("TDTOTAL{Enter}{Enter}u2{Esc}S");
    size_t window = mark();
    // k is read by the failure window. The rest leaves without saving, and the status must still
    // be 1.
    keys("kXnXn");
    Outcome r = run({"test"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't create file: TEST\n");
    EXPECT_EQ(con.at(window).text(10, 35, 11), "SAVE FAILED");
    EXPECT_EQ(con.keysLeft(), 0u);
    struct stat st;
    ASSERT_EQ(stat("TEST.ZKV", &st), 0);
    // The failed save must not have removed or replaced what stood at the name.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Ctrl-C in the design editor of Temp Fields ends the program at once: no
// save question, no further screen, nothing written, the screen left as it is.
TEST_F(ProgramTest, CtrlCInTheTemporaryFieldsEndsAtOnceWithStatus130) {
    keys("TDTOTAL{CtrlC}");
    keys("{Esc}SXyXy"); // the rest of a session that saves both files
    Outcome r = run({"test", "other"});
    // 130 is the usual shell status for an interrupt, 128 + 2.
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err, "");
    // All six later keys, {Esc}, S, X, y, X and y, are still queued, which proves that nothing was
    // asked and the second screen was not opened.
    EXPECT_EQ(con.keysLeft(), 6u);
    EXPECT_TRUE(con.closed());
    // The console is closed, yet the design editor's bar is still in row 0, whereas a normal exit
    // blanks that row.
    EXPECT_EQ(con.rowText(0).substr(0, 10), " TABLEDEF ");
    EXPECT_EQ(listDir(), std::vector<std::string>{});
}

} // namespace
