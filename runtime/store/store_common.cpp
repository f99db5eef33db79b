// Record storage: the checks both stores share, and the choice of store for the program.
#include "runtime/store/store_impl.h"

#include "formats/design.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// The store every data file of the program uses, chosen once at start.
struct StoreChoice {
    // While this is false, SQLite holds the data files, and `conninfo` and `shown` stay empty.
    bool server = false;
    std::string conninfo;
    std::string shown;
};
// The object is made on the first call, so its use does not depend on the order in which static
// objects are initialised. storeConfigure writes it and storeOpen reads it.
StoreChoice &storeChoice() {
    static StoreChoice choice;
    return choice;
}

// Characters of a UTF-8 text (bytes that do not start a sequence are not counted).
size_t utf8Length(const std::string &text) {
    size_t count = 0;
    // The two bytes C3 A9 of one accented letter count as 1: C3 & C0 is C0, while A9 & C0 is 80
    // and is passed over.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

bool startsWith(const std::string &text, const char *prefix) {
    // compare() clips the range to the end of the text, so a text shorter than the prefix is
    // simply unequal.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isUri(const std::string &text) {
    return startsWith(text, "postgresql://") || startsWith(text, "postgres://");
}

// A libpq key=value string begins with a keyword and `=`.
bool looksLikeKeywords(const std::string &text) {
    // In a blank text this is npos; the loop below then does not run, and the test after it gives
    // false.
    size_t k = text.find_first_not_of(" \t");
    size_t start = k;
    while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_'))
        ++k;
    if (start == std::string::npos || k == start) return false;
    // Blanks may stand before the `=`, so "host = x" passes. Nothing after the first `=` is looked
    // at here; parseOptions judges the whole string.
    k = text.find_first_not_of(" \t", k);
    return k != std::string::npos && text[k] == '=';
}

// libpq returns the options as one array, freed by a single call on its first element.
struct OptionsFree {
    void operator()(PQconninfoOption *o) const { PQconninfoFree(o); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The options of a connection string or URI; null when it does not parse.
Options parseOptions(const std::string &conninfo) {
    // libpq allocates the message when parsing fails, so it has to be freed here. Its text is
    // dropped, and the caller learns of the failure from the null result.
    char *message = nullptr;
    Options options(PQconninfoParse(conninfo.c_str(), &message));
    if (message) PQfreemem(message);
    return options;
}

// The URI without the password of its user part (user:password@host).
std::string withoutUserPassword(const std::string &uri) {
    // The text must contain "://", which isUri has established for the caller; without it the
    // addition would wrap around.
    size_t hostStart = uri.find("://") + 3;
    size_t authorityEnd = uri.find_first_of("/?", hostStart);
    if (authorityEnd == std::string::npos) authorityEnd = uri.size();
    size_t at = uri.rfind('@', authorityEnd);
    if (at == std::string::npos || at < hostStart) return uri;
    size_t colon = uri.find(':', hostStart);
    // With u:p@h the colon lies before the `@`, and u@h remains. A colon after the `@` belongs to
    // the port, and a missing colon is npos; neither is below `at`, so the URI stays as it is.
    return colon < at ? uri.substr(0, colon) + uri.substr(at) : uri;
}

// The URI without a password parameter (?password=...).
std::string withoutPasswordParameter(const std::string &uri) {
    size_t query = uri.find('?');
    if (query == std::string::npos) return uri;
    std::string kept, rest = uri.substr(query + 1);
    // A query a=1&password=x&b=2 comes out as a=1&b=2. Empty parameters are dropped as well.
    for (size_t from = 0; from <= rest.size();) {
        size_t amp = std::min(rest.find('&', from), rest.size());
        std::string param = rest.substr(from, amp - from);
        if (!param.empty() && !startsWith(param, "password="))
            kept += (kept.empty() ? "" : "&") + param;
        // For the last parameter `amp` is the size of the text, so `from` ends one past it and the
        // `<=` loop stops.
        from = amp + 1;
    }
    return uri.substr(0, query) + (kept.empty() ? "" : "?" + kept);
}

// A key=value string rebuilt from its parsed options, without the password.
std::string keywordsWithoutPassword(const std::string &conninfo) {
    Options options = parseOptions(conninfo);
    if (!options) return "(connection string not shown)";
    std::string out;
    // The array ends with an option whose keyword is null. Options the string does not set and
    // that have no default carry a null value and are skipped.
    for (PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (!o->val || std::string(o->keyword) == "password") continue;
        std::string value;
        for (const char *c = o->val; *c; ++c)
            value += (*c == '\'' || *c == '\\') ? std::string("\\") + *c : std::string(1, *c);
        // Values go between single quotes with a backslash before each quote or backslash, as
        // libpq's syntax has it, so blanks inside a value stay part of it.
        out += (out.empty() ? "" : " ") + std::string(o->keyword) + "='" + value + "'";
    }
    return out;
}

// The kind of a field the stores can hold: one that a record can declare.
const FieldKind *storeKind(const StoreField &f) {
    const FieldKind *kind = findFieldKind(f.type, f.size);
    return kind && kind->declaration ? kind : nullptr;
}

// A design the stores can hold: fields of known types, indexes over its fields.
int checkSchema(const StoreSchema &schema, std::string &problem) {
    // All checks run and a later problem replaces an earlier one, so the message names the last
    // one found. `problem` is untouched when the design passes.
    std::string error;
    if (schema.fields.empty()) error = storeMessage(schema, "the design has no fields");
    for (const StoreField &f : schema.fields)
        if (!storeKind(f) || f.size < 1)
            error = storeMessage(schema, "the field " + f.name + " has no valid type and size");
    for (const StoreIndex &x : schema.indexes) {
        if (x.fields.empty())
            error = storeMessage(schema, "the index " + x.name + " has no fields");
        // Index entries are positions in `schema.fields`. The PostgreSQL store uses them to
        // subscript its column list without another check, so a bad one must be stopped here.
        for (int f : x.fields)
            if (f < 0 || f >= static_cast<int>(schema.fields.size()))
                error =
                    storeMessage(schema, "the index " + x.name + " names no field of the design");
    }
    if (error.empty()) return 0;
    problem = error;
    return -1;
}

} // namespace

bool storeIsText(const StoreField &field) {
    const FieldKind *kind = findFieldKind(field.type, field.size);
    return kind && kind->isString;
}

void storeNumberRange(const StoreField &field, long long &low, long long &high) {
    const FieldKind *kind = findFieldKind(field.type, field.size);
    // A field of unknown kind gets the range 0 to 0, so no number but 0 would fit it.
    low = kind ? kind->lowest : 0;
    high = kind ? kind->highest : 0;
}

namespace {

// True when a value fits its field: a text of at most its size in
// characters, a number in its range (and no text: a stored non-number).
bool valueFits(const StoreField &f, const StoreValue &v) {
    // The size limits characters, not bytes: a field of size 3 takes three accented letters
    // although they fill six bytes.
    if (storeIsText(f)) return utf8Length(v.text) <= static_cast<size_t>(f.size);
    long long low = 0, high = 0;
    storeNumberRange(f, low, high);
    return v.text.empty() && v.number >= low && v.number <= high;
}

} // namespace

int storeCheckRow(const StoreSchema &schema, const StoreRow &row, std::string &error,
                  const StoreRow *stored) {
    if (row.size() != schema.fields.size()) {
        error = storeMessage(schema, "a record of " + std::to_string(row.size()) + " values for " +
                                         std::to_string(schema.fields.size()) + " fields");
        return kStoreError;
    }
    for (size_t k = 0; k < row.size(); ++k) {
        const StoreField &f = schema.fields[k];
        const StoreValue *was = stored && k < stored->size() ? &(*stored)[k] : nullptr;
        // This test must come before the range checks: a record holding an old value that is too
        // long can then still be amended in its other fields.
        if (was && *was == row[k]) continue; // kept as stored
        if (was && !valueFits(f, *was)) {
            error = storeMessage(schema, "the stored value of " + f.name +
                                             " does not fit the field; it is not overwritten");
            return kStoreTooLarge;
        }
        if (!valueFits(f, row[k])) {
            error = storeMessage(schema, "the value of " + f.name + " does not fit the field");
            return kStoreTooLarge;
        }
    }
    return kStoreOk;
}

StoreRow storeKeyOf(const StoreSchema &schema, int index, const StoreRow &row) {
    StoreRow key;
    // Index -1, the row id order, has no fields and so gives an empty key.
    if (index < 0 || index >= static_cast<int>(schema.indexes.size())) return key;
    // A position beyond the row yields an empty value instead of being left out, which keeps one
    // key value per index field.
    for (int f : schema.indexes[index].fields)
        key.push_back(f >= 0 && f < static_cast<int>(row.size()) ? row[f] : StoreValue());
    return key;
}

bool storeSameName(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values, which bytes above 7F can be as plain char, hence
    // the casts.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

std::string storeMessage(const StoreSchema &schema, const std::string &text) {
    return "data file " + schema.dataName + ": " + text;
}

std::string storeHidePassword(const std::string &conninfo) {
    if (isUri(conninfo)) return withoutPasswordParameter(withoutUserPassword(conninfo));
    return keywordsWithoutPassword(conninfo);
}

int storeConfigure(const char *database, std::string &error) {
    StoreChoice &choice = storeChoice();
    // The reset comes first, so a refused setting leaves the program on SQLite even if an earlier
    // call had chosen a server.
    choice = StoreChoice();
    std::string value = database ? database : "";
    if (value.empty()) return 0;
    if (!isUri(value) && !looksLikeKeywords(value)) {
        error = "ZKT_DATABASE must be empty (SQLite beside each design), a postgresql:// URI "
                "or a connection string of key=value pairs";
        return -1;
    }
    // The parsed options are thrown away; this only tests the syntax, and no connection is tried
    // yet.
    if (!parseOptions(value)) {
        error = "ZKT_DATABASE is not a valid PostgreSQL connection string";
        return -1;
    }
    choice.server = true;
    choice.conninfo = value;
    choice.shown = storeHidePassword(value);
    return 0;
}

std::unique_ptr<Store> storeOpen(const std::string &designPath, const StoreSchema &schema,
                                 std::string &error) {
    const StoreChoice &choice = storeChoice();
    // The design is checked before either store is opened, so a bad one creates no database and no
    // table.
    if (checkSchema(schema, error)) return nullptr;
    if (choice.server) return storeOpenPg(choice.conninfo, choice.shown, schema, error);
    return storeOpenSqlite(designPath, schema, error);
}
