// Design marks: a short text that changes with every change of a design a built program relies on.
#include "formats/design.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The design as one text: each field's name, type, size and decimal places
// in design order, then each index's name and field numbers.
std::string canonicalText(const Design& design) {
    std::string text;
    for (int i = 0; i < design.fieldCount && i < static_cast<int>(design.fields.size()); ++i) {
        const FieldDef& f = design.fields[i];
        bool places = !isStringField(f) && f.special >= '1' && f.special <= '9';
        text += "field " + std::string(f.name, strnlen(f.name, sizeof f.name)) + " " + f.type +
                std::to_string(f.size) + " " + (places ? f.special : '0') + "\n";
    }
    for (int x = 0; x < design.indexCount && x < kMaxIndexes; ++x) {
        const IndexDef& index = design.indexes[x];
        text += "index " + std::string(index.name, strnlen(index.name, sizeof index.name));
        for (int number : indexFieldNumbers(index)) text += " " + std::to_string(number + 1);
        text += "\n";
    }
    return text;
}

} // namespace

std::string designMark(const Design& design) {
    uint64_t hash = 14695981039346656037ull; // 64-bit FNV-1a
    for (unsigned char c : canonicalText(design)) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}
