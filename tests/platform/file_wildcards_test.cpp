// Tests of the start-up wildcard expansion of command-line arguments.
#include "platform/files.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

namespace {

using Args = std::vector<std::string>;

// Checks that arguments containing wildcards are replaced, where they stand, by the matching file
// names, while the others pass through. SetUp lays out names in mixed case, a directory whose name
// fits the usual pattern, and a subdirectory with files of its own; each test then compares the
// complete argument list, order included.
class Wildcards : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        for (const char* name : {"b.zkd", "A.ZKD", "c.ZkD", "notes.txt", "README"})
            writeFile(name, "x");
        // This one matches *.zkd by name, so it would show up if directories were not left out.
        ASSERT_EQ(mkdir("dir.zkd", 0755), 0);
        ASSERT_EQ(mkdir("Sub", 0755), 0);
        writeFile("Sub/one.zkd", "x");
        writeFile("Sub/Two.ZKD", "x");
    }
    // Expansion edits the list in place, so taking it by value lets tests pass a literal list.
    static Args expanded(Args args) {
        expandWildcards(args);
        return args;
    }
};

TEST_F(Wildcards, ExpandsEitherCaseInByteOrderOrdinaryFilesOnly) {
    EXPECT_EQ(expanded({"tabledef", "*.zkd"}), (Args{"tabledef", "A.ZKD", "b.zkd", "c.ZkD"}));
    EXPECT_EQ(expanded({"*.ZKD"}), (Args{"A.ZKD", "b.zkd", "c.ZkD"}));
}

TEST_F(Wildcards, QuestionMarkAndAnyExtension) {
    EXPECT_EQ(expanded({"?.zkd"}), (Args{"A.ZKD", "b.zkd", "c.ZkD"}));
    EXPECT_EQ(expanded({"READ*.*"}), (Args{"README"}));
    EXPECT_EQ(expanded({"N?TES.*"}), (Args{"notes.txt"}));
}

TEST_F(Wildcards, DirectoryPartKeptAsTyped) {
    // The typed directory part survives though the real name is Sub. Capitals sort first in byte
    // order, so Two.ZKD precedes one.zkd.
    EXPECT_EQ(expanded({"SUB\\*.zkd"}), (Args{"SUB\\Two.ZKD", "SUB\\one.zkd"}));
    EXPECT_EQ(expanded({"sub/t*"}), (Args{"sub/Two.ZKD"}));
    EXPECT_EQ(expanded({".\\SUB\\O*"}), (Args{".\\SUB\\one.zkd"}));
    EXPECT_EQ(expanded({dir() + "/sub/*.ZKD"}),
              (Args{dir() + "/sub/Two.ZKD", dir() + "/sub/one.zkd"}));
}

TEST_F(Wildcards, NoMatchIsDroppedOtherArgumentsStay) {
    // Only arguments with a wildcard can vanish: missing.zkd has none and stays for the program to
    // report.
    EXPECT_EQ(expanded({"-l", "*.none", "missing.zkd", "NODIR\\*.zkd", "C:*.zkd", "x"}),
              (Args{"-l", "missing.zkd", "x"}));
}

TEST_F(Wildcards, ExpandsEveryPatternInPlace) {
    EXPECT_EQ(expanded({"first", "?.ZKD", "mid", "*.txt", "last"}),
              (Args{"first", "A.ZKD", "b.zkd", "c.ZkD", "mid", "notes.txt", "last"}));
}

} // namespace
