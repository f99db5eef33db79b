// Record storage: the checks of records and names both stores share, and the scan by pages.
#include "store/store_impl.h"

#include "formats/design.h"
#include "platform/files.h"
#include "platform/utf8.h"

#include <algorithm>

namespace {

// Characters of a UTF-8 text (bytes that continue a sequence are not counted).
size_t utf8Length(const std::string& text) {
    size_t count = 0;
    // In UTF-8 text "é" is two bytes, of which only the first is counted, so the result is 1.
    for (unsigned char c : text)
        if (!plUtf8Continues(c)) ++count;
    return count;
}

// A scan asks for pages of 64, 256, 1024 and then 4096 records, and stays at 4096.
constexpr int kScanFirstPage = 64, kScanLargestPage = 4096; // records

} // namespace

// Pages that grow, so that a short scan reads little and a long one takes
// few look-ups.
int Store::scan(const StoreScan& ask, const std::function<bool(const StoreListed&)>& take) {
    StorePage page = ask.start;
    // This replaces whatever count the caller's start page held; the scan picks its own page
    // sizes.
    page.count = kScanFirstPage;
    std::vector<StoreListed> got;
    for (;;) {
        // A failure ends the scan with its code, though `take` may already have been given the
        // records of earlier pages.
        if (int rc = this->page(ask.index, page, got)) return rc;
        for (const StoreListed& record : got)
            if (!take(record)) return kStoreOk;
        // A page shorter than asked for marks the end. With exactly 64 records the first page is
        // full, so a second look-up is needed to find nothing more. Past this test `got` has at
        // least one record, which `got.back()` relies on.
        if (got.size() < static_cast<size_t>(page.count)) return kStoreOk;
        page.at = got.back();
        page.from = StorePageFrom::After;
        page.count = std::min(page.count * 4, kScanLargestPage);
    }
}

bool storeIsText(const StoreField& field) {
    const FieldKind* kind = findFieldKind(field.type, field.size);
    return kind && kind->isString;
}

// A type and size without a known kind give the range 0 to 0. As storeIsText is false for them
// too, valueFits then takes only the number 0 without text.
void storeNumberRange(const StoreField& field, long long& low, long long& high) {
    const FieldKind* kind = findFieldKind(field.type, field.size);
    low = kind ? kind->lowest : 0;
    high = kind ? kind->highest : 0;
}

namespace {

// True when a value fits its field: a text of at most its size in
// characters, a number in its range (and no text: a stored non-number);
// never a value stored as another kind.
bool valueFits(const StoreField& f, const StoreValue& v) {
    if (v.stored != StoreKind::Field) return false;
    if (storeIsText(f)) return utf8Length(v.text) <= static_cast<size_t>(f.size);
    long long low = 0, high = 0;
    storeNumberRange(f, low, high);
    return v.text.empty() && v.number >= low && v.number <= high;
}

} // namespace

int storeCheckRow(const StoreSchema& schema, const StoreRow& row, std::string& error,
                  const StoreRow* stored) {
    // The loop below uses one position for both the row and the fields, so unequal lengths are
    // refused first.
    if (row.size() != schema.fields.size()) {
        error = storeMessage(schema, "a record of " + std::to_string(row.size()) + " values for " +
                                         std::to_string(schema.fields.size()) + " fields");
        return kStoreError;
    }
    for (size_t k = 0; k < row.size(); ++k) {
        const StoreField& f = schema.fields[k];
        const StoreValue* was = stored && k < stored->size() ? &(*stored)[k] : nullptr;
        // This must come before the two checks below. If a text field of size 3 already holds
        // "abcd", an amend that leaves it alone passes, while one that sets "abc" is refused,
        // since the stored text would be lost.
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

void storeKeyInto(const StoreSchema& schema, int index, const StoreRow& row, StoreRow& key) {
    // Row id order (-1) has no index fields, so its key comes out empty.
    bool none = index < 0 || index >= static_cast<int>(schema.indexes.size());
    const std::vector<int>* fields = none ? nullptr : &schema.indexes[index].fields;
    key.resize(fields ? fields->size() : 0);
    for (size_t k = 0; k < key.size(); ++k) {
        int f = (*fields)[k];
        // The key keeps the length of its index even when the row is too short: the absent value
        // becomes a default one. Each element is assigned either way, so nothing of the key's
        // earlier contents remains.
        if (f >= 0 && f < static_cast<int>(row.size()))
            key[k] = row[f];
        else
            key[k] = StoreValue();
    }
}

StoreRow storeKeyOf(const StoreSchema& schema, int index, const StoreRow& row) {
    StoreRow key;
    storeKeyInto(schema, index, row, key);
    return key;
}

bool storeSameName(const std::string& a, const std::string& b) {
    return plSameNoCase(a, b);
}

// `text` must not point into `out`, which is overwritten before `text` is appended.
void storeMessageInto(std::string& out, const StoreSchema& schema, const char* text) {
    out.assign("data file ").append(schema.dataName).append(": ").append(text);
}

std::string storeMessage(const StoreSchema& schema, const std::string& text) {
    std::string out;
    storeMessageInto(out, schema, text.c_str());
    return out;
}

// Returns 0, or -1 at the first index that badIndexField reports. Only then is `badIndex` set, and
// `schema` is left with all its fields but just the indexes before that one.
int storeSchemaOf(const Design& design, const std::string& path, StoreSchema& schema,
                  int& badIndex) {
    schema = StoreSchema();
    schema.table = plUpper(plLastComponent(path));
    schema.dataName = schema.table;
    for (int i = 0; i < design.fieldCount; ++i) {
        const FieldDef& f = design.fields[i];
        schema.fields.push_back({f.name, f.type, f.size});
    }
    for (int x = 0; x < design.indexCount; ++x) {
        if (badIndexField(design, x) != 0) {
            badIndex = x;
            return -1;
        }
        schema.indexes.push_back(
            {design.indexes[x].name, indexFieldNumbers(design.indexes[x]), false});
    }
    storeSchemaRules(design, schema);
    return 0;
}
