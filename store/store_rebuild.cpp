// Record storage in SQLite: the CREATE TABLE text of a table rewritten for its rebuild with a row
// id.
#include "store/store_impl.h"

#include "platform/files.h"

#include <algorithm>
#include <cctype>

namespace {

// One token of SQL text: a word (a name or keyword, bare), a quoted name,
// a string or blob literal, or one character of punctuation.
enum class TokenKind { Word, Quoted, Literal, Mark };

struct Token {
    TokenKind kind;
    size_t begin, end; // in the text
};

bool wordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// The end of a quoted part that opens at `at` and closes with `close`, a
// doubled close standing for itself; npos when it does not close.
size_t quotedEnd(const std::string& sql, size_t at, char close) {
    for (size_t k = at + 1; k < sql.size(); ++k) {
        if (sql[k] != close) continue;
        if (close != ']' && k + 1 < sql.size() && sql[k + 1] == close) {
            ++k;
            continue;
        }
        return k + 1;
    }
    return std::string::npos;
}

// The end of the space and comments from `at` on; npos for a comment that does not close.
size_t spaceEnd(const std::string& sql, size_t at) {
    while (at < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[at]))) {
            ++at;
        } else if (sql.compare(at, 2, "--") == 0) {
            size_t eol = sql.find('\n', at);
            at = eol == std::string::npos ? sql.size() : eol + 1;
        } else if (sql.compare(at, 2, "/*") == 0) {
            size_t close = sql.find("*/", at + 2);
            at = close == std::string::npos ? sql.size() : close + 2;
        } else {
            break;
        }
    }
    return at;
}

// The tokens of the text; false when a quote does not close.
bool tokenize(const std::string& sql, std::vector<Token>& out) {
    for (size_t at = spaceEnd(sql, 0); at < sql.size(); at = spaceEnd(sql, at)) {
        char c = sql[at];
        size_t end = at + 1;
        TokenKind kind = TokenKind::Mark;
        if (c == '"' || c == '`' || c == '[') {
            kind = TokenKind::Quoted;
            end = quotedEnd(sql, at, c == '[' ? ']' : c);
        } else if (c == '\'' ||
                   ((c == 'x' || c == 'X') && at + 1 < sql.size() && sql[at + 1] == '\'')) {
            kind = TokenKind::Literal;
            end = quotedEnd(sql, c == '\'' ? at : at + 1, '\'');
        } else if (wordChar(static_cast<unsigned char>(c))) {
            kind = TokenKind::Word;
            while (end < sql.size() && wordChar(static_cast<unsigned char>(sql[end]))) ++end;
        }
        if (end == std::string::npos) return false;
        out.push_back({kind, at, end});
        at = end;
    }
    return true;
}

// The text of a rewrite: the old text with spans replaced, in order.
struct Edit {
    size_t begin, end;
    std::string with;
};

std::string applied(const std::string& sql, std::vector<Edit> edits) {
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    size_t at = 0;
    for (const Edit& e : edits) {
        out.append(sql, at, e.begin - at).append(e.with);
        at = e.end;
    }
    return out.append(sql, at, std::string::npos);
}

struct Parse {
    const std::string& sql;
    std::vector<Token> tokens;
    std::vector<Edit> edits;

    std::string text(size_t k) const {
        return sql.substr(tokens[k].begin, tokens[k].end - tokens[k].begin);
    }
    bool is(size_t k, const char* word) const {
        return k < tokens.size() && tokens[k].kind == TokenKind::Word &&
               storeSameName(text(k), word);
    }
    bool mark(size_t k, char c) const {
        return k < tokens.size() && tokens[k].kind == TokenKind::Mark && sql[tokens[k].begin] == c;
    }
    // A name as written, without its quotes.
    std::string name(size_t k) const {
        std::string t = text(k);
        if (tokens[k].kind != TokenKind::Quoted) return t;
        char close = t[0] == '[' ? ']' : t[0];
        std::string out;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            out += t[i];
            if (close != ']' && t[i] == close) ++i; // a doubled quote
        }
        return out;
    }
};

// The first token after a bracketed group that opens at `k`, or after the one token at `k`.
size_t skipGroup(const Parse& p, size_t k) {
    if (!p.mark(k, '(')) return k + 1;
    int depth = 0;
    for (; k < p.tokens.size(); ++k) {
        if (p.mark(k, '(')) ++depth;
        if (p.mark(k, ')') && --depth == 0) return k + 1;
    }
    return k;
}

bool constraintWord(const Parse& p, size_t k) {
    for (const char* w : {"CONSTRAINT", "PRIMARY", "NOT", "NULL", "UNIQUE", "CHECK", "DEFAULT",
                          "COLLATE", "REFERENCES", "GENERATED", "AS", "FOREIGN"})
        if (p.is(k, w)) return true;
    return false;
}

// Makes a PRIMARY KEY among the tokens [k, end) of one definition a UNIQUE,
// without its order and AUTOINCREMENT (the rebuilt table's row id is the
// only key); its conflict clause stays.
void keyAsUnique(Parse& p, size_t k, size_t end) {
    for (; k < end; k = skipGroup(p, k)) {
        if (p.is(k, "PRIMARY") && p.is(k + 1, "KEY")) {
            p.edits.push_back({p.tokens[k].begin, p.tokens[k + 1].end, "UNIQUE"});
            if (p.is(k + 2, "ASC") || p.is(k + 2, "DESC"))
                p.edits.push_back({p.tokens[k + 1].end, p.tokens[k + 2].end, ""});
        } else if (p.is(k, "AUTOINCREMENT")) {
            p.edits.push_back({p.tokens[k - 1].end, p.tokens[k].end, ""});
        }
    }
}

// One column definition [k, end): its declared type becomes INTEGER when
// the column is one of `integers`, and its key a UNIQUE.
void rewriteColumn(Parse& p, size_t k, size_t end, const std::vector<std::string>& integers) {
    size_t type = k + 1, typeEnd = type;
    while (typeEnd < end && !constraintWord(p, typeEnd) &&
           (p.tokens[typeEnd].kind == TokenKind::Word || p.mark(typeEnd, '(')))
        typeEnd = skipGroup(p, typeEnd);
    bool integer = false;
    for (const std::string& n : integers) integer = integer || storeSameName(n, p.name(k));
    if (integer && typeEnd > type)
        p.edits.push_back({p.tokens[type].begin, p.tokens[typeEnd - 1].end, "INTEGER"});
    keyAsUnique(p, typeEnd, end);
}

// The tokens of CREATE TABLE up to the opening bracket of the definitions;
// the name's tokens replaced by `name`. The bracket's token, or 0 with `why`.
size_t tableHead(Parse& p, const std::string& name, std::string& why) {
    size_t k = 0;
    if (p.is(1, "VIRTUAL")) {
        why = "it is a virtual table";
        return 0;
    }
    if (!p.is(k++, "CREATE")) return 0;
    if (p.is(k, "TEMP") || p.is(k, "TEMPORARY")) ++k;
    if (!p.is(k++, "TABLE")) return 0;
    if (p.is(k, "IF") && p.is(k + 1, "NOT") && p.is(k + 2, "EXISTS")) k += 3;
    size_t first = k;
    if (p.mark(k + 1, '.')) k += 2;
    if (k >= p.tokens.size() || !p.mark(k + 1, '(')) return 0;
    p.edits.push_back({p.tokens[first].begin, p.tokens[k].end, name});
    return k + 1;
}

} // namespace

int storeRebuiltTable(const std::string& created, const std::string& name,
                      const std::string& rowColumn, const std::vector<std::string>& integers,
                      std::string& out, std::string& why) {
    Parse p{created, {}, {}};
    why = "its definition could not be read";
    if (!tokenize(created, p.tokens)) return -1;
    size_t open = tableHead(p, name, why);
    if (open == 0) return -1;
    size_t close = skipGroup(p, open) - 1, lastColumn = 0;
    if (!p.mark(close, ')')) return -1;
    for (size_t k = close + 1; k < p.tokens.size(); ++k)
        if (p.is(k, "WITHOUT")) {
            why = "it is a WITHOUT ROWID table, which has no row numbers to keep";
            return -1;
        }
    for (size_t k = open + 1; k < close;) {
        size_t end = k;
        while (end < close && !p.mark(end, ',')) end = skipGroup(p, end);
        bool constraint = p.is(k, "CONSTRAINT") || p.is(k, "PRIMARY") || p.is(k, "UNIQUE") ||
                          p.is(k, "CHECK") || p.is(k, "FOREIGN");
        if (constraint) {
            keyAsUnique(p, k, end);
        } else {
            rewriteColumn(p, k, end, integers);
            lastColumn = end - 1;
        }
        k = end + 1;
    }
    if (lastColumn == 0) return -1;
    p.edits.push_back({p.tokens[lastColumn].end, p.tokens[lastColumn].end, ", " + rowColumn});
    out = applied(created, p.edits);
    return 0;
}
