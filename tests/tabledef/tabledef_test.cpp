// The design tool program: command line, switches and listings, run as a program.
#include "tests/support/temp_dir.h"

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ostream>

#include "formats/design.h"
#include "tests/support/designs.h"

namespace {

// Compared byte for byte, so a change to the program's usage text must be made here too. The cases
// below expect it on standard output with status 0 for a lone --help, and on standard error with
// status 1 after a bad command line.
const char kUsage[] = "tabledef - Database Design Tool Version: 01.00 (Release)\n"
                      "Copyright (C) the ZKT tool set developers.\n"
                      "Designs the data files of ZKT applications.\n"
                      "Usage: tabledef [-l] designfile [...]\n"
                      "\n"
                      "Part of the ZKT system for C. For more details, please read the README\n"
                      "that comes with the ZKT tool set.\n";

// What writeCust's design lists as. A field line reads number, name, title, type with size,
// special with box, allowed characters; a zero special and box leave the fourth part empty, as in
// u2,,. The long-name test cuts off the first four characters to put another name there, so the
// text must go on starting with CUST.
const char kCustListing[] = "CUST:\n"
                            "\n"
                            "Fields:\n"
                            "\n"
                            "1: CODE,Customer code,u2,,\n"
                            "\n"
                            "Indexes:\n"
                            "\n"
                            "1: BYCODE - 1\n";

// Shows how special and box run together in the fourth part: 'u' with 20 gives u20, '2' with 10
// gives 210, and a blank special with 9 gives just 9.
const char kOrdersListing[] = "ORDERS:\n"
                              "\n"
                              "Fields:\n"
                              "\n"
                              "1: NUMBER,Order number,u4,,\n"
                              "2: NAME,Customer name,s30,u20,\n"
                              "3: WHEN,Order date,d4,,\n"
                              "4: PRICE,Price,i4,210,\n"
                              "5: NOTE,Note,s40,9,ab_\n"
                              "\n"
                              "Indexes:\n"
                              "\n"
                              "1: BYNUMBER - 1\n"
                              "2: BYNAME - 2,3,1\n";

std::string refusal(const std::string& arg) {
    return "Not a design name: \"" + arg + "\" (its base name is empty or names a directory)\n";
}

// The status is the exit status, or -1 when the command did not exit normally.
struct Outcome {
    int status;
    std::string out, err;
};

FieldDef field(const char* name, const char* title, char type, int size, char special = 0,
               int box = 0, const char* allowed = "") {
    return testdesign::makeField(name, title, type, size, special, box, allowed);
}

IndexDef index(const char* name, std::vector<int> numbers) {
    return testdesign::makeIndex(name, numbers);
}

// The arrays carry no length of their own here, so both counts are set beside them. The assertion
// at the end needs a void function, and on failure it leaves this helper alone: the calling test
// runs on with the failure recorded.
void write(const std::string& base, const std::vector<FieldDef>& fields,
           const std::vector<IndexDef>& indexes) {
    EditableDesign d;
    d.fileName = base;
    for (size_t i = 0; i < fields.size(); ++i) d.fields[i] = fields[i];
    for (size_t i = 0; i < indexes.size(); ++i) d.indexes[i] = indexes[i];
    d.fieldCount = static_cast<int16_t>(fields.size());
    d.indexCount = static_cast<int16_t>(indexes.size());
    ASSERT_EQ(writeDesign(d, base), 0);
}

// The base goes in without an extension; writing adds .ZKD in capitals, so CUST becomes CUST.ZKD.
void writeCust(const std::string& base = "CUST") {
    write(base, {field("CODE", "Customer code", 'u', 2)}, {index("BYCODE", {1})});
}

// Must stay in step with kOrdersListing. BYNAME takes its fields as 2,3,1 so that a listing that
// sorted them would be caught.
void writeOrders(const std::string& base = "ORDERS") {
    write(base,
          {field("NUMBER", "Order number", 'u', 4),
           field("NAME", "Customer name", 's', 30, 'u', 20), field("WHEN", "Order date", 'd', 4),
           field("PRICE", "Price", 'i', 4, '2', 10), field("NOTE", "Note", 's', 40, ' ', 9, "ab_")},
          {index("BYNUMBER", {1}), index("BYNAME", {2, 3, 1})});
}

// Runs a shell command with its standard output on a pseudo-terminal whose
// output processing is off, and gives back what the terminal received.
std::string runOnTerminal(const std::string& command) {
    int master = -1, slave = -1;
    // The text returned here matches no expected listing, so the caller's comparison fails and
    // shows the reason.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    struct termios modes;
    tcgetattr(slave, &modes);
    // With output processing on, the terminal would turn each newline into carriage return and
    // newline, and the received bytes would differ from the expected ones.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &modes);
    pid_t child = fork();
    if (child == 0) {
        // Standard output alone moves to the terminal; the command itself redirects its input and
        // errors.
        dup2(slave, STDOUT_FILENO);
        close(master);
        close(slave);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached when the shell could not be started. Leaving by _exit keeps the child from
        // carrying on as a second copy of the test program.
        _exit(127);
    }
    // The parent must let go of its copy before reading: while any slave descriptor is open the
    // read below would keep waiting after the child is gone.
    close(slave);
    std::string received;
    char buffer[4096];
    // Reads until end or error, as Linux reports an error on the master once the last slave is
    // closed. Reading comes before waitpid because a child with much output could block on a full
    // terminal while the parent waited for it.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return received;
}

class TabledefTest : public InTempDir {
protected:
    // The arguments are pasted into a shell command, so their quoting counts: '' passes an empty
    // name, and '*.ZKD' reaches the program unexpanded.
    Outcome run(const std::string& args) {
        // The stamp is the last part of the directory's path: /tmp/zkt-test-ab12CD gives
        // ../out-zkt-test-ab12CD. Since the directory's name is unique, tests running at the same
        // time don't share output files.
        std::string command = std::string(ZKT_BIN_DIR) + "/tabledef " + args +
                              " </dev/null >../out-" + stamp() + " 2>../err-" + stamp();
        int rc = std::system(command.c_str());
        Outcome r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile("../out-" + stamp()),
                  readFile("../err-" + stamp())};
        // These files lie outside the temporary directory, so its removal would not take them
        // along.
        std::remove(("../out-" + stamp()).c_str());
        std::remove(("../err-" + stamp()).c_str());
        return r;
    }
    // Output files live beside the directory so that wildcards never see them.
    std::string stamp() const { return dir().substr(dir().rfind('/') + 1); }
};

// The description becomes part of the test's name, so two cases must still differ after their
// punctuation has turned into underscores.
struct CommandCase {
    const char* what;
    const char* args;
    int status;
    std::string out, err;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of CommandCase;
// without it a failure would print the case as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.what;
}

// A bad switch stops the run before anything is listed, even after a good name. A refused name
// sets status 1 but the other names are still listed, while a missing or damaged design leaves the
// status at 0.
const CommandCase kCommands[] = {
    {"no arguments", "", 1, "", kUsage},
    {"help asked for", "--help", 0, kUsage, ""},
    {"help among names is a switch", "--help CUST", 1, "",
     std::string("Invalid Switch: --help\n") + kUsage},
    {"a switch alone", "-l", 1, "", kUsage},
    {"an unknown switch", "-x CUST", 1, "", std::string("Invalid Switch: -x\n") + kUsage},
    {"a bare dash", "- CUST", 1, "", std::string("Invalid Switch: -\n") + kUsage},
    {"a bad switch after a good one", "-l CUST -q", 1, "",
     std::string("Invalid Switch: -q\n") + kUsage},
    {"the switch after the name", "CUST -l", 0, kCustListing, ""},
    {"upper-case switch", "-L CUST", 0, kCustListing, ""},
    {"only the second character counts", "-list CUST", 0, kCustListing, ""},
    {"the name with its extension", "-l cust.zkd", 0, kCustListing, ""},
    {"the bare name", "-l CUST", 0, kCustListing, ""},
    {"a lower-case bare name", "-l cust", 0, kCustListing, ""},
    {"two switches and no names", "-l -l", 0, "", ""},
    {"a missing design", "-l NOSUCH", 0, "", ""},
    {"a missing design among others", "-l NOSUCH CUST", 0, kCustListing, ""},
    {"a file too short for a design", "-l SHORT CUST", 0, kCustListing,
     "Not a dbdesign file: SHORT.ZKD\n"},
    {"a design cut short", "-l CUT", 0, "", "Error reading file: CUT.ZKD\n"},
    {"several designs in one run", "-l CUST ORDERS", 0, std::string(kCustListing) + kOrdersListing,
     ""},
    {"a switch among the names", "CUST -l ORDERS", 0, std::string(kCustListing) + kOrdersListing,
     ""},
    {"a design twice", "-l CUST CUST.ZKD", 0, std::string(kCustListing) + kCustListing, ""},
    {"an empty name", "-l ''", 1, "", refusal("")},
    {"a dot", "-l .", 1, "", refusal(".")},
    {"the parent folder", "-l ..", 1, "", refusal("..")},
    {"a name ending in a slash", "-l CUST/", 1, "", refusal("CUST/")},
    {"a name ending in a backslash", "-l 'CUST\\'", 1, "", refusal("CUST\\")},
    {"a refused name among others", "-l . CUST", 1, kCustListing, refusal(".")},
    {"editing an empty name", "''", 1, "", refusal("")},
    {"editing a folder", "sub/", 1, "", refusal("sub/")},
};

class Commands : public TabledefTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, GiveTheirOutputAndStatus) {
    writeCust();
    writeOrders();
    // The length is given because the bytes include zeros, at which a plain literal would end.
    writeFile("SHORT.ZKD", std::string("\x01\x00\x00", 3));
    std::string cut = readFile("CUST.ZKD");
    // Keeps 34 bytes, enough to get past the check that turns SHORT away with its three, so the
    // reading error is reported instead.
    writeFile("CUT.ZKD", cut.substr(0, 4 + 30));
    // Taken after all the files are made, so the comparison at the end shows that the program
    // added, removed or renamed nothing, refused edits included.
    std::vector<std::string> before = listDir();
    Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(listDir(), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Commands, ::testing::ValuesIn(kCommands),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // "upper-case switch" becomes upper_case_switch. The cast is needed
                             // because isalnum is undefined for negative values.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(TabledefTest, AQuotedPatternListsMatchingFilesOfEitherCase) {
    writeCust();
    writeOrders("orders");
    // The design is written with a capital extension, so the rename gives a file that '*.ZKD'
    // matches only if case is ignored. Its heading is still expected in capitals.
    ASSERT_EQ(std::rename("orders.ZKD", "orders.zkd"), 0);
    writeFile("notes.txt", "not a design");
    Outcome r = run("-l '*.ZKD'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kCustListing) + kOrdersListing);
    EXPECT_EQ(r.err, "");
}

// The pattern drops out of the arguments, which leaves the same result as -l alone. A plain
// missing name differs: it gives status 0 and no usage text.
TEST_F(TabledefTest, AQuotedPatternMatchingNothingLeavesOnlyTheSwitch) {
    writeFile("notes.txt", "not a design");
    Outcome r = run("-l '*.ZKD'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage);
}

TEST_F(TabledefTest, AQuestionMarkPatternWithADirectory) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    writeCust("sub/CUST");
    Outcome r = run("-l 'sub/C?ST.*'");
    EXPECT_EQ(r.status, 0);
    // The heading keeps the directory and turns it to capitals along with the name.
    EXPECT_EQ(r.out, "SUB/CUST:\n\nFields:\n\n1: CODE,Customer code,u2,,\n\nIndexes:\n\n"
                     "1: BYCODE - 1\n");
}

// Two limits meet here: 65 characters for the whole argument and 61 for the base name. The
// 62-character base fits the first and fails the second.
TEST_F(TabledefTest, OverLongArgumentsAreSkippedSilently) {
    std::string base61(61, 'A'), base62(62, 'B');
    writeCust(base61);
    writeCust(base62);
    // Dropping the four letters of CUST leaves the listing from its colon on, ready for the long
    // name.
    std::string listed61 = base61 + std::string(kCustListing).substr(4);
    struct {
        std::string arg;
        std::string out;
    } const cases[] = {
        {base61, listed61},          // 61 characters
        {base61 + ".ZKD", listed61}, // 65 characters, base 61
        {base61 + ".ZKDX", ""},      // 66 characters
        {base62, ""},                // 62 characters, base too long
        {base62 + ".ZKD", ""},       // 66 characters
    };
    for (const auto& c : cases) {
        Outcome r = run("-l " + c.arg);
        EXPECT_EQ(r.status, 0) << c.arg;
        EXPECT_EQ(r.out, c.out) << c.arg;
        EXPECT_EQ(r.err, "") << c.arg;
    }
}

TEST_F(TabledefTest, TextsAreListedByteForByte) {
    // The title is split into pieces because a hex escape swallows every hex digit after it: the e
    // after \x9A and the b after \x81 would otherwise join the escape.
    write("BYTES",
          {field("K",
                 "Stra\x9A"
                 "e \x81"
                 "ber",
                 's', 5, 0, 0, "\xE1")},
          {});
    Outcome r = run("-l BYTES");
    EXPECT_EQ(r.out, "BYTES:\n\nFields:\n\n1: K,Stra\x9A"
                     "e \x81"
                     "ber,s5,,\xE1\n\nIndexes:\n\n");
}

// The listing written to a terminal (a pseudo-terminal here, output processing
// off): control bytes shown as ^X, code-page characters in the terminal's
// encoding. The same listing piped stays byte for byte (above).
TEST_F(TabledefTest, TextsListedToATerminalAreMadeVisible) {
    // Control bytes stand in the name, title, special and allowed characters, so each printed part
    // is tried. A control byte shows as the character 64 away: 0x1b as ^[, 0x07 as ^G, and 0x7f as
    // ^?.
    write("ESC",
          {field("K\x1b]0;x\x07",
                 "\x1b[2JStra\xE1"
                 "e",
                 's', 5, '\x1b', 0, "\x82\x7f")},
          {});
    // The part before the first code-page character, which is the same in both locales.
    const std::string fields = "\n\nFields:\n\n1: K^[]0;x^G,^[[2JStra";
    // In UTF-8 the byte 0xE1 becomes ß and 0x82 becomes é; the C locale has neither, so B and e
    // take their place.
    struct {
        const char* locale;
        std::string out;
    } const cases[] = {
        {"C.UTF-8", "ESC:" + fields +
                        "\xC3\x9F"
                        "e,s5,^[,\xC3\xA9^?\n\nIndexes:\n\n"},
        {"C", "ESC:" + fields + "Be,s5,^[,e^?\n\nIndexes:\n\n"},
    };
    for (const auto& c : cases) {
        std::string command = std::string("LC_ALL=") + c.locale + " " + ZKT_BIN_DIR +
                              "/tabledef -l ESC </dev/null 2>/dev/null";
        EXPECT_EQ(runOnTerminal(command), c.out) << c.locale;
    }
    // The same design through a file keeps its raw bytes, so the conversion depends on the output
    // being a terminal.
    EXPECT_EQ(run("-l ESC").out, "ESC:\n\nFields:\n\n1: K\x1b]0;x\x07,\x1b[2JStra\xE1"
                                 "e,s5,\x1b,\x82\x7f\n\nIndexes:\n\n");
}

// A FIFO in the place of a design is refused like a directory, without waiting
// for a writer that never comes: the listing skips it.
TEST_F(TabledefTest, AFifoNamedAsADesignIsSkipped) {
    writeCust();
    // An ordinary blocking open would wait here for a writer, so a regression would show as a
    // hanging test. PIPE is named before CUST to show that the run goes on after it.
    ASSERT_EQ(mkfifo("PIPE.ZKD", 0644), 0);
    Outcome r = run("-l PIPE CUST");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kCustListing);
    EXPECT_EQ(r.err, "");
}

TEST_F(TabledefTest, AnIndexOfTenFieldsAndOneWithoutNumbers) {
    // A zero ends an index's numbers, so 4,0,6 lists as 4 alone, and an index without numbers
    // keeps the blank after its dash. The numbers may exceed the design's single field, as the
    // listing prints them unchecked.
    write("IDX", {field("A", "", 'u', 1)},
          {index("ALL", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), index("NONE", {}),
           index("GAP", {4, 0, 6})});
    Outcome r = run("-l IDX");
    EXPECT_EQ(r.out, "IDX:\n\nFields:\n\n1: A,,u1,,\n\nIndexes:\n\n"
                     "1: ALL - 1,2,3,4,5,6,7,8,9,10\n"
                     "2: NONE - \n"
                     "3: GAP - 4\n");
}

TEST_F(TabledefTest, TheRulesAreListedAfterTheIndexesAndTheirProblemsTold) {
    // Rules are listed in a tidy form: comments, carriage returns and the doubled blank in the
    // input below are gone.
    const std::string withRules = std::string(kCustListing) + "\n"
                                                              "Rules:\n"
                                                              "\n"
                                                              "unique BYCODE\n"
                                                              "refer CODE CUST BYCODE show CODE\n";
    // A line that can't be parsed suppresses the whole rules section, the good line before it
    // included. A rule that parses but names an unknown index is still listed. Both give status 1
    // and a message with the file and line number.
    const struct {
        const char* label;
        const char* rules; // null: no rules file
        int status;
        std::string out, err;
    } cases[] = {
        {"no rules file", nullptr, 0, kCustListing, ""},
        {"only comments", "# nothing yet\n\n", 0, kCustListing, ""},
        {"rules", "# the shop\r\nunique BYCODE # one each\r\nrefer  CODE CUST BYCODE show CODE\r\n",
         0, withRules, ""},
        {"a bad line", "unique BYCODE\nrefer CODE\n", 1, kCustListing,
         "CUST.ZKR:2: a refer rule reads refer FIELD[,FIELD...] DESIGN INDEX [show "
         "FIELD[,FIELD...]]\n"},
        {"a rule that does not fit", "unique BYNAME\n", 1,
         std::string(kCustListing) + "\nRules:\n\nunique BYNAME\n",
         "CUST.ZKR:1: unique BYNAME: CUST has no index BYNAME\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeCust();
        // The cases write cust.zkr while messages say CUST.ZKR. Clearing the capital spelling here
        // and the small one at the end keeps one case's rules out of the next.
        std::remove("CUST.ZKR");
        if (c.rules) writeFile("cust.zkr", c.rules);
        Outcome r = run("-l CUST");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        std::remove("cust.zkr");
    }
}

TEST_F(TabledefTest, RulesOfOneDesignDoNotFollowTheNextOne) {
    writeCust();
    writeOrders();
    writeFile("CUST.ZKR", "unique BYCODE\n");
    // CUST must come first: rules held over from it would appear after the ORDERS listing.
    Outcome r = run("-l CUST ORDERS");
    EXPECT_EQ(r.out, std::string(kCustListing) + "\nRules:\n\nunique BYCODE\n" + kOrdersListing);
    EXPECT_EQ(r.err, "");
}

// Without -l the name is opened for editing, but run gives the program no terminal. The message's
// wording is left open, and the empty directory shows that no design file was started.
TEST_F(TabledefTest, EditingWithoutATerminalEndsWithStatusOne) {
    Outcome r = run("NEW");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(listDir(), std::vector<std::string>{});
}

} // namespace
