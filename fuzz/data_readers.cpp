// Fuzz target: zkdata's CSV and JSON-lines readers, and the checks of the values they read.
#include "datatool/datatool.h"
#include "formats/design.h"
#include "fuzz/fuzz_support.h"

#include <cstdio>

namespace {

// A design of every kind of field, as zkdata reads one.
DataDesign everyKind() {
    DataDesign d;
    d.schema.fields = {{"CODE", 's', 6},  {"QTY", 'i', 2},  {"PRICE", 'i', 4}, {"DUE", 'd', 4},
                       {"FLAGS", 'u', 1}, {"TINY", 'i', 1}, {"TOTAL", 'u', 4}};
    d.places = {0, 0, 2, 0, 0, 0, 9};
    d.cases = {'u', 0, 0, 0, 0, 0, 0}; // CODE in upper case, as the design's input forces it
    for (const StoreField& f : d.schema.fields) d.kinds.push_back(findFieldKind(f.type, f.size));
    return d;
}

} // namespace

// The first byte chooses the reader; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzzEnterPrivateFolder();
    fuzzWriteInput("F.TXT", data + 1, size - 1);
    static const DataDesign design = everyKind();
    FILE* in = std::fopen("F.TXT", "rb");
    if (!in) return 0;
    auto reader = data[0] & 1 ? dataJsonReader(in) : dataCsvReader(in);
    DataRecord record;
    std::string why;
    bool fatal = false;
    for (int got; (got = reader->next(record, why, fatal)) != 0 && !fatal;) {
        for (const DataCell& cell : record.cells) {
            size_t field = static_cast<size_t>(cell.column) % design.schema.fields.size();
            StoreValue value;
            if (dataParseValue(design, field, cell.text, value, why) == 0)
                dataCheckValue(design, field, value);
        }
    }
    std::fclose(in);
    return 0;
}
