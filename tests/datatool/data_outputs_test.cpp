// zkdata's outputs: files it must not write over, streams, links, failed writes, interrupted
// exports, exports that see one state of the data file, reads that create nothing, copies to the
// store the records are in.
#include "tests/datatool/data_testing.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

using namespace datatest;

namespace {

class DataOutputs : public DataStoreTest {};

std::vector<StoreRow> numbered(int count) {
    std::vector<StoreRow> rows;
    for (int k = 0; k < count; ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "K%03d", k);
        rows.push_back(part(code, k, 0, 0, "part"));
    }
    return rows;
}

// The CODE of every line of an export after its header.
std::vector<std::string> exportedCodes(const std::string& csv) {
    std::vector<std::string> out;
    for (size_t at = csv.find('\n'); at != std::string::npos && at + 1 < csv.size();) {
        size_t end = csv.find('\n', at + 1);
        std::string line = csv.substr(at + 1, end - at - 1);
        out.push_back(line.substr(0, line.find(',')));
        at = end;
    }
    return out;
}

// zkdata run in this process, so that `afterRecord` can change the data
// file between two records of the export.
int runHere(std::vector<std::string> args, const std::function<void(long long)>& afterRecord) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return dataRun(static_cast<int>(args.size()), argv.data(), afterRecord);
}

// Another program moves keys while an export runs: a record not yet written
// gets a key before the position, one already written a key after it, one
// ahead is deleted and one is added. The export writes each record of the
// state it began with once, as it was.
TEST_P(DataOutputs, AnExportSeesOneStateOfTheDataFile) {
    insert(numbered(300));
    storetest::ScopedEnv env("ZKT_DATABASE", database());
    bool moved = false;
    auto mover = [&](long long number) {
        if (number != 10) return;
        auto other = open(name);
        StoreRow row;
        ASSERT_EQ(other->useIndex(0), kStoreOk);
        StoreRow key(1);
        key[0].text = "K290";
        ASSERT_EQ(other->find(key, row), kStoreOk);
        row[0].text = "A000";
        ASSERT_EQ(other->update(row), kStoreOk) << other->lastError();
        key[0].text = "K005";
        ASSERT_EQ(other->find(key, row), kStoreOk);
        row[0].text = "Z999";
        ASSERT_EQ(other->update(row), kStoreOk) << other->lastError();
        key[0].text = "K200";
        ASSERT_EQ(other->find(key, row), kStoreOk);
        ASSERT_EQ(other->remove(), kStoreOk) << other->lastError();
        ASSERT_EQ(other->insert(part("K150X", 0, 0, 0, "new")), kStoreOk);
        moved = true;
    };
    ASSERT_EQ(runHere({"zkdata", "export", dir.str(name), "-o", dir.str("out.csv")}, mover), 0);
    EXPECT_TRUE(moved);
    std::vector<std::string> expected;
    for (const StoreRow& r : numbered(300)) expected.push_back(r[0].text);
    EXPECT_EQ(exportedCodes(read("out.csv")), expected);
    // The changes were made: a new export shows them.
    std::vector<std::string> after = exportedCodes(zkdata("export " + name).out);
    EXPECT_EQ(after.front(), "A000");
    EXPECT_EQ(after.back(), "Z999");
    EXPECT_EQ(after.size(), 300u);
}

// export and check only read: a data file that was never made stays unmade.
TEST_P(DataOutputs, ReadingCreatesNoDataFile) {
    RunResult csv = zkdata("export " + name);
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "CODE,QTY,PRICE,DUE,NAME,FLAGS,TINY,COUNT,TOTAL,SERIAL\r\n");
    RunResult check = zkdata("check " + name);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "checked 0 records of " + name + ": every value fits the design\n");
    if (GetParam().server) {
        EXPECT_TRUE(GetParam().view(dir.path, name)->columns().empty());
    } else {
        EXPECT_FALSE(std::filesystem::exists(dir.str(name + ".DB")));
    }
}

// An export that a signal ends leaves no temporary file behind. The export
// waits for a lock on the table, so the signal comes while its output is open.
TEST_P(DataOutputs, AnInterruptedExportLeavesNoTemporaryFile) {
    if (!GetParam().server) GTEST_SKIP() << "the server's lock holds the export still";
    insert(numbered(3));
    const std::pair<const char*, const char*> kSignals[] = {
        {"TERM", "status 143"}, {"INT", "status 130"}, {"HUP", "status 129"}};
    for (const auto& [signal, status] : kSignals) {
        storetest::PgView lock(database(), name);
        ASSERT_TRUE(lock.exec("BEGIN"));
        ASSERT_TRUE(lock.exec("LOCK TABLE " + lock.name(name) + " IN ACCESS EXCLUSIVE MODE"));
        // A job in the background of a shell ignores SIGINT unless told otherwise.
        RunResult r = zkttest::runIn(
            dir.path,
            "export ZKT_DATABASE=" + quote(database()) + "; env --default-signal=INT " +
                quote(zkttest::bin("zkdata")) + " export " + name +
                " -o out.csv & pid=$!; n=0; "
                "while [ -z \"$(ls -A | grep zkt-save)\" ] && [ $n -lt 3000 ]; do sleep 0.01; "
                "n=$((n+1)); done; ls -A | grep -c zkt-save; kill -" +
                std::string(signal) + " $pid; wait $pid; echo status $?; ls -A | grep -c zkt-save");
        EXPECT_EQ(r.out.substr(0, 2), "1\n") << signal << r.err;
        EXPECT_NE(r.out.find(status), std::string::npos) << signal << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 2), "0\n") << signal << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.str("out.csv")));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, DataOutputs, ::testing::ValuesIn(storetest::backends()),
                         backendName);

// An export on SQLite, in a directory with a design P and its data file.
class DataOutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        writePartsDesign(dir.str("P"));
        zkttest::writeText(dir.str("rows.csv"), "CODE,NAME\nA,one\nB,two\n");
        ASSERT_EQ(zkdata("import P rows.csv").status, 0);
    }
    RunResult zkdata(const std::string& args) const {
        return zkttest::runIn(dir.path,
                              "ZKT_DATABASE= " + quote(zkttest::bin("zkdata")) + " " + args);
    }
    std::string exported() const { return zkdata("export P").out; }
    TempDir dir;
};

TEST_F(DataOutputFiles, TheDataFileAndDesignFilesAreNeverWrittenOver) {
    for (const char* other : {"P.ZKV", "P.SCR", "p.zkr", "OTHER.ZKD", "OTHER.DB"})
        zkttest::writeText(dir.str(other), "keep");
    ASSERT_EQ(symlink("P.DB", dir.str("link.csv").c_str()), 0);
    ASSERT_EQ(link(dir.str("P.DB").c_str(), dir.str("hard.csv").c_str()), 0);
    std::string data = zkttest::readText(dir.str("P.DB"));
    std::string design = zkttest::readText(dir.str("P.ZKD"));
    for (const char* output : {"P.DB", "p.db", "P.ZKD", "p.Zkd", "P.ZKV", "P.SCR", "p.zkr",
                               "OTHER.ZKD", "OTHER.DB", "link.csv", "hard.csv", "./P.DB"}) {
        RunResult r = zkdata(std::string("export P -o ") + output);
        EXPECT_EQ(r.status, 1) << output;
        EXPECT_EQ(r.err, std::string("zkdata writes no export over ") + output +
                             ": it is a data file, a design, rules or screen file\n");
    }
    EXPECT_EQ(zkttest::readText(dir.str("P.DB")), data);
    EXPECT_EQ(zkttest::readText(dir.str("P.ZKD")), design);
    for (const char* other : {"P.ZKV", "P.SCR", "p.zkr", "OTHER.ZKD", "OTHER.DB"})
        EXPECT_EQ(zkttest::readText(dir.str(other)), "keep") << other;
}

TEST_F(DataOutputFiles, AFifoIsWrittenAsAStream) {
    ASSERT_EQ(mkfifo(dir.str("out.fifo").c_str(), 0600), 0);
    // A FIFO replaced by a file would never get its writer: the reader gives up.
    RunResult r =
        zkdata("export P -o out.fifo & timeout 20 cat out.fifo >got.csv; wait $!; echo $?");
    EXPECT_EQ(r.out, "0\n") << r.err;
    EXPECT_EQ(zkttest::readText(dir.str("got.csv")), exported());
    struct stat st;
    ASSERT_EQ(lstat(dir.str("out.fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Devices of the test's own (those of /dev are no place to find a fault) are
// written in place and stay devices.
TEST_F(DataOutputFiles, ADeviceIsWrittenInPlace) {
    if (mknod(dir.str("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
        mknod(dir.str("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no right to make device nodes";
    EXPECT_EQ(zkdata("export P -o null").status, 0);
    RunResult full = zkdata("export P -o full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error writing file full: No space left on device\n");
    for (const char* device : {"null", "full"}) {
        struct stat st;
        ASSERT_EQ(lstat(dir.str(device).c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << device;
    }
}

// A link is followed: its target gets the export, the link stays a link.
TEST_F(DataOutputFiles, ALinkIsFollowed) {
    std::filesystem::create_directory(dir.str("sub"));
    zkttest::writeText(dir.str("sub/target.csv"), "old");
    ASSERT_EQ(symlink("sub/target.csv", dir.str("link.csv").c_str()), 0);
    ASSERT_EQ(symlink("sub/new.csv", dir.str("dangling.csv").c_str()), 0);
    EXPECT_EQ(zkdata("export P -o link.csv").status, 0);
    EXPECT_EQ(zkdata("export P -o dangling.csv").status, 0);
    for (const char* name : {"link.csv", "dangling.csv"}) {
        struct stat st;
        ASSERT_EQ(lstat(dir.str(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_EQ(zkttest::readText(dir.str("sub/target.csv")), exported());
    EXPECT_EQ(zkttest::readText(dir.str("sub/new.csv")), exported());
}

// A write that fails is told, with the reason, and leaves no file behind.
TEST_F(DataOutputFiles, AFailedWriteIsTold) {
    RunResult full = zkdata("export P >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Error writing the standard output: No space left on device\n");
    std::string rows = "CODE,NAME\n";
    for (int k = 0; k < 6000; ++k) rows += "C" + std::to_string(k) + ",a name of a length\n";
    zkttest::writeText(dir.str("many.csv"), rows);
    ASSERT_EQ(zkdata("import P many.csv").status, 0);
    RunResult limit =
        zkttest::runIn(dir.path, "ulimit -f 128; ZKT_DATABASE= " + quote(zkttest::bin("zkdata")) +
                                     " export P -o big.csv; echo status $?; ls -A");
    EXPECT_EQ(limit.err, "Error writing file big.csv: File too large\n");
    EXPECT_EQ(limit.out.substr(0, limit.out.find('\n')), "status 1");
    EXPECT_EQ(limit.out.find("zkt-save"), std::string::npos) << limit.out;
    EXPECT_EQ(limit.out.find("big.csv"), std::string::npos) << limit.out;
}

TEST(DataHelp, HelpGoesToTheStandardOutput) {
    TempDir dir;
    RunResult help = zkttest::runIn(dir.path, quote(zkttest::bin("zkdata")) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("zkdata - ZKT Data Tool Version: 01.00 (Release)\nUsage:", 0), 0u);
    EXPECT_EQ(help.err, "");
}

} // namespace
