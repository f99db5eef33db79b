// The questions before a field or index that rules name is renamed or deleted.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <cstring>

#include "fs/fs.h"

namespace designedit {

namespace {

// Asks the user before a rename or deletion touches a field or index that rules name, and on Yes
// changes the rules as well. rulesNaming decides whether there is anything to ask; without such
// rules askRename and askDelete return true and no window opens. After a No, askRename puts the
// old name back itself, while askDelete changes nothing and its caller must keep the row.
constexpr int kTop = 8, kLeft = 6, kRight = 73, kTextCol = 8;
constexpr size_t kRoom = 64;      // characters of a line inside the window
constexpr size_t kShownRules = 3; // rules listed; "and N more" for the others
constexpr uint8_t kWindowAttr = 0x17;
constexpr uint8_t kRuleAttr = 0x1E;

const char* targetWord(RuleTarget target) {
    return target == RuleTarget::Field ? "field" : "index";
}

void printLine(const std::string& text, uint8_t attr, int row) {
    FSprint(text.substr(0, kRoom).c_str(), attr, static_cast<int16_t>(row), kTextCol);
}

// The window: what the rules name, the rules, what Yes and No do, the question.
struct Question {
    std::string head, yes, no, question;
};

bool ask(const Question& q, const std::vector<std::string>& rules) {
    // The line for the others takes one row, so five rules need 4 rows: three rules and "and 2
    // more". The window then runs from row 8 to row 18, with the question on row 17.
    size_t listed = rules.size() > kShownRules ? kShownRules + 1 : rules.size();
    int bottom = kTop + 6 + static_cast<int>(listed);
    FSopenwin(kTop, kLeft, static_cast<int16_t>(bottom), kRight, 0, kWindowAttr);
    printLine(q.head, kWindowAttr, kTop + 1);
    int row = kTop + 2;
    for (size_t i = 0; i < rules.size() && i < kShownRules; ++i)
        printLine(rules[i], kRuleAttr, row++);
    if (rules.size() > kShownRules)
        printLine("and " + std::to_string(rules.size() - kShownRules) + " more", kWindowAttr,
                  row++);
    printLine(q.yes, kWindowAttr, row + 1);
    printLine(q.no, kWindowAttr, row + 2);
    printLine(q.question, kWindowAttr, row + 3);
    // The answer goes one blank after the question: 19 characters from column 8 put it at column
    // 28. A result other than 1 counts as No.
    bool yes = FSyesno(kWindowAttr, static_cast<int16_t>(row + 3),
                       static_cast<int16_t>(kTextCol + q.question.size() + 1)) == 1;
    FSclosewin();
    return yes;
}

std::string namingHead(RuleTarget target, const std::string& name, size_t count) {
    return std::string(count == 1 ? "This rule names the " : "These rules name the ") +
           targetWord(target) + " " + name + ":";
}

} // namespace

bool askRename(Design& design, RuleTarget target, char* name, size_t size,
               const std::string& from) {
    // The name may fill its array without a closing zero, so its length is bounded by size.
    std::string to(name, strnlen(name, size));
    std::vector<std::string> rules = rulesNaming(design, target, from);
    if (to == from || rules.empty()) return true;
    Question q{namingHead(target, from, rules.size()),
               "Yes: the rules follow the new name " + to + ".",
               "No: the name " + from + " comes back.", "Rename it (Yes/No)?"};
    // An emptied name leaves the rules nothing to follow, so here Yes means dropFromRules.
    if (to.empty()) {
        q.yes = "Yes: the rules go with the name.";
        q.question = "Clear the name (Yes/No)?";
    }
    if (ask(q, rules)) {
        if (to.empty())
            dropFromRules(design, target, from);
        else
            renameInRules(design, target, from, to);
        return true;
    }
    // Zeroing first leaves nothing of a longer new name behind the old one.
    std::memset(name, 0, size);
    std::memcpy(name, from.data(), from.size() < size ? from.size() : size - 1);
    return false;
}

bool askDelete(Design& design, RuleTarget target, const std::string& name, const char* why) {
    std::vector<std::string> rules = rulesNaming(design, target, name);
    if (rules.empty()) return true;
    std::string word = targetWord(target);
    Question q{namingHead(target, name, rules.size()), "Yes: the rules go with it.",
               "No: the " + word + " stays.", "Delete the " + word + " (Yes/No)?"};
    if (why) q.head = why;
    if (!ask(q, rules)) return false;
    // Only the rules change here; removing the row is left to the caller.
    dropFromRules(design, target, name);
    return true;
}

} // namespace designedit
