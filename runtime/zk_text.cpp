// Run-time library: a field's value as UTF-8 text, for a program's own output.
#include "runtime/zk_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The text of a field of an open data file's record variable, found by its
// address: a string by the pointer its conversion routine hands out, a number
// by its place in the record. False when `field` is none of them.
bool dataFileText(const void* field, std::string& text) {
    for (int file = 0; file < ZK_MAXFILES; ++file) {
        const ZkFile& f = zk().files[file];
        if (!f.store || !f.design) continue;
        const Design& d = *f.design;
        char** texts = cvt_to_array(file);
        int at = -1;
        for (int i = 0; texts && i < d.fieldCount && at < 0; ++i)
            if (texts[i] == field && isStringField(d.fields[i])) at = i;
        if (at < 0) at = zkFieldAt(d, f.record, field);
        if (at < 0 || !texts) continue;
        const FieldDef& def = d.fields[at];
        const FieldKind* kind = findFieldKind(def);
        if (isStringField(def)) {
            text = valueCp437ToUtf8(static_cast<const char*>(field), def.size);
            return true;
        }
        long long value = std::strtoll(texts[at], nullptr, 10);
        text = kind && valueIsDate(*kind) ? valueDateText(value)
                                          : valueNumberText(value, valuePlaces(def.special));
        return true;
    }
    return false;
}

// The text of a field of the current screen, as ZKdisplayall shows it.
bool screenText(const void* field, std::string& text) {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i) {
        if (!field || rows[i].varptr != field) continue;
        text = zkValueText(rows[i]);
        if (valueKindOfCode(rows[i].type).isString)
            text = valueCp437ToUtf8(text.c_str(), text.size());
        return true;
    }
    return false;
}

// Copies as much of `text` as fits in `size` bytes with its NUL, never a part
// of a character; false when it was cut.
bool copyWhole(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) return false;
    size_t n = text.size() < size ? text.size() : size - 1;
    while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n == text.size();
}

} // namespace

extern "C" {

int ZKtext(char* out, size_t size, const void* field) {
    std::string text;
    if (!field || !(dataFileText(field, text) || screenText(field, text))) {
        copyWhole("", out, size);
        return ZKerr = ZK_NOFIELD;
    }
    return ZKerr = copyWhole(text, out, size) ? 0 : ZK_TOOLARGE;
}

} // extern "C"
