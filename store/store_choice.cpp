// Record storage: the choice of store for the program, and where the server store connects.
#include "store/store_impl.h"

#include "formats/design.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace {

// The store every data file of the program uses, chosen once at start.
struct StoreChoice {
    bool server = false;
    StorePgTarget target;
};
StoreChoice& storeChoice() {
    static StoreChoice choice;
    return choice;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isUri(const std::string& text) {
    return startsWith(text, "postgresql://") || startsWith(text, "postgres://");
}

// A libpq key=value string begins with a keyword and `=`.
bool looksLikeKeywords(const std::string& text) {
    size_t k = text.find_first_not_of(" \t");
    size_t start = k;
    while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_'))
        ++k;
    if (start == std::string::npos || k == start) return false;
    k = text.find_first_not_of(" \t", k);
    return k != std::string::npos && text[k] == '=';
}

struct OptionsFree {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The options of a connection string or URI; null when it does not parse.
Options parseOptions(const std::string& conninfo) {
    char* message = nullptr;
    Options options(PQconninfoParse(conninfo.c_str(), &message));
    if (message) PQfreemem(message);
    return options;
}

// One option's parsed value, or empty.
std::string optionValue(const Options& options, const char* keyword) {
    for (PQconninfoOption* o = options.get(); o && o->keyword; ++o)
        if (std::string(o->keyword) == keyword && o->val) return o->val;
    return "";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A URI part with its %XX escapes decoded (a broken escape stays as written).
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        int high = k + 2 < text.size() && text[k] == '%' ? hexDigit(text[k + 1]) : -1;
        int low = high >= 0 ? hexDigit(text[k + 2]) : -1;
        if (low < 0) {
            out += text[k];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        k += 2;
    }
    return out;
}

// Where a connection text holds its passwords: the spans that hold them
// (start and length), and each as written and, in a URI, decoded.
struct Written {
    std::vector<std::pair<size_t, size_t>> spans;
    std::vector<std::string> forms;
    void add(const std::string& text, size_t at, size_t length, bool uri) {
        spans.emplace_back(at, length);
        forms.push_back(text.substr(at, length));
        if (uri) forms.push_back(percentDecoded(forms.back()));
    }
};

// The passwords written in a URI: after the user (user:password@, up to the
// last @ before the parameters) and as a parameter whose decoded key is
// "password".
void uriSecrets(const std::string& uri, Written& secrets) {
    size_t start = uri.find("://") + 3;
    size_t query = std::min(uri.find('?', start), uri.size());
    size_t at = uri.rfind('@', query);
    if (at != std::string::npos && at >= start) {
        size_t colon = uri.find(':', start);
        if (colon < at) secrets.add(uri, colon + 1, at - colon - 1, true);
    }
    for (size_t from = query + 1; from < uri.size();) {
        size_t end = std::min(uri.find('&', from), uri.size());
        size_t eq = uri.find('=', from);
        if (eq < end && percentDecoded(uri.substr(from, eq - from)) == "password")
            secrets.add(uri, eq + 1, end - eq - 1, true);
        from = end + 1;
    }
}

// The passwords written in a key=value string, as they stand between the
// quotes or up to the next blank.
void keywordSecrets(const std::string& text, Written& secrets) {
    size_t k = 0;
    auto blank = [&](size_t at) {
        return at < text.size() && std::isspace((unsigned char)text[at]);
    };
    while (k < text.size()) {
        while (blank(k)) ++k;
        size_t keyStart = k;
        while (k < text.size() && text[k] != '=' && !blank(k)) ++k;
        std::string key = text.substr(keyStart, k - keyStart);
        while (blank(k)) ++k;
        if (k >= text.size() || text[k] != '=') return;
        ++k;
        while (blank(k)) ++k;
        bool quoted = k < text.size() && text[k] == '\'';
        size_t valueStart = quoted ? ++k : k;
        while (k < text.size() && (quoted ? text[k] != '\'' : !blank(k)))
            k += text[k] == '\\' ? 2 : 1;
        k = std::min(k, text.size());
        if (key == "password") secrets.add(text, valueStart, k - valueStart, false);
        if (quoted) ++k;
    }
}

// The target as messages show it: database and host (a socket directory
// "on" it), and the port unless it is the usual one.
std::string shownTarget(const Options& options) {
    std::string database = optionValue(options, "dbname");
    std::string host = optionValue(options, "host");
    if (host.empty()) host = optionValue(options, "hostaddr");
    std::string port = optionValue(options, "port");
    std::string where;
    bool socket = !host.empty() && (host[0] == '/' || host[0] == '@');
    if (!host.empty()) where = (socket ? " on " : database.empty() ? " at " : "@") + host;
    if (!port.empty() && port != "5432") where += (host.empty() ? " port " : ":") + port;
    if (database.empty())
        return "the server" + (where.empty() ? std::string(" of this machine") : where);
    return database + where;
}

// The kind of a field the stores can hold: one that a record can declare.
const FieldKind* storeKind(const StoreField& f) {
    const FieldKind* kind = findFieldKind(f.type, f.size);
    return kind && kind->declaration ? kind : nullptr;
}

// A design the stores can hold: fields of known types, indexes over its fields.
int checkSchema(const StoreSchema& schema, std::string& problem) {
    std::string error;
    if (schema.fields.empty()) error = storeMessage(schema, "the design has no fields");
    for (const StoreField& f : schema.fields)
        if (!storeKind(f) || f.size < 1)
            error = storeMessage(schema, "the field " + f.name + " has no valid type and size");
    for (const StoreIndex& x : schema.indexes) {
        if (x.fields.empty())
            error = storeMessage(schema, "the index " + x.name + " has no fields");
        for (int f : x.fields)
            if (f < 0 || f >= static_cast<int>(schema.fields.size()))
                error =
                    storeMessage(schema, "the index " + x.name + " names no field of the design");
    }
    if (error.empty()) return 0;
    problem = error;
    return -1;
}

// Where a URI parser read a password otherwise than it was written (as
// from an @ or / in it), the pieces of it between separators may have
// landed in other parts: each written form and its pieces, else none.
std::vector<std::string> strayPieces(const Written& written, const std::string& read) {
    std::vector<std::string> out;
    if (std::find(written.forms.begin(), written.forms.end(), read) != written.forms.end())
        return out;
    for (const std::string& form : written.forms)
        for (size_t from = 0; from < form.size();) {
            size_t end = std::min(form.find_first_of("@/:?#&=,", from), form.size());
            if (end > from) out.push_back(form.substr(from, end - from));
            from = end + 1;
        }
    out.insert(out.end(), written.forms.begin(), written.forms.end());
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

// `text` with every stray piece taken out.
std::string withoutPieces(std::string text, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces)
        for (size_t at; !piece.empty() && (at = text.find(piece)) != std::string::npos;)
            text.erase(at, piece.size());
    return text;
}

// A part of the target that holds stray pieces is shown without them,
// whole and (hosts and ports are lists) each element of it.
void addStrayEchoes(const std::string& value, const std::vector<std::string>& pieces,
                    std::vector<StoreEcho>& echoes) {
    for (size_t from = 0; from <= value.size();) {
        size_t end = std::min(value.find(',', from), value.size());
        for (const std::string& text : {value, value.substr(from, end - from)}) {
            std::string shown = withoutPieces(text, pieces);
            if (shown != text) echoes.push_back({text, shown});
        }
        from = end + 1;
    }
}

// The connection text without the spans that hold passwords.
std::string withoutSpans(std::string text, std::vector<std::pair<size_t, size_t>> spans) {
    std::sort(spans.rbegin(), spans.rend());
    for (const auto& span : spans) text.erase(span.first, span.second);
    return text;
}

} // namespace

StorePgTarget storePgTarget(const std::string& conninfo) {
    StorePgTarget target;
    target.conninfo = conninfo;
    Options options = parseOptions(conninfo);
    Written written;
    bool uri = isUri(conninfo);
    if (uri)
        uriSecrets(conninfo, written);
    else
        keywordSecrets(conninfo, written);
    if (!written.spans.empty())
        target.echoes.push_back({conninfo, withoutSpans(conninfo, written.spans)});
    std::vector<std::string> pieces;
    if (uri) pieces = strayPieces(written, optionValue(options, "password"));
    for (PQconninfoOption* o = options.get(); o && o->keyword && !pieces.empty(); ++o)
        if (o->val && std::string(o->keyword) != "password")
            addStrayEchoes(o->val, pieces, target.echoes);
    target.shown =
        storeWithoutSecrets(options ? shownTarget(options) : "the server", target.echoes);
    return target;
}

// One pass over the text: where an echo begins (the longest first), its shown form.
std::string storeWithoutSecrets(const std::string& text, const std::vector<StoreEcho>& echoes) {
    std::vector<StoreEcho> longestFirst = echoes;
    std::sort(longestFirst.begin(), longestFirst.end(),
              [](const StoreEcho& a, const StoreEcho& b) { return a.text.size() > b.text.size(); });
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const StoreEcho* echo = nullptr;
        for (const StoreEcho& e : longestFirst)
            if (!echo && !e.text.empty() && text.compare(at, e.text.size(), e.text) == 0) echo = &e;
        out += echo ? echo->shown : text.substr(at, 1);
        at += echo ? echo->text.size() : 1;
    }
    return out;
}

namespace {

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The server's longest answer time from ZKT_PG_TIMEOUT: seconds, with up to
// three decimals, from 0.1 to a day. 0, or -1 when the value is no such number.
int timeoutFrom(const char* value, int& ms) {
    std::string text = value ? value : "";
    if (text.empty()) return 0;
    size_t dot = std::min(text.find('.'), text.size());
    std::string whole = text.substr(0, dot), part = dot < text.size() ? text.substr(dot + 1) : "0";
    if (!allDigits(whole) || !allDigits(part) || whole.size() > 5 || part.size() > 3) return -1;
    long long total = std::stoll(whole) * 1000 + std::stoll((part + "00").substr(0, 3));
    if (total < 100 || total > 86400000) return -1;
    ms = static_cast<int>(total);
    return 0;
}

// How long the server store serves records read ahead, from
// ZKT_READ_AHEAD_MS: 0 (never) to a minute. 0, or -1 when it is no such number.
int readAheadFrom(const char* value, int& ms) {
    std::string text = value ? value : "";
    if (text.empty()) return 0;
    if (!allDigits(text) || text.size() > 5 || std::stoi(text) > 60000) return -1;
    ms = std::stoi(text);
    return 0;
}

} // namespace

int storeConfigure(const char* database, std::string& error) {
    StoreChoice& choice = storeChoice();
    choice = StoreChoice();
    std::string value = database ? database : "";
    if (value.empty()) return 0;
    if (!isUri(value) && !looksLikeKeywords(value)) {
        error = "ZKT_DATABASE must be empty (SQLite beside each design), a postgresql:// URI "
                "or a connection string of key=value pairs";
        return -1;
    }
    if (!parseOptions(value)) {
        error = "ZKT_DATABASE is not a valid PostgreSQL connection string";
        return -1;
    }
    int timeoutMs = StorePgTarget().timeoutMs;
    if (timeoutFrom(std::getenv("ZKT_PG_TIMEOUT"), timeoutMs)) {
        error = "ZKT_PG_TIMEOUT must be a number of seconds from 0.1 to 86400";
        return -1;
    }
    int aheadMs = StorePgTarget().readAheadMs;
    if (readAheadFrom(std::getenv("ZKT_READ_AHEAD_MS"), aheadMs)) {
        error = "ZKT_READ_AHEAD_MS must be a number of milliseconds up to 60000";
        return -1;
    }
    choice.server = true;
    choice.target = storePgTarget(value);
    choice.target.timeoutMs = timeoutMs;
    choice.target.readAheadMs = aheadMs;
    return 0;
}

std::unique_ptr<Store> storeOpen(const std::string& designPath, const StoreSchema& schema,
                                 std::string& error) {
    const StoreChoice& choice = storeChoice();
    if (checkSchema(schema, error)) return nullptr;
    if (choice.server) return storeOpenPg(choice.target, schema, error);
    return storeOpenSqlite(designPath, schema, error);
}

std::unique_ptr<Store> storeOpenExisting(const std::string& designPath, const StoreSchema& schema,
                                         bool& absent, std::string& error) {
    const StoreChoice& choice = storeChoice();
    absent = false;
    error.clear();
    if (checkSchema(schema, error)) return nullptr;
    bool exists = true;
    if (choice.server ? storePgExists(choice.target, schema, exists, error) != 0
                      : storeSqliteExists(designPath, schema, exists) != 0)
        return nullptr;
    absent = !exists;
    return exists ? storeOpen(designPath, schema, error) : nullptr;
}

int storeServerIdentity(const std::string& database, std::string& identity, std::string& error) {
    return storePgIdentity(storePgTarget(database), identity, error);
}
