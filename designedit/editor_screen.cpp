// The design editor's screen: title bar, menu, table visits, save and the exit prompt.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace {

const char* const kMenu[] = {"^Data Fields", "^Index Fields", "^Save File", "E^xit", nullptr};
enum MenuChoice { MenuDataFields, MenuIndexFields, MenuSaveFile, MenuExit };
constexpr size_t kSaveMessageRoom = 48; // characters of the message inside the window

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
    // A name given in UTF-8 appears in the screen's code page.
    FSprint(plUtf8ToCp437(plUpper(plLastComponent(design.fileName))).c_str(), 0x0F, 0, 70);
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

void printCentred(const std::string& text, uint8_t attr, int row) {
    FSprint(text.c_str(), attr, static_cast<int16_t>(row),
            static_cast<int16_t>(40 - text.size() / 2));
}

// The window of a failed save: the writer's message, then a key.
void showSaveFailed(const std::string& message) {
    int16_t start = 0, end = 0;
    FSgetshape(&start, &end);
    FSsetshape(0x22, 0x22);
    FSopenwin(9, 14, 14, 65, 0, 0x4F);
    printCentred("SAVE FAILED", 0x4F, 10);
    printCentred(message.substr(0, kSaveMessageRoom), 0x4F, 11);
    printCentred("Press A Key", 0x4F, 13);
    FSbeep();
    readEditorKey();
    FSclosewin();
    FSsetshape(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
}

// Saves the design; false, after the window, when the save failed.
bool save(EditableDesign& design, const std::string& base) {
    std::string message;
    if (writeDesign(design, base, &message) == 0) return true;
    showSaveFailed(message);
    return false;
}

// Asks until the answer is No or the save succeeds; false when a save failed.
bool askToSave(EditableDesign& design, const std::string& base) {
    bool saved = true;
    for (;;) {
        FSopenwin(10, 18, 12, 60, 0, 0x17);
        FSprint("Save File Before Exiting (Yes/No)?", 0x07, 11, 20);
        bool yes = FSyesno(0x07, 11, 55) == 1;
        FSclosewin();
        if (!yes || save(design, base)) return saved;
        saved = false;
    }
}

} // namespace

int editDesign(EditableDesign& design, const std::string& base) {
    clearUnusedRows(design);
    drawScreen(design);
    bool modified = false, failed = false;
    for (;;) {
        int choice = FSbarmenu(0, 10, 5, kMenu, 0x1E, 0x31, 0x1F);
        if (choice == MenuDataFields) {
            editFields(design);
            modified = true;
        } else if (choice == MenuIndexFields) {
            modified = editIndexes(design) || modified;
        } else if (choice == MenuSaveFile) {
            bool saved = save(design, base);
            modified = modified && !saved;
            failed = failed || !saved;
        } else {
            break;
        }
    }
    resetFieldTablePosition();
    if (modified && !askToSave(design, base)) failed = true;
    return failed ? -1 : 0;
}
