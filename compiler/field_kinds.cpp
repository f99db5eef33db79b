// The field type table: C declaration, conversion suffix and display code by type and size.
#include "compiler/compiler.h"

namespace {

const FieldKind kFieldKinds[] = {
    {'i', 1, "signed char ", false, "c", 0},
    {'i', 2, "signed int ", false, "i", 1},
    {'i', 4, "signed long ", false, "l", 2},
    {'u', 1, "unsigned char ", false, "uc", 6},
    {'u', 2, "unsigned int ", false, "ui", 7},
    {'u', 4, "unsigned long ", false, "ul", 8},
    {'d', 1, "signed char ", false, "c", 3},
    {'d', 2, "signed int ", false, "i", 3},
    {'d', 4, "signed long ", false, "l", 3},
    {'d', 0, nullptr, false, "", 3}, // a date of another size shows as a date but has no C type
    {'s', 0, "char ", true, "", 5},
};

} // namespace

const FieldKind* findFieldKind(const FieldDef& field) {
    for (const FieldKind& kind : kFieldKinds)
        if (kind.type == field.type && (kind.size == 0 || kind.size == field.size)) return &kind;
    return nullptr;
}

const char* conversionSuffix(const FieldDef& field) {
    const FieldKind* kind = findFieldKind(field);
    if (kind) return kind->suffix;
    return field.type == 'u' ? "u" : "";
}

bool isStringField(const FieldDef& field) {
    return field.type == 's';
}
