// Tests of the file services on DOS names: open, create, delete, rename, temp saves, text reads.
#include "platform/files.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

namespace {

using Names = std::vector<std::string>;

// Checks the basic file operations when names come in DOS form but the files live on a
// case-sensitive host. Each test creates files in one spelling, reaches them through another, and
// then lists the directory to see which spelling survived and that no twin appeared. The
// temporary-file tests follow the order create, write through the stream, then commit or discard;
// until the commit the target must keep its old text.
class FileServices : public InTempDir {};

std::string readAll(FILE* f) {
    std::string text;
    // The result stays an int until it has been compared, because as a char the byte 0xFF could
    // look like EOF.
    for (int c; (c = getc(f)) != EOF;) text += static_cast<char>(c);
    return text;
}

void writeAndClose(FILE* f, const std::string& text) {
    // A fatal assertion needs a void function and leaves just this helper; the calling test goes
    // on.
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    ASSERT_EQ(fclose(f), 0);
}

TEST_F(FileServices, OpenReadFindsMixedCaseNames) {
    ASSERT_EQ(mkdir("Orders", 0755), 0);
    writeFile("Orders/Prog.Zkt", "text");
    FILE* f = plOpenRead("ORDERS\\PROG.ZKT");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "text");
    fclose(f);
    EXPECT_EQ(plOpenRead("ORDERS\\MISSING.ZKT"), nullptr);
}

TEST_F(FileServices, OpenReadRefusesADirectory) {
    ASSERT_EQ(mkdir("PROG.ZKT", 0755), 0);
    // On Linux a plain fopen for reading succeeds on a directory and fails later, at the first
    // read, so the refusal has to come from the open itself.
    EXPECT_EQ(plOpenRead("prog.zkt"), nullptr);
}

// A FIFO, a device or a socket is refused like a directory, and the open never
// waits: a FIFO without a writer would block a plain open for ever.
TEST_F(FileServices, OpenReadRefusesWhatIsNotAnOrdinaryFile) {
    ASSERT_EQ(mkfifo("PIPE.ZKT", 0644), 0);
    // Opening for both reading and writing does not wait for a partner on Linux, so the test
    // itself cannot hang here.
    int writer = open("PIPE.ZKT", O_RDWR | O_NONBLOCK); // one end held open
    ASSERT_GE(writer, 0);
    FILE* withWriter = plOpenRead("pipe.zkt");
    // Both ends are closed before the assertion, since a failed ASSERT returns at once and would
    // leave them open.
    if (withWriter) fclose(withWriter);
    close(writer);
    ASSERT_EQ(withWriter, nullptr) << "a FIFO with a writer";
    EXPECT_EQ(plOpenRead("PIPE.ZKT"), nullptr) << "a FIFO without a writer";

    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "SOCK.ZKT");
    // Binding creates the socket's entry in the directory, which is what the open then meets.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(plOpenRead("SOCK.ZKT"), nullptr) << "a socket";
    close(sock);

    for (const char* device : {"/dev/zero", "/dev/null"}) {
        FILE* f = plOpenRead(device);
        EXPECT_EQ(f, nullptr) << device;
        if (f) fclose(f);
    }
    // Last comes the opposite case, which a check that refuses too much would fail.
    writeFile("PLAIN.ZKT", "text");
    FILE* plain = plOpenRead("PLAIN.ZKT");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(readAll(plain), "text") << "an ordinary file reads as before";
    fclose(plain);
}

TEST_F(FileServices, CreateReplacesFileOfOtherCaseKeepingItsName) {
    writeFile("cust.zkd", "old contents");
    writeAndClose(plCreate("CUST.ZKD"), "new");
    // One entry means that the existing file was reused; creating CUST.ZKD beside it would give
    // two.
    EXPECT_EQ(listDir(), (Names{"cust.zkd"}));
    EXPECT_EQ(readFile("cust.zkd"), "new");
}

TEST_F(FileServices, CreateGivesNewFileTheNameAsGiven) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    // Only the existing part takes its host spelling: SUB resolves to sub, while the new file
    // keeps New.Zkd as typed.
    writeAndClose(plCreate("SUB\\New.Zkd"), "x");
    EXPECT_EQ(listDir("sub"), (Names{"New.Zkd"}));
    EXPECT_EQ(plCreate("NODIR\\X.ZKD"), nullptr);
}

TEST_F(FileServices, RemoveMatchesWithoutRegardToCase) {
    writeFile("cust.bak", "x");
    EXPECT_EQ(plRemove("CUST.BAK"), 0);
    EXPECT_EQ(listDir(), Names{});
    // The second removal finds nothing and reports that as a failure.
    EXPECT_EQ(plRemove("CUST.BAK"), -1);
}

TEST_F(FileServices, RenameReplacesTargetOfOtherCase) {
    writeFile("cust.zkd", "design");
    writeFile("cust.bak", "backup");
    EXPECT_EQ(plRename("CUST.ZKD", "CUST.BAK"), 0);
    // An existing target lends its spelling to the result, so the file ends up as cust.bak, not
    // CUST.BAK.
    EXPECT_EQ(listDir(), (Names{"cust.bak"}));
    EXPECT_EQ(readFile("cust.bak"), "design");
    EXPECT_EQ(plRename("CUST.ZKD", "CUST.BAK"), -1);
}

TEST_F(FileServices, RenameToNewNameUsesNameAsGiven) {
    writeFile("a.txt", "x");
    EXPECT_EQ(plRename("A.TXT", "B.Txt"), 0);
    EXPECT_EQ(listDir(), (Names{"B.Txt"}));
}

TEST_F(FileServices, FileExistsOnlyForOrdinaryFiles) {
    writeFile("file.zkd", "x");
    ASSERT_EQ(mkdir("dir.zkd", 0755), 0);
    EXPECT_TRUE(plFileExists("FILE.ZKD"));
    EXPECT_FALSE(plFileExists("DIR.ZKD"));
    EXPECT_FALSE(plFileExists("NONE.ZKD"));
}

TEST_F(FileServices, TempFileCommitReplacesTarget) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("sub/cust.scr", "old");
    PlTempFile temp;
    ASSERT_EQ(plCreateTemp("SUB\\CUST.SCR", temp), 0);
    // The temporary file must be in the target's directory, because a rename cannot cross file
    // systems. The rfind at position 0 is a "starts with" test.
    EXPECT_EQ(temp.hostPath.rfind("sub/", 0), 0u) << temp.hostPath;
    fputs("new", temp.stream);
    EXPECT_EQ(readFile("sub/cust.scr"), "old") << "target changed before the commit";
    EXPECT_EQ(plCommitTemp(temp, "SUB\\CUST.SCR"), 0);
    EXPECT_EQ(listDir("sub"), (Names{"cust.scr"}));
    EXPECT_EQ(readFile("sub/cust.scr"), "new");
}

TEST_F(FileServices, TempFileForNewTargetGetsOrdinaryMode) {
    PlTempFile temp;
    ASSERT_EQ(plCreateTemp("NEW.SCR", temp), 0);
    ASSERT_EQ(plCommitTemp(temp, "NEW.SCR"), 0);
    // The mask can be read just by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("NEW.SCR", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileServices, TempFileDiscardKeepsOldFile) {
    writeFile("CUST.SCR", "old");
    PlTempFile temp;
    ASSERT_EQ(plCreateTemp("CUST.SCR", temp), 0);
    fputs("new", temp.stream);
    plDiscardTemp(temp);
    // The cleared stream keeps a later cleanup of the same object from closing it twice.
    EXPECT_EQ(temp.stream, nullptr);
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readFile("CUST.SCR"), "old");
}

TEST_F(FileServices, TempFileCommitFailsAfterStreamError) {
    writeFile("CUST.SCR", "old");
    PlTempFile temp;
    ASSERT_EQ(plCreateTemp("CUST.SCR", temp), 0);
    fputs("new", temp.stream);
    getc(temp.stream); // reading a write-only stream sets its error flag
    ASSERT_TRUE(ferror(temp.stream));
    // Writing "new" worked, but the error flag stays set on the stream, and a commit must not put
    // a file with a possible write error in place.
    EXPECT_EQ(plCommitTemp(temp, "CUST.SCR"), -1);
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readFile("CUST.SCR"), "old");
}

TEST_F(FileServices, TempFileCommitFailsWhenTargetIsDirectory) {
    ASSERT_EQ(mkdir("CUST.SCR", 0755), 0);
    writeFile("CUST.SCR/keep", "x");
    PlTempFile temp;
    // Creation succeeds because it just needs the directory around the target; the clash comes to
    // light at the commit, which then also has to remove the temporary file.
    ASSERT_EQ(plCreateTemp("CUST.SCR", temp), 0);
    EXPECT_EQ(plCommitTemp(temp, "CUST.SCR"), -1);
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
}

TEST_F(FileServices, TempFileInMissingDirectoryFails) {
    PlTempFile temp;
    EXPECT_EQ(plCreateTemp("NODIR\\CUST.SCR", temp), -1);
    EXPECT_EQ(temp.stream, nullptr);
}

TEST_F(FileServices, TextCharJoinsCrLf) {
    // A carriage return is dropped just when a line feed follows directly. So "d\r\r\n" gives
    // "d\r\n", and the one at the very end stays, although the reader has to look past it and
    // meets the end of the file.
    writeFile("t.txt", std::string("a\r\nb\nc\rd\r\r\ne\r", 13));
    FILE* f = plOpenRead("T.TXT");
    ASSERT_NE(f, nullptr);
    std::string text;
    for (int c; (c = plGetTextChar(f)) != EOF;) text += static_cast<char>(c);
    fclose(f);
    EXPECT_EQ(text, "a\nb\nc\rd\r\ne\r");
}

} // namespace
