// Reports: the words of a report line, and the filter of `where`: comparisons joined with
// and, or and parentheses, read and applied to records.
#include "report/report_internal.h"

#include "platform/files.h"

#include <cstring>

namespace {

// Splits a report line into tokens, reads those of a `where` into a tree of conditions, and tests
// records against it. The reader descends from or, through and, to a single comparison, so and
// binds tighter than or; a parenthesis starts again at the or level. All levels share one
// position, which moves past each token as it is accepted. A failure in the reader adds an error
// and returns -1, which is passed up, so reading stops there.
bool isSignChar(char c) {
    return c == '<' || c == '>' || c == '=';
}

// Signs end a word too, so `a<=5` needs no blanks and gives three tokens.
bool endsWord(char c) {
    return plIsBlank(c) || c == ',' || c == '(' || c == ')' || c == '"' || isSignChar(c);
}

// A quoted text from `i` (on its opening quote); "" inside stands for one quote.
int quoted(const std::string& line, size_t& i, std::string& text) {
    // On success `i` ends just past the closing quote: `"5"" pipe"` gives 5" pipe. Reaching the
    // end of the line first is the failure.
    for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
            text += line[i];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '"') {
            text += '"';
            ++i;
            continue;
        }
        ++i;
        return 0;
    }
    return -1;
}

struct Op {
    const char* sign;
    ReportOp op;
};
// The order doesn't matter, as a sign is compared whole: `<` never matches `<=`, and a run such as
// `=<` matches none.
const Op kOps[] = {{"=", ReportOp::Equal},      {"<>", ReportOp::NotEqual},
                   {"<", ReportOp::Less},       {"<=", ReportOp::LessEqual},
                   {">", ReportOp::Greater},    {">=", ReportOp::GreaterEqual},
                   {"starts", ReportOp::Starts}};

// The filter's reader: a recursive descent over the tokens of the line.
struct WhereReader {
    ReportDefinition& report;
    const std::vector<ReportToken>& tokens;
    int line;
    ReportErrors& errors;
    size_t at = 1; // after the word `where`

    bool isWord(const char* word) const {
        return at < tokens.size() && tokens[at].kind == ReportToken::Word &&
               plSameNoCase(tokens[at].text, word);
    }
    std::string here() const {
        return at < tokens.size() ? "\"" + reportTokenText(tokens[at]) + "\"" : "the end";
    }
    int fail(const std::string& item, const std::string& why) {
        errors.add(line, item, why);
        return -1;
    }
    int either(ReportCondition& out);
    int both(ReportCondition& out);
    int single(ReportCondition& out);
    int comparison(ReportCondition& out);
    int value(ReportCondition& out, const std::string& item);
};

// Parts joined by `word` (and, or) into one condition of `kind`.
template <typename Part>
int joined(WhereReader& r, const char* word, ReportCondition::Kind kind, ReportCondition& out,
           Part part) {
    ReportCondition first;
    if (part(first) != 0) return -1;
    // A lone part is passed on without a node around it: `a = 1` stays a Compare, while `a = 1 or
    // b = 2 or c = 3` becomes one Or with three parts.
    if (!r.isWord(word)) {
        out = std::move(first);
        return 0;
    }
    out = ReportCondition();
    out.kind = kind;
    out.parts.push_back(std::move(first));
    while (r.isWord(word)) {
        ++r.at;
        out.parts.emplace_back();
        // The reference to the last part stays valid, because nested parts go into that part's own
        // list and this list doesn't grow meanwhile.
        if (part(out.parts.back()) != 0) return -1;
    }
    return 0;
}

// `a = 1 or b = 2 and c = 3` gives an Or of a Compare and an And, since each side of or is read by
// both().
int WhereReader::either(ReportCondition& out) {
    return joined(*this, "or", ReportCondition::Or, out,
                  [this](ReportCondition& part) { return both(part); });
}

int WhereReader::both(ReportCondition& out) {
    return joined(*this, "and", ReportCondition::And, out,
                  [this](ReportCondition& part) { return single(part); });
}

int WhereReader::single(ReportCondition& out) {
    // With no tokens left this also goes to comparison, which reports the missing field.
    if (at >= tokens.size() || tokens[at].kind != ReportToken::Open) return comparison(out);
    ++at;
    if (either(out) != 0) return -1;
    if (at >= tokens.size() || tokens[at].kind != ReportToken::Close)
        return fail("where", "a ) is missing before " + here());
    ++at;
    return 0;
}

int WhereReader::comparison(ReportCondition& out) {
    if (at >= tokens.size() || tokens[at].kind != ReportToken::Word)
        return fail("where", "a field is needed at " + here());
    const std::string& name = tokens[at++].text;
    out.kind = ReportCondition::Compare;
    out.field = reportFieldOf(report.design, name);
    if (out.field < 0) return fail(name, reportNoSuchField(report, name));
    // `starts` arrives as a Word, not a Sign, so it needs its own test; quoted, it is a Text and
    // doesn't count. `sign` also keeps the loop below from reading past the last token.
    bool sign = at < tokens.size() && (tokens[at].kind == ReportToken::Sign || isWord("starts"));
    const Op* found = nullptr;
    for (const Op& op : kOps)
        if (sign && plSameNoCase(tokens[at].text, op.sign)) found = &op;
    if (!found) return fail(name, "a comparison (= <> < <= > >= starts) is needed after it");
    out.op = found->op;
    ++at;
    return value(out, name + " " + found->sign);
}

int WhereReader::value(ReportCondition& out, const std::string& item) {
    // Unquoted values are Words, so numbers and single words need no quotes; a value with blanks
    // or signs in it does.
    bool constant = at < tokens.size() &&
                    (tokens[at].kind == ReportToken::Word || tokens[at].kind == ReportToken::Text);
    if (!constant) return fail(item, "a value is needed");
    const ReportField& field = report.design.fields[out.field];
    const std::string& text = tokens[at].text;
    // The value is put into the error's item as it would be typed, quotes included, and the
    // position moves past it here; `text` was bound to the token before that.
    std::string typed = item + " " + reportTokenText(tokens[at++]), why;
    if (out.op == ReportOp::Starts && !reportIsText(field))
        return fail(typed, field.name + " is not a text");
    if (reportParseValue(field, text, out.value, why) != 0) return fail(typed, why);
    return 0;
}

// The token that starts at `i` (no blank); `i` moves past it. -1 for an unclosed quote.
int takeToken(const std::string& line, size_t& i, ReportToken& token) {
    // `i` must be on a character that isn't blank: on a blank no branch would move it, and the
    // loop in reportTokens would never end.
    char c = line[i];
    if (c == '"') {
        token.kind = ReportToken::Text;
        return quoted(line, i, token.text);
    }
    if (c == ',' || c == '(' || c == ')') {
        token.kind = c == ','   ? ReportToken::Comma
                     : c == '(' ? ReportToken::Open
                                : ReportToken::Close;
        token.text = std::string(1, c);
        ++i;
        return 0;
    }
    bool sign = isSignChar(c);
    token.kind = sign ? ReportToken::Sign : ReportToken::Word;
    // A sign token takes the whole run of sign characters, a word all up to the next character
    // that ends it.
    while (i < line.size() && (sign ? isSignChar(line[i]) : !endsWord(line[i])))
        token.text += line[i++];
    return 0;
}

} // namespace

int reportTokens(const std::string& line, std::vector<ReportToken>& tokens) {
    tokens.clear();
    for (size_t i = 0; i < line.size();) {
        if (plIsBlank(line[i])) {
            ++i;
            continue;
        }
        tokens.emplace_back();
        // On failure `tokens` keeps what was read so far, the unfinished text included.
        if (takeToken(line, i, tokens.back()) != 0) return -1;
    }
    return 0;
}

std::string reportTokenText(const ReportToken& token) {
    if (token.kind != ReportToken::Text) return token.text;
    std::string text = "\"";
    // Doubles the inner quotes, the reverse of what quoted() does, so the result reads back as the
    // same token.
    for (char c : token.text) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

int reportParseWhere(ReportDefinition& report, const std::vector<ReportToken>& tokens, int line,
                     ReportErrors& errors) {
    WhereReader reader{report, tokens, line, errors};
    if (reader.either(report.where) != 0) return -1;
    // The reader stops at the first token that can't continue the condition: `a = 1 )` leaves the
    // parenthesis, `a = 1 b = 2` leaves b.
    if (reader.at < tokens.size()) {
        bool close = tokens[reader.at].kind == ReportToken::Close;
        return reader.fail("where", close ? "a ) without its ("
                                          : "and or or is needed before " + reader.here());
    }
    // Set only after the whole line is read. A failure can leave report.where partly filled, and
    // the run looks at this flag before it uses the condition.
    report.hasWhere = true;
    return 0;
}

bool reportMatches(const ReportDefinition& report, const ReportCondition& condition,
                   const StoreRow& row) {
    // The run also gives this same condition to the store as its scan filter, so both work from
    // one tree. The row tested is the store's own, before referred fields are added.
    return storeFilterKeeps(report.design.schema, condition, row);
}
