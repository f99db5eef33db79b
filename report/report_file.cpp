// Reports: the report file NAME.RPT, one setting a line, read and checked against the design.
#include "report/report_internal.h"

#include "formats/values.h"
#include "platform/files.h"

#include <algorithm>
#include <map>

namespace {

// Reads a report file in two passes and builds the ReportDefinition the rest of the report code
// works from. The first pass cuts the text into lines and files each under its lower-case keyword;
// the second takes the from line, which loads the design, and then the other settings in a fixed
// order, whatever their order in the file. Mistakes are gathered in ReportErrors rather than
// ending the work at the first one. A column's field is a single position: the design's own fields
// come first, those of referred designs after them.
constexpr int kMaxWidth = 250;
constexpr int kMinPage = 10; // the page heading, group headings and a line
constexpr int kMaxPage = 10000;

// Kept in lower case, since readLine lowers the typed keyword and compares exactly. A new setting
// needs its name here and a call in readSettings.
const char* const kSettings[] = {"title",   "from",  "range", "where",
                                 "columns", "group", "total", "page"};

// A setting's line as read: its number, its words and its text after the keyword.
struct Setting {
    int line = 0;
    std::vector<ReportToken> tokens;
    std::string rest;
};
using Settings = std::map<std::string, Setting>;

// The carriage return is stripped too, so files with CR LF line ends read the same. For "  ab "
// the first kept position is 2 and the last 3, giving a length of 3 + 1 - 2 = 2.
std::string trimmed(const std::string& text) {
    size_t from = text.find_first_not_of(" \t\r");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(" \t\r") + 1 - from);
}

// The line without its comment: from a # outside a quoted text on.
std::string withoutComment(const std::string& line) {
    // Flips at every quote, so in title "No #1" # draft the first # is kept and the line is cut at
    // the second.
    bool inText = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') inText = !inText;
        if (line[i] == '#' && !inText) return line.substr(0, i);
    }
    return line;
}

std::string lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = plLowerChar(c);
    return out;
}

// Stores one line in settings under its keyword. Blank and comment-only lines are skipped; a line
// with a mistake is reported and not stored, so the later steps see only well-formed settings.
void readLine(const std::string& raw, int number, Settings& settings, ReportErrors& errors) {
    std::string line = trimmed(withoutComment(raw));
    if (line.empty()) return;
    Setting setting;
    setting.line = number;
    if (reportTokens(line, setting.tokens) != 0)
        return errors.add(number, "", "a quoted text is not closed");
    std::string key = lower(setting.tokens[0].text);
    bool known = false;
    for (const char* name : kSettings) known = known || key == name;
    // A quoted keyword is refused as well. Only for a plain word is the token as long as what was
    // typed, and the cut that makes setting.rest relies on that length.
    if (!known || setting.tokens[0].kind != ReportToken::Word)
        return errors.add(number, setting.tokens[0].text, "no such setting");
    // The first line given for a keyword stays in force; a repeat is only reported, with the
    // number of the first.
    if (settings.count(key))
        return errors.add(number, key,
                          "given twice (first on line " + std::to_string(settings[key].line) + ")");
    setting.rest = trimmed(line.substr(setting.tokens[0].text.size()));
    settings[key] = std::move(setting);
}

// Answers false past the end, so callers may ask about a position without checking the size. A
// quoted text is never a keyword, even when its letters match.
bool isWord(const std::vector<ReportToken>& tokens, size_t at, const char* word) {
    return at < tokens.size() && tokens[at].kind == ReportToken::Word &&
           plSameNoCase(tokens[at].text, word);
}

// The folder part of a path, with its separator ("" for none).
std::string folderOf(const std::string& path) {
    size_t at = path.size();
    while (at > 0 && !plIsSeparator(path[at - 1])) --at;
    return path.substr(0, at);
}

// Loads the design and chooses the index. It must succeed before any other setting is read,
// because those look up fields and indexes in r.design.
int readFrom(ReportDefinition& r, const Setting& s, ReportErrors& errors) {
    const std::vector<ReportToken>& t = s.tokens;
    // Accepts two tokens (from BOOKS) or four (from BOOKS by TITLE), with both names unquoted. The
    // size is tested before t[1] and t[3] are touched.
    bool shape = (t.size() == 2 || (t.size() == 4 && isWord(t, 2, "by"))) &&
                 t[1].kind == ReportToken::Word &&
                 (t.size() == 2 || t[3].kind == ReportToken::Word);
    if (!shape) {
        errors.add(s.line, "from", "from DESIGN by INDEX is needed");
        return -1;
    }
    std::string error;
    // The design is looked for beside the report file, not in the current folder: a report at
    // lists/A.RPT with from BOOKS loads lists/BOOKS.
    if (reportLoadDesign(folderOf(errors.file) + t[1].text, r.design, error) != 0) {
        errors.add(s.line, "", error);
        return -1;
    }
    const std::vector<StoreIndex>& indexes = r.design.schema.indexes;
    // Without "by" the first index of the design is used; -1 stands for a design that has none,
    // which range and group then refuse.
    r.index = indexes.empty() ? -1 : 0;
    if (t.size() == 2) return 0;
    r.index = -1;
    for (size_t x = 0; x < indexes.size(); ++x)
        if (plSameNoCase(indexes[x].name, t[3].text)) r.index = static_cast<int>(x);
    if (r.index >= 0) return 0;
    errors.add(s.line, t[3].text, r.design.name + " has no such index");
    return -1;
}

// A plain "to" separates the two ends of a range, so a value spelled that way has to be quoted.
bool isConstant(const std::vector<ReportToken>& t, size_t at) {
    return at < t.size() && (t[at].kind == ReportToken::Word || t[at].kind == ReportToken::Text) &&
           !isWord(t, at, "to");
}

int rangeEnd(const ReportField& key, const ReportToken& token, StoreValue& value, int line,
             ReportErrors& errors) {
    std::string why;
    if (reportParseValue(key, token.text, value, why) == 0) return 0;
    errors.add(line, "range " + reportTokenText(token), why);
    return -1;
}

// Walks the line with `at`, which moves past a token only once it is used. "range A to B", "range
// to B" and "range A" are accepted, the last with no upper end; "range A to" is refused.
void readRange(ReportDefinition& r, const Setting& s, ReportErrors& errors) {
    const std::vector<ReportToken>& t = s.tokens;
    if (r.index < 0) return errors.add(s.line, "range", r.design.name + " has no index to limit");
    // The ends are parsed as values of the index's first field, so its type and case mode apply to
    // what was typed.
    const ReportField& key = r.design.fields[r.design.schema.indexes[r.index].fields[0]];
    size_t at = 1;
    r.hasLow = isConstant(t, at);
    if (r.hasLow && rangeEnd(key, t[at++], r.low, s.line, errors) != 0) return;
    if (isWord(t, at, "to")) {
        r.hasHigh = isConstant(t, ++at);
        if (r.hasHigh && rangeEnd(key, t[at++], r.high, s.line, errors) != 0) return;
        if (!r.hasHigh) return errors.add(s.line, "range", "a value is needed after to");
    }
    // Catches leftover words and an empty setting. For "range 5 to 9" `at` goes 1, 2, 3, 4 and
    // ends at the size 4; for "range" alone it is 1, equal to the size, but neither end is set.
    if (at != t.size() || (!r.hasLow && !r.hasHigh))
        return errors.add(s.line, "range",
                          "range FROM to TO is needed (either end may be left out)");
    // Equal ends are allowed and select a single key value.
    if (r.hasLow && r.hasHigh && reportCompare(key, r.low, r.high) > 0)
        errors.add(s.line, "range", "its first end comes after its second");
}

// The width a field's values take when written out.
int valueWidth(const ReportField& field) {
    if (reportIsText(field)) return field.size;
    if (reportIsDate(field)) return 10;
    // Both extremes are written out with the field's decimal places and the longer one counts,
    // since a minus sign can make the minimum wider than the maximum.
    int low = static_cast<int>(valueNumberText(valueMinimum(*field.kind), field.places).size());
    int high = static_cast<int>(valueNumberText(valueMaximum(*field.kind), field.places).size());
    return low > high ? low : high;
}

// The reference of the design to the design called `name`: its position in
// schema.refers, -1 when there is none, -2 when there are several.
int referTo(const ReportDesign& design, const std::string& name) {
    // Goes from -1 to the position of the first match, then to -2 at a second one. It stays -2
    // after that, because only -1 lets a position be stored.
    int found = -1;
    const std::vector<StoreLink>& links = design.schema.refers;
    for (size_t k = 0; k < links.size(); ++k)
        if (plSameNoCase(plLastComponent(links[k].design), name))
            found = found == -1 ? static_cast<int>(k) : -2;
    return found;
}

// The index of `design` whose fields are the key fields a reference names, or -1.
int keyIndex(const ReportDesign& design, const StoreLink& link) {
    const std::vector<StoreIndex>& indexes = design.schema.indexes;
    for (size_t x = 0; x < indexes.size(); ++x) {
        // The number of fields and their order must both agree with the reference, and the index
        // must be unique, so that a key leads to one record at most. The count is checked first,
        // which keeps the loop inside both lists.
        bool same = indexes[x].unique && indexes[x].fields.size() == link.columns.size();
        for (size_t k = 0; same && k < link.columns.size(); ++k)
            same = plSameNoCase(design.fields[indexes[x].fields[k]].name, link.columns[k]);
        if (same) return static_cast<int>(x);
    }
    return -1;
}

// The referred design of the reference `link`, loaded once for all its columns:
// its position in r.refers, or -1 after a message.
int referOf(ReportDefinition& r, int link, const std::string& item, int line,
            ReportErrors& errors) {
    // Two columns such as AUTHORS.NAME and AUTHORS.CITY share one entry here, so the referred
    // design is loaded once.
    for (size_t k = 0; k < r.refers.size(); ++k)
        if (r.refers[k].link == link) return static_cast<int>(k);
    ReportRefer refer;
    refer.link = link;
    std::string error;
    if (reportLoadDesign(r.design.schema.refers[link].design, refer.design, error) != 0) {
        errors.add(line, item, error);
        return -1;
    }
    refer.index = keyIndex(refer.design, r.design.schema.refers[link]);
    if (refer.index < 0) {
        errors.add(line, item, refer.design.name + " has no unique index of the reference's key");
        return -1;
    }
    // Added only after the design has loaded and its key index is found, so every entry of
    // r.refers has a usable index.
    r.refers.push_back(std::move(refer));
    return static_cast<int>(r.refers.size()) - 1;
}

// A DESIGN.FIELD column: a field of a design the report's design refers to,
// placed after the design's own fields; its position, or -1 after a message.
int referredField(ReportDefinition& r, const std::string& name, int line, ReportErrors& errors) {
    size_t dot = name.find('.');
    // Split at the first dot: anything after it, further dots included, is taken as the field
    // name.
    std::string designName = name.substr(0, dot), fieldName = name.substr(dot + 1);
    int link = referTo(r.design, designName);
    if (link < 0) {
        std::string other = plUpper(designName);
        errors.add(line, name,
                   link == -1 ? r.design.name + " has no reference to " + other
                              : r.design.name + " refers to " + other +
                                    " more than once, so which record is meant is not clear");
        return -1;
    }
    int refer = referOf(r, link, name, line, errors);
    if (refer < 0) return -1;
    // This reference must be taken after referOf, which can append to r.refers and so move its
    // elements.
    const ReportDesign& other = r.refers[refer].design;
    ReportReferred referred;
    referred.refer = refer;
    referred.field = reportFieldOf(other, fieldName);
    if (referred.field < 0) {
        errors.add(line, name, other.name + " has no such field");
        return -1;
    }
    // A copy of the field, renamed to DESIGN.FIELD for messages and lookups by column; its title
    // stays that of the referred design's field.
    referred.shown = other.fields[referred.field];
    referred.shown.name = other.name + "." + referred.shown.name;
    r.referred.push_back(std::move(referred));
    // With 5 own fields, positions 0 to 4 are the design's, and the first referred column gets 5 +
    // 1 - 1 = 5. reportColumnField undoes this sum. A field named in two columns gets two entries.
    return static_cast<int>(r.design.fields.size() + r.referred.size()) - 1;
}

// The field a column names: one of the design's, or DESIGN.FIELD of a design
// it refers to.
int columnField(ReportDefinition& r, const std::string& name, int line, ReportErrors& errors) {
    if (name.find('.') != std::string::npos) return referredField(r, name, line, errors);
    int field = reportFieldOf(r.design, name);
    if (field < 0) errors.add(line, name, r.design.name + " has no such field");
    return field;
}

// Digits only, so a sign or a decimal point disqualifies the word and std::stoi cannot fail on its
// form. The length is not limited here: callers must bound it before converting.
bool isNumberWord(const std::vector<ReportToken>& t, size_t at) {
    return at < t.size() && t[at].kind == ReportToken::Word && !t[at].text.empty() &&
           t[at].text.find_first_not_of("0123456789") == std::string::npos;
}

// One column from t[at]: FIELD ["heading"] [width].
void readColumn(ReportDefinition& r, const std::vector<ReportToken>& t, size_t& at, int line,
                ReportErrors& errors) {
    // The wrong token is stepped over as it is reported; without that the loop in readColumns
    // would stay on it forever.
    if (t[at].kind != ReportToken::Word)
        return errors.add(line, reportTokenText(t[at++]), "a field is needed");
    const std::string& name = t[at++].text;
    ReportColumn column;
    // An unknown field is reported here, but reading goes on, so that its heading and width are
    // consumed and not mistaken for further columns.
    column.field = columnField(r, name, line, errors);
    if (at < t.size() && t[at].kind == ReportToken::Text) column.heading = t[at++].text;
    if (isNumberWord(t, at)) {
        const std::string& width = t[at++].text;
        // More than three characters count as too wide without being converted, which keeps
        // std::stoi from overflowing: "1000" becomes 251 and is refused below.
        column.width = width.size() > 3 ? kMaxWidth + 1 : std::stoi(width);
        if (column.width < 1 || column.width > kMaxWidth)
            return errors.add(line, name + " " + width,
                              "a width is 1 to " + std::to_string(kMaxWidth));
    }
    if (column.field < 0) return;
    const ReportField& field = reportColumnField(r, column.field);
    if (column.heading.empty()) column.heading = field.title;
    // Zero can only mean that no width was given, as a typed 0 was refused above. The column then
    // fits both its values and its heading: a text field of size 4 headed "Author" gets 6.
    if (column.width == 0)
        column.width = std::max(valueWidth(field), reportCharacters(column.heading));
    column.right = !reportIsText(field) && !reportIsDate(field);
    r.columns.push_back(column);
}

void readColumns(ReportDefinition& r, const Setting* s, ReportErrors& errors) {
    if (!s) {
        for (size_t k = 0; k < r.design.fields.size(); ++k) {
            std::vector<ReportToken> word{{ReportToken::Word, r.design.fields[k].name}};
            size_t at = 0;
            readColumn(r, word, at, 0, errors);
        }
        return;
    }
    // The loop has no step of its own: a comma advances it by one and readColumn consumes at least
    // one token. Commas are optional, so "columns A B" and "columns A, B" mean the same.
    for (size_t at = 1; at < s->tokens.size();) {
        if (s->tokens[at].kind == ReportToken::Comma) {
            ++at;
            continue;
        }
        readColumn(r, s->tokens, at, s->line, errors);
    }
    if (s->tokens.size() == 1) errors.add(s->line, "columns", "at least one field is needed");
}

// The names of a list: words, commas between them allowed.
std::vector<std::string> listWords(const Setting& s, int line, ReportErrors& errors) {
    std::vector<std::string> words;
    for (size_t at = 1; at < s.tokens.size(); ++at) {
        const ReportToken& t = s.tokens[at];
        if (t.kind == ReportToken::Word)
            words.push_back(t.text);
        else if (t.kind != ReportToken::Comma)
            errors.add(line, reportTokenText(t), "a field is needed");
    }
    return words;
}

// Groups must be the leading fields of the chosen index, in its order, because only then do
// records with equal group values lie together. With an index on AUTHOR, TITLE the groups AUTHOR
// or AUTHOR, TITLE pass, while TITLE alone is refused.
void readGroups(ReportDefinition& r, const Setting& s, ReportErrors& errors) {
    std::vector<std::string> names = listWords(s, s.line, errors);
    if (names.empty() || names.size() > kReportMaxGroups)
        return errors.add(s.line, "group", "one to three fields are needed");
    if (r.index < 0)
        return errors.add(s.line, "group", r.design.name + " has no index to group by");
    const StoreIndex& index = r.design.schema.indexes[r.index];
    for (size_t k = 0; k < names.size(); ++k) {
        int field = reportFieldOf(r.design, names[k]);
        if (field < 0) return errors.add(s.line, names[k], reportNoSuchField(r, names[k]));
        std::string why = "groups follow the index " + index.name + ", ";
        // Must come before index.fields[k] is read: it refuses more groups than the index has
        // fields.
        if (k >= index.fields.size())
            return errors.add(s.line, names[k],
                              why + "which has " + std::to_string(index.fields.size()) + " field" +
                                  (index.fields.size() == 1 ? "" : "s"));
        if (index.fields[k] != field)
            return errors.add(s.line, names[k],
                              why + "whose field " + std::to_string(k + 1) + " is " +
                                  r.design.fields[index.fields[k]].name);
        r.groups.push_back(field);
    }
}

struct TotalName {
    const char* name;
    ReportTotalKind kind;
};
// The words are matched without regard to case. The "no such total" message in readTotal lists
// them again, so a new kind has to be added in both places.
const TotalName kTotals[] = {{"count", ReportTotalKind::Count},
                             {"sum", ReportTotalKind::Sum},
                             {"min", ReportTotalKind::Min},
                             {"max", ReportTotalKind::Max},
                             {"avg", ReportTotalKind::Avg}};

// One total from the words of an item: count, or KIND FIELD.
void readTotal(ReportDefinition& r, const std::vector<std::string>& words, int line,
               ReportErrors& errors) {
    std::string item;
    for (const std::string& w : words) item += (item.empty() ? "" : " ") + w;
    const TotalName* found = nullptr;
    // words[0] needs a non-empty list, which readTotals makes sure of before each call.
    for (const TotalName& t : kTotals)
        if (plSameNoCase(words[0], t.name)) found = &t;
    if (!found) return errors.add(line, item, "no such total (count, sum, min, max, avg)");
    ReportTotal total;
    total.kind = found->kind;
    bool count = total.kind == ReportTotalKind::Count;
    if (words.size() != (count ? 1u : 2u))
        return errors.add(line, item, count ? "count takes no field" : "one field is needed");
    if (!count) {
        total.field = reportFieldOf(r.design, words[1]);
        if (total.field < 0) return errors.add(line, words[1], reportNoSuchField(r, words[1]));
        const ReportField& field = r.design.fields[total.field];
        // Dates can be ordered but not added up, so min and max accept them while sum and avg do
        // not. Text fields are refused for all four.
        bool dateFits = reportIsDate(field) &&
                        (total.kind == ReportTotalKind::Min || total.kind == ReportTotalKind::Max);
        if (reportIsText(field) || (reportIsDate(field) && !dateFits))
            return errors.add(line, item, field.name + " is not a number");
    }
    r.totals.push_back(total);
}

void readTotals(ReportDefinition& r, const Setting& s, ReportErrors& errors) {
    std::vector<std::string> words;
    // Runs one step past the last token so that the end of the line closes an item as a comma
    // does. "total count, sum PRICE" has 5 tokens: the comma at 2 hands over "count", the end at 5
    // "sum PRICE". The size test has to stand first in `comma`, as there is no token 5.
    for (size_t at = 1; at <= s.tokens.size(); ++at) {
        bool comma = at == s.tokens.size() || s.tokens[at].kind == ReportToken::Comma;
        if (!comma) {
            words.push_back(reportTokenText(s.tokens[at]));
            continue;
        }
        if (words.empty())
            return errors.add(s.line, "total",
                              "a total is needed before each comma and at the end");
        readTotal(r, words, s.line, errors);
        words.clear();
    }
}

void readPage(ReportDefinition& r, const Setting& s, ReportErrors& errors) {
    const std::vector<ReportToken>& t = s.tokens;
    std::string why = "a page holds 0 (no pages) or " + std::to_string(kMinPage) + " to " +
                      std::to_string(kMaxPage) + " lines";
    // Five digits hold kMaxPage and always fit an int, so the conversion below cannot overflow.
    // Raising kMaxPage beyond 99999 means raising this limit too.
    if (t.size() != 2 || !isNumberWord(t, 1) || t[1].text.size() > 5)
        return errors.add(s.line, "page " + s.rest, why);
    r.pageLines = std::stoi(t[1].text);
    if (r.pageLines != 0 && (r.pageLines < kMinPage || r.pageLines > kMaxPage))
        errors.add(s.line, "page " + s.rest, why);
}

// A lone quoted text loses its quotes; anything else is taken as typed, so title Books "new" keeps
// them. Without a title line, or with an empty one, the default made from the design's name
// stands.
void readTitle(ReportDefinition& r, const Setting* s) {
    r.title = "Report of " + r.design.name;
    if (!s || s->rest.empty()) return;
    bool oneText = s->tokens.size() == 2 && s->tokens[1].kind == ReportToken::Text;
    r.title = oneText ? s->tokens[1].text : s->rest;
}

// The pointer leads into the map itself and holds as long as the settings do; null means the line
// was not given.
const Setting* find(const Settings& settings, const char* key) {
    auto at = settings.find(key);
    return at == settings.end() ? nullptr : &at->second;
}

// Each setting is read even when an earlier one failed, so one run reports all their mistakes, in
// this order rather than in that of the file. Title and columns are called without a line too,
// because they have defaults.
void readSettings(ReportDefinition& r, const Settings& settings, ReportErrors& errors) {
    readTitle(r, find(settings, "title"));
    if (const Setting* s = find(settings, "range")) readRange(r, *s, errors);
    if (const Setting* s = find(settings, "where")) reportParseWhere(r, s->tokens, s->line, errors);
    readColumns(r, find(settings, "columns"), errors);
    if (const Setting* s = find(settings, "group")) readGroups(r, *s, errors);
    if (const Setting* s = find(settings, "total")) readTotals(r, *s, errors);
    if (const Setting* s = find(settings, "page")) readPage(r, *s, errors);
}

} // namespace

void ReportErrors::add(int line, const std::string& item, const std::string& why) {
    std::string text = file + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    lines.push_back(text + (item.empty() ? "" : item + ": ") + why);
}

std::string reportFilePath(const std::string& name) {
    return stripExtension(name) + ".RPT";
}

// `errors` must be empty on entry: messages are appended to it through ReportErrors, and the
// result is judged by whether it is still empty. On failure the report may be filled only in part.
int reportParse(const std::string& file, const std::string& text, ReportDefinition& report,
                std::vector<std::string>& errors) {
    ReportErrors found{file, errors};
    Settings settings;
    int number = 0;
    // A last line without a newline is read like the others, and a newline at the very end adds no
    // extra line. Blank lines are counted, so the numbers in messages match the file.
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        readLine(text.substr(from, end - from), ++number, settings, found);
        from = end + 1;
    }
    report = ReportDefinition();
    report.file = file;
    const Setting* from = find(settings, "from");
    if (!from) found.add(0, "", "no from line: a report needs from DESIGN by INDEX");
    // Without a usable from line the other settings are not checked, since there is no design to
    // check them against.
    if (from && readFrom(report, *from, found) == 0) readSettings(report, settings, found);
    return errors.empty() ? 0 : -1;
}

int reportRead(const std::string& path, ReportDefinition& report,
               std::vector<std::string>& errors) {
    FILE* in = plOpenRead(path);
    if (!in) {
        errors.push_back("Can't open " + path);
        return -1;
    }
    std::string text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, got);
    std::fclose(in);
    // The path serves twice from here on: it heads each message, and its folder is where the
    // designs are looked for.
    return reportParse(path, text, report, errors);
}

const ReportField& reportColumnField(const ReportDefinition& report, int field) {
    int own = static_cast<int>(report.design.fields.size());
    // With 5 own fields, position 6 is referred[1]. The result refers into the report, so it must
    // not outlive it.
    return field < own ? report.design.fields[field] : report.referred[field - own].shown;
}

std::string reportNoSuchField(const ReportDefinition& report, const std::string& name) {
    if (name.find('.') != std::string::npos)
        return "fields of other designs (DESIGN.FIELD) are for columns only";
    return report.design.name + " has no such field";
}

// The first column showing the field gives its heading, so a heading typed in the report file is
// used elsewhere too. `field` must be one of the design's own, since the fallback looks only
// there.
std::string reportFieldHeading(const ReportDefinition& report, int field) {
    for (const ReportColumn& c : report.columns)
        if (c.field == field) return c.heading;
    return report.design.fields[field].title;
}
