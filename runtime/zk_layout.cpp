// Run-time library: the program's record variable as its compiled code lays it out, against the
// design.
#include "runtime/zk_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One member of a record variable: where it starts, its bytes, its kind.
struct Member {
    size_t offset = 0;
    size_t size = 0; // a number's bytes; a string's only where the design gives it
    bool isString = false;
    bool isSigned = false;
};

size_t alignUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

// The C type of a number kind as the compiler declares it: size and alignment.
void numberType(const FieldKind& kind, size_t& size, size_t& align) {
    if (kind.size == 1) {
        size = align = 1;
    } else if (kind.size == 2) {
        size = sizeof(int);
        align = alignof(int);
    } else {
        size = sizeof(long);
        align = alignof(long);
    }
}

// The members the design's record has by the C rules of this machine, after
// the leading `int fileno`, and the record's size. False when a field has no
// C type.
bool designLayout(const Design& d, std::vector<Member>& members, size_t& total) {
    size_t at = sizeof(int), widest = alignof(int);
    members.assign(d.fieldCount, Member());
    for (int i = 0; i < d.fieldCount; ++i) {
        const FieldKind* kind = findFieldKind(d.fields[i]);
        if (!kind || !kind->declaration) return false;
        Member& m = members[i];
        size_t align = 1;
        m.isString = kind->isString;
        if (m.isString)
            m.size = static_cast<size_t>(d.fields[i].size) + 1;
        else
            numberType(*kind, m.size, align);
        m.isSigned = !m.isString && std::strncmp(kind->declaration, "signed", 6) == 0;
        at = alignUp(at, align);
        m.offset = at;
        at += m.size;
        if (align > widest) widest = align;
    }
    total = alignUp(at, widest);
    return true;
}

// Runs the program's cvt_from_array with `texts` and returns the record's bytes.
std::vector<unsigned char> storeTexts(int file, std::vector<std::string>& texts,
                                      const unsigned char* record, size_t size) {
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(&t[0]);
    pointers.push_back(nullptr);
    cvt_from_array(file, pointers.data());
    return std::vector<unsigned char>(record, record + size);
}

// The bytes that differ between two pictures of the record, as offset and size.
bool changedBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                  Member& m) {
    size_t first = a.size(), last = 0;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) {
            if (first == a.size()) first = k;
            last = k;
        }
    if (first == a.size()) return false;
    m.offset = first;
    m.size = last - first + 1;
    return true;
}

// Finds a number member by the bytes it changes from zero: -1 sets every
// byte of a signed one and leaves an unsigned one 0 (its conversion stops at
// 0); a value beyond every range then sets every byte of an unsigned one.
bool probeNumber(int file, std::vector<std::string>& texts, size_t i,
                 const std::vector<unsigned char>& zero, const unsigned char* record, size_t size,
                 Member& m) {
    texts[i] = "-1";
    m.isSigned = changedBytes(zero, storeTexts(file, texts, record, size), m);
    if (!m.isSigned) {
        texts[i] = "99999999999999999999";
        if (!changedBytes(zero, storeTexts(file, texts, record, size), m)) return false;
    }
    texts[i] = "0";
    return true;
}

// The members of the program's record, found through its conversion
// routines; the record's bytes are the same afterwards. False when a field
// cannot be found in the record.
bool programLayout(int file, const Design& d, void* record, size_t size,
                   std::vector<Member>& members) {
    unsigned char* bytes = static_cast<unsigned char*>(record);
    std::vector<unsigned char> saved(bytes, bytes + size);
    std::vector<std::string> texts(d.fieldCount);
    for (int i = 0; i < d.fieldCount; ++i) texts[i] = isStringField(d.fields[i]) ? "" : "0";
    std::vector<unsigned char> zero = storeTexts(file, texts, bytes, size);
    char** pointers = cvt_to_array(file);
    members.assign(d.fieldCount, Member());
    bool found = pointers != nullptr;
    for (int i = 0; found && i < d.fieldCount; ++i) {
        Member& m = members[i];
        m.isString = isStringField(d.fields[i]);
        const unsigned char* p = reinterpret_cast<unsigned char*>(pointers[i]);
        if (m.isString) {
            found = p >= bytes && p < bytes + size;
            m.offset = found ? static_cast<size_t>(p - bytes) : 0;
            m.size = static_cast<size_t>(d.fields[i].size) + 1;
        } else {
            found = probeNumber(file, texts, i, zero, bytes, size, m);
        }
    }
    std::memcpy(bytes, saved.data(), size);
    return found;
}

bool sameMember(const Member& a, const Member& b) {
    return a.offset == b.offset && a.isString == b.isString &&
           (a.isString || (a.size == b.size && a.isSigned == b.isSigned));
}

} // namespace

bool zkRecordFitsDesign(int file, const Design& d, void* record, size_t size) {
    std::vector<Member> expected, found;
    size_t total = 0;
    if (!designLayout(d, expected, total) || total != size) return false;
    if (!programLayout(file, d, record, size, found)) return false;
    for (int i = 0; i < d.fieldCount; ++i)
        if (!sameMember(expected[i], found[i])) return false;
    return true;
}

int zkFieldAt(const Design& d, const void* record, const void* field) {
    std::vector<Member> members;
    size_t total = 0;
    if (!record || !field || !designLayout(d, members, total)) return -1;
    const unsigned char* start = static_cast<const unsigned char*>(record);
    for (int i = 0; i < d.fieldCount; ++i)
        if (start + members[i].offset == field) return i;
    return -1;
}
