// Screen painter: binding fields to their designs, the data-file list, placing design fields.
#include "painter/painter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "fs/fs.h"
#include "platform/files.h"

namespace formdraw {

namespace {

// Whether design field `name` of design j (n = the list's length) binds field f.
bool bindsTo(const ScreenField& f, const char* name, int j, int n) {
    if (f.name != name) return false;
    // A field that names no data file (-1) goes to the first design holding its name, because
    // bindDesigns walks the list in order and bindFields then stores that index. With X in designs
    // 0 and 1, an X at -1 takes 0 and no longer matches in pass 1. An index beyond the list
    // matches only in the last pass, j == n, which is the temporary design's.
    return f.dataFile == j || (j == n && f.dataFile > n) || f.dataFile == -1;
}

void bindFields(Screen& screen, const Design& design, int j, int n) {
    for (int k = 0; k < design.fieldCount; ++k) {
        const FieldDef& d = design.fields[k];
        for (int i = 0; i < screen.fieldCount; ++i) {
            ScreenField& f = screen.fields[i];
            if (!bindsTo(f, d.name, j, n)) continue;
            takeDefaults(f, design, k);
            // The temporary design's pass number is the list's length, which changes as files are
            // attached, so the fixed kTempDataFile is stored instead. With two files, a stored 2
            // would name the third file once it was added.
            f.dataFile = static_cast<int16_t>(j == n ? kTempDataFile : j);
        }
    }
}

// At the opening of a screen: the display closes first, then the message.
void cannotLocate(const char* name) {
    FSend();
    std::fprintf(stderr, "Error locating file: %s\n", name);
}

// Splits a path into its components and resolves `.` and `..`.
std::string resolveComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The test is <= so that the text after the last separator is taken too; at the end of the
    // path, end equals size and start moves one past it, which stops the loop.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A `..` at the root is dropped. `\A\.\B\..\C` gives "/A/C".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

} // namespace

// Refreshes only the defaults taken from row k of the design. The field's own title, allowed set,
// special and box length stay as they are, so binding again loses no setting made on the screen. k
// must be a valid row.
void takeDefaults(ScreenField& f, const Design& design, int k) {
    const FieldDef& d = design.fields[k];
    f.defaultTitle = d.title;
    f.defaultAllowed = d.allowed;
    f.defaultSpecial = d.special;
    f.defaultLength = static_cast<int16_t>(fieldInputWidth(design, k));
    f.bound = true;
}

int loadTempDesign(Design& design, const Screen& screen) {
    // The object needs its name: it lives until load has returned, so the load runs under the
    // temporary extension.
    ScopedDesignExtension temporary(kTempDesignExtension);
    return design.load(stripExtension(screen.fileName), "");
}

// Passes 0 to n - 1 bind the listed files and pass n the temporary design, which a screen need not
// have: failing to load it still returns 0. A listed design that fails ends the work with -1;
// fields bound by earlier passes stay bound, and the temporary design is not reached.
int bindDesigns(Screen& screen, BindMode mode) {
    int n = screen.dataFileCount;
    for (int j = 0; j <= n; ++j) {
        Design design;
        if (j == n) {
            if (loadTempDesign(design, screen) != 0) return 0;
        } else if (design.load(screen.dataFiles[j], "") != 0) {
            if (mode == BindOnOpen) {
                cannotLocate(screen.dataFiles[j]);
                return -1;
            }
            painterMessage(std::string("Error locating file: ") + screen.dataFiles[j],
                           "The fields of the later data files were not bound again.");
            return -1;
        }
        bindFields(screen, design, j, n);
    }
    return 0;
}

// Builds a key for comparing names, upper-cased so that case does not matter. In "/home/u", the
// name `..\lib\a` gives "/HOME/LIB/A".
std::string canonicalPathIn(const std::string& currentDir, const std::string& name) {
    std::string text = plUpper(currentDir + "\\" + name);
    for (char& c : text)
        if (plIsSeparator(c)) c = '\\';
    // A drive letter and colon start the name again (an absolute DOS name).
    std::string drive;
    size_t colon = text.rfind(':');
    // In "/w", the name `C:\x\y` becomes `\W\C:\X\Y`; the drive "C:" is set apart and `\X\Y` is
    // resolved, giving "C:/X/Y". The test against 1 keeps colon - 1 from wrapping below zero.
    if (colon != std::string::npos && colon >= 1) {
        drive = text.substr(colon - 1, 2);
        text = text.substr(colon + 1);
    }
    // A doubled separator goes back to the root.
    size_t doubled = text.rfind("\\\\");
    // An absolute name drops the current directory here: "/home" joined with "/data/a" is
    // `\HOME\\DATA\A`, of which `\DATA\A` remains.
    if (doubled != std::string::npos) text = text.substr(doubled + 1);
    return drive + resolveComponents(text);
}

std::string canonicalPath(const std::string& name) {
    std::error_code error;
    // This overload reports failure through `error` instead of throwing; the path is then empty
    // and the name is resolved from the root.
    std::string here = std::filesystem::current_path(error).string();
    return canonicalPathIn(here, name);
}

int findDataFileByPath(const Screen& screen, const std::string& name) {
    std::string wanted = canonicalPath(name);
    for (int i = 0; i < screen.dataFileCount; ++i)
        if (canonicalPath(screen.dataFiles[i]) == wanted) return i;
    return -1;
}

void attachDataFile(Screen& screen, const std::string& name) {
    if (screen.dataFileCount >= kMaxDataFiles) return;
    // The name goes into the first slot past the list and is looked up from there, as stored after
    // cutting. The lookup covers counted entries only, so the slot cannot find itself; a duplicate
    // just stays uncounted and the next attach overwrites it.
    char* slot = screen.dataFiles[screen.dataFileCount];
    std::memset(slot, 0, kDataFileNameSize);
    std::strncpy(slot, name.c_str(), kDataFileNameSize - 1);
    if (findDataFileByPath(screen, slot) >= 0) return;
    ++screen.dataFileCount;
    // The count must be raised first, or the new file would be left out of this binding.
    bindDesigns(screen, BindWhileEditing);
}

int layoutWidth(const FieldDef& field) {
    if (const FieldKind* kind = findFieldKind(field))
        return fieldKindLayoutWidth(*kind, field.size);
    return field.type == 'i' ? 1 : 0; // an integer of another size
}

// Appends a field, or returns -1 when the screen is full or already shows that name, whichever
// data file it came from.
int placeField(Screen& screen, int dataFile, int col, int row, const FieldDef& field) {
    if (screen.fieldCount >= kMaxScreenFields) return -1;
    for (int i = 0; i < screen.fieldCount; ++i)
        if (screen.fields[i].name == field.name) return -1;
    ScreenField& f = screen.fields[screen.fieldCount];
    // The slot can still hold an old field, since generateScreen only zeroes the count; without
    // this reset its own title or box settings would pass to the new one.
    f = ScreenField();
    f.name = field.name;
    f.defaultTitle = field.title;
    f.defaultAllowed = field.allowed;
    f.row = static_cast<int16_t>(row);
    f.column = static_cast<int16_t>(col);
    f.dataFile = static_cast<int16_t>(dataFile);
    // A provisional width: the next bindDesigns replaces it with fieldInputWidth through
    // takeDefaults.
    f.defaultLength = static_cast<int16_t>(findFieldKind(field) ? layoutWidth(field) : 0);
    f.bound = true;
    ++screen.fieldCount;
    return 0;
}

// Closes the gap and keeps the order, so the index of each later field falls by one. i must be a
// field in use; for the last one nothing moves and the slot is only cleared.
void removeField(Screen& screen, int i) {
    for (int j = i; j + 1 < screen.fieldCount; ++j)
        screen.fields[j] = std::move(screen.fields[j + 1]);
    screen.fields[screen.fieldCount - 1] = ScreenField();
    --screen.fieldCount;
}

} // namespace formdraw
