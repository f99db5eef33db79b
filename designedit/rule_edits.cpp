// The changes the tables make to a design's rules: unique marks, references, and the rules that
// follow a renamed field or index or go with a deleted one.
#include "designedit/designedit.h"
#include "designedit/editor_internal.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace designedit {

namespace {

// Edits the list of rules kept with a design and tells which of them depend on a field or index. A
// reference's own fields belong to this design, but its shown fields and its index belong to the
// design it refers to, so those two are matched or changed here only when the design refers to
// itself. Callers can list the affected rules with rulesNaming, then have renameInRules or
// dropFromRules make the change. Rules leave the list through removeRule, which hands on their
// comment lines.
bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void renameIn(std::vector<std::string>& names, const std::string& from, const std::string& to) {
    std::replace(names.begin(), names.end(), from, to);
}

// Whether the rule names the field or index `name` of the design, and as what.
bool namesField(const Design& design, const Rule& rule, const std::string& name) {
    if (rule.kind != RuleKind::Refer) return false;
    return contains(rule.fields, name) ||
           (refersToItself(design, rule) && contains(rule.show, name));
}

bool namesIndex(const Design& design, const Rule& rule, const std::string& name) {
    if (rule.kind == RuleKind::Unique) return rule.index == name;
    return refersToItself(design, rule) && rule.index == name;
}

} // namespace

// The file name is compared without its folder and without regard to case, while field and index
// names in the rules must match exactly.
bool refersToItself(const Design& design, const Rule& rule) {
    return rule.kind == RuleKind::Refer &&
           plSameNoCase(rule.design, plLastComponent(design.fileName));
}

std::vector<std::string> rulesNaming(const Design& design, RuleTarget target,
                                     const std::string& name) {
    std::vector<std::string> texts;
    // A blank row has no name, so its rename or deletion raises no question.
    if (name.empty()) return texts;
    for (const Rule& rule : design.rules.rules) {
        bool named = target == RuleTarget::Field ? namesField(design, rule, name)
                                                 : namesIndex(design, rule, name);
        if (named) texts.push_back(ruleText(rule));
    }
    return texts;
}

void renameInRules(Design& design, RuleTarget target, const std::string& from,
                   const std::string& to) {
    for (Rule& rule : design.rules.rules) {
        bool own = refersToItself(design, rule);
        if (target == RuleTarget::Field && rule.kind == RuleKind::Refer) {
            renameIn(rule.fields, from, to);
            if (own) renameIn(rule.show, from, to);
        } else if (target == RuleTarget::Index && (rule.kind == RuleKind::Unique || own)) {
            if (rule.index == from) rule.index = to;
        }
    }
}

void dropFromRules(Design& design, RuleTarget target, const std::string& name) {
    DesignRules& rules = design.rules;
    // Counts down because removeRule shifts only the later rules, which have been visited by then.
    for (size_t i = rules.rules.size(); i-- > 0;) {
        Rule& rule = rules.rules[i];
        // Losing a key field ends the whole reference, but losing a shown field only shortens the
        // list. With fields {A} and show {B, C} in a reference of the design to itself, dropping B
        // leaves show {C}, and dropping A removes the rule.
        bool keyOrIndex = target == RuleTarget::Field
                              ? rule.kind == RuleKind::Refer && contains(rule.fields, name)
                              : namesIndex(design, rule, name);
        if (keyOrIndex)
            removeRule(rules, i);
        else if (target == RuleTarget::Field && refersToItself(design, rule))
            rule.show.erase(std::remove(rule.show.begin(), rule.show.end(), name), rule.show.end());
    }
}

void addRule(DesignRules& rules, Rule rule) {
    rule.line = 0;
    rule.before.swap(rules.after); // comments at the end stay above the new rule
    rules.rules.push_back(rule);
}

void removeRule(DesignRules& rules, size_t at) {
    // Copied before the erase, then put in front of the comment lines of the rule that moves into
    // its place, or of the closing ones when the last rule goes. Removing the first of two rules
    // with comments a and b leaves ab above the second.
    std::string before = rules.rules[at].before; // the comment lines above it stay
    rules.rules.erase(rules.rules.begin() + static_cast<long>(at));
    std::string& next = at < rules.rules.size() ? rules.rules[at].before : rules.after;
    next = before + next;
}

int referenceOf(const Design& design, const std::string& field) {
    const std::vector<Rule>& rules = design.rules.rules;
    for (size_t i = 0; i < rules.size(); ++i)
        if (rules[i].kind == RuleKind::Refer && contains(rules[i].fields, field))
            return static_cast<int>(i);
    return -1;
}

// Returns null when the mark was changed, else the text that tells why not, with the rules
// untouched.
const char* toggleUnique(Design& design, const std::string& index) {
    if (index.empty()) return "Name the index before it is made unique";
    if (index.find_first_of(" #") != std::string::npos)
        return "An index whose name has a blank or # cannot be made unique";
    DesignRules& rules = design.rules;
    if (!rulesMakeUnique(rules, index)) {
        Rule rule;
        rule.kind = RuleKind::Unique;
        rule.index = index;
        addRule(rules, rule);
        return nullptr;
    }
    for (const Rule& rule : rules.rules)
        if (rule.kind == RuleKind::Refer && refersToItself(design, rule) && rule.index == index)
            return "It stays unique: a reference of this design is to it";
    // Takes out every rule for this index, since one left over would keep it unique.
    for (size_t i = rules.rules.size(); i-- > 0;)
        if (rules.rules[i].kind == RuleKind::Unique && rules.rules[i].index == index)
            removeRule(rules, i);
    return nullptr;
}

char fieldMark(const Design& design, const FieldDef& field) {
    return field.name[0] && referenceOf(design, rowName(field.name)) >= 0 ? 'R' : 0;
}

char indexMark(const Design& design, const IndexDef& index) {
    return index.name[0] && rulesMakeUnique(design.rules, rowName(index.name)) ? 'U' : 0;
}

bool marksShown() {
    return std::strcmp(designExtension, kDesignExtension) == 0;
}

} // namespace designedit
