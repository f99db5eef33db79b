// Test designs: field and index rows built from plain values.
#pragma once

#include "formats/design.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace testdesign {

// Copies a text into a fixed buffer, cut to the buffer.
template <size_t N> void copyText(char (&to)[N], const char* text) {
    size_t len = std::min(std::strlen(text), N - 1);
    std::memcpy(to, text, len);
    to[len] = 0;
}

inline FieldDef makeField(const char* name, const char* title, char type, int size,
                          char special = 0, int box = 0, const char* allowed = "") {
    FieldDef f;
    clearField(f);
    copyText(f.name, name);
    copyText(f.title, title);
    f.type = type;
    f.size = static_cast<int16_t>(size);
    f.special = special;
    f.boxLength = static_cast<int16_t>(box);
    copyText(f.allowed, allowed);
    return f;
}

inline IndexDef makeIndex(const char* name, const std::vector<int>& numbers) {
    IndexDef x;
    clearIndex(x);
    copyText(x.name, name);
    for (size_t k = 0; k < numbers.size() && k < kIndexFields; ++k)
        x.fields[k] = static_cast<int16_t>(numbers[k]);
    return x;
}

} // namespace testdesign
