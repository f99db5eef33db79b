// Conversion routines: records to text arrays and back, by file number, and ZKclearfbuf.
#include "compiler/compiler.h"

namespace zkcomp {

namespace {

// Generates the C routines that move a data file's record to and from an array of text pointers,
// and the one that empties a record. writeConversionRoutines emits them into the output; each is a
// chain of blocks, one per declared data file, chosen at run time by comparing the file argument
// with the record's fileno member. The three conversion routines share writeDispatch and differ in
// the body function passed to it, while writeClearRecord builds its own chain.
const char* kPrefix = "\t\t";

void beginFileBlock(OutputFile& out, const Design& design) {
    emitf(out, "\tif (file == %s.fileno)\n\t\t{\n", design.dataName.c_str());
}

void fromArrayBody(OutputFile& out, const Design& design) {
    const char* name = design.dataName.c_str();
    for (int i = 0; i < design.fieldCount; ++i) {
        const FieldDef& field = design.fields[i];
        if (isStringField(field))
            emitf(out, "%ssafstrcpy(%s.%s, ptrarray[%d]);\n", kPrefix, name, field.name, i);
        else
            emitf(out, "%s%s.%s = stringto%s((unsigned char *)ptrarray[%d]);\n", kPrefix, name,
                  field.name, conversionSuffix(field), i);
    }
}

// ptrarray[position] = the field's text; `indent` goes before string fields only.
void toArrayLine(OutputFile& out, const Design& design, const FieldDef& field, int position,
                 const char* indent) {
    const char* name = design.dataName.c_str();
    // A string's entry points into the record itself, so no text is copied and a later change of
    // the record shows through it. Other fields are converted into the row of ZKTarray with the
    // same position.
    if (isStringField(field))
        emitf(out, "%s%sptrarray[%d] = %s.%s;\n", kPrefix, indent, position, name, field.name);
    else
        emitf(out, "%sptrarray[%d] = (char *)%stostring(%s.%s, ZKTarray[%d]);\n", kPrefix, position,
              conversionSuffix(field), name, field.name, position);
}

void toArrayBody(OutputFile& out, const Design& design) {
    for (int i = 0; i < design.fieldCount; ++i) toArrayLine(out, design, design.fields[i], i, "");
    // The null pointer takes one slot after the fields: with 255 fields, the most declareDataFile
    // accepts, it lands in ptrarray[255], the last one.
    emitf(out, "%sptrarray[%d] = NULL;\n%sreturn ptrarray;\n", kPrefix, design.fieldCount, kPrefix);
}

// The index's fields were checked against the field table when the file was declared.
void toArrayIdxBody(OutputFile& out, const Design& design) {
    for (int x = 0; x < design.indexCount; ++x) {
        const IndexDef& index = design.indexes[x];
        emitf(out, "%sif (strcmp(ZKcurridx[file], \"%s\") == 0)\n%s\t{\n", kPrefix,
              cStringText(index.name).c_str(), kPrefix);
        // Index field numbers count from 1 and a 0 ends the list early: 3, 1, 0 puts
        // design.fields[2] in ptrarray[0] and design.fields[0] in ptrarray[1].
        for (int h = 0; h < kIndexFields && index.fields[h] != 0; ++h)
            toArrayLine(out, design, design.fields[index.fields[h] - 1], h, "\t");
        emitf(out, "%s\treturn ptrarray;\n%s\t}\n", kPrefix, kPrefix);
    }
}

// One routine of file blocks; a data file without a name gets an empty block.
void writeDispatch(OutputFile& out, const RunState& run, const char* header, const char* footer,
                   void (*body)(OutputFile&, const Design&)) {
    emit(out, header);
    for (const DataFileEntry& entry : run.dataFiles) {
        beginFileBlock(out, *entry.design);
        if (!entry.design->dataName.empty()) body(out, *entry.design);
        emit(out, "\t\t}\n\n");
    }
    // For the routines that return a pointer, the footer's NULL is reached when no block has
    // returned, as for an unknown file number or index name.
    emit(out, footer);
}

void writeClearRecord(OutputFile& out, const RunState& run) {
    // The #undef keeps a macro of the same name from being expanded inside the definition.
    emit(out, "#undef ZKclearfbuf\nvoid ZKclearfbuf(int file)\n\t{\n");
    for (const DataFileEntry& entry : run.dataFiles) {
        const Design& design = *entry.design;
        beginFileBlock(out, design);
        for (int i = 0; i < design.fieldCount; ++i) {
            const FieldDef& field = design.fields[i];
            // A string is emptied by its first byte alone; the rest of its array keeps the old
            // bytes.
            emitf(out, isStringField(field) ? "\t\t*%s.%s = 0;\n" : "\t\t%s.%s = 0;\n",
                  design.dataName.c_str(), field.name);
        }
        emit(out, "\t\treturn;\n\t\t}\n");
    }
    emit(out, "\t}\n\n");
}

} // namespace

const char* conversionSuffix(const FieldDef& field) {
    const FieldKind* kind = findFieldKind(field);
    if (kind) return kind->suffix;
    return field.type == 'u' ? "u" : "";
}

void writeConversionRoutines(OutputFile& output, const RunState& run) {
    writeDispatch(output, run, "\nvoid cvt_from_array(int file, char *ptrarray[])\n\t{\n",
                  "\t}\n\n", fromArrayBody);
    // The ZKTarray and ptrarray definitions go out with this header, so it must precede
    // cvt_to_array_idx, which uses both. In cvt_from_array ptrarray is a parameter.
    writeDispatch(output, run,
                  "\nunsigned char ZKTarray[256][12];\nchar *ptrarray[256];\n\n"
                  "char **cvt_to_array(int file)\n\t{\n",
                  "\treturn NULL;\n\t}\n\n", toArrayBody);
    writeDispatch(output, run, "char **cvt_to_array_idx(int file)\n\t{\n",
                  "\treturn NULL;\n\t}\n\n", toArrayIdxBody);
    writeClearRecord(output, run);
}

} // namespace zkcomp
