// Screen tables: `!screen` declarations, binding of screen fields to designs, display tables.
#include "compiler/compiler.h"

#include "platform/files.h"

namespace zkcomp {

namespace {

// Display code of a bound field; a type and size the table lacks stops the run at once.
int screenTypeCode(const FieldDef& field) {
    // Lets an unsupported field end the run through internalStop, which throws and keeps
    // ZKCTMP.TMP with what was written. That throw is why no return follows.
    const FieldKind* kind = findFieldKind(field);
    if (kind) return kind->typeCode;
    fputs(field.type == 'i' || field.type == 'u' ? "OOGA OOGA\n" : "ByeBye\n", stderr);
    internalStop();
}

// The default input width; a type and size that do not fit stop the run.
int16_t inputWidth(const Design& design, int row) {
    int width = fieldInputWidth(design, row);
    if (width < 0) internalStop(); // after "Ouch!!" or "Ouch Too!!"
    return static_cast<int16_t>(width);
}

// Takes the design's title, allowed text, special and width as defaults for the placed field, and
// fills the binding the table writers read later. For kTempDataFile no data name is set, so
// writeValuePointer names a plain variable instead of a structure member.
void bindField(ScreenField& placed, FieldBinding& binding, const Design& design, int row, int k) {
    const FieldDef& field = design.fields[row];
    placed.defaultTitle = field.title;
    placed.bound = true;
    placed.defaultAllowed = field.allowed;
    placed.defaultSpecial = field.special;
    placed.defaultLength = inputWidth(design, row);
    if (k != kTempDataFile) {
        binding.dataName = design.dataName;
        binding.hasDataName = true;
    }
    binding.typeCode = screenTypeCode(field);
    // The lookup can't be null here: screenTypeCode has just made the same one and stops the run
    // when it finds nothing. Keep this line after it.
    binding.isString = findFieldKind(field)->isString;
}

// The screen's temporary fields (NAME.ZKV beside the screen) become file-level variables.
int declareTemporaryFields(OutputFile& out, ScreenEntry& entry, const std::string& screenPath,
                           const std::string& screenName) {
    Design temporary;
    int loaded = -1;
    {
        // The inner block ends this object's life right after the load, before any field is bound
        // or declared.
        ScopedDesignExtension extension(kTempDesignExtension);
        loaded = temporary.load(screenPath, screenName);
    }
    if (loaded != 0) return 0; // missing or damaged: the screen has no temporary fields
    // Binding marks the matching screen fields as bound, which checkScreenFields relies on
    // afterwards. The loop then declares every field of the design, placed on the screen or not.
    bindScreenFields(entry, kTempDataFile, temporary);
    for (int i = 0; i < temporary.fieldCount; ++i)
        if (declareField(out, temporary.fields[i]) != 0) return -1;
    return 0;
}

// Writes one positional initialiser, so the order of values must match the members of
// ZKdisp_struct. The value pointer isn't among them; writeValuePointer assigns it once the table
// is closed.
void writeTableRow(OutputFile& out, const ScreenField& field, const FieldBinding& binding,
                   const char* prefix) {
    emitf(out, "%s\t{%d, %d, %d, %d, 0, ", prefix, field.row, field.column, effectiveLength(field),
          binding.typeCode);
    const std::string& allowed = effectiveAllowed(field);
    if (allowed.empty())
        emit(out, "\"^\", ");
    else
        emitf(out, "%s, ", allowed.c_str()); // the allowed text is C text of its own
    const std::string& title = effectiveTitle(field);
    if (titleIsNone(title))
        emit(out, "\"\", ");
    else
        emitf(out, "\"%s\", ", cStringText(title).c_str());
    // The cast keeps the printed number within 0 to 255: byte 0xE9 comes out as 233, not -23 where
    // char is signed.
    emitf(out, "%d, %d, \"%s\"}", static_cast<unsigned char>(effectiveSpecial(field)),
          field.scrollCount, cStringText(field.boxChars).c_str());
}

// For data name cust and row 3, a string field city gives this_screen[3].varptr = cust.city; and a
// number field age gives &cust.age.
void writeValuePointer(OutputFile& out, const ScreenField& field, const FieldBinding& binding,
                       const char* prefix, int j) {
    const char* address = binding.isString ? "" : "&"; // a string's array is its address
    if (binding.hasDataName)
        emitf(out, "%sthis_screen[%d].varptr = %s%s.%s;\n", prefix, j, address,
              binding.dataName.c_str(), field.name.c_str());
    else
        emitf(out, "%sthis_screen[%d].varptr = %s%s;\n", prefix, j, address, field.name.c_str());
}

} // namespace

int declareScreen(RunState& run, const std::string& screenName, const std::string& screenPath) {
    if (run.screens.size() >= kMaxScreenEntries) {
        fputs("Too many screens\n", stderr);
        return -1;
    }
    ScreenEntry entry;
    entry.screen = std::make_unique<Screen>();
    if (loadScreen(*entry.screen, screenPath, screenName) != 0) {
        fprintf(stderr, "Error: Can't open screen file %s\n", entry.screen->fileName.c_str());
        return -1;
    }
    // One binding per screen field at the same index; binding and table writing pair the two by j.
    entry.bindings.resize(entry.screen->fields.size());
    // Only data files declared so far are searched, and the check at the end fails on unbound
    // fields. A screen's data files must therefore be declared above it in the source.
    for (const DataFileEntry& file : run.dataFiles) {
        int k = findDataFileByName(*entry.screen, file.design->fileName);
        if (k != -1) bindScreenFields(entry, k, *file.design);
    }
    // Taken before the push, so it equals the index the entry is about to get: the first screen is
    // 0.
    int number = static_cast<int>(run.screens.size());
    emitf(run.output, "const int %s = %d;\n\n", screenName.c_str(), number);
    run.screens.push_back(std::move(entry));
    // The entry has been moved from, so the work goes on through the stored one. Bindings made
    // from here on must reach the copy that writeScreenInitialisers reads.
    ScreenEntry& placed = run.screens.back();
    if (declareTemporaryFields(run.output, placed, screenPath, screenName) != 0) return -1;
    // Comes last because fields may still be bound by the temporary design just above.
    return checkScreenFields(*placed.screen);
}

// A field matches on both data file number and name. The search doesn't stop at a match, so one
// design field can serve several places on the screen.
void bindScreenFields(ScreenEntry& entry, int k, const Design& design) {
    Screen& screen = *entry.screen;
    for (int row = 0; row < design.fieldCount; ++row) {
        for (int j = 0; j < screen.fieldCount; ++j) {
            ScreenField& placed = screen.fields[j];
            if (placed.dataFile == k && placed.name == design.fields[row].name)
                bindField(placed, entry.bindings[j], design, row, k);
        }
    }
}

// Stops at the first unbound field, so one run names one missing field even if there are more.
int checkScreenFields(const Screen& screen) {
    for (int j = 0; j < screen.fieldCount; ++j) {
        if (screen.fields[j].bound) continue;
        fprintf(stderr, "Error: Can't locate field %s\n", screen.fields[j].name.c_str());
        return -1;
    }
    return 0;
}

// The table is static because ZKscreen keeps its address after the generated initialiser has
// returned.
void writeScreenTable(OutputFile& output, const ScreenEntry& entry, const char* prefix,
                      int number) {
    const Screen& screen = *entry.screen;
    int count = screen.fieldCount;
    if (count == 0) // C has no empty tables: one row, never shown, as ZKnelems says
        emitf(output, "%sstatic struct ZKdisp_struct this_screen[1];\n", prefix);
    else
        emitf(output, "%sstatic struct ZKdisp_struct this_screen[%d] = {\n", prefix, count);
    for (int j = 0; j < count; ++j) {
        writeTableRow(output, screen.fields[j], entry.bindings[j], prefix);
        emit(output, j == count - 1 ? "};\n" : ",\n");
    }
    // A second loop, since these are statements and can only follow the finished initialiser list.
    for (int j = 0; j < count; ++j)
        writeValuePointer(output, screen.fields[j], entry.bindings[j], prefix, j);
    emitf(output, "%sZKscreen[%d] = this_screen;\n", prefix, number);
    emitf(output, "%sZKnelems[%d] = %d;\n", prefix, number, count);
}

} // namespace zkcomp
