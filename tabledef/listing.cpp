// The plain-text listing of a design, texts written byte for byte.
#include "tabledef/listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void putText(const char* text, size_t size) {
    std::fwrite(text, 1, strnlen(text, size), stdout);
}

void listField(int n, const FieldDef& f) {
    std::printf("%d: ", n + 1);
    putText(f.name, sizeof f.name);
    std::putchar(',');
    putText(f.title, sizeof f.title);
    std::putchar(',');
    if (f.type != 0) std::putchar(f.type);
    std::printf("%d,", f.size);
    if (f.special != 0 && f.special != ' ') std::putchar(f.special);
    if (f.boxLength != 0) std::printf("%d", f.boxLength);
    std::putchar(',');
    putText(f.allowed, sizeof f.allowed);
    std::putchar('\n');
}

void listIndex(int n, const IndexDef& x) {
    std::printf("%d: ", n + 1);
    putText(x.name, sizeof x.name);
    std::fputs(" - ", stdout);
    for (int k = 0; k < kIndexFields && x.fields[k] != 0; ++k)
        std::printf(k > 0 ? ",%d" : "%d", x.fields[k]);
    std::putchar('\n');
}

} // namespace

void listDesign(const Design& design) {
    std::printf("%s:\n\n", design.fileName.c_str());
    std::fputs("Fields:\n\n", stdout);
    int fields = std::min<int>(design.fieldCount, static_cast<int>(design.fields.size()));
    for (int n = 0; n < fields; ++n) listField(n, design.fields[n]);
    std::fputs("\nIndexes:\n\n", stdout);
    for (int n = 0; n < design.indexCount && n < kMaxIndexes; ++n) listIndex(n, design.indexes[n]);
}
