// Field kinds: what each type and size of a design field becomes, and the index checks.
#include "formats/design.h"

#include <cstring>

namespace {

// Maps a field's type and size to one row of a constant table, from which widths, declaration and
// value range are taken, and checks the field numbers of an index against its design. Lookups
// return the first matching row, so the order of the table is part of its meaning. The pointers
// they return refer to the static table and stay valid for the whole run.
constexpr long long kLong = 2147483647LL;

// Dates are longs in a program's record, so the long date row comes first
// among the rows of its display code.
const FieldKind kFieldKinds[] = {
    {'i', 1, 4, 4, "signed char ", false, "c", 0, -128, 127},
    {'i', 2, 6, 6, "signed int ", false, "i", 1, -32768, 32767},
    {'i', 4, 11, 9, "signed long ", false, "l", 2, -kLong - 1, kLong},
    {'u', 1, 3, 3, "unsigned char ", false, "uc", 6, 0, 255},
    {'u', 2, 5, 5, "unsigned int ", false, "ui", 7, 0, 65535},
    {'u', 4, 10, 8, "unsigned long ", false, "ul", 8, 0, 2 * kLong + 1},
    {'d', 4, 10, 10, "signed long ", false, "l", 3, -kLong - 1, kLong},
    {'d', 1, 10, 10, "signed char ", false, "c", 3, -128, 127},
    {'d', 2, 10, 10, "signed int ", false, "i", 3, -32768, 32767},
    {'d', 0, 10, 10, nullptr, false, "", 3, 0, 0}, // another size shows as a date, has no C type
    {'s', 0, 0, 0, "char ", true, "", 5, 0, 0},
};

} // namespace

const char kSpecialCodes[] = "123456789ul ";

// A row of size 0 matches any size, so it must follow the exact rows of its type: 'd' with 2 finds
// its own row, 'd' with 3 falls through to the one without a declaration.
const FieldKind* findFieldKind(char type, int size) {
    for (const FieldKind& kind : kFieldKinds)
        if (kind.type == type && (kind.size == 0 || kind.size == size)) return &kind;
    return nullptr;
}

const FieldKind* findFieldKind(const FieldDef& field) {
    return findFieldKind(field.type, field.size);
}

int fieldKindWidth(const FieldKind& kind, int size) {
    return kind.isString ? size : kind.width;
}

int fieldKindLayoutWidth(const FieldKind& kind, int size) {
    return kind.isString ? size : kind.layoutWidth;
}

const FieldKind* findFieldKindByCode(int typeCode) {
    for (const FieldKind& kind : kFieldKinds)
        if (kind.typeCode == typeCode) return &kind;
    return nullptr;
}

bool isStringField(const FieldDef& field) {
    return field.type == 's';
}

bool validSpecialCode(char special) {
    return special == 0 || std::strchr(kSpecialCodes, special) != nullptr;
}

// Turns the stored 1-based numbers into row positions: 2, 1, 0 gives 1, 0. A list with no 0 ends
// after kIndexFields entries.
std::vector<int> indexFieldNumbers(const IndexDef& index) {
    std::vector<int> fields;
    for (int h = 0; h < kIndexFields && index.fields[h] != 0; ++h)
        fields.push_back(index.fields[h] - 1);
    return fields;
}

int badIndexField(const Design& design, int x) {
    // Uses the smaller of the declared count and the rows really held, with a negative count taken
    // as none.
    int rows = design.fieldCount > 0 ? design.fieldCount : 0;
    if (static_cast<size_t>(rows) > design.fields.size())
        rows = static_cast<int>(design.fields.size());
    const IndexDef& index = design.indexes[x];
    for (int h = 0; h < kIndexFields && index.fields[h] != 0; ++h) {
        int number = index.fields[h];
        // The loop ends at a 0, so a number returned here is never 0 and cannot be confused with
        // success.
        if (number < 1 || number > rows) return number;
    }
    return 0;
}
