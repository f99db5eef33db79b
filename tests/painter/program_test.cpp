// The program: command line, the cycle of each screen file, the exit question and its failed save.
#include "tests/painter/painter_fixture.h"

#include <sys/stat.h>

namespace {

const char kUsage[] = "formdraw - Screen Form Painter Version: 01.00 (Release)\n"
                      "Copyright (C) the ZKT tool set developers.\n"
                      "Paints the input screens of ZKT applications.\n"
                      "Usage: formdraw scrfile [...]\n"
                      "\n"
                      "Part of the ZKT system for C. For more details, please read the README\n"
                      "that comes with the ZKT tool set.\n";

struct Outcome {
    int status;
    std::string err;
};

class ProgramTest : public PainterTest {
protected:
    // Runs the program as main does, on the memory console.
    Outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), "formdraw");
        expandWildcards(args);
        ::testing::internal::CaptureStderr();
        int status = painterMain(args);
        return {status, ::testing::internal::GetCapturedStderr()};
    }
    // The name in the title bar when the key at `index` was read.
    std::string titleName(size_t index) { return con.at(index).text(0, 66, 14); }
};

TEST_F(ProgramTest, WithoutArgumentsTheUsageText) {
    Outcome r = run({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kUsage);
    EXPECT_EQ(con.shows(), 0);
}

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
    EXPECT_EQ(con.at(0).attr(0, 10), 0x31);
    EXPECT_EQ(con.at(0).attr(0, 24), 0x1F);
    EXPECT_EQ(readFile("ORDERS.SCR"), "\r\n");
    EXPECT_TRUE(con.closed());
    EXPECT_EQ(con.rowText(0), std::string(80, ' '));
    EXPECT_EQ(con.cursorRow(), 0);
}

TEST_F(ProgramTest, ADirectoryOfTwoDotsKeepsItsDots) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(chdir("sub"), 0);
    keys("Xy");
    Outcome r = run({"..\\orders"});
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(titleName(0), " ORDERS  .SCR ");
    EXPECT_EQ(readFile("ORDERS.SCR"), "\r\n");
}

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
    EXPECT_EQ(con.at(second).text(5, 3, 12), std::string(12, ' '));
    EXPECT_EQ(readFile("B.SCR"), "\r\n");
    EXPECT_EQ(readFile("A.SCR"), "FIELD,Title,5,10,,4,,0,[],0\r\n\r\n");
}

TEST_F(ProgramTest, AQuotedPatternEditsTheMatchingScreensInOrder) {
    writeFile("a.scr", "\r\n");
    writeFile("B.SCR", "\r\n");
    writeFile("c.txt", "");
    size_t first = mark();
    keys("Xn");
    size_t second = mark();
    keys("Xn");
    Outcome r = run({"*.SCR"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(titleName(first), " B       .SCR ");
    EXPECT_EQ(titleName(second), " A       .SCR ");
    EXPECT_EQ(con.keysLeft(), 0u);
}

TEST_F(ProgramTest, AnArgumentLongerThan65CharactersIsRefusedBeforeAnything) {
    std::string longName(66, 'x');
    Outcome r = run({"ok", longName});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "formdraw: name longer than 65 characters: " + longName + "\n");
    EXPECT_EQ(con.shows(), 0);
    EXPECT_EQ(con.rowText(0), std::string(80, ' '));
    EXPECT_EQ(listDir(), std::vector<std::string>{});
}

TEST_F(ProgramTest, AScreenWhoseDataFileIsMissingEndsWithStatus1) {
    writeFile("S.SCR", "X,,3,10,,0,,0,[],0\r\n\r\nGONE\r\n");
    std::vector<std::string> args = {"formdraw", "S"};
    EXPECT_EXIT(painterMain(args), ::testing::ExitedWithCode(1), "^Error locating file: GONE\n$");
}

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

TEST_F(ProgramTest, ASaveThatWorksLeavesNoTemporaryFile) {
    writeFile("KEEP.SCR", "OLD,,3,10,,0,,0,[],0\r\n\r\n");
    keys("E{Esc}Xy");
    Outcome r = run({"keep"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile("KEEP.SCR"), "OLD,,3,10,,0,,0,[],0\r\n\r\n");
    EXPECT_EQ(listDir(), std::vector<std::string>{"KEEP.SCR"});
}

} // namespace
