// Run-time library: data files and their records, between the record variables and the store.
#include "runtime/zk_internal.h"

#include "fs/fs.h"
#include "platform/files.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

// The designs the program was built with, in pairs of path and mark ended by
// a null: linked in by the driver, absent from programs built otherwise.
extern "C" {
extern const char* const ZKdesigns[] __attribute__((weak));
}

namespace {

char noIndex[] = "";

// Sets ZKerr and tells the user of a failure, in the store's words when it
// has them; positions past either end are no failure.
int finish(int file, int code) {
    ZKerr = code;
    if (code == 0 || code == ZK_NSR) return code;
    ZkFile* f = zkOpenFile(file);
    std::string text = f ? f->store->lastError() : "";
    if (code == ZK_NOTOPEN)
        zkTell(-1, "data file " + std::to_string(file) + " is not open");
    else if (!text.empty())
        zkTell(-1, text);
    else if (code == ZK_NRS)
        zkTell(file, "no record selected");
    else if (code == ZK_CHANGED)
        zkTell(file, "changed by another user since it was read");
    else
        zkTell(file, "the operation failed");
    return code;
}

// One field's value from its text in the record: a string is converted to
// UTF-8, a number is checked against its type and size.
int fieldValue(const FieldDef& field, const char* text, StoreValue& value, std::string& why) {
    const FieldKind* kind = findFieldKind(field);
    if (kind && kind->isString) {
        value.text = valueCp437ToUtf8(text ? text : "", field.size);
        return 0;
    }
    char* end = nullptr;
    long long n = text ? std::strtoll(text, &end, 10) : 0;
    bool number = text && end != text && *end == 0;
    bool date = !kind || !valueIsDate(*kind) || n == 0 || valueRealDate(n);
    if (!kind || !number || n < valueMinimum(*kind) || n > valueMaximum(*kind) || !date) {
        why = std::string(field.name) + ": the value " + (number ? std::string(text) + " " : "") +
              "does not fit the field";
        return ZK_TOOLARGE;
    }
    value.number = n;
    return 0;
}

size_t characters(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// Why a stored value the user never saw whole cannot be changed.
std::string notWhole(const FieldDef& field, const StoreValue& stored) {
    std::string name = std::string(field.name) + ": ";
    const char* end = "; nothing was written";
    if (isStringField(field)) {
        size_t n = characters(stored.text);
        if (n <= static_cast<size_t>(field.size))
            return name + "the stored value has characters this program cannot show" + end;
        return name + "the stored value has " + std::to_string(n) + " characters for " +
               std::to_string(field.size) + " and cannot be changed here" + end;
    }
    if (!stored.text.empty()) return name + "the field holds a text, not a number" + end;
    const FieldKind* kind = findFieldKind(field);
    std::string range = kind && !valueIsDate(*kind)
                            ? " (" + std::to_string(valueMinimum(*kind)) + " to " +
                                  std::to_string(valueMaximum(*kind)) + ")"
                            : "";
    return name + "the stored value " + std::to_string(stored.number) + " does not fit the field" +
           range + end;
}

// The shown text of a field the variable could not take whole, or null.
const ZkPartField* partField(const ZkFile& f, int field) {
    for (const ZkPartField& p : f.partial)
        if (p.field == field) return &p;
    return nullptr;
}

// The record variable as a row. With `asRead`, a field whose stored value
// the variable could not take whole keeps that value while the variable
// holds what it was given; changed, it is refused.
int rowFromRecord(int file, StoreRow& row, std::string& why, bool asRead) {
    const ZkFile& f = zk().files[file];
    const Design& d = *f.design;
    char** texts = cvt_to_array(file);
    row.assign(d.fieldCount, StoreValue());
    for (int i = 0; i < d.fieldCount; ++i) {
        const char* text = texts ? texts[i] : nullptr;
        const ZkPartField* part = asRead ? partField(f, i) : nullptr;
        if (part && part->shown == (text ? text : "")) {
            row[i] = f.read[i];
        } else if (part) {
            why = notWhole(d.fields[i], f.read[i]);
            return ZK_TOOLARGE;
        } else if (fieldValue(d.fields[i], text, row[i], why) != 0) {
            return ZK_TOOLARGE;
        }
    }
    return 0;
}

// True when a stored value surely comes back whole from a record variable
// that was checked against the design: printable ASCII text within its size,
// or a number in its kind's range (a real day for a date); never a value
// stored as another kind than its field's.
bool surelyWhole(const FieldDef& field, const StoreValue& v) {
    const FieldKind* kind = findFieldKind(field);
    if (!kind || v.stored != StoreKind::Field) return false;
    if (kind->isString) {
        if (v.text.size() > static_cast<size_t>(field.size)) return false;
        for (unsigned char c : v.text)
            if (c < 0x20 || c > 0x7E) return false;
        return true;
    }
    if (!v.text.empty() || v.number < valueMinimum(*kind) || v.number > valueMaximum(*kind))
        return false;
    return !valueIsDate(*kind) || v.number == 0 || valueRealDate(v.number);
}

// Remembers the record as read into the variable, and the fields the
// variable could not take whole: those whose text does not give the stored
// value back (asked of the variable only where that is in doubt).
void noteRead(int file, const StoreRow& row) {
    ZkFile& f = zk().files[file];
    const Design& d = *f.design;
    char** texts = nullptr;
    bool asked = false;
    if (&f.read != &row) f.read = row;
    f.partial.clear();
    for (int i = 0; i < d.fieldCount && i < static_cast<int>(row.size()); ++i) {
        if (f.recordChecked && surelyWhole(d.fields[i], row[i])) continue;
        if (!asked) texts = cvt_to_array(file);
        asked = true;
        const char* text = texts ? texts[i] : nullptr;
        StoreValue back;
        std::string why;
        if (fieldValue(d.fields[i], text, back, why) != 0 || !(back == row[i]))
            f.partial.push_back({i, text ? text : ""});
    }
}

// What the last find or step left to the operation right after it.
void forgetFind(ZkFile& f) {
    f.findMissed = false;
    f.findText.clear();
    f.choicePending = false;
    f.missedStep = 0;
}

void forgetRead(ZkFile& f) {
    f.read.clear();
    f.partial.clear();
    forgetFind(f);
}

const char kNextShown[] = "no record with this key; the next one is shown";
const char kNoneGreater[] = "no record with this key or a greater one";

// The retrieve after a find that found no record: the user is told so, and
// on the screen the typed key no longer shows as if it were a record.
int nothingFound(int file) {
    ZkFile& f = zk().files[file];
    std::string text = f.findText;
    forgetRead(f);
    if (zk().displayUp) {
        ZKclearfbuf(file);
        ZKdisplayall();
    }
    zkTell(text == kNoneGreater ? file : -1, text);
    return ZKerr = ZK_NRS;
}

// The index that ZKcurridx names, or -1 (insertion order).
int currentIndex(int file) {
    const Design& d = *zk().files[file].design;
    for (int i = 0; i < d.indexCount && ZKcurridx[file]; ++i)
        if (std::strcmp(d.indexes[i].name, ZKcurridx[file]) == 0) return i;
    return -1;
}

int keyFromRecord(int file, StoreRow& key, std::string& why) {
    const Design& d = *zk().files[file].design;
    int index = currentIndex(file);
    char** texts = index < 0 ? nullptr : cvt_to_array_idx(file);
    key.clear();
    if (!texts) return 0;
    const IndexDef& x = d.indexes[index];
    for (int h = 0; h < kIndexFields && x.fields[h] != 0; ++h) {
        key.emplace_back();
        if (fieldValue(d.fields[x.fields[h] - 1], texts[h], key.back(), why) != 0)
            return ZK_TOOLARGE;
    }
    return 0;
}

// The record chosen in the list window, made the current one and read into
// `row` when the record variable holds its key (in f.key): its result, or 1
// when there is no such choice or the record is gone, for a look-up by key.
int takeChoice(ZkFile& f, StoreRow& row) {
    bool chosen = f.choicePending && f.key == f.choiceKey;
    f.choicePending = false;
    if (!chosen) return 1;
    int rc = f.store->select(f.choice, row);
    return rc == kStoreChanged ? 1 : rc;
}

// One field's text for the record variable into `out`: a string in code page
// 437 cut to the field's size, a number in decimal.
void fieldText(const FieldDef& field, const StoreValue& v, std::string& out) {
    if (!isStringField(field)) {
        char digits[24];
        out.assign(digits, std::to_chars(digits, digits + sizeof digits, v.number).ptr);
        return;
    }
    bool ascii = true;
    for (unsigned char c : v.text) ascii = ascii && c < 0x80;
    if (ascii)
        out.assign(v.text);
    else
        out = valueUtf8ToCp437(v.text);
    if (static_cast<int>(out.size()) > field.size) out.resize(field.size);
}

// Stores a row into the record variable, through texts kept with the data
// file between reads.
void recordFromRow(int file, const StoreRow& row) {
    ZkFile& f = zk().files[file];
    const Design& d = *f.design;
    f.texts.resize(d.fieldCount);
    f.pointers.assign(d.fieldCount + 1, nullptr);
    for (int i = 0; i < d.fieldCount && i < static_cast<int>(row.size()); ++i) {
        fieldText(d.fields[i], row[i], f.texts[i]);
        f.pointers[i] = &f.texts[i][0];
    }
    cvt_from_array(file, f.pointers.data());
}

// Reads a row with `step` and stores it into the record variable on success.
template <typename Step> int readInto(int file, Step step) {
    ZkFile* f = zkOpenFile(file);
    if (!f) return finish(file, ZK_NOTOPEN);
    forgetFind(*f);
    int rc = step(*f->store, f->scratch);
    if (rc == 0) { // a failed read leaves the record as read before
        std::swap(f->read, f->scratch);
        recordFromRow(file, f->read);
        noteRead(file, f->read);
        zkReferFollow(file, true);
    }
    return finish(file, rc);
}

// Writes the record variable with `write`; `asRead` as for rowFromRecord.
// The row written is the current record as read from then on.
template <typename Write> int writeFrom(int file, bool asRead, Write write) {
    ZkFile* f = zkOpenFile(file);
    if (!f) return finish(file, ZK_NOTOPEN);
    forgetFind(*f);
    StoreRow row;
    std::string why;
    if (rowFromRecord(file, row, why, asRead) != 0) {
        ZKerr = ZK_TOOLARGE;
        zkTell(file, why);
        return ZK_TOOLARGE;
    }
    if (int rc = zkReferCheck(file, row, why); rc != 0) {
        zkTell(file, why);
        return ZKerr = rc;
    }
    int rc = write(*f->store, row);
    if (rc == 0) {
        if (!asRead) f->partial.clear();
        f->read = row;
    }
    return finish(file, rc);
}

// True when the program's record has the design's fields: as many, and each
// number converted through its row of ZKTarray, each string in the record.
bool recordMatches(const Design& d, char** texts) {
    int n = 0;
    while (texts && n < 256 && texts[n]) ++n;
    if (n != d.fieldCount) return false;
    for (int i = 0; i < n; ++i) {
        bool converted = texts[i] == reinterpret_cast<char*>(ZKTarray[i]);
        if (converted == isStringField(d.fields[i])) return false;
    }
    return true;
}

StoreSchema schemaOf(const Design& d, const std::string& path, const std::string& name) {
    StoreSchema schema;
    int bad = 0;
    if (storeSchemaOf(d, path, schema, bad) != 0)
        zkFatal("data file " + name + ": the index " + d.indexes[bad].name + " names no field");
    schema.dataName = name;
    return schema;
}

// The mark of the design `path` as the program was built with it, from the
// table the driver links into programs; null when the program has none for it.
const char* builtMark(const std::string& path) {
    for (const char* const* entry = ZKdesigns; entry && entry[0]; entry += 2)
        if (path == entry[0]) return entry[1];
    return nullptr;
}

// The design of a data file; the program stops when it cannot be read, when
// it is not the design the program was built with (where the program tells),
// or when the program's record (where it is given) is not the design's.
std::unique_ptr<Design> loadDesign(const std::string& path, const std::string& name, int file,
                                   void* record, size_t size) {
    auto design = std::make_unique<Design>();
    if (design->load(path, plLastComponent(path)) != 0)
        zkFatal("data file " + name + ": cannot read the design " + path + ".ZKD");
    const char* built = builtMark(path);
    bool fits = (!built || designMark(*design) == built) &&
                recordMatches(*design, cvt_to_array(file)) &&
                (!record || zkRecordFitsDesign(file, *design, record, size));
    if (!fits)
        zkFatal("data file " + name + ": the design " + path +
                ".ZKD has changed since the program was built; build it again with zkc");
    return design;
}

// Selects the index named by ZKfile[file].mainidx, or insertion order.
void useMainIndex(int file) {
    ZKcurridx[file] = ZKfile[file].mainidx ? ZKfile[file].mainidx : noIndex;
    int index = currentIndex(file);
    if (index < 0)
        ZKcurridx[file] = noIndex;
    else
        ZKcurridx[file] = zk().files[file].design->indexes[index].name;
    zk().files[file].store->useIndex(index);
}

// A step (1 Next, -1 Prev) that found no record says so on the screen; when
// the step the other way right before found none either, the data file has
// no records at all.
int steppedPastEnd(int file, int rc, int step, int before) {
    ZkFile* f = zkOpenFile(file);
    if (rc != ZK_NSR || !f) return rc;
    f->missedStep = step;
    if (!zk().displayUp) return rc;
    if (before == -step)
        zkShowNote("the data file has no records");
    else
        zkShowNote(step > 0 ? "end of the data file" : "start of the data file");
    return rc;
}

// After a write, on the screen: a note that it was made, or, when it was
// refused, the record as it is stored shown again in place of what was typed.
// For an insert that is the cleared record; for an amend the current record,
// read again (the cleared record when another program deleted it, the
// record as read when it cannot be read).
void afterWrite(int file, int rc, const char* done, bool amend) {
    ZkFile* f = zkOpenFile(file);
    if (!zk().displayUp || !f) return;
    if (rc == 0) {
        zkShowNote(done);
        return;
    }
    int read = amend ? f->store->current(f->scratch) : ZK_NRS;
    if (read == 0) {
        std::swap(f->read, f->scratch);
        zkRecordFromRow(file, f->read);
    } else if (read == ZK_CHANGED || !amend || f->read.empty()) {
        ZKclearfbuf(file);
    } else {
        zkRecordFromRow(file, f->read);
    }
    ZKdisplayall();
}

} // namespace

int zkCurrentIndex(int file) {
    return zkOpenFile(file) ? currentIndex(file) : -1;
}

void zkRecordFromRow(int file, const StoreRow& row) {
    recordFromRow(file, row);
    noteRead(file, row);
}

void zkForgetRead(int file) {
    if (zkOpenFile(file)) forgetRead(zk().files[file]);
}

int zkFieldValue(const FieldDef& field, const char* text, StoreValue& value, std::string& why) {
    return fieldValue(field, text, value, why);
}

StoreSchema zkSchemaOf(const Design& d, const std::string& path, const std::string& name) {
    return schemaOf(d, path, name);
}

void zkNoteChoice(int file, const StoreListed& record) {
    ZkFile* f = zkOpenFile(file);
    std::string why;
    if (!f || keyFromRecord(file, f->choiceKey, why) != 0) return;
    forgetFind(*f);
    f->choice = record;
    f->choicePending = true;
}

namespace {

// The size of the string field of a data file whose variable is `varptr`,
// from the design (read from its file when the data file is not open), or -1.
int designedSize(const void* varptr) {
    for (int file = 0; file < ZK_MAXFILES; ++file) {
        if (!ZKfile[file].path && !zkOpenFile(file)) continue;
        char** texts = cvt_to_array(file);
        Design loaded;
        const Design* d = zkOpenFile(file) ? zk().files[file].design.get() : nullptr;
        for (int i = 0; texts && texts[i] && i < 256; ++i) {
            if (texts[i] != varptr) continue;
            if (!d && loaded.load(ZKfile[file].path, plLastComponent(ZKfile[file].path)) == 0)
                d = &loaded;
            if (!d || i >= d->fieldCount || !isStringField(d->fields[i])) return -1;
            return d->fields[i].size;
        }
    }
    return -1;
}

} // namespace

int zkStringCapacity(const ZKdisp_struct& row, size_t varSize) {
    int designed = designedSize(row.varptr);
    int own = varSize > 0 ? static_cast<int>(varSize) - 1 : -1;
    if (designed >= 0 && own >= 0) return designed < own ? designed : own;
    if (designed >= 0 || own >= 0) return designed >= 0 ? designed : own;
    // Nothing tells the variable's size: the text it holds, within the box.
    int box = row.width > 0 ? row.width : 0;
    return static_cast<int>(strnlen(static_cast<const char*>(row.varptr), box));
}

extern "C" {

int ZKopen(int file) {
    return ZKopen_rec(file, nullptr, 0);
}

int ZKopen_rec(int file, void* record, size_t size) {
    if (file < 0 || file >= ZK_MAXFILES) return finish(file, ZK_NOTOPEN);
    if (zkOpenFile(file)) return 0;
    ZkFile& f = zk().files[file];
    std::string path = ZKfile[file].path ? ZKfile[file].path : "";
    f.name = path;
    if (path.empty()) zkFatal("data file " + std::to_string(file) + " has no design path");
    f.design = loadDesign(path, f.name, file, record, size);
    f.recordChecked = record != nullptr;
    f.record = record;
    zkLoadRules(file);
    std::string error;
    f.store = storeOpen(path, schemaOf(*f.design, path, f.name), error);
    if (!f.store) zkFatal(error.empty() ? "data file " + f.name + ": cannot be opened" : error);
    zkTellNotices(*f.store);
    useMainIndex(file);
    ZKfile[file].open = 1;
    return 0;
}

int ZKclose(int file) {
    if (file < 0 || file >= ZK_MAXFILES) return finish(file, ZK_NOTOPEN);
    zk().files[file].store.reset();
    zk().files[file].design.reset();
    forgetRead(zk().files[file]);
    zk().files[file].refers.clear();
    ZKfile[file].open = 0;
    ZKcurridx[file] = noIndex;
    return 0;
}

int ZKuseidx(int file, char* name) {
    ZkFile* f = zkOpenFile(file);
    if (!f || !name) return -1;
    for (int i = 0; i < f->design->indexCount; ++i)
        if (std::strcmp(f->design->indexes[i].name, name) == 0) {
            forgetFind(*f);
            ZKcurridx[file] = f->design->indexes[i].name;
            return f->store->useIndex(i) == 0 ? 0 : -1;
        }
    return -1;
}

int ZKrewind(int file) {
    ZkFile* f = zkOpenFile(file);
    if (f) forgetFind(*f);
    return finish(file, f ? f->store->rewind() : ZK_NOTOPEN);
}

int ZKnext(int file) {
    int before = zkOpenFile(file) ? zkOpenFile(file)->missedStep : 0;
    int rc = readInto(file, [](Store& s, StoreRow& row) { return s.next(row); });
    return steppedPastEnd(file, rc, 1, before);
}

int ZKprev(int file) {
    int before = zkOpenFile(file) ? zkOpenFile(file)->missedStep : 0;
    int rc = readInto(file, [](Store& s, StoreRow& row) { return s.prev(row); });
    return steppedPastEnd(file, rc, -1, before);
}

int ZKretrieve(int file) {
    ZkFile* f = zkOpenFile(file);
    std::string why;
    if (f && f->choicePending && keyFromRecord(file, f->key, why) == 0) {
        int rc = takeChoice(*f, f->scratch);
        if (rc != 0 && rc != 1) return finish(file, rc);
    }
    bool missed = f && f->findMissed && !f->store->selected();
    std::string found; // the note of the find, which the read forgets
    if (f && !missed) found.swap(f->findText);
    int rc = missed ? nothingFound(file)
                    : readInto(file, [](Store& s, StoreRow& row) { return s.current(row); });
    if (rc == 0 && !found.empty() && zk().displayUp) {
        // Told once the record it is about is on the screen.
        zk().noteFile = found == kNextShown ? file : -1;
        zk().note = found;
    }
    return rc;
}

int ZKfind(int file) {
    ZkFile* f = zkOpenFile(file);
    if (!f) return finish(file, ZK_NOTOPEN);
    std::string why;
    if (keyFromRecord(file, f->key, why) != 0) {
        ZKerr = ZK_TOOLARGE;
        zkTell(file, why);
        return ZK_TOOLARGE;
    }
    StoreRow& row = f->scratch;
    row.clear();
    int rc = takeChoice(*f, row);
    if (rc == 1) rc = f->store->find(f->key, row);
    forgetRead(*f); // the variable holds the key, not the record found
    // Only the next record, or none: no failure here (a batch program has the
    // result); the retrieve that follows tells the user.
    if (rc == ZK_NSR) {
        f->findMissed = row.empty();
        f->findText = f->store->lastError();
        if (f->findText.empty()) f->findText = row.empty() ? kNoneGreater : kNextShown;
    }
    return finish(file, rc);
}

int ZKinsert(int file) {
    int rc = writeFrom(file, false, [](Store& s, const StoreRow& row) { return s.insert(row); });
    afterWrite(file, rc, "inserted", false);
    return rc;
}

int ZKamend(int file) {
    int rc = writeFrom(file, true, [](Store& s, const StoreRow& row) { return s.update(row); });
    afterWrite(file, rc, "amended", true);
    return rc;
}

int ZKbegin(int file) {
    ZkFile* f = zkOpenFile(file);
    return finish(file, f ? f->store->begin() : ZK_NOTOPEN);
}

int ZKcommit(int file) {
    ZkFile* f = zkOpenFile(file);
    return finish(file, f ? f->store->commit() : ZK_NOTOPEN);
}

int ZKrollback(int file) {
    ZkFile* f = zkOpenFile(file);
    return finish(file, f ? f->store->rollback() : ZK_NOTOPEN);
}

int ZKdelete(int file) {
    ZkFile* f = zkOpenFile(file);
    if (!f) return finish(file, ZK_NOTOPEN);
    forgetFind(*f);
    // The record as it was read: the store compares it with what is stored
    // now, so a change by another program since is refused, not deleted.
    if (!f->store->selected()) {
        zkTell(file, "no record selected");
        return ZKerr = ZK_NRS;
    }
    if (zk().displayUp) {
        const char question[] = "Delete this record (Yes/No)?";
        zkShowMessage(question);
        int yes = FSyesno(kZkMessageAttr, kZkMessageRow, sizeof question);
        zkClearMessage();
        if (!yes) return ZKerr = ZK_KEPT;
    }
    int rc = f->store->remove();
    if (rc == 0) forgetRead(*f);
    if (rc == 0 && zk().displayUp) zkShowNote("deleted");
    return finish(file, rc);
}

} // extern "C"
