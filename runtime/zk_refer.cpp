// Run-time library: references between data files: their rules, list window, checks and shown
// record.
#include "runtime/zk_internal.h"

#include "formats/rules.h"
#include "platform/files.h"

#include <cstring>

namespace {

int fieldNumber(const Design& d, const std::string& name) {
    for (int i = 0; i < d.fieldCount; ++i)
        if (name == d.fields[i].name) return i;
    return -1;
}

int indexNumber(const Design& d, const std::string& name) {
    for (int i = 0; i < d.indexCount; ++i)
        if (name == d.indexes[i].name) return i;
    return -1;
}

std::string joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
    return out;
}

// The data file the program declared with the design `base`, or -1.
int declaredFile(const std::string& base) {
    for (int file = 0; file < ZK_MAXFILES; ++file)
        if (ZKfile[file].path && plSameNoCase(ZKfile[file].path, base)) return file;
    return -1;
}

// The library's own opening of a data file the program did not declare; the
// library only reads it.
ZkFile& ownOpening(const std::string& base) {
    for (std::unique_ptr<ZkFile>& o : zk().others)
        if (plSameNoCase(o->name, base)) return *o;
    auto o = std::make_unique<ZkFile>();
    o->name = base;
    o->design = std::make_unique<Design>();
    if (o->design->load(base, plLastComponent(base)) != 0)
        zkFatal("data file " + base + ": cannot read the design " + base + ".ZKD");
    std::string error;
    o->store = storeOpen(base, zkSchemaOf(*o->design, base, base), error);
    if (!o->store) zkFatal(error.empty() ? "data file " + base + ": cannot be opened" : error);
    zkTellNotices(*o->store);
    zk().others.push_back(std::move(o));
    return *zk().others.back();
}

// Where the records of a reference's other data file are read: the
// program's data file when it is open, else the library's own opening.
ZkFile& otherOf(const ZkRefer& r) {
    ZkFile* declared = zkOpenFile(declaredFile(r.base));
    return declared ? *declared : ownOpening(r.base);
}

// The key a data file's record variable holds for a reference; false when
// a value is none of its field's.
bool heldKey(int file, const ZkRefer& r, StoreRow& key) {
    const Design& d = *zk().files[file].design;
    char** texts = cvt_to_array(file);
    std::string why;
    key.assign(r.fields.size(), StoreValue());
    for (size_t i = 0; i < r.fields.size(); ++i)
        if (!texts || zkFieldValue(d.fields[r.fields[i]], texts[r.fields[i]], key[i], why) != 0)
            return false;
    return true;
}

// A cleared value: no reference.
bool emptyKey(const StoreRow& key) {
    for (const StoreValue& v : key)
        if (v.number != 0 || v.text.find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

// The other data file's record of the key: 0 with it in `found`,
// kStoreNoSuchRecord when there is none, or the store's failure.
int lookUp(ZkFile& other, const ZkRefer& r, const StoreRow& key, StoreListed& found) {
    int index = indexNumber(*other.design, r.index);
    if (index < 0) return kStoreNoSuchRecord;
    StorePage ask;
    ask.from = StorePageFrom::AtLeast;
    ask.key = key;
    std::vector<StoreListed> out;
    if (int rc = other.store->page(index, ask, out); rc != 0) return rc;
    std::vector<int> keys = indexFieldNumbers(other.design->indexes[index]);
    if (out.empty() || keys.size() != key.size()) return kStoreNoSuchRecord;
    for (size_t h = 0; h < keys.size(); ++h)
        if (!(out[0].row[keys[h]] == key[h])) return kStoreNoSuchRecord;
    found = out[0];
    return 0;
}

// 0 when the key is empty or names a record; kStoreNoSuchRecord when it
// names none; otherwise the store's failure, its message in `why`.
int referred(const ZkRefer& r, const StoreRow& key, std::string& why) {
    if (emptyKey(key)) return 0;
    ZkFile& other = otherOf(r);
    StoreListed found;
    int rc = lookUp(other, r, key, found);
    if (rc != 0 && rc != kStoreNoSuchRecord) why = other.store->lastError();
    return rc;
}

// True when the current screen has a row that edits the field.
bool onScreen(int file, int field) {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].varptr && zkFieldOfRow(file, rows[i]) == field) return true;
    return false;
}

// True when the current screen shows a field of the data file.
bool showsFieldsOf(int file) {
    int count;
    ZKdisp_struct* rows = zkScreenRows(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].varptr && zkFieldOfRow(file, rows[i]) >= 0) return true;
    return false;
}

// The other data file's record variable gets the record the key names (made
// its current record), or is cleared when there is none.
void show(ZkFile& other, int file, const ZkRefer& r, const StoreRow* key) {
    StoreListed found;
    StoreRow row;
    int rc = key && !emptyKey(*key) ? lookUp(other, r, *key, found) : kStoreNoSuchRecord;
    if (rc == 0) rc = other.store->select(found, row);
    if (rc == 0) return zkRecordFromRow(file, row);
    ZKclearfbuf(file);
    other.store->rewind();
    zkForgetRead(file);
}

// The shown fields of one reference of data file `file`: only of an open
// data file of the program, another than `file`, with fields on the screen.
void follow(int file, ZkRefer& r, bool force) {
    int count, other = declaredFile(r.base);
    if (!zkOpenFile(other) || other == file || !zkScreenRows(count) || count == 0) return;
    ZkFile& target = zk().files[other];
    if (!showsFieldsOf(other)) return;
    StoreRow key;
    bool held = heldKey(file, r, key);
    if (!force && r.followed && held && key == r.followedKey) return;
    r.followed = held;
    r.followedKey = key;
    show(target, other, r, held ? &key : nullptr);
}

} // namespace

void zkLoadRules(int file) {
    ZkFile& f = zk().files[file];
    std::vector<std::string> problems;
    if (loadRules(*f.design, problems) != 0 || checkRules(*f.design, problems) != 0)
        zkFatal(joined(problems, "\n"));
    f.refers.clear();
    for (const Rule& rule : f.design->rules.rules) {
        if (rule.kind != RuleKind::Refer) continue;
        ZkRefer r;
        for (const std::string& name : rule.fields)
            r.fields.push_back(fieldNumber(*f.design, name));
        r.other = rule.design;
        r.base = referredBase(*f.design, rule);
        r.index = rule.index;
        f.refers.push_back(r);
    }
}

ZkReferAt zkReferOfRow(const ZKdisp_struct& row) {
    for (int file = 0; file < ZK_MAXFILES && row.varptr; ++file) {
        ZkFile* f = zkOpenFile(file);
        int field = f && !f->refers.empty() ? zkFieldOfRow(file, row) : -1;
        for (size_t k = 0; field >= 0 && k < f->refers.size(); ++k)
            for (size_t p = 0; p < f->refers[k].fields.size(); ++p)
                if (f->refers[k].fields[p] == field)
                    return {file, static_cast<int>(k), static_cast<int>(p)};
    }
    return {};
}

int zkReferBrowse(const ZkReferAt& at) {
    const ZkRefer& r = zk().files[at.file].refers[at.refer];
    ZkFile& other = otherOf(r);
    int index = indexNumber(*other.design, r.index);
    StoreRow key;
    if (!heldKey(at.file, r, key)) key.clear();
    StoreListed chosen;
    if (index < 0 || zkBrowseRecords(other, index, key, chosen) != 0) return ZK_ESC;
    zkPutValues(at.file, r.fields, *other.design, indexFieldNumbers(other.design->indexes[index]),
                chosen.row);
    ZKdisplayall();
    return 0;
}

bool zkReferLeaves(const ZkReferAt& at, bool up) {
    const ZkRefer& r = zk().files[at.file].refers[at.refer];
    // A key of several fields is looked up when its last field on the screen
    // is left, except back to an earlier one.
    for (size_t p = at.part + 1; p < r.fields.size(); ++p)
        if (onScreen(at.file, r.fields[p])) return true;
    for (int p = 0; up && p < at.part; ++p)
        if (onScreen(at.file, r.fields[p])) return true;
    StoreRow key;
    std::string why;
    if (!heldKey(at.file, r, key)) return true;
    int rc = referred(r, key, why);
    if (rc == 0) return true;
    FSbeep();
    zkShowMessage(rc == kStoreNoSuchRecord
                      ? "no " + r.other + " record with this key - F4 chooses from a list"
                      : why);
    zk().inputRefused = true;
    return false;
}

void zkReferFollow(int file, bool force) {
    ZkFile* f = zkOpenFile(file);
    for (size_t k = 0; f && k < f->refers.size(); ++k) follow(file, f->refers[k], force);
}

void zkReferFollowAll() {
    // Each data file once a pass, as the one referring or the one referred
    // to, so that references in a circle never overwrite the record read.
    bool touched[ZK_MAXFILES] = {};
    for (int file = 0; file < ZK_MAXFILES; ++file) {
        ZkFile* f = zkOpenFile(file);
        if (!f || f->refers.empty() || touched[file]) continue;
        touched[file] = true;
        for (ZkRefer& r : f->refers) {
            int other = declaredFile(r.base);
            if (other >= 0 && touched[other]) continue;
            follow(file, r, false);
            if (other >= 0) touched[other] = true;
        }
    }
}

int zkReferCheck(int file, const StoreRow& row, std::string& why) {
    const Design& d = *zk().files[file].design;
    for (const ZkRefer& r : zk().files[file].refers) {
        StoreRow key;
        std::vector<std::string> names, values;
        for (int field : r.fields) {
            key.push_back(row[field]);
            names.push_back(d.fields[field].name);
            values.push_back(zkStoredText(d.fields[field], row[field]));
        }
        int rc = referred(r, key, why);
        if (rc == kStoreNoSuchRecord) {
            why = joined(names, ",") + " " + joined(values, ",") + ": there is no " + r.other +
                  " record with this key; nothing was written";
            return kStoreNoRef;
        }
        if (rc != 0) return rc;
    }
    return 0;
}
