// Record storage: the filters of listed pages, applied to records and written as SQL conditions.
#include "store/store_impl.h"

#include "platform/utf8.h"

#include <string>
#include <vector>

namespace {

const char* const kSigns[] = {"=", "<>", "<", "<=", ">", ">="};

bool ordered(StoreCompare op, int order) {
    switch (op) {
    case StoreCompare::Equal: return order == 0;
    case StoreCompare::NotEqual: return order != 0;
    case StoreCompare::Less: return order < 0;
    case StoreCompare::LessEqual: return order <= 0;
    case StoreCompare::Greater: return order > 0;
    default: return order >= 0;
    }
}

// Whether a comparison keeps `value` of a field of the type class `text`.
bool comparisonKeeps(const StoreFilter& c, bool text, const StoreValue& value) {
    if (c.op == StoreCompare::Starts)
        return value.text.compare(0, c.value.text.size(), c.value.text) == 0;
    if (text) return ordered(c.op, value.text.compare(c.value.text));
    return ordered(c.op, value.number < c.value.number ? -1 : value.number > c.value.number);
}

// The characters of a text in UTF-8; false when it is not.
bool characters(const std::string& text, std::vector<char32_t>& chars) {
    for (size_t at = 0; at < text.size();) {
        char32_t u = static_cast<unsigned char>(text[at]);
        int length = u < 0x80 ? 1 : plUtf8Sequence(text, at, u);
        if (length == 0) return false;
        chars.push_back(u);
        at += static_cast<size_t>(length);
    }
    return true;
}

// The least text after every text that begins with `text`, in byte order,
// among texts in UTF-8: its last character followed by the next character
// (dropped, and the one before it followed, when it is the last there is).
// False when there is none: `text` is empty, not UTF-8, or of the last
// characters only.
bool nextText(const std::string& text, std::string& out) {
    std::vector<char32_t> chars;
    if (!characters(text, chars)) return false;
    while (!chars.empty() && chars.back() == 0x10FFFF) chars.pop_back();
    if (chars.empty()) return false;
    chars.back() = chars.back() == 0xD7FF ? 0xE000 : chars.back() + 1;
    out.clear();
    for (char32_t u : chars) plAppendUtf8(out, u);
    return true;
}

// Writes the condition of a filter with its constants numbered from `next`.
struct FilterWriter {
    const StoreSchema& schema;
    const StoreDialect& dialect;
    std::vector<StoreFilterParam>& constants;
    size_t next;

    std::string param(int field, const StoreValue& value) {
        constants.push_back({field, value});
        return (dialect.numbered ? "$" : "?") + std::to_string(next++);
    }
    std::string compare(const StoreFilter& c, const char* sign, const StoreValue& value,
                        bool emptyPasses) {
        const StoreField& f = schema.fields[c.field];
        return dialect.compare(f, dialect.columns[c.field], sign, param(c.field, value),
                               emptyPasses);
    }
    // A value read as empty (no value, or of another kind on a number field).
    bool emptyPasses(const StoreFilter& c) const {
        return comparisonKeeps(c, storeIsText(schema.fields[c.field]), StoreValue());
    }
    std::string comparison(const StoreFilter& c) {
        bool text = storeIsText(schema.fields[c.field]);
        std::vector<char32_t> chars;
        if (text && dialect.utf8Only && !characters(c.value.text, chars)) return "1=1";
        if (c.op != StoreCompare::Starts)
            return compare(c, kSigns[static_cast<int>(c.op)], c.value, emptyPasses(c));
        if (!text || c.value.text.empty()) return "1=1"; // kept by the caller's check
        StoreValue after;
        std::string out = compare(c, ">=", c.value, false);
        if (nextText(c.value.text, after.text)) out += " AND " + compare(c, "<", after, false);
        return out;
    }
    std::string write(const StoreFilter& filter) {
        bool valid = filter.field >= 0 && static_cast<size_t>(filter.field) < schema.fields.size();
        if (filter.kind == StoreFilter::Compare)
            return valid && dialect.compare ? "(" + comparison(filter) + ")" : "1=1";
        bool all = filter.kind == StoreFilter::And;
        if (filter.parts.empty()) return all ? "1=1" : "1=0";
        std::string out;
        for (const StoreFilter& part : filter.parts)
            out += (out.empty() ? "(" : all ? " AND " : " OR ") + write(part);
        return out + ")";
    }
};

} // namespace

bool storeFilterKeeps(const StoreSchema& schema, const StoreFilter& filter, const StoreRow& row) {
    if (filter.kind == StoreFilter::Compare) {
        if (filter.field < 0 || static_cast<size_t>(filter.field) >= row.size()) return false;
        return comparisonKeeps(filter, storeIsText(schema.fields[filter.field]), row[filter.field]);
    }
    bool all = filter.kind == StoreFilter::And;
    for (const StoreFilter& part : filter.parts)
        if (storeFilterKeeps(schema, part, row) != all) return !all;
    return all;
}

std::string storeFilterCondition(const StoreSchema& schema, const StoreDialect& dialect,
                                 const StoreFilter& filter, size_t from,
                                 std::vector<StoreFilterParam>& constants) {
    FilterWriter writer{schema, dialect, constants, from};
    return writer.write(filter);
}
