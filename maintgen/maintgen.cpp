// zkmaint: writes a record-maintenance source for one design and runs zkc on it.
#include "maintgen/maintgen.h"

#include "formats/screen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

void writeUsage(FILE* to = stderr) {
    std::fputs("zkmaint - ZKT Program Generation Tool Version: 01.00 (Release)\n"
               "Usage: zkmaint dfile\n\n"
               "Part of the ZKT system for C. For more details, please "
               "read the README\n"
               "that comes with the ZKT tool set.\n",
               to);
}

// The leading non-zero field numbers of the first index.
std::vector<int> keyFields(const Design& design) {
    std::vector<int> keys;
    // Reads the first index only, keeping its order and any repeats, and stops at the first zero:
    // numbers 3, 1, 0, 2 give 3 and 1. The numbers count from 1, so a caller subtracts 1 to get a
    // row of the design.
    for (int16_t number : design.indexes[0].fields) {
        if (number == 0) break;
        keys.push_back(number);
    }
    return keys;
}

// The smaller of the declared count and the rows held, with a negative count taken as 0, so
// callers can index design.fields by row without a further check. A count of 5 with 3 rows gives
// 3.
size_t usableFields(const Design& design) {
    size_t count = design.fieldCount > 0 ? static_cast<size_t>(design.fieldCount) : 0;
    return count < design.fields.size() ? count : design.fields.size();
}

// A template's text with each @NAME@ replaced by its value, in one pass: a
// value is never searched for names itself.
std::string fill(const char* text, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    for (const char* at = text; *at;) {
        bool replaced = false;
        for (const auto& value : values)
            if (std::strncmp(at, value.first.c_str(), value.first.size()) == 0) {
                out += value.second;
                at += value.first.size();
                replaced = true;
                break;
            }
        if (!replaced) out += *at++;
    }
    return out;
}

// One field's input function: @N@ the data file, @FIELD@ the field, @AT@ the
// address operator a number needs (a string's array is its address).
const char* const kInputFunction = R"(int input_@FIELD@(void)
	{
	if (ZKinput(@AT@@N@.@FIELD@) & ZK_BACK)
		return -1;
	if (ZKerr == ZK_ESC)
		return -999;
	if (ZKerr == ZK_PGDN)
		return 999;
	return 1;
	}

)";

// The program's main: @N@ the data file, @ALL@ the input functions of every
// field and @KEYS@ those of the first index's fields, as a count and names.
const char* const kMain = R"(main(void)
	{
	static char *menopts[8] = { "^Insert", "^Amend", "^Delete", "^Find",
		"^Next", "^Prev", "^Exit", NULL };
	FSinit();
	FSclrscr();
	ZKpntscr();
	ZKtitle("@N@ File Maintenance", 0);
	for (;;)
		{
		switch (ZKbarmenu(22, FS_CENTRE, 2, menopts))
			{
			case 0: /* Insert */
				ZKclearfbuf(@N@);
				ZKdisplayall();
				if (ZKfnlist(@ALL@) != -1)
					ZKinsert(@N@);
				else
					ZKrewind(@N@);
				break;

			case 1: /* Amend */
				if (ZKretrieve(@N@) == ZK_NRS)
					break;
				ZKdisplayall();
				if (ZKfnlist(@ALL@) != -1)
					ZKamend(@N@);
				break;

			case 2: /* Delete */
				ZKdelete(@N@);
				ZKclearfbuf(@N@);
				ZKdisplayall();
				break;

			case 3: /* Find */
				ZKclearfbuf(@N@);
				ZKdisplayall();
				if (ZKfnlist(@KEYS@) != -1)
					{
					ZKfind(@N@);
					ZKretrieve(@N@);
					ZKdisplayall();
					}
				else
					{
					ZKclearfbuf(@N@);
					ZKdisplayall();
					}
				break;

			case 4: /* Next */
				if (ZKnext(@N@) == ZK_NSR)
					ZKprev(@N@);
				ZKdisplayall();
				break;

			case 5: /* Prev */
				if (ZKprev(@N@) == ZK_NSR)
					ZKnext(@N@);
				ZKdisplayall();
				break;

			case 6: /* Exit */
			case -1: /* Escape */
				FSclrscr();
				ZKexit(0);
				break;

			}
		}
	}

)";

std::string inputFunction(const std::string& n, const FieldDef& field) {
    return fill(kInputFunction,
                {{"@FIELD@", field.name}, {"@AT@", isStringField(field) ? "" : "&"}, {"@N@", n}});
}

// The arguments of ZKfnlist over the given field rows: "count, input_a, ...".
std::string fieldList(const Design& design, const std::vector<size_t>& rows) {
    std::string text = std::to_string(rows.size());
    for (size_t row : rows) text += std::string(", input_") + design.fields[row].name;
    return text;
}

std::string allFieldsList(const Design& design) {
    std::vector<size_t> rows;
    // Same bound as the loop in maintSource that writes the input functions, so each name listed
    // here has its definition.
    for (size_t row = 0; row < usableFields(design); ++row) rows.push_back(row);
    return fieldList(design, rows);
}

std::string keyFieldsList(const Design& design) {
    std::vector<size_t> rows;
    for (int number : keyFields(design)) {
        // The range test comes before the subtraction, as number 0 would turn into a huge row. An
        // unusable number is dropped silently here; maintKeyFieldProblem is what reports one to
        // the user.
        if (number >= 1 && static_cast<size_t>(number) <= usableFields(design))
            rows.push_back(number - 1);
    }
    return fieldList(design, rows);
}

std::string mainFunction(const Design& design, const std::string& n) {
    return fill(kMain,
                {{"@N@", n}, {"@ALL@", allFieldsList(design)}, {"@KEYS@", keyFieldsList(design)}});
}

// The text of a file in the current directory; false when it cannot be read.
bool readWhole(const std::string& name, std::string& text) {
    PlFile file(plOpenRead(name));
    if (!file) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, n);
    return !std::ferror(file.get());
}

// The source as a file already holds it, or not at all: whether the old file
// must be kept aside before the new text takes its place.
bool keepsOtherText(const std::string& sourceName, const std::string& text) {
    if (!plFileExists(sourceName)) return false;
    std::string old;
    return !readWhole(sourceName, old) || old != text;
}

bool onScreen(const Screen& screen, int k, const std::string& name) {
    for (int j = 0; j < screen.fieldCount; ++j) {
        // Both the list position and the name must agree, so a field of the same name from another
        // data file does not count.
        if (screen.fields[j].dataFile == k && screen.fields[j].name == name) return true;
    }
    return false;
}

void warnFieldsOffScreen(const Design& design) {
    std::string screenName;
    // The call runs once, before the loop body, so screenName is already filled when the first
    // warning prints. These warnings leave the exit status alone.
    for (const std::string& name : maintFieldsOffScreen(design, screenName))
        std::fprintf(stderr,
                     "Warning: Field %s of %s is not on the screen %s: the program will "
                     "never ask for it\n",
                     name.c_str(), design.dataName.c_str(), screenName.c_str());
}

// Reads and checks the design's rules, when it has any; false after what is wrong with them.
bool rulesHold(Design& design) {
    std::vector<std::string> problems;
    if (loadRules(design, problems) == 0) checkRules(design, problems);
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    return problems.empty();
}

bool declaredAlready(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& declared : names)
        if (plSameNoCase(declared, name)) return true;
    return false;
}

// A data file's design as the screen lists it: from the current directory, as
// the painter and the compiler read it, or else from the design's own folder.
std::string designPathFrom(const Design& design, const std::string& listed) {
    if (plFileExists(listed + kDesignExtension)) return listed;
    const std::string& own = design.fileName;
    std::string folder = own.substr(0, own.size() - plLastComponent(own).size());
    if (!folder.empty() && plFileExists(folder + listed + kDesignExtension)) return folder + listed;
    return listed;
}

// The program cannot be built without its screen: after the compile's own
// message, how to make the screen.
void adviseScreen(const Design& design, int status) {
    std::string screen = plUpper(design.fileName) + ".SCR";
    if (status == 0 || plFileExists(screen)) return;
    std::fprintf(stderr, "No screen file %s: paint it with formdraw %s\n", screen.c_str(),
                 design.fileName.c_str());
}

int runCompileCommand(const std::string& sourceName) {
    std::string zkc = plFindProgram({"zkc"}, false);
    // A missing zkc gives 255, the same status the launchers return when they find no driver.
    if (zkc.empty()) return 255;
    return plRunWait(zkc, {"zkc", sourceName});
}

} // namespace

std::string maintNamePart(const std::string& argument) {
    return plLastComponent(argument);
}

std::string maintSourceName(const std::string& argument) {
    // The directory is dropped before the extension is added: data\cust gives CUST.ZKT.
    return plUpper(maintNamePart(argument)) + ".ZKT";
}

std::string maintKeyFieldProblem(const Design& design) {
    // Zero means that the index is sound; another value is the offending field number, which goes
    // into the message.
    int number = badIndexField(design, 0);
    if (number == 0) return "";
    return "The first index \"" + std::string(design.indexes[0].name) + "\" of " + design.fileName +
           " names field " + std::to_string(number) + ", but the design has " +
           std::to_string(design.fieldCount) + " fields\n";
}

std::vector<std::string> maintFieldsOffScreen(const Design& design, std::string& screenName) {
    Screen screen;
    if (loadScreen(screen, design.fileName, design.dataName + "scr") != 0) return {};
    screenName = screen.fileName;
    int k = findDataFileByName(screen, design.fileName);
    std::vector<std::string> missing;
    for (size_t row = 0; row < usableFields(design); ++row) {
        const std::string name = design.fields[row].name;
        if (!onScreen(screen, k, name)) missing.push_back(name);
    }
    return missing;
}

std::vector<MaintDataFile> maintOtherDataFiles(const Design& design) {
    Screen screen;
    if (loadScreen(screen, design.fileName, design.dataName + "scr") != 0) return {};
    std::vector<MaintDataFile> others;
    std::vector<std::string> names = {plLastComponent(design.fileName)};
    for (int k = 0; k < screen.dataFileCount; ++k) {
        std::string path = stripExtension(screen.dataFiles[k]);
        MaintDataFile file{plLastComponent(path), path};
        if (file.dataName.empty() || declaredAlready(names, file.dataName)) continue;
        names.push_back(file.dataName);
        file.path = designPathFrom(design, path);
        others.push_back(file);
    }
    return others;
}

std::string maintSource(const Design& design, const std::vector<MaintDataFile>& others) {
    const std::string& n = design.dataName;
    const std::string& p = design.fileName;
    std::string text = "\n!file " + n + " " + p + "\n";
    for (const MaintDataFile& file : others)
        text += "!file " + file.dataName + " " + file.path + "\n";
    text += "\n!screen " + n + "scr " + p + "\n\n";
    for (size_t row = 0; row < usableFields(design); ++row)
        text += inputFunction(n, design.fields[row]);
    return text + mainFunction(design, n);
}

int maintWriteSource(const std::string& sourceName, const std::string& text) {
    auto write = [&text](FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? 0 : -1;
    };
    // An old file keeps its own spelling, and its backup the same one.
    std::string name = plLastComponent(plHostPath(sourceName));
    bool keep = keepsOtherText(name, text);
    PlSaveResult saved =
        keep ? plSaveFileWithBackup(name, name + ".BAK", write) : plSaveFile(name, write);
    if (saved != PL_SAVED) {
        const char* message =
            saved == PL_SAVE_CANT_CREATE ? "Error creating file " : "Error writing file ";
        std::fprintf(stderr, "%s%s\n", message, sourceName.c_str());
        return 1;
    }
    if (keep)
        std::fprintf(stderr,
                     "The previous %s differs from the source written now: kept as %s.BAK\n",
                     name.c_str(), name.c_str());
    return 0;
}

int maintRun(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") { // asked for: no failure
        writeUsage(stdout);
        return 0;
    }
    if (argc < 2 || !designArgumentFits(argv[1])) {
        writeUsage();
        return 1;
    }
    std::string argument = argv[1];
    Design design;
    if (design.load(argument, maintNamePart(argument)) != 0) {
        std::fprintf(stderr, "Can't open %s%s\n", argument.c_str(), designExtension);
        writeUsage();
        return 1;
    }
    std::string problem = maintKeyFieldProblem(design);
    if (!problem.empty()) {
        std::fputs(problem.c_str(), stderr);
        return 1;
    }
    if (!rulesHold(design)) return 1;
    std::string sourceName = maintSourceName(argument);
    std::string text = maintSource(design, maintOtherDataFiles(design));
    if (maintWriteSource(sourceName, text) != 0) return 1;
    warnFieldsOffScreen(design);
    int status = runCompileCommand(sourceName);
    adviseScreen(design, status);
    return status;
}
