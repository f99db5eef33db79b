// The reference window of a field: the referencing fields, the design and the index they refer
// to, and the fields shown beside them, checked when the reference is set.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

// Lets the user edit a field's reference as four texts in a window and writes it to the design's
// rules only once it passes the checks. editReference finds the field's rule, startCells copies it
// into Cells, and runCells edits that copy until setReference accepts it or the user leaves. Esc
// and Ctrl-C therefore need no undoing. ruleAt is the rule's place in the list, negative for none;
// it stays valid because the first change to the list ends the loop.
constexpr int kTop = 7, kLeft = 6, kBottom = 18, kRight = 73;
constexpr int kLabelCol = 8, kCellCol = 16;
constexpr int kProblemRow = 15; // and the row below it
constexpr size_t kProblemRoom = 64;
constexpr uint8_t kWindowAttr = 0x17, kTitleAttr = 0x1E, kProblemAttr = 0x4F;

// No blank is among these characters, so readNames can split at the commas without trimming.
const char kListChars[] = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm1234567890_,";

// The last enumerator is the number of cells and sizes both kLayout and Cells; kLayout must follow
// this order.
enum ReferenceCell : int { FieldsCell, DesignCell, IndexCell, ShowCell, kReferenceCells };
struct ReferenceLayout {
    const char* label;
    int row, width;
    const char* allowed;
    HelpText help;
};
const ReferenceLayout kLayout[kReferenceCells] = {
    {"Fields",
     10,
     56,
     kListChars,
     {"Referencing Fields",
      {"The fields of this design that hold the key of the record",
       "referred to, in the order of the index's key fields and", "separated by commas."}}},
    {"Design",
     11,
     40,
     "^ /\\:.,#",
     {"Referenced Design",
      {"The base name of the design referred to, in the folder of",
       "this design (no folder, no extension). Leave it empty for", "no reference."}}},
    {"Index",
     12,
     22,
     "^ #",
     {"Referenced Index",
      {"The index of that design by which the record is found.",
       "Its rules must make it unique (Alt-U in its index table).", nullptr}}},
    {"Show",
     13,
     56,
     kListChars,
     {"Shown Fields",
      {"Fields of the record referred to that are shown beside",
       "it, separated by commas. It may be left empty.", nullptr}}},
};
const CellRuleKey kSetKey{0, "PgDn, or Enter on Show, sets the reference; Esc cancels."};

struct Cells {
    // The widest cell takes 56 characters, plus the terminator. A wider cell in kLayout needs more
    // room here.
    char text[kReferenceCells][57];
};

std::string joinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

// Clearing the whole cell first supplies the terminator, as memcpy brings none. Text beyond the
// cell's width is cut.
void setCell(Cells& cells, int cell, const std::string& text) {
    size_t width = static_cast<size_t>(kLayout[cell].width);
    std::memset(cells.text[cell], 0, sizeof cells.text[cell]);
    std::memcpy(cells.text[cell], text.data(), text.size() < width ? text.size() : width);
}

// The cells of the field's reference, or of a new one for the field alone.
Cells startCells(const Design& design, int ruleAt, const std::string& field) {
    Cells cells{};
    if (ruleAt < 0) {
        setCell(cells, FieldsCell, field);
        return cells;
    }
    const Rule& rule = design.rules.rules[ruleAt];
    setCell(cells, FieldsCell, joinNames(rule.fields));
    setCell(cells, DesignCell, rule.design);
    setCell(cells, IndexCell, rule.index);
    setCell(cells, ShowCell, joinNames(rule.show));
    return cells;
}

void drawWindow(const std::string& field, const Cells& cells) {
    FSopenwin(kTop, kLeft, kBottom, kRight, 0, kWindowAttr);
    std::string title = field.empty() ? "Reference" : "Reference of " + field;
    // Centred on column 40: "Reference of CUST" has 17 characters, so it starts at column 32.
    FSprint(title.c_str(), kTitleAttr, kTop + 1, static_cast<int16_t>(40 - title.size() / 2));
    for (int c = 0; c < kReferenceCells; ++c) {
        const ReferenceLayout& l = kLayout[c];
        FSprint(l.label, kWindowAttr, static_cast<int16_t>(l.row), kLabelCol);
        std::string shown(cells.text[c]);
        shown.resize(static_cast<size_t>(l.width), ' ');
        FSprint(shown.c_str(), kCellAttr, static_cast<int16_t>(l.row), kCellCol);
    }
}

// The problem on the window's two lines, broken at a blank; blank lines for none.
void showProblem(const std::string& text) {
    std::string first = text, second;
    if (text.size() > kProblemRoom) {
        // The search starts at index 64, so a blank right after a full line still counts. With the
        // last blank at 60, the first line gets 60 characters and the second starts at 61; without
        // a blank the cut is at 64 and no character is skipped. What does not fit the second line
        // is dropped.
        size_t cut = text.rfind(' ', kProblemRoom);
        if (cut == std::string::npos) cut = kProblemRoom;
        first = text.substr(0, cut);
        second = text.substr(cut + (text[cut] == ' ' ? 1 : 0), kProblemRoom);
    }
    std::string blank(kProblemRoom, ' ');
    for (int i = 0; i < 2; ++i) {
        const std::string& line = i == 0 ? first : second;
        // Both rows are blanked each time, or a shorter problem would leave the end of the
        // previous one standing.
        FSprint(blank.c_str(), kWindowAttr, static_cast<int16_t>(kProblemRow + i), kLabelCol);
        if (!line.empty())
            FSprint(line.c_str(), kProblemAttr, static_cast<int16_t>(kProblemRow + i), kLabelCol);
    }
}

// The names of a list cell; "" or why it is bad.
std::string readNames(const char* text, std::vector<std::string>& names, const char* label,
                      bool needed) {
    names.clear();
    std::string list(text);
    if (list.empty())
        return needed ? std::string(label) + ": name the fields that hold the key" : "";
    size_t from = 0;
    for (;;) {
        size_t comma = list.find(',', from);
        names.push_back(list.substr(from, comma == std::string::npos ? comma : comma - from));
        // Catches doubled, leading and trailing commas alike: "A," gives "A" and then an empty
        // name, since substr may start at the very end of the text.
        if (names.back().empty()) return std::string(label) + ": an empty name in \"" + list + "\"";
        if (comma == std::string::npos) return "";
        from = comma + 1;
    }
}

// The reference the cells describe, checked; "" or what is wrong with it.
std::string readReference(const Design& design, const Cells& cells, Rule& rule) {
    rule.kind = RuleKind::Refer;
    rule.design = cells.text[DesignCell];
    rule.index = cells.text[IndexCell];
    std::string why = readNames(cells.text[FieldsCell], rule.fields, "Fields", true);
    if (why.empty()) why = readNames(cells.text[ShowCell], rule.show, "Show", false);
    if (why.empty() && rule.index.empty())
        why = "Index: name the index of " + rule.design + " that the fields hold the key of";
    if (!why.empty()) return why;
    std::vector<std::string> problems;
    if (checkRule(design, rule, problems) == 0) return "";
    why = problems[0];
    if (problems.size() > 1) why += " (and " + std::to_string(problems.size() - 1) + " more)";
    return why;
}

// Sets the reference the cells describe; an empty design takes it away.
// False after the window has told what is wrong.
bool setReference(EditableDesign& design, int ruleAt, const Cells& cells) {
    // Tested before anything else is read, so the other cells may hold anything when a reference
    // is taken away. With no rule to remove, nothing changes.
    if (cells.text[DesignCell][0] == 0) {
        if (ruleAt >= 0) removeRule(design.rules, static_cast<size_t>(ruleAt));
        return true;
    }
    // Read into a rule of its own, so that a refused reference leaves the design as it was.
    Rule rule;
    std::string why = readReference(design, cells, rule);
    if (!why.empty()) {
        showProblem(why);
        FSbeep();
        return false;
    }
    if (ruleAt < 0) {
        addRule(design.rules, rule);
        return true;
    }
    Rule& kept = design.rules.rules[ruleAt]; // its line and comments stay
    kept.kind = rule.kind;
    kept.fields = rule.fields;
    kept.design = rule.design;
    kept.index = rule.index;
    kept.show = rule.show;
    return true;
}

// The cells until the reference is set (0), Esc (0, nothing changed) or Ctrl-C.
int runCells(EditableDesign& design, int ruleAt, Cells& cells) {
    int cell = FieldsCell;
    for (;;) {
        const ReferenceLayout& l = kLayout[cell];
        int result = cellEditor(l.row, kCellCol, l.width, kCellAttr, 0, l.allowed, cells.text[cell],
                                &l.help, nullptr, &kSetKey);
        if (result == CellInterrupt) return kEditInterrupted;
        if (result == CellQuit) return 0;
        // Show is the last cell, so Enter there has nowhere to go and sets the reference as PgDn
        // does from any cell.
        bool set = result == CellPageDown || (result == CellNext && cell == ShowCell);
        // After a refusal neither move below applies: the same cell is edited again, with the
        // problem still in the window.
        if (set && setReference(design, ruleAt, cells)) return 0;
        if (!set && (result == CellNext || result == CellDown) && cell < ShowCell) ++cell;
        if ((result == CellUp || result == CellBack) && cell > FieldsCell) --cell;
    }
}

} // namespace

// `row` must be a valid index into design.fields. The window closes and the field table's key hint
// returns on every outcome, Ctrl-C included, because runCells hands its result back here instead
// of leaving directly.
int editReference(EditableDesign& design, int row) {
    std::string field = rowName(design.fields[row].name);
    int ruleAt = referenceOf(design, field);
    Cells cells = startCells(design, ruleAt, field);
    drawWindow(field, cells);
    showKeyHint(HintKeys::Reference);
    int result = runCells(design, ruleAt, cells);
    FSclosewin();
    showKeyHint(HintKeys::FieldRules);
    return result;
}

} // namespace designedit
