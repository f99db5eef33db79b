// The plain-text listing of a design and its rules: texts byte for byte, or made safe for a
// terminal.
#include "tabledef/listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/codepage.h"
#include "platform/files.h"

namespace {

// Where the listing goes. Piped or redirected, texts go out byte for byte; to
// a terminal their control bytes are shown as ^X and the code page's
// characters in the terminal's encoding, so that a design cannot send escape
// sequences to the user's terminal.
struct Output {
    bool terminal = false;
    bool utf8 = true;
};

void putBytes(const Output& out, const std::string& bytes) {
    std::string shown = out.terminal ? conCp437ToTerminal(bytes, out.utf8) : bytes;
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void putText(const Output& out, const char* text, size_t size) {
    putBytes(out, std::string(text, strnlen(text, size)));
}

void listField(const Output& out, int n, const FieldDef& f) {
    std::printf("%d: ", n + 1);
    putText(out, f.name, sizeof f.name);
    std::putchar(',');
    putText(out, f.title, sizeof f.title);
    std::putchar(',');
    if (f.type != 0) putBytes(out, std::string(1, f.type));
    std::printf("%d,", f.size);
    if (f.special != 0 && f.special != ' ') putBytes(out, std::string(1, f.special));
    if (f.boxLength != 0) std::printf("%d", f.boxLength);
    std::putchar(',');
    putText(out, f.allowed, sizeof f.allowed);
    std::putchar('\n');
}

void listIndex(const Output& out, int n, const IndexDef& x) {
    std::printf("%d: ", n + 1);
    putText(out, x.name, sizeof x.name);
    std::fputs(" - ", stdout);
    for (int k = 0; k < kIndexFields && x.fields[k] != 0; ++k)
        std::printf(k > 0 ? ",%d" : "%d", x.fields[k]);
    std::putchar('\n');
}

// The name as typed on the command line; to a terminal, in the code page like
// the design's own texts, and back.
void listName(const Output& out, const std::string& fileName) {
    putBytes(out, out.terminal ? conUtf8ToCp437(fileName) : fileName);
}

// The rules after the indexes, one a line as in the rules file; nothing at all
// for a design without rules.
void listRules(const Output& out, const DesignRules& rules) {
    if (rules.rules.empty()) return;
    std::fputs("\nRules:\n\n", stdout);
    for (const Rule& rule : rules.rules) {
        putBytes(out, ruleText(rule));
        std::putchar('\n');
    }
}

} // namespace

void listDesign(const Design& design) {
    Output out;
    out.terminal = plIsTerminal(stdout);
    if (out.terminal) out.utf8 = conLocaleIsUtf8();
    listName(out, design.fileName);
    std::fputs(":\n\n", stdout);
    std::fputs("Fields:\n\n", stdout);
    int fields = std::min<int>(design.fieldCount, static_cast<int>(design.fields.size()));
    for (int n = 0; n < fields; ++n) listField(out, n, design.fields[n]);
    std::fputs("\nIndexes:\n\n", stdout);
    for (int n = 0; n < design.indexCount && n < kMaxIndexes; ++n)
        listIndex(out, n, design.indexes[n]);
    listRules(out, design.rules);
}
