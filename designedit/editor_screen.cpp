// The design editor's screen: title bar, menu, table visits, save and the exit prompt.
#include "designedit/designedit.h"

#include <cstring>

#include "fs/fs.h"
#include "platform/platform.h"

namespace {

const char* const kMenu[] = {"^Data Fields", "^Index Fields", "^Save File", "E^xit", nullptr};
enum MenuChoice { MenuDataFields, MenuIndexFields, MenuSaveFile, MenuExit };

// The last component of a DOS name, in upper case, shown as typed: a name
// given in UTF-8 appears in the screen's code page.
std::string titleName(const std::string& fileName) {
    size_t slash = fileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return plUtf8ToCp437(name);
}

void clearUnusedRows(EditableDesign& design) {
    int from = design.fieldCount < 0 ? 0 : design.fieldCount;
    for (int i = from; i < static_cast<int>(design.fields.size()); ++i)
        clearField(design.fields[i]);
    for (int a = design.indexCount < 0 ? 0 : design.indexCount; a < kMaxIndexes; ++a)
        clearIndex(design.indexes[a]);
}

void drawScreen(const EditableDesign& design) {
    FSscroll(0, 0, 24, 79, 0);
    FSprint(" TABLEDEF ", 0x4F, 0, 0);
    FSprint("File:", 0x0F, 0, 64);
    FSprint(titleName(design.fileName).c_str(), 0x0F, 0, 70);
    drawFieldHeaders();
    for (int i = 0; i < kVisibleFields; ++i) {
        drawRowNumber(kFirstFieldRow + i, i + 1);
        drawFieldRow(kFirstFieldRow + i, design.fields[i]);
    }
    for (int a = 0; a < kMaxIndexes; ++a) {
        drawRowNumber(kFirstIndexRow + a, a + 1);
        drawIndexRow(kFirstIndexRow + a, design.indexes[a]);
    }
}

void editFields(EditableDesign& design) {
    do editFieldTable(design);
    while (validateFields(design) != 0);
}

// Temporary-field designs have no indexes: the choice only works on ".ZKD".
bool editIndexes(EditableDesign& design) {
    if (std::strcmp(designExtension, ".ZKD") != 0) return false;
    do editIndexTable(design);
    while (validateIndexes(design) != 0);
    return true;
}

void askToSave(EditableDesign& design, const std::string& base) {
    FSopenwin(10, 18, 12, 60, 0, 0x17);
    FSprint("Save File Before Exiting (Yes/No)?", 0x07, 11, 20);
    if (FSyesno(0x07, 11, 55) == 1) writeDesign(design, base);
    FSclosewin();
}

} // namespace

void editDesign(EditableDesign& design, const std::string& base) {
    clearUnusedRows(design);
    drawScreen(design);
    bool modified = false;
    for (;;) {
        int choice = FSbarmenu(0, 10, 5, kMenu, 0x1E, 0x31, 0x1F);
        if (choice == MenuDataFields) {
            editFields(design);
            modified = true;
        } else if (choice == MenuIndexFields) {
            modified = editIndexes(design) || modified;
        } else if (choice == MenuSaveFile) {
            writeDesign(design, base);
            modified = false;
        } else {
            break;
        }
    }
    resetFieldTablePosition();
    if (modified) askToSave(design, base);
}
