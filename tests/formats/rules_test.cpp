// Tests of rules files: reading, writing beside the design, bad lines and the checks.
#include "formats/design.h"
#include "formats/rules.h"
#include "tests/support/designs.h"
#include "tests/support/temp_dir.h"

#include <filesystem>

namespace {

using Problems = std::vector<std::string>;
using testdesign::makeField;
using testdesign::makeIndex;

// MEMBERS: NO (u4), NAME (s30); index BYNO on NO, BYNAME on NAME, BYBOTH on both.
Design members() {
    // Index entries are positions in fields counted from 1, so {1, 2} means NO, then NAME. The
    // counts are set by hand and must be kept in step with the rows when a field or index is
    // added.
    Design d;
    d.fileName = "MEMBERS";
    d.fields = {makeField("NO", "Member", 'u', 4), makeField("NAME", "Name", 's', 30)};
    d.fieldCount = 2;
    d.indexes[0] = makeIndex("BYNO", {1});
    d.indexes[1] = makeIndex("BYNAME", {2});
    d.indexes[2] = makeIndex("BYBOTH", {1, 2});
    d.indexCount = 3;
    return d;
}

// LOANS: LOANNO (u4), MEMBER (u4), SHORT (u2), WHO (s30); index BYLOAN on LOANNO.
Design loans() {
    // The fields are chosen against those of members(): MEMBER fits the key NO (both u4), WHO fits
    // NAME (both s30), and SHORT differs from NO in size alone. Changing a type here changes which
    // checks below can fail.
    Design d;
    d.fileName = "LOANS";
    d.fields = {makeField("LOANNO", "Loan", 'u', 4), makeField("MEMBER", "Member", 'u', 4),
                makeField("SHORT", "Short", 'u', 2), makeField("WHO", "Who", 's', 30)};
    d.fieldCount = 4;
    d.indexes[0] = makeIndex("BYLOAN", {1});
    d.indexCount = 1;
    return d;
}

// For text that must be good. A failure is recorded but does not stop the caller, which then goes
// on with whatever rules came out.
DesignRules parsed(const std::string& text) {
    DesignRules rules;
    Problems problems;
    EXPECT_EQ(parseRules(text, "LOANS.ZKR", rules, problems), 0);
    EXPECT_EQ(problems, Problems{});
    return rules;
}

TEST(RulesText, ReadsBothRulesWithTheirLinesAndWritesThemBackWithTheComments) {
    const std::string text = "# loans of the club\n"
                             "unique BYLOAN\n"
                             "\n"
                             "refer MEMBER MEMBERS BYNO show NAME,NO # who borrowed\n"
                             "refer LOANNO,WHO OTHER BYBOTH\n"
                             "# the end\n";
    DesignRules rules = parsed(text);
    ASSERT_EQ(rules.rules.size(), 3u);
    const Rule& unique = rules.rules[0];
    EXPECT_EQ(unique.kind, RuleKind::Unique);
    EXPECT_EQ(unique.index, "BYLOAN");
    EXPECT_EQ(unique.line, 2);
    const Rule& refer = rules.rules[1];
    EXPECT_EQ(refer.kind, RuleKind::Refer);
    // Problems is just a vector of strings, so it serves for lists of field names too. Lists with
    // a comma need the extra parentheses, or the macro would split them into two arguments.
    EXPECT_EQ(refer.fields, Problems{"MEMBER"});
    EXPECT_EQ(refer.design, "MEMBERS");
    EXPECT_EQ(refer.index, "BYNO");
    EXPECT_EQ(refer.show, (Problems{"NAME", "NO"}));
    EXPECT_EQ(refer.line, 4);
    EXPECT_EQ(rules.rules[2].fields, (Problems{"LOANNO", "WHO"}));
    EXPECT_TRUE(rules.rules[2].show.empty());
    EXPECT_EQ(ruleText(refer), "refer MEMBER MEMBERS BYNO show NAME,NO");
    // ruleText gives the bare rule, while rulesText must also bring back the notes, the blank line
    // and the remark behind the second rule, so that a load followed by a save loses nothing.
    EXPECT_EQ(rulesText(rules), text);
}

// The words unique, refer and show are read in any case and written in lower case. Runs of blanks
// and tabs shrink to one blank, and CR LF becomes LF.
TEST(RulesText, CrLfBlanksAndCaseOfTheWordsAreReadAndWrittenPlainly) {
    DesignRules rules = parsed("  UNIQUE\tBYLOAN  \r\nRefer MEMBER  MEMBERS BYNO SHOW NAME\r\n");
    EXPECT_EQ(rulesText(rules), "unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME\n");
    EXPECT_TRUE(rulesEmpty(parsed("")));
    // A note alone makes the rules not empty although the list of rules is. Code that asks whether
    // there is something to keep needs rulesEmpty, not rules.empty().
    EXPECT_FALSE(rulesEmpty(parsed("# only a note\n")));
    EXPECT_TRUE(parsed("# only a note\n").rules.empty());
}

TEST(RulesText, BadLinesAreRefusedEachWithItsLine) {
    const std::string referForm =
        "a refer rule reads refer FIELD[,FIELD...] DESIGN INDEX [show FIELD[,FIELD...]]";
    const struct {
        const char* text;
        Problems problems;
    } cases[] = {
        {"uniq BYLOAN\n",
         {"LOANS.ZKR:1: unknown rule \"uniq\" (a rule begins with unique or refer)"}},
        {"# note\nunique\n", {"LOANS.ZKR:2: a unique rule reads unique INDEX"}},
        {"unique A B\n", {"LOANS.ZKR:1: a unique rule reads unique INDEX"}},
        {"refer MEMBER MEMBERS\n", {"LOANS.ZKR:1: " + referForm}},
        {"refer MEMBER MEMBERS BYNO show\n", {"LOANS.ZKR:1: " + referForm}},
        {"refer MEMBER MEMBERS BYNO with NAME\n", {"LOANS.ZKR:1: " + referForm}},
        {"refer MEMBER MEMBERS BYNO show NAME NO\n", {"LOANS.ZKR:1: " + referForm}},
        {"refer MEMBER,,WHO MEMBERS BYNO\n",
         {"LOANS.ZKR:1: an empty field name in \"MEMBER,,WHO\""}},
        {"refer MEMBER MEMBERS BYNO show NAME,\n",
         {"LOANS.ZKR:1: an empty field name in \"NAME,\""}},
        {"refer MEMBER ..\\CLUB\\MEMBERS BYNO\n",
         {"LOANS.ZKR:1: \"..\\CLUB\\MEMBERS\" is not the base name of a design in this "
          "design's folder"}},
        {"refer MEMBER MEMBERS.ZKD BYNO\n",
         {"LOANS.ZKR:1: \"MEMBERS.ZKD\" is not the base name of a design in this design's "
          "folder"}},
        {"unique BYLOAN\nfoo\n\nunique\n",
         {"LOANS.ZKR:2: unknown rule \"foo\" (a rule begins with unique or refer)",
          "LOANS.ZKR:4: a unique rule reads unique INDEX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DesignRules rules;
        // Something is left in the rules beforehand to show that a failed parse clears what the
        // caller passed in, not just what it read itself. In the last case the good first line is
        // dropped as well.
        rules.after = "left from before";
        Problems problems;
        EXPECT_EQ(parseRules(c.text, "LOANS.ZKR", rules, problems), -1);
        EXPECT_EQ(problems, c.problems);
        EXPECT_TRUE(rulesEmpty(rules)) << "nothing of a bad file is kept";
    }
}

TEST(RulesModel, TheUniqueIndexesAndTheDesignsReferredTo) {
    DesignRules rules = parsed("unique BYLOAN\nrefer MEMBER MEMBERS BYNO\n");
    EXPECT_TRUE(rulesMakeUnique(rules, "BYLOAN"));
    EXPECT_FALSE(rulesMakeUnique(rules, "BYNO")) << "a refer rule names another design's index";
    // Index names are compared with their case, unlike the words of the rules.
    EXPECT_FALSE(rulesMakeUnique(rules, "byloan"));
    Design design = loans();
    const Rule& refer = rules.rules[1];
    // The folder part of the design's own file name is put before the name in the rule. Both kinds
    // of slash end a folder, so C:\CLUB\LOANS leads to C:\CLUB\MEMBERS, and a name without a
    // folder gives the bare name.
    EXPECT_EQ(referredBase(design, refer), "MEMBERS");
    design.fileName = "club/LOANS";
    EXPECT_EQ(referredBase(design, refer), "club/MEMBERS");
    design.fileName = "C:\\CLUB\\LOANS";
    EXPECT_EQ(referredBase(design, refer), "C:\\CLUB\\MEMBERS");
}

// The tests use relative names, so files made by one must not be visible to the next. writeBoth
// prepares the design that is referred to, and check tries rules on the design that refers.
class RulesFile : public InTempDir {
protected:
    // The rules are written as raw text, not through the design, so a test can put bad lines on
    // disk. An empty string writes no file. A failed ASSERT here leaves only this helper, not the
    // test.
    void writeBoth(const Design& design, const std::string& rules) {
        ASSERT_EQ(writeDesign(design, design.fileName), 0);
        if (!rules.empty()) writeFile(design.fileName + ".ZKR", rules);
    }
    // The design is a copy, so the caller's stays without rules. The rules come from memory and no
    // file is written for them, and only the messages are returned, in the order they were found.
    Problems check(Design design, const std::string& rules) {
        Problems problems;
        design.rules = parsed(rules);
        checkRules(design, problems);
        return problems;
    }
};

// The rules start out filled, so the test shows that a missing file counts as success and also
// clears what was there.
TEST_F(RulesFile, AMissingFileIsADesignWithoutRules) {
    DesignRules rules = parsed("unique X\n");
    Problems problems;
    EXPECT_EQ(readRules("LOANS", rules, problems), 0);
    EXPECT_TRUE(rulesEmpty(rules));
    EXPECT_EQ(problems, Problems{});
}

// The file on disk is in lower case, yet messages name it LOANS.ZKR, after the design.
TEST_F(RulesFile, IsReadUnderEitherCaseAndNamedInItsMessages) {
    writeFile("loans.zkr", "unique BYLOAN\r\nrefer MEMBER MEMBERS BYNO\r\n");
    Design design = loans();
    Problems problems;
    EXPECT_EQ(loadRules(design, problems), 0);
    EXPECT_EQ(rulesText(design.rules), "unique BYLOAN\nrefer MEMBER MEMBERS BYNO\n");
    writeFile("loans.zkr", "unique BYLOAN\nrefer\n");
    // The first load succeeded and left no problems, so the list holds this load's message alone.
    // The rules of the first load must go too, or the design would keep rules that no longer match
    // its file.
    EXPECT_EQ(loadRules(design, problems), -1);
    EXPECT_EQ(problems, Problems{"LOANS.ZKR:2: a refer rule reads refer FIELD[,FIELD...] DESIGN "
                                 "INDEX [show FIELD[,FIELD...]]"});
    EXPECT_TRUE(rulesEmpty(design.rules));
}

TEST_F(RulesFile, SavedWithTheDesignThroughATemporaryFile) {
    Design design = loans();
    design.rules = parsed("# club\nunique BYLOAN # one each\n");
    ASSERT_EQ(writeDesign(design, "LOANS"), 0);
    EXPECT_EQ(readFile("LOANS.ZKR"), "# club\nunique BYLOAN # one each\n");
    // The second save finds the files of the first in place. That is what produces LOANS.BAK for
    // the design, and it would show a backup of the rules if one were made.
    ASSERT_EQ(writeDesign(design, "LOANS"), 0);
    EXPECT_EQ(listDir(), (Problems{"LOANS.BAK", "LOANS.ZKD", "LOANS.ZKR"}))
        << "no temporary file left, no backup of the rules";
    Design back = loans();
    // Starting with another rule shows that loading replaces the rules and doesn't add to them.
    back.rules = parsed("unique OTHER\n");
    Problems problems;
    EXPECT_EQ(loadRules(back, problems), 0);
    EXPECT_EQ(rulesText(back.rules), rulesText(design.rules));
}

// The existing text is not even a valid rule, so finding it unchanged shows that the save neither
// parsed nor rewrote it. The second half does give the design a rule, and there the temporary
// extension alone holds the rules back.
TEST_F(RulesFile, ADesignWithoutRulesLeavesTheRulesFileAlone) {
    writeFile("LOANS.ZKR", "not read, not written\n");
    ASSERT_EQ(writeDesign(loans(), "LOANS"), 0);
    EXPECT_EQ(readFile("LOANS.ZKR"), "not read, not written\n");
    Design temporary = loans();
    temporary.rules = parsed("unique BYLOAN\n");
    {
        // The block ends the life of this object right after the one save that needs the other
        // extension.
        ScopedDesignExtension extension(kTempDesignExtension);
        ASSERT_EQ(writeDesign(temporary, "LOANS"), 0);
    }
    EXPECT_EQ(readFile("LOANS.ZKR"), "not read, not written\n") << "temporary fields: no rules";
}

TEST_F(RulesFile, AFailedSaveOfTheRulesFailsTheSaveWithItsMessage) {
    // A directory with the name of the rules file makes creating that file fail on any system,
    // without touching permissions.
    std::filesystem::create_directory("LOANS.ZKR");
    Design design = loans();
    design.rules = parsed("unique BYLOAN\n");
    std::string message;
    // Capturing has to begin before the save, because the message goes both to stderr, with a
    // newline, and into the string, without one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeDesign(design, "LOANS", &message), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't create file: LOANS.ZKR\n");
    EXPECT_EQ(message, "Can't create file: LOANS.ZKR");
    EXPECT_TRUE(std::filesystem::is_directory("LOANS.ZKR"));
}

TEST_F(RulesFile, GoodRulesPassTheChecks) {
    writeBoth(members(), "unique BYNO\nunique BYBOTH\n");
    // Fields pair with key fields by position: MEMBER with NO (u4 and u4), WHO with NAME (s30 and
    // s30). The lower-case members in the last rule must still find the files.
    EXPECT_EQ(check(loans(), "unique BYLOAN\nrefer MEMBER MEMBERS BYNO show NAME,NO\n"
                             "refer MEMBER,WHO members BYBOTH\n"),
              Problems{});
    // No LOANS files exist on disk here, so a design that refers to itself has to be checked
    // against its fields, indexes and rules in memory.
    EXPECT_EQ(check(loans(), "unique BYLOAN\nrefer LOANNO LOANS BYLOAN\n"), Problems{})
        << "a design may refer to itself";
}

TEST_F(RulesFile, EveryProblemIsNamedWithItsLine) {
    // BYNAME is left without a unique rule on purpose; the "not unique" case depends on it.
    writeBoth(members(), "unique BYNO\nunique BYBOTH\n");
    const struct {
        const char* label;
        const char* rules;
        Problems problems;
    } cases[] = {
        {"unknown index",
         "unique BYWHO\n",
         {"LOANS.ZKR:1: unique BYWHO: LOANS has no index BYWHO"}},
        {"unknown field",
         "refer MEMBR MEMBERS BYNO\n",
         {"LOANS.ZKR:1: refer MEMBR: LOANS has no field MEMBR"}},
        {"unknown design",
         "\nrefer MEMBER PEOPLE BYNO\n",
         {"LOANS.ZKR:2: refer MEMBER: there is no design PEOPLE (PEOPLE.ZKD)"}},
        {"unknown index of the other design",
         "refer MEMBER MEMBERS BYNUMBER\n",
         {"LOANS.ZKR:1: refer MEMBER: MEMBERS has no index BYNUMBER"}},
        {"not unique",
         "refer WHO MEMBERS BYNAME\n",
         {"LOANS.ZKR:1: refer WHO: the index BYNAME of MEMBERS is not unique (its rules have no "
          "\"unique BYNAME\")"}},
        {"own index not unique",
         "refer LOANNO LOANS BYLOAN\n",
         {"LOANS.ZKR:1: refer LOANNO: the index BYLOAN of LOANS is not unique (its rules have "
          "no \"unique BYLOAN\")"}},
        {"another size",
         "refer SHORT MEMBERS BYNO\n",
         {"LOANS.ZKR:1: refer SHORT: field SHORT is u2 but the key field NO of the index BYNO "
          "of MEMBERS is u4"}},
        {"another type",
         "refer WHO MEMBERS BYNO\n",
         {"LOANS.ZKR:1: refer WHO: field WHO is s30 but the key field NO of the index BYNO of "
          "MEMBERS is u4"}},
        {"another count",
         "refer MEMBER MEMBERS BYBOTH\n",
         {"LOANS.ZKR:1: refer MEMBER: 1 referencing fields for the 2 key fields of the index "
          "BYBOTH of MEMBERS"}},
        {"unknown field to show",
         "refer MEMBER MEMBERS BYNO show NAME,CITY\n",
         {"LOANS.ZKR:1: refer MEMBER: MEMBERS has no field CITY to show"}},
        {"names are exact",
         "refer member MEMBERS byno\n",
         {"LOANS.ZKR:1: refer member: LOANS has no field member",
          "LOANS.ZKR:1: refer member: MEMBERS has no index byno"}},
    };
    // Each case starts from a fresh loans(), so no rules carry over. The last case expects two
    // messages for one rule: an unknown field doesn't stop the check of the index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(check(loans(), c.rules), c.problems);
    }
}

// The same rule passes from club/LOANS and fails from LOANS, with nothing on disk changed in
// between. The folder of the referring design decides, not the current directory.
TEST_F(RulesFile, TheOtherDesignsFilesAreLookedForBesideThisOne) {
    std::filesystem::create_directory("club");
    Design design = members();
    design.fileName = "club/MEMBERS";
    writeBoth(design, "unique BYNO\n");
    design = loans();
    design.fileName = "club/LOANS";
    EXPECT_EQ(check(design, "refer MEMBER MEMBERS BYNO\n"), Problems{});
    design.fileName = "LOANS";
    EXPECT_EQ(check(design, "refer MEMBER MEMBERS BYNO\n"),
              Problems{"LOANS.ZKR:1: refer MEMBER: there is no design MEMBERS (MEMBERS.ZKD)"});
}

// MEMBERS.ZKR fails on its second line and is reported under its own name. No further message says
// that BYNO is not unique, although nothing of a bad file is kept, so the user sees the cause
// alone.
TEST_F(RulesFile, BadRulesOfTheOtherDesignAreNamedAsTheirs) {
    writeBoth(members(), "unique BYNO\nshow NAME\n");
    writeFile("BROKEN.ZKD", "x");
    testing::internal::CaptureStderr();
    Problems problems = check(loans(), "refer MEMBER MEMBERS BYNO\nrefer MEMBER BROKEN BYNO\n");
    // Reading the broken design writes its own line to stderr. The check adds a second message
    // that names the rule and line which led there.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not a dbdesign file: BROKEN.ZKD\n");
    EXPECT_EQ(
        problems,
        (Problems{"MEMBERS.ZKR:2: unknown rule \"show\" (a rule begins with unique or refer)",
                  "LOANS.ZKR:2: refer MEMBER: the design BROKEN cannot be read (BROKEN.ZKD)"}));
}

// The rule gets an index name and nothing else, so the test relies on a new Rule being a unique
// rule without a line. The message then leaves the number out instead of printing a 0.
TEST_F(RulesFile, RulesMadeInMemoryHaveNoLineInTheirMessages) {
    Design design = loans();
    Rule rule;
    rule.index = "BYWHO";
    design.rules.rules.push_back(rule);
    Problems problems;
    EXPECT_EQ(checkRules(design, problems), -1);
    EXPECT_EQ(problems, Problems{"LOANS.ZKR: unique BYWHO: LOANS has no index BYWHO"});
}

} // namespace
