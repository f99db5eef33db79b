// Rules files (.ZKR): the reader and writer of unique and refer lines, and their checks.
#include "formats/rules.h"

#include "formats/design.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns rules text into Rule records and back, and checks those records against designs. Parsing
// cuts the text into lines and words, and keeps comments and blank lines with the rule that
// follows them so that writing can put them back. Checking passes a Checker from helper to helper;
// a refer rule also loads the design it names, with that design's rules. Problems are appended to
// the caller's list, so one run can report several. Checks use the rules already held in memory,
// so a design's rules must be loaded first.
const char kReferForm[] = "refer FIELD[,FIELD...] DESIGN INDEX [show FIELD[,FIELD...]]";

// "PATH:LINE: ", or "PATH: " for a rule that was not read from the file.
std::string where(const std::string& path, int line) {
    return line > 0 ? path + ":" + std::to_string(line) + ": " : path + ": ";
}

// The reverse of splitList: the names NAME and CODE become "NAME,CODE".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    // The added blank ends the last word, which would otherwise never be stored. Runs of blanks
    // give no empty words. A blank after a comma splits a field list into two words, which
    // readRefer then counts.
    for (char c : text + ' ') {
        if (!plIsBlank(c)) {
            word += c;
        } else if (!word.empty()) {
            found.push_back(word);
            word.clear();
        }
    }
    return found;
}

std::vector<std::string> splitList(const std::string& word) {
    // Starting with one empty name makes back() valid from the first character. Empty names are
    // kept, so "A,,B" gives three entries and "A," gives two, and readList can report them.
    std::vector<std::string> names(1);
    for (char c : word) {
        if (c == ',')
            names.emplace_back();
        else
            names.back() += c;
    }
    return names;
}

// The names of a comma list; "" or why it is bad.
std::string readList(const std::string& word, std::vector<std::string>& names) {
    names = splitList(word);
    for (const std::string& name : names)
        if (name.empty()) return "an empty field name in \"" + word + "\"";
    return "";
}

// A design of this design's folder is named by its base name alone.
bool plainDesignName(const std::string& name) {
    // Refusing separators and colons keeps the name inside the folder that referredBase puts
    // before it. Refusing the dot also turns away a name with its extension, such as CUST.ZKD.
    for (char c : name)
        if (plIsSeparator(c) || c == ':' || c == '.') return false;
    return true;
}

std::string readRefer(const std::vector<std::string>& w, Rule& rule) {
    // A rule has 4 words, or 6 with show and its list; 5 words, such as a show without a list, are
    // refused. The keywords ignore case, while field and index names are later compared exactly.
    bool withShow = w.size() == 6 && plSameNoCase(w[4], "show");
    if (w.size() != 4 && !withShow) return std::string("a refer rule reads ") + kReferForm;
    rule.kind = RuleKind::Refer;
    std::string why = readList(w[1], rule.fields);
    if (why.empty() && withShow) why = readList(w[5], rule.show);
    if (!why.empty()) return why;
    if (!plainDesignName(w[2]))
        return "\"" + w[2] + "\" is not the base name of a design in this design's folder";
    rule.design = w[2];
    rule.index = w[3];
    return "";
}

// Reads the words of one rule line; "" or why the line is bad.
std::string readRule(const std::vector<std::string>& w, Rule& rule) {
    // Needs at least one word, which parseRules ensures by setting wordless lines aside first. On
    // failure the rule may be half filled; parseRules then throws away the whole set.
    if (plSameNoCase(w[0], "refer")) return readRefer(w, rule);
    if (!plSameNoCase(w[0], "unique"))
        return "unknown rule \"" + w[0] + "\" (a rule begins with unique or refer)";
    if (w.size() != 2) return "a unique rule reads unique INDEX";
    rule.kind = RuleKind::Unique;
    rule.index = w[1];
    return "";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    size_t from = 0;
    // A last line without a newline still counts, and a final newline adds no empty line:
    // "a\n\nb\n" gives a, an empty line and b. Dropping the carriage return keeps it out of
    // comments, so files with CR LF endings are written back with plain newlines.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        found.push_back(line);
        from = end + 1;
    }
    return found;
}

// --- Checks -----------------------------------------------------------------

struct Checker {
    // The design and the problem list are held by reference, so both must outlive the Checker.
    // checkRules and checkRule create it as a local for one call.
    const Design& design;
    std::string path; // the rules file, for messages
    std::vector<std::string>& problems;
    bool bare = false; // messages without the file, line and rule
};

void problem(Checker& c, const Rule& rule, const std::string& why) {
    if (c.bare) {
        c.problems.push_back(why);
        return;
    }
    std::string head =
        rule.kind == RuleKind::Unique ? "unique " + rule.index : "refer " + joined(rule.fields);
    c.problems.push_back(where(c.path, rule.line) + head + ": " + why);
}

std::string shortName(const Design& design) {
    return plLastComponent(design.fileName);
}

int fieldRow(const Design& design, const std::string& name) {
    // A negative count is treated as no rows, and the loop also stops at the rows really held. The
    // match is exact in case, and the first of two equal names wins.
    size_t rows = design.fieldCount > 0 ? static_cast<size_t>(design.fieldCount) : 0;
    for (size_t row = 0; row < rows && row < design.fields.size(); ++row)
        if (name == design.fields[row].name) return static_cast<int>(row);
    return -1;
}

int indexRow(const Design& design, const std::string& name) {
    for (int x = 0; x < design.indexCount && x < kMaxIndexes; ++x)
        if (name == design.indexes[x].name) return x;
    return -1;
}

std::string kindText(const FieldDef& field) {
    return std::string(1, field.type) + std::to_string(field.size);
}

// The design a refer rule names, with its rules: this one, or the one loaded
// into `loaded` from this design's folder; null after the problem. `rulesRead`
// is false when its rules file could not be read (its problems are added).
const Design* referenced(Checker& c, const Rule& rule, Design& loaded, bool& rulesRead) {
    rulesRead = true;
    // A rule that refers to its own design is checked against the copy in memory, so changes not
    // yet saved count and no file is read.
    if (plSameNoCase(rule.design, shortName(c.design))) return &c.design;
    std::string base = referredBase(c.design, rule);
    // Loading follows the shared extension, which may be .ZKV at this moment; the referenced
    // design is always a .ZKD file. The scope ends with this function.
    ScopedDesignExtension extension(kDesignExtension);
    std::string path = base + kDesignExtension;
    if (!plFileExists(path)) {
        problem(c, rule, "there is no design " + rule.design + " (" + path + ")");
        return nullptr;
    }
    if (loaded.load(base, rule.design) != 0) {
        problem(c, rule, "the design " + rule.design + " cannot be read (" + path + ")");
        return nullptr;
    }
    // Problems in the other rules file go straight to the list with their own path, even for a
    // bare Checker. The design is still returned, so the index and field checks can go on.
    rulesRead = loadRules(loaded, c.problems) == 0;
    return &loaded;
}

void checkFieldsExist(Checker& c, const Rule& rule, const Design& design,
                      const std::vector<std::string>& names, const char* what) {
    for (const std::string& name : names)
        if (fieldRow(design, name) < 0)
            problem(c, rule, shortName(design) + " has no field " + name + what);
}

// The referencing fields against the key fields of the index, pair by pair.
void checkKeys(Checker& c, const Rule& rule, const Design& target, int x) {
    std::string of = " of the index " + rule.index + " of " + shortName(target);
    // Must come before the key list is used: the numbers in it index target.fields below without a
    // further test.
    if (int bad = badIndexField(target, x)) {
        problem(c, rule, "field " + std::to_string(bad) + of + " is not a field of the design");
        return;
    }
    // Pairs follow key order, not design order. An index holding 2, 1 gives rows 1 and 0, so the
    // first referencing field is compared with the second field of the target.
    std::vector<int> keys = indexFieldNumbers(target.indexes[x]);
    if (keys.size() != rule.fields.size()) {
        problem(c, rule,
                std::to_string(rule.fields.size()) + " referencing fields for the " +
                    std::to_string(keys.size()) + " key fields" + of);
        return;
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        int row = fieldRow(c.design, rule.fields[k]);
        if (row < 0) continue; // already reported
        const FieldDef& mine = c.design.fields[row];
        const FieldDef& key = target.fields[keys[k]];
        // Type and size must both match: u2 against i2 is a problem although both take two bytes.
        // Titles and special codes play no part.
        if (mine.type != key.type || mine.size != key.size)
            problem(c, rule,
                    "field " + rule.fields[k] + " is " + kindText(mine) + " but the key field " +
                        key.name + of + " is " + kindText(key));
    }
}

void checkRefer(Checker& c, const Rule& rule) {
    // Done before the target is looked up, so misspelt fields of this design are reported even
    // when the other design is missing.
    checkFieldsExist(c, rule, c.design, rule.fields, "");
    // Owned here because the returned pointer may point into it for the rest of the checks.
    Design loaded;
    bool rulesRead = true;
    const Design* target = referenced(c, rule, loaded, rulesRead);
    if (!target) return;
    int x = indexRow(*target, rule.index);
    if (x < 0) {
        problem(c, rule, shortName(*target) + " has no index " + rule.index);
        return;
    }
    // Skipped when the target's rules could not be read, since their absence would prove nothing
    // and the cause is already listed. An index that is not unique does not stop the key checks.
    if (rulesRead && !rulesMakeUnique(target->rules, rule.index))
        problem(c, rule,
                "the index " + rule.index + " of " + shortName(*target) +
                    " is not unique (its rules have no \"unique " + rule.index + "\")");
    checkKeys(c, rule, *target, x);
    checkFieldsExist(c, rule, *target, rule.show, " to show");
}

void checkOne(Checker& c, const Rule& rule) {
    if (rule.kind == RuleKind::Refer)
        checkRefer(c, rule);
    else if (indexRow(c.design, rule.index) < 0)
        problem(c, rule, shortName(c.design) + " has no index " + rule.index);
}

} // namespace

bool rulesEmpty(const DesignRules& rules) {
    // A file of nothing but comments is not empty: its text sits in after, so it is still saved
    // with the design.
    return rules.rules.empty() && rules.after.empty();
}

std::string rulesPath(const std::string& base) {
    return base + kRulesExtension;
}

std::string ruleText(const Rule& rule) {
    // Gives the normal form: lower-case keywords and single blanks. "REFER CUSTNO  CUST BYNO"
    // comes back as "refer CUSTNO CUST BYNO".
    if (rule.kind == RuleKind::Unique) return "unique " + rule.index;
    std::string text = "refer " + joined(rule.fields) + " " + rule.design + " " + rule.index;
    return rule.show.empty() ? text : text + " show " + joined(rule.show);
}

std::string rulesText(const DesignRules& rules) {
    std::string text;
    for (const Rule& rule : rules.rules) {
        // The text in before already ends its lines with newlines, and comment still has its #
        // sign, so neither is added here.
        text += rule.before + ruleText(rule);
        text += (rule.comment.empty() ? "" : " " + rule.comment) + "\n";
    }
    return text + rules.after;
}

int parseRules(const std::string& text, const std::string& path, DesignRules& rules,
               std::vector<std::string>& problems) {
    DesignRules read;
    std::vector<std::string> all = lines(text);
    // The list may already hold problems from elsewhere; comparing with this starting size counts
    // just the ones added here.
    size_t bad = problems.size();
    for (size_t n = 0; n < all.size(); ++n) {
        size_t hash = all[n].find('#');
        // Without a # the position is npos, and substr then takes the whole line.
        std::vector<std::string> w = words(all[n].substr(0, hash));
        if (w.empty()) {
            read.after += all[n] + "\n";
            continue;
        }
        Rule rule;
        rule.line = static_cast<int>(n + 1);
        std::string why = readRule(w, rule);
        if (!why.empty()) problems.push_back(where(path, rule.line) + why);
        // The blank and comment lines gathered so far move to this rule, and the swap leaves after
        // empty for the next ones. What remains after the last rule is the tail of the file.
        rule.before.swap(read.after);
        if (hash != std::string::npos) rule.comment = all[n].substr(hash);
        read.rules.push_back(rule);
    }
    // One bad line empties the whole set, so callers never work with part of the rules. The loop
    // still runs to the end to report the other bad lines.
    rules = problems.size() == bad ? read : DesignRules();
    return problems.size() == bad ? 0 : -1;
}

int readRules(const std::string& base, DesignRules& rules, std::vector<std::string>& problems) {
    // Cleared first, so a missing file or a failed read leaves no rules from an earlier load.
    rules = DesignRules();
    std::string path = rulesPath(base);
    PlFile file(plOpenRead(path));
    if (!file) {
        // Rules are optional: a missing file is success with no rules, but a file that exists and
        // does not open is an error.
        if (!plFileExists(path)) return 0;
        problems.push_back(path + ": cannot be read");
        return -1;
    }
    std::string text;
    for (int c; (c = plGetTextChar(file.get())) != EOF;) text += static_cast<char>(c);
    // EOF can mean the end or a read error. Without this test a partly read file could be parsed
    // as a complete one.
    if (std::ferror(file.get())) {
        problems.push_back(path + ": cannot be read");
        return -1;
    }
    return parseRules(text, path, rules, problems);
}

int loadRules(Design& design, std::vector<std::string>& problems) {
    return readRules(design.fileName, design.rules, problems);
}

int writeRules(const DesignRules& rules, const std::string& base, std::string& message) {
    std::string text = rulesText(rules);
    auto write = [&text](FILE* out) {
        return std::fwrite(text.data(), 1, text.size(), out) == text.size() ? 0 : -1;
    };
    std::string path = rulesPath(base);
    PlSaveResult saved = plSaveFile(path, write);
    if (saved == PL_SAVED) return 0;
    // The message goes to the caller and to standard error; on success the caller's string is left
    // as it was.
    message =
        (saved == PL_SAVE_CANT_CREATE ? "Can't create file: " : "Error writing to file: ") + path;
    std::fprintf(stderr, "%s\n", message.c_str());
    return -1;
}

bool rulesMakeUnique(const DesignRules& rules, const std::string& index) {
    for (const Rule& rule : rules.rules)
        if (rule.kind == RuleKind::Unique && rule.index == index) return true;
    return false;
}

std::string referredBase(const Design& design, const Rule& rule) {
    const std::string& own = design.fileName;
    // Keeps the folder part and swaps the name: for data/ORDERS and a rule naming CUST, 11 - 6 = 5
    // characters remain, giving data/CUST.
    return own.substr(0, own.size() - plLastComponent(own).size()) + rule.design;
}

int checkRules(const Design& design, std::vector<std::string>& problems) {
    size_t before = problems.size();
    Checker c{design, rulesPath(design.fileName), problems};
    for (const Rule& rule : design.rules.rules) checkOne(c, rule);
    return problems.size() == before ? 0 : -1;
}

int checkRule(const Design& design, const Rule& rule, std::vector<std::string>& problems) {
    size_t before = problems.size();
    // The rule need not be among the design's own rules, so a rule can be tried before it is
    // added. The last argument selects messages without file, line and rule text.
    Checker c{design, rulesPath(design.fileName), problems, true};
    checkOne(c, rule);
    return problems.size() == before ? 0 : -1;
}
