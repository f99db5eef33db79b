// Data-file declarations: the data-file table and the record structure of each `!file`.
#include "compiler/compiler.h"

#include "platform/files.h"

namespace zkcomp {

namespace {

// Ends the run when the name or the design path is declared already.
void checkDuplicates(const RunState& run, const std::string& dataName, const std::string& path) {
    for (const DataFileEntry& entry : run.dataFiles) {
        if (entry.design->dataName == dataName) {
            fprintf(stderr, "Duplicate file name: %s\n", dataName.c_str());
            fatalExit();
        }
        if (entry.design->fileName == path) {
            fprintf(stderr, "Duplicate file: %s\n", path.c_str());
            fatalExit();
        }
    }
}

// A design whose header could not be read has no fields and no indexes; the
// counts never promise more rows than the tables hold.
void trustOnlyReadRows(Design& design) {
    if (design.fieldCount < 0 || static_cast<size_t>(design.fieldCount) > design.fields.size()) {
        design.fieldCount = 0;
        design.indexCount = 0;
    }
    if (design.indexCount < 0 || design.indexCount > kMaxIndexes) design.indexCount = 0;
}

// 0 when every index names fields of the design, else -1 after saying which does not.
int checkIndexes(const Design& design) {
    for (int x = 0; x < design.indexCount; ++x) {
        int number = badIndexField(design, x);
        if (number == 0) continue;
        fprintf(stderr, "Error: Index %s of %s names field %d, but the design has %d fields\n",
                design.indexes[x].name, design.fileName.c_str(), number, design.fieldCount);
        return -1;
    }
    return 0;
}

// 0 when the design's fields fit the generated arrays (255 and the null pointer
// that ends them), else -1 after saying which design does not.
int checkFieldCount(const Design& design) {
    if (design.fieldCount <= kMaxDataFileFields) return 0;
    fprintf(stderr, "Error: %s has %d fields, but a data file can have at most 255\n",
            design.fileName.c_str(), design.fieldCount);
    return -1;
}

// A design that cannot be opened declares its data file with no fields, which the C
// compiler then reports as missing members: say which design file was looked for.
void warnIfMissing(const Design& design) {
    std::string path = design.fileName + designExtension;
    if (PlFile(plOpenRead(path))) return; // there, but damaged: the reader has said so
    fprintf(stderr, "Warning: Can't open design file %s of data file %s: it has no fields\n",
            path.c_str(), design.dataName.c_str());
}

} // namespace

int declareDataFile(RunState& run, const std::string& dataName, const std::string& designPath,
                    bool openAtStart) {
    if (run.dataFiles.size() >= kMaxDataFileEntries) {
        fputs("Too many data files\n", stderr);
        return -1;
    }
    checkDuplicates(run, dataName, designPath);
    OutputFile& out = run.output;
    emitf(out, "struct _%s {\n\tint fileno;\n", dataName.c_str());
    run.dataFiles.push_back({std::make_unique<Design>(), openAtStart});
    Design& design = *run.dataFiles.back().design;
    if (design.load(designPath, dataName) != 0) // a missing or damaged design still declares it
        warnIfMissing(design);
    trustOnlyReadRows(design);
    if (checkFieldCount(design) != 0) return -1;
    for (int i = 0; i < design.fieldCount; ++i) {
        emit(out, "\t");
        if (declareField(out, design.fields[i]) != 0) return -1;
    }
    if (checkIndexes(design) != 0) return -1;
    emitf(out, "\t} %s;\n\n", dataName.c_str());
    return 0;
}

int declareField(OutputFile& output, const FieldDef& field) {
    const FieldKind* kind = findFieldKind(field);
    if (!kind || !kind->declaration) {
        if (field.type == 'u') emit(output, "un"); // "unsigned" got that far before the size
        return -1;
    }
    if (kind->isString)
        emitf(output, "%s%s[%d];\n", kind->declaration, field.name, field.size + 1);
    else
        emitf(output, "%s%s;\n", kind->declaration, field.name);
    return 0;
}

} // namespace zkcomp
