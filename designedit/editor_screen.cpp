// The design editor's screen: title bar, menu, table visits, save and the exit prompt.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fs/fs.h"
#include "platform/files.h"
#include "console/codepage.h"

namespace designedit {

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

// Temporary-field designs have no indexes: the choice only works on ".ZKD".
bool indexesEditable() {
    return std::strcmp(designExtension, ".ZKD") == 0;
}

// "File:" and the design's name on the title bar. A temporary-field design
// shows its extension too, so that it is not taken for a data design; a long
// name moves left as far as the menu allows and is cut at the right edge.
void drawFileName(const EditableDesign& design) {
    // A name given in UTF-8 appears in the screen's code page.
    std::string name = conUtf8ToCp437(plUpper(plLastComponent(design.fileName)));
    int col = 70;
    if (!indexesEditable()) {
        name += designExtension;
        col = std::clamp(80 - static_cast<int>(name.size()), 68, 70);
        name = name.substr(0, 80 - col);
    }
    FSprint("File:", 0x0F, 0, static_cast<int16_t>(col - 6));
    FSprint(name.c_str(), 0x0F, 0, static_cast<int16_t>(col));
}

void drawScreen(const EditableDesign& design) {
    FSscroll(0, 0, 24, 79, 0);
    FSprint(" TABLEDEF ", 0x4F, 0, 0);
    drawFileName(design);
    drawFieldHeaders();
    for (int i = 0; i < kVisibleFields; ++i) {
        drawRowNumber(kFirstFieldRow + i, i + 1);
        drawFieldRow(kFirstFieldRow + i, design.fields[i]);
        if (marksShown()) drawRuleMark(kFirstFieldRow + i, fieldMark(design, design.fields[i]));
    }
    for (int a = 0; a < kMaxIndexes; ++a) {
        drawRowNumber(kFirstIndexRow + a, a + 1);
        drawIndexRow(kFirstIndexRow + a, design.indexes[a]);
        if (marksShown()) drawRuleMark(kFirstIndexRow + a, indexMark(design, design.indexes[a]));
    }
}

// After a table that edits rules: the first problem of the rules as they are
// now (a referencing field of another type since, say) stays on the message
// row under the menu; it does not hold the design back. Otherwise the row is cleared.
void tellRuleProblem(const Design& design, bool rules) {
    std::vector<std::string> problems;
    if (rules)
        for (const Rule& rule : design.rules.rules) checkRule(design, rule, problems);
    if (problems.empty())
        clearMessageRow();
    else
        showRefusal(problems[0].c_str());
}

// Runs a table and its check until the check passes: 0, or kEditInterrupted.
// The message row shows the keys while the table is edited.
int editTable(EditableDesign& design, bool rules, int (*table)(EditableDesign&, bool),
              int (*check)(Design&)) {
    for (;;) {
        int result = table(design, rules);
        if (result == 0) result = check(design);
        if (result == -1) continue;
        if (result == 0) tellRuleProblem(design, rules);
        if (result != 0) clearMessageRow();
        return result;
    }
}

// What Save File tells on the message row after a save that did not fail.
void tellSaved(const EditableDesign& design, const std::string& base) {
    std::string file = conUtf8ToCp437(plLastComponent(base)) + designExtension;
    showNote(design.fieldCount > 0 ? "Saved " + file : "Not saved: " + file + " has no fields");
}

void printCentred(const std::string& text, uint8_t attr, int row) {
    FSprint(text.c_str(), attr, static_cast<int16_t>(row),
            static_cast<int16_t>(40 - text.size() / 2));
}

// The window of a failed save: the writer's message, then a key. 0, or
// kEditInterrupted for Ctrl-C.
int showSaveFailed(const std::string& message) {
    int16_t start = 0, end = 0;
    FSgetshape(&start, &end);
    FSsetshape(0x22, 0x22);
    FSopenwin(9, 14, 14, 65, 0, 0x4F);
    printCentred("SAVE FAILED", 0x4F, 10);
    printCentred(message.substr(0, kSaveMessageRoom), 0x4F, 11);
    printCentred("Press A Key", 0x4F, 13);
    FSbeep();
    int key = waitForKey();
    FSclosewin();
    FSsetshape(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
    return key;
}

// The writer saves rules that are not empty. Rules edited away leave the
// rules file of the design empty, so that it no longer has the old ones.
int emptyRulesFile(const EditableDesign& design, const std::string& base, bool rules,
                   std::string& message) {
    if (!rules || design.fieldCount <= 0 || !rulesEmpty(design.rules)) return 0;
    if (!plFileExists(rulesPath(base))) return 0;
    return writeRules(design.rules, base, message);
}

// Saves the design: 0, or -1 after the window of a failed save, or
// kEditInterrupted when that window was closed with Ctrl-C.
int save(EditableDesign& design, const std::string& base, bool rules) {
    std::string message;
    if (writeDesign(design, base, &message) == 0 &&
        emptyRulesFile(design, base, rules, message) == 0)
        return 0;
    return showSaveFailed(message) == kEditInterrupted ? kEditInterrupted : -1;
}

// Asks until the answer is No or the save succeeds: 0, -1 when a save
// failed, or kEditInterrupted.
int askToSave(EditableDesign& design, const std::string& base, bool rules) {
    int result = 0;
    for (;;) {
        FSopenwin(10, 18, 12, 60, 0, 0x17);
        FSprint("Save File Before Exiting (Yes/No)?", 0x07, 11, 20);
        bool yes = FSyesno(0x07, 11, 55) == 1;
        FSclosewin();
        int saved = yes ? save(design, base, rules) : 0;
        if (saved == kEditInterrupted) return saved;
        if (saved == 0) return result;
        result = -1;
    }
}

// What the menu loop keeps: whether the design changed since it was saved,
// whether a save failed, and whether the tables edit the rules.
struct MenuState {
    bool modified = false;
    bool failed = false;
    bool rules = false;
};
constexpr int kGoOn = 0, kLeave = 1;

// Acts on a menu choice: kGoOn, kLeave (Exit or Esc) or kEditInterrupted.
int act(int choice, EditableDesign& design, const std::string& base, MenuState& state) {
    int result = kGoOn;
    if (choice == MenuDataFields) {
        result = editTable(design, state.rules, editFieldTable, validateFields);
        state.modified = true;
    } else if (choice == MenuIndexFields && indexesEditable()) {
        result = editTable(design, state.rules, editIndexTable, validateIndexes);
        state.modified = true;
    } else if (choice == MenuSaveFile) {
        result = save(design, base, state.rules);
        if (result == 0) tellSaved(design, base);
        state.modified = state.modified && result != 0;
        state.failed = state.failed || result == -1;
    } else if (choice != MenuIndexFields) {
        return kLeave;
    }
    return result == kEditInterrupted ? kEditInterrupted : kGoOn;
}

} // namespace

} // namespace designedit

int editDesign(EditableDesign& design, const std::string& base, bool rules) {
    using namespace designedit;
    clearUnusedRows(design);
    drawScreen(design);
    MenuState state;
    state.rules = rules && indexesEditable();
    int result = kGoOn;
    while (result == kGoOn)
        result = act(FSbarmenu(0, 10, 5, kMenu, 0x1E, 0x31, 0x1F), design, base, state);
    resetFieldTablePosition();
    if (result == kEditInterrupted) return kEditInterrupted;
    int asked = state.modified ? askToSave(design, base, state.rules) : 0;
    if (asked == kEditInterrupted) return kEditInterrupted;
    return state.failed || asked != 0 ? -1 : 0;
}
