// Golden cases: each folder under golden/ is a source, its fixtures and the C it must become.
#include "harness.h"
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace stdfs = std::filesystem;

namespace {

const std::string kGoldenDir = ZKT_TEST_DIR "/golden";

std::vector<std::string> goldenCases() {
    std::vector<std::string> names;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(kGoldenDir))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whatever the case folder holds besides its recipe and expectations is input.
bool isInput(const stdfs::path& path) {
    std::string name = path.filename().string();
    return name != "fixtures" && name != "expected.C" && name != "expected.err";
}

void copyInputs(const std::string& from, const std::string& to) {
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(from)) {
        if (!isInput(entry.path())) continue;
        stdfs::copy(entry.path(), stdfs::path(to) / entry.path().filename(),
                    stdfs::copy_options::recursive);
    }
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, TranslatesToTheExpectedC) {
    std::string caseDir = kGoldenDir + "/" + GetParam();
    Scratch scratch("golden-" + GetParam());
    copyInputs(caseDir, scratch.work);
    ASSERT_EQ(buildFixtures(scratch.work, readFile(caseDir + "/fixtures")), "");

    RunResult run = runZkcomp(scratch, scratch.work, {"PROG"});
    if (!run.err.empty() || fileExists(caseDir + "/expected.err"))
        golden::expectFile(caseDir + "/expected.err", run.err);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(fileExists(scratch.work + "/ZKCTMP.TMP"));

    std::string output = scratch.work + "/PROG.C";
    golden::expectFile(caseDir + "/expected.C", readFile(output));
    std::string compiled = syntaxCheck(scratch, output);
    if (!compiled.empty()) ADD_FAILURE() << compiled;
    scratch.keep = HasFailure();
}

// Whether the C compiler takes -std=STANDARD.
bool compilerHas(const std::string& standard) {
    std::string command =
        "echo 'int x;' | cc -std=" + standard + " -fsyntax-only -x c - 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The expected C itself, as written by hand, is a program the run-time header
// accepts under both C standards the generated code is meant for, and under
// C23 where the compiler has it (but for a program whose own main has no
// prototype and is called with arguments, which C23 refuses).
TEST_P(GoldenTest, ExpectedCCompilesAgainstZktH) {
    std::string expected = kGoldenDir + "/" + GetParam() + "/expected.C";
    Scratch scratch("golden-cc-" + GetParam());
    std::vector<std::string> standards = {"gnu89", "c99"};
    if (GetParam() != "quirks" && compilerHas("c2x")) standards.push_back("c2x");
    for (const std::string& standard : standards) {
        std::string log = scratch.root + "/cc.log";
        std::string command = std::string("cc -std=") + standard +
                              " -fsyntax-only -Werror=implicit-function-declaration"
                              " -Werror=implicit-int -I '" ZKT_HEADER_DIR "' -x c '" +
                              expected + "' > '" + log + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << standard << ":\n" << readFile(log);
    }
}

// From C23 on, a declaration without a prototype means no parameters and would
// clash with a program whose main has some: zkt.h has none there.
TEST(ZktHeader, DeclaresOnlyPrototypesUnderC23) {
    if (!compilerHas("c2x")) GTEST_SKIP() << "the C compiler has no -std=c2x";
    Scratch scratch("zkt-h-c23");
    std::string log = scratch.root + "/cc.log";
    std::string command = "echo '#include <zkt.h>' | cc -std=c2x -fsyntax-only "
                          "-Werror=strict-prototypes -I '" ZKT_HEADER_DIR "' -x c - > '" +
                          log + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(log);
}

INSTANTIATE_TEST_SUITE_P(compiler, GoldenTest, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
