// Tests that saves outlast a crash: this program's own fsync watches what the save path syncs,
// when.
#include "platform/files.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// One sync seen: what was synced, and what the watched file held at that moment.
struct Sync {
    std::string path; // the real path of what was synced
    bool directory = false;
    std::string watchedHeld; // the watched file's text then ("-" when it did not exist)
};

// What the fsync below does: records every call, and fails the syncs of one kind on request.
struct SyncWatch {
    std::string watched;
    std::vector<Sync> seen;
    bool failFiles = false;
    bool failDirectories = false;
};

SyncWatch& watch() {
    static SyncWatch state;
    return state;
}

std::string realPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string heldBy(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? zkttest::readText(path) : "-";
}

} // namespace

// Every fsync of this program, the save path's included, comes here first.
extern "C" int fsync(int fd) {
    struct stat st;
    bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    SyncWatch& w = watch();
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    w.seen.push_back({realPathOf(link), directory, heldBy(w.watched)});
    if (directory ? w.failDirectories : w.failFiles) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

using Names = std::vector<std::string>;

// One way of saving "new" over the watched file; its result is 0 when it reports success.
struct SaveCase {
    const char* what;
    const char* target; // the host name the save puts in place
    std::function<int()> save;
};

int writesNew(FILE* out) {
    return fputs("new", out) < 0 ? -1 : 0;
}

const SaveCase kSaves[] = {
    {"plain save", "CUST.ZKT",
     [] { return plSaveFile("CUST.ZKT", writesNew) == PL_SAVED ? 0 : -1; }},
    {"save with backup", "CUST.ZKD",
     [] { return plSaveFileWithBackup("CUST.ZKD", "CUST.BAK", writesNew) == PL_SAVED ? 0 : -1; }},
    {"replacement", "PROG.C", [] { return plReplaceFile("ZKCTMP.TMP", "PROG.C"); }},
};

class DurableSaves : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        watch() = SyncWatch{};
    }
    void TearDown() override {
        watch() = SyncWatch{};
        InTempDir::TearDown();
    }
    // The old target, and for the replacement its new text in ZKCTMP.TMP; the target watched.
    void prepare(const SaveCase& c) {
        writeFile(c.target, "old");
        writeFile("ZKCTMP.TMP", "new");
        watch().watched = c.target;
    }
    std::string here() const { return realPathOf(dir()); }
};

TEST_F(DurableSaves, TheFileIsSyncedBeforeItsRenameAndTheDirectoryAfter) {
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.what);
        prepare(c);
        ASSERT_EQ(c.save(), 0);
        const std::vector<Sync>& seen = watch().seen;
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_FALSE(seen[0].directory);
        EXPECT_EQ(seen[0].watchedHeld, "old") << "the file is synced before it is renamed";
        EXPECT_NE(seen[0].path, here() + "/" + c.target);
        EXPECT_TRUE(seen[1].directory);
        EXPECT_EQ(seen[1].path, here());
        EXPECT_EQ(seen[1].watchedHeld, "new") << "the directory is synced after the rename";
        watch().seen.clear();
    }
}

TEST_F(DurableSaves, AFailedSyncOfTheFileIsAFailedSaveThatKeepsTheOldFile) {
    const Names left[] = {
        {"CUST.ZKT", "ZKCTMP.TMP"}, {"CUST.ZKD", "ZKCTMP.TMP"}, {"PROG.C", "ZKCTMP.TMP"}};
    for (size_t i = 0; i < std::size(kSaves); ++i) {
        const SaveCase& c = kSaves[i];
        SCOPED_TRACE(c.what);
        prepare(c);
        watch().failFiles = true;
        EXPECT_EQ(c.save(), -1);
        EXPECT_EQ(readFile(c.target), "old");
        EXPECT_EQ(readFile("ZKCTMP.TMP"), "new");
        EXPECT_EQ(listDir(), left[i]) << "no temporary file is left";
        for (const std::string& name : left[i]) ASSERT_EQ(unlink(name.c_str()), 0);
    }
}

TEST_F(DurableSaves, AFailedSyncOfTheDirectoryIsReportedWithTheNewFileInPlace) {
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.what);
        prepare(c);
        watch().failDirectories = true;
        EXPECT_EQ(c.save(), -1);
        EXPECT_EQ(readFile(c.target), "new");
    }
}

TEST_F(DurableSaves, BothDirectoriesOfAReplacementAcrossDirectoriesAreSynced) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeFile("ZKCTMP.TMP", "new");
    ASSERT_EQ(plReplaceFile("ZKCTMP.TMP", "SUB\\PROG.C"), 0);
    EXPECT_EQ(readFile("sub/PROG.C"), "new");
    std::vector<std::string> directories;
    for (const Sync& s : watch().seen)
        if (s.directory) directories.push_back(s.path);
    EXPECT_EQ(directories, (Names{here() + "/sub", here()}));
}

TEST_F(DurableSaves, ASaveInASubdirectorySyncsThatDirectory) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(plSaveFile("SUB\\CUST.SCR", writesNew), PL_SAVED);
    ASSERT_EQ(watch().seen.size(), 2u);
    EXPECT_EQ(watch().seen[1].path, here() + "/sub");
    EXPECT_TRUE(watch().seen[1].directory);
}

} // namespace
