// Test helper: fixture recipes, a few lines of text that make design, screen and raw files.
#include "tests/support/fixture_recipes.h"

#include "tests/support/files.h"

#include "formats/design.h"
#include "formats/screen.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace stdfs = std::filesystem;

namespace {

// A DOS name inside the fixture folder as a host path.
std::string hostPath(const std::string& dir, const std::string& dosName) {
    std::string path = dosName;
    // A recipe path such as SUB\CUST becomes SUB/CUST below the fixture folder; upper and lower
    // case stay as written.
    for (char& c : path)
        if (c == '\\') c = '/';
    return dir + "/" + path;
}

void makeParent(const std::string& path) {
    stdfs::path parent = stdfs::path(path).parent_path();
    // A bare file name has an empty parent path, which create_directories cannot make.
    if (!parent.empty()) stdfs::create_directories(parent);
}

// Cuts the text at each separator and keeps empty parts, so "a||b" gives "a", "" and "b".
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline reports no part after a final separator, so that empty last part is added here: "a,"
    // gives two parts, not one. An empty text gives none.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// Fills the whole buffer with zeros first, so no stale bytes follow the text, and copies at most
// size - 1 characters, which leaves the last byte as the terminator.
void copyText(char* buffer, size_t size, const std::string& text) {
    memset(buffer, 0, size);
    strncpy(buffer, text.c_str(), size - 1);
}

// name|title|type|size[|special|box|allowed]
FieldDef parseField(const std::string& text) {
    std::vector<std::string> v = split(text, '|');
    // Parts left off the end become empty strings, which turn into 0 or "" below: "AGE|Age|u|1"
    // gives size 1, no special, box length 0 and no allowed text. Parts past the seventh are
    // dropped.
    v.resize(7);
    FieldDef field;
    clearField(field);
    copyText(field.name, sizeof field.name, v[0]);
    copyText(field.title, sizeof field.title, v[1]);
    field.type = v[2].empty() ? 0 : v[2][0];
    field.size = static_cast<int16_t>(atoi(v[3].c_str()));
    field.special = v[4].empty() ? 0 : v[4][0];
    field.boxLength = static_cast<int16_t>(atoi(v[5].c_str()));
    copyText(field.allowed, sizeof field.allowed, v[6]);
    return field;
}

// The ten comma-separated values of a screen-file record.
ScreenField parsePlacement(const std::string& record) {
    std::vector<std::string> v = split(record, ',');
    // As with fields, a short record is padded with empty values, so every v[0] to v[9] exists and
    // a missing number reads as 0.
    v.resize(10);
    ScreenField field;
    field.name = v[0];
    field.title = v[1];
    field.row = static_cast<int16_t>(atoi(v[2].c_str()));
    field.column = static_cast<int16_t>(atoi(v[3].c_str()));
    field.special = v[4].empty() ? 0 : v[4][0];
    field.boxLength = static_cast<int16_t>(atoi(v[5].c_str()));
    field.allowed = v[6];
    field.scrollCount = static_cast<int16_t>(atoi(v[7].c_str()));
    copyText(field.boxChars, sizeof field.boxChars, v[8]);
    field.dataFile = static_cast<int16_t>(atoi(v[9].c_str()));
    return field;
}

// What the recipe has open at the moment. At most one of design and screen is set, because
// starting either one flushes the other first. A non-empty problem ends the recipe.
struct Builder {
    std::string dir;
    std::unique_ptr<Design> design;
    std::string designBase;
    bool temporary = false;
    std::unique_ptr<PaintedScreen> screen;
    std::string problem;
};

// Writes whatever is open and closes it; with nothing open it does nothing, so callers need not
// check first.
void flush(Builder& b) {
    if (b.design) {
        makeParent(b.designBase);
        // The object has to live until writeDesign returns, since the file extension is chosen
        // through it and not through designBase.
        ScopedDesignExtension extension(b.temporary ? kTempDesignExtension : kDesignExtension);
        if (writeDesign(*b.design, b.designBase) != 0) b.problem = "cannot write " + b.designBase;
        b.design.reset();
    }
    if (b.screen) {
        makeParent(b.screen->fileName);
        if (saveScreen(*b.screen) != 0) b.problem = "cannot write " + b.screen->fileName;
        b.screen.reset();
    }
}

void startDesign(Builder& b, const std::string& path, bool temporary) {
    // The flush comes first because it still reads designBase and temporary of the previous
    // design, which are overwritten below.
    flush(b);
    b.design = std::make_unique<Design>();
    b.designBase = hostPath(b.dir, path);
    b.temporary = temporary;
}

void addField(Builder& b, const std::string& text) {
    if (!b.design) return void(b.problem = "field outside a design");
    b.design->fields.push_back(parseField(text));
    // fieldCount is kept by hand and must stay equal to the length of the fields vector.
    b.design->fieldCount++;
}

void addIndex(Builder& b, const std::string& text) {
    // The count is tested before a slot is taken, so indexCount never passes kMaxIndexes here.
    if (!b.design || b.design->indexCount >= kMaxIndexes)
        return void(b.problem = "index outside a design");
    std::istringstream words(text);
    IndexDef& index = b.design->indexes[b.design->indexCount++];
    std::string name;
    words >> name;
    copyText(index.name, sizeof index.name, name);
    // Reads numbers until the words run out or kIndexFields are filled. "BYAGE 2 5" sets fields[0]
    // to 2 and fields[1] to 5 and leaves the rest as they were.
    for (int h = 0; h < kIndexFields && (words >> index.fields[h]); ++h) {
    }
}

void startScreen(Builder& b, const std::string& path) {
    flush(b);
    b.screen = std::make_unique<PaintedScreen>();
    // A screen carries its extension in its file name, unlike a design, so the recipe gives the
    // name without it.
    b.screen->fileName = hostPath(b.dir, path) + ".SCR";
}

void addPlacement(Builder& b, const std::string& record) {
    if (!b.screen) return void(b.problem = "place outside a screen");
    b.screen->fields[b.screen->fieldCount++] = parsePlacement(record);
}

void addListEntry(Builder& b, const std::string& entry) {
    if (!b.screen) return void(b.problem = "list outside a screen");
    // The entry is the whole rest of the line, blanks included, cut to kDataFileNameSize - 1
    // characters.
    copyText(b.screen->dataFiles[b.screen->dataFileCount++], kDataFileNameSize, entry);
}

// bytes FILE HEX: a raw file.
void writeBytes(Builder& b, const std::string& text) {
    std::istringstream words(text);
    std::string name, hex, bytes;
    words >> name >> hex;
    // Two digits make one byte, so "0D0A" writes the bytes 13 and 10. An odd last digit is
    // ignored, and the digits must be one word without blanks. std::stoi throws on a pair it
    // cannot parse, such as "zz".
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string path = hostPath(b.dir, name);
    makeParent(path);
    zkttest::writeText(path, bytes);
}

// cut FILE N: keeps the first N bytes.
void cutFile(Builder& b, const std::string& text) {
    std::istringstream words(text);
    std::string name;
    size_t keep = 0;
    words >> name >> keep;
    std::string path = hostPath(b.dir, name);
    // A count beyond the end keeps the whole file, and a missing count stays 0 and empties it.
    zkttest::writeText(path, zkttest::readText(path).substr(0, keep));
}

// crlf FILE: every line end becomes CR LF.
void crlfFile(Builder& b, const std::string& name) {
    std::string path = hostPath(b.dir, name), text, converted;
    text = zkttest::readText(path);
    // The byte before a line feed is not looked at, so a file should be converted only once: a
    // second pass would turn CR LF into CR CR LF.
    for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    zkttest::writeText(path, converted);
}

// Commands up to "list" start or extend the open design or screen; the others work on files
// directly.
void runCommand(Builder& b, const std::string& command, const std::string& rest) {
    if (command == "design") return startDesign(b, rest, false);
    if (command == "tempdesign") return startDesign(b, rest, true);
    if (command == "field") return addField(b, rest);
    if (command == "index") return addIndex(b, rest);
    if (command == "screen") return startScreen(b, rest);
    if (command == "place") return addPlacement(b, rest);
    if (command == "list") return addListEntry(b, rest);
    // An open design or screen exists only in memory until now. Writing it first lets "cut" or
    // "crlf" change a file that the lines just above described.
    flush(b);
    if (command == "bytes") return writeBytes(b, rest);
    if (command == "cut") return cutFile(b, rest);
    if (command == "crlf") return crlfFile(b, rest);
    if (command == "dir") return void(stdfs::create_directories(hostPath(b.dir, rest)));
    b.problem = "unknown recipe command " + command;
}

} // namespace

std::string buildFixtures(const std::string& dir, const std::string& recipe) {
    Builder b;
    b.dir = dir;
    std::istringstream lines(recipe);
    std::string line;
    // The problem is tested before the next line is read, so the recipe stops at the first failing
    // command. Files written before it stay on disk.
    while (b.problem.empty() && std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t blank = line.find(' ');
        std::string command = line.substr(0, blank);
        // Only the first blank separates the command, so titles and names may contain blanks. A
        // line without a blank is all command, with an empty rest.
        runCommand(b, command, blank == std::string::npos ? "" : line.substr(blank + 1));
    }
    // No later command follows to flush the last design or screen, so it is written here. After a
    // problem, whatever is still open is discarded unwritten.
    if (b.problem.empty()) flush(b);
    return b.problem;
}
