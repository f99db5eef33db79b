// Rules of a design (NAME.ZKR beside NAME.ZKD): unique keys and references to other designs.
#pragma once

#include <string>
#include <vector>

class Design;

constexpr const char* kRulesExtension = ".ZKR";

// One rule, one line of the file:
//   unique INDEX
//   refer FIELD[,FIELD...] DESIGN INDEX [show FIELD[,FIELD...]]
enum class RuleKind { Unique, Refer };

struct Rule {
    RuleKind kind = RuleKind::Unique;
    std::string index;               // unique: this design's; refer: the referenced design's
    std::vector<std::string> fields; // refer: the referencing fields of this design, in key order
    std::string design;              // refer: base name of a design in this design's folder
    std::vector<std::string> show;   // refer: fields of the referenced record shown beside it
    int line = 0;                    // its line in the file; 0 for a rule not read from one
    std::string before;              // the comment and blank lines above it, as they were
    std::string comment;             // a comment after it on its own line, from its '#'
};

// The rules of one design, in file order.
struct DesignRules {
    std::vector<Rule> rules;
    std::string after; // the comment and blank lines after the last rule
};

// True when there is nothing to keep: no rule and no comment.
bool rulesEmpty(const DesignRules& rules);
// The rules file of a design's base path: base + ".ZKR".
std::string rulesPath(const std::string& base);
// The rule as one line of the file (without comment or line end).
std::string ruleText(const Rule& rule);
// The whole file: each rule with its comments, lines ended by LF.
std::string rulesText(const DesignRules& rules);

// Reads the text of a rules file named `path` (for messages). 0, or -1 with one
// "PATH:LINE: why" message for each bad line in `problems` and `rules` empty.
int parseRules(const std::string& text, const std::string& path, DesignRules& rules,
               std::vector<std::string>& problems);
// Reads base + ".ZKR" into `rules`. A missing file is a design without rules (0,
// `rules` empty); otherwise as parseRules.
int readRules(const std::string& base, DesignRules& rules, std::vector<std::string>& problems);
// Reads the rules of a loaded design (its fileName + ".ZKR") into design.rules.
int loadRules(Design& design, std::vector<std::string>& problems);
// Writes base + ".ZKR" whole through a temporary file. 0, or -1 with the message
// "Can't create file: " or "Error writing to file: " and the file's name.
int writeRules(const DesignRules& rules, const std::string& base, std::string& message);

// True when the rules declare the index `unique`.
bool rulesMakeUnique(const DesignRules& rules, const std::string& index);
// The base path of the design a refer rule names: its name in the folder of
// `design` (whose fileName is its base path).
std::string referredBase(const Design& design, const Rule& rule);

// Checks design.rules against the design and the designs they refer to (each
// loaded with its own rules from the design's folder): unknown designs,
// indexes and fields, references to an index that is not unique, and key and
// referencing fields that differ in count, type or size. 0, or -1 with one
// message for each problem, naming the rules file and the rule's line.
int checkRules(const Design& design, std::vector<std::string>& problems);
// The same checks of one rule of the design (it need not be one of design.rules
// yet): 0, or -1 with one message for each problem that says only what is
// wrong, without the file, the line or the rule.
int checkRule(const Design& design, const Rule& rule, std::vector<std::string>& problems);
