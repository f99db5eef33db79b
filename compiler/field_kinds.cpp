// Conversion suffixes of the generated routines, from the field-kind table of formats/.
#include "compiler/compiler.h"

const char* conversionSuffix(const FieldDef& field) {
    const FieldKind* kind = findFieldKind(field);
    if (kind) return kind->suffix;
    return field.type == 'u' ? "u" : "";
}
