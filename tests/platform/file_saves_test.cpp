// Tests of whole-file saves: the owning stream, self-removing temporary files, the one save path.
#include "platform/files.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;

// Checks that a whole-file save either puts the complete new text in place or leaves the old file
// as it was. A save takes a writer callback that fills a stream and returns 0 or -1, and the tests
// read back both the contents and the directory listing, so a forgotten temporary file fails them
// too. The owning types, for streams, temporary files and directory locks, are checked for what
// they release when they go out of scope.
class FileSaves : public InTempDir {};

PlWriter writes(const std::string& text) {
    // The text is captured by copy, so the writer stays valid after the caller's string is gone.
    return [text](FILE* out) { return fputs(text.c_str(), out) < 0 ? -1 : 0; };
}

const PlWriter kFailingWriter = [](FILE* out) {
    // Some text goes out before the failure, so a save that kept partial output would be noticed.
    fputs("half", out);
    return -1;
};

TEST_F(FileSaves, OwnedStreamIsClosedOnceAndMoves) {
    writeFile("A.TXT", "a");
    PlFile first(plOpenRead("A.TXT"));
    ASSERT_TRUE(first);
    PlFile second(std::move(first));
    // The moved-from owner must be empty, or both would close the same stream.
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(getc(second.get()), 'a');
    EXPECT_EQ(second.close(), 0);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.close(), 0) << "closing nothing is no failure";
}

TEST_F(FileSaves, TempFileLeftUncommittedRemovesItself) {
    writeFile("CUST.SCR", "old");
    {
        PlTempFile temp;
        ASSERT_EQ(plCreateTemp("CUST.SCR", temp), 0);
        fputs("new", temp.stream);
        // The second entry is the temporary file, which sits in the target's own directory.
        EXPECT_EQ(listDir().size(), 2u);
    }
    EXPECT_EQ(listDir(), (Names{"CUST.SCR"}));
    EXPECT_EQ(readFile("CUST.SCR"), "old");
}

TEST_F(FileSaves, SaveReplacesTheFileInOneStep) {
    writeFile("cust.zkt", "old");
    // The existing file keeps its own spelling: saving to CUST.ZKT leaves just cust.zkt.
    EXPECT_EQ(plSaveFile("CUST.ZKT", writes("new")), PL_SAVED);
    EXPECT_EQ(listDir(), (Names{"cust.zkt"}));
    EXPECT_EQ(readFile("cust.zkt"), "new");
}

TEST_F(FileSaves, FailedWriterLeavesTheOldFileAndNoTemporaryFile) {
    writeFile("CUST.ZKT", "old");
    EXPECT_EQ(plSaveFile("CUST.ZKT", kFailingWriter), PL_SAVE_FAILED);
    EXPECT_EQ(listDir(), (Names{"CUST.ZKT"}));
    EXPECT_EQ(readFile("CUST.ZKT"), "old");
}

TEST_F(FileSaves, DirectoryInThePlaceIsRefusedUntouched) {
    ASSERT_EQ(mkdir("CUST.ZKT", 0755), 0);
    // Nothing was written at this point, so the result differs from the one for a failed writer.
    EXPECT_EQ(plSaveFile("CUST.ZKT", writes("new")), PL_SAVE_CANT_CREATE);
    EXPECT_EQ(listDir(), (Names{"CUST.ZKT"}));
    EXPECT_EQ(plSaveFile("NODIR\\X.ZKT", writes("new")), PL_SAVE_CANT_CREATE);
}

TEST_F(FileSaves, BackupSaveTurnsThePreviousFileIntoTheBackup) {
    writeFile("CUST.ZKD", "old");
    writeFile("CUST.BAK", "older");
    // Each version moves down one place: "old" becomes the backup and "older" is gone.
    EXPECT_EQ(plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", writes("new")), PL_SAVED);
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "new");
    EXPECT_EQ(readFile("CUST.BAK"), "old");
}

TEST_F(FileSaves, BackupSaveOfANewFileRemovesAnOlderBackup) {
    writeFile("CUST.BAK", "older");
    // Without a previous file there is nothing to back up, and the stale backup goes instead of
    // posing as the version before this one.
    EXPECT_EQ(plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", writes("new")), PL_SAVED);
    EXPECT_EQ(listDir(), (Names{"CUST.ZKD"}));
}

TEST_F(FileSaves, FailedBackupSaveTouchesNeitherFile) {
    writeFile("CUST.ZKD", "old");
    writeFile("CUST.BAK", "older");
    // The writer has to succeed before either name is touched; otherwise a failed save would cost
    // the older backup.
    EXPECT_EQ(plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", kFailingWriter), PL_SAVE_FAILED);
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.ZKD"), "old");
    EXPECT_EQ(readFile("CUST.BAK"), "older");
}

TEST_F(FileSaves, BackupSaveRefusesADirectoryInEitherPlace) {
    writeFile("CUST.ZKD", "old");
    ASSERT_EQ(mkdir("CUST.BAK", 0755), 0);
    EXPECT_EQ(plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", writes("new")), PL_SAVE_CANT_CREATE);
    EXPECT_EQ(readFile("CUST.ZKD"), "old");
    ASSERT_EQ(mkdir("X.ZKD", 0755), 0);
    EXPECT_EQ(plSaveFileWithBackup("X.ZKD", "X.BAK", writes("new")), PL_SAVE_CANT_CREATE);
    // The listing also shows that the second refusal created no X.BAK.
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD", "X.ZKD"}));
}

TEST_F(FileSaves, BackupSaveKeepsOneNameOfEachFile) {
    writeFile("cust.zkd", "old");
    EXPECT_EQ(plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", writes("new")), PL_SAVED);
    // Unlike the plain save, this one gives both files the names as passed, and cust.zkd does not
    // remain as a twin.
    EXPECT_EQ(listDir(), (Names{"CUST.BAK", "CUST.ZKD"}));
    EXPECT_EQ(readFile("CUST.BAK"), "old");
}

// True when another open of the directory could take its lock now.
bool lockIsFree(const char* dir) {
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    // A flock lock belongs to the open file, not the process, so this separate open conflicts even
    // with a lock held by the same program. LOCK_NB makes it fail at once instead of waiting, and
    // the close below gives up a lock it did get.
    bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
}

TEST_F(FileSaves, DirectoryLockIsHeldUntilItGoesOutOfScope) {
    ASSERT_EQ(mkdir("Work", 0755), 0);
    {
        PlDirectoryLock lock;
        ASSERT_EQ(plLockDirectory("WORK", lock), 0);
        EXPECT_FALSE(lockIsFree("Work"));
        EXPECT_TRUE(lockIsFree(".")) << "only that directory is locked";
    }
    EXPECT_TRUE(lockIsFree("Work"));
    PlDirectoryLock none;
    EXPECT_EQ(plLockDirectory("MISSING", none), -1);
}

TEST_F(FileSaves, ReplaceGivesTheExactNameAndLeavesNoTwin) {
    writeFile("ZKCTMP.TMP", "new");
    writeFile("prog.c", "old");
    EXPECT_EQ(plReplaceFile("ZKCTMP.TMP", "PROG.C"), 0);
    // The result has the spelling asked for, and prog.c is gone: two names differing just in case
    // would be ambiguous to a DOS-style lookup.
    EXPECT_EQ(listDir(), (Names{"PROG.C"}));
    EXPECT_EQ(readFile("PROG.C"), "new");
    // A missing source must be noticed before the target is given up.
    EXPECT_EQ(plReplaceFile("MISSING.TMP", "PROG.C"), -1);
    EXPECT_EQ(readFile("PROG.C"), "new");
}

} // namespace
