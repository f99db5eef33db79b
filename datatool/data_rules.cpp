// zkdata: the rules of a design kept: unique keys and references looked up in the data files.
#include "datatool/data_command.h"

#include "formats/design.h"
#include "formats/rules.h"
#include "platform/files.h"

namespace {

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

int indexOf(const DataDesign& design, const std::string& name) {
    const std::vector<StoreIndex>& indexes = design.schema.indexes;
    for (size_t x = 0; x < indexes.size(); ++x)
        if (indexes[x].name == name) return static_cast<int>(x);
    return -1;
}

// The values of `fields` of a row, in their order.
StoreRow valuesOf(const StoreRow& row, const std::vector<int>& fields) {
    StoreRow key;
    for (int f : fields) key.push_back(row[f]);
    return key;
}

// A key as the text a set of keys holds: each value's kind, number and text.
std::string keyText(const StoreRow& key) {
    std::string out;
    for (const StoreValue& v : key)
        out += std::to_string(static_cast<int>(v.stored)) + ":" + std::to_string(v.number) + ":" +
               std::to_string(v.text.size()) + ":" + v.text;
    return out;
}

// A cleared value of the referencing fields (numbers 0, texts of blanks): no reference.
bool emptyKey(const StoreRow& key) {
    for (const StoreValue& v : key)
        if (v.number != 0 || v.text.find_first_not_of(' ') != std::string::npos) return false;
    return true;
}

// "NAME[,NAME...]: " and the values "V[,V...]" of fields of the design.
std::string namesOf(const DataDesign& design, const std::vector<int>& fields) {
    std::string out;
    for (int f : fields) out += (out.empty() ? "" : ",") + design.schema.fields[f].name;
    return out + ": ";
}
std::string valuesText(const DataDesign& design, const std::vector<int>& fields,
                       const StoreRow& row) {
    std::string out;
    for (size_t k = 0; k < fields.size(); ++k)
        out += (k == 0 ? "" : ",") + dataShown(dataValueText(design, fields[k], row[fields[k]]));
    return out;
}

// The records of `store` (null: none) whose key by `index` of `design` is
// `key`, of the first `count` from that key on; the store's result.
int equalKeys(Store* store, const DataDesign& design, int index, const StoreRow& key, int count,
              std::vector<StoreListed>& equal) {
    equal.clear();
    if (!store) return kStoreOk;
    StorePage ask;
    ask.from = StorePageFrom::AtLeast;
    ask.key = key;
    ask.count = count;
    std::vector<StoreListed> page;
    if (int rc = store->page(index, ask, page); rc != kStoreOk) return rc;
    const std::vector<int>& fields = design.schema.indexes[index].fields;
    for (StoreListed& listed : page)
        if (valuesOf(listed.row, fields) == key) equal.push_back(std::move(listed));
    return kStoreOk;
}

// The position in design.uniques of the unique index `name`, or -1.
int uniqueOf(const DataDesign& design, const std::string& name) {
    for (size_t u = 0; u < design.uniques.size(); ++u)
        if (design.schema.indexes[design.uniques[u]].name == name) return static_cast<int>(u);
    return -1;
}

// Whether `store` (null: none) holds no record: 0, or -1 after the message.
int isEmpty(Store* store, bool& empty) {
    empty = true;
    if (!store) return 0;
    StorePage ask;
    std::vector<StoreListed> first;
    if (store->page(-1, ask, first) != kStoreOk) {
        dataTell(store->lastError());
        return -1;
    }
    empty = first.empty();
    return 0;
}

// Opens the data file a reference names (its own: none) in the configured store.
int openReferred(DataRules& rules, const DataRefer& refer) {
    rules.referred.emplace_back();
    rules.others.emplace_back();
    rules.referredIndex.push_back(-1);
    if (refer.self) {
        rules.referredIndex.back() = indexOf(*rules.design, refer.index);
        return 0;
    }
    DataDesign& other = rules.referred.back();
    std::string error;
    bool absent = false;
    if (dataLoadDesign(refer.base, other, error) == 0)
        rules.others.back() = storeOpenExisting(other.path, other.schema, absent, error);
    if (!rules.others.back() && !absent) {
        dataTell(error);
        return -1;
    }
    rules.referredIndex.back() = indexOf(other, refer.index);
    return 0;
}

// The checks of one unique index (position u of design.uniques).
int checkUnique(DataRules& rules, size_t u, const StoreRow& row, long line,
                std::vector<DataFault>& faults, long long& replacing, std::string& error) {
    const DataDesign& design = *rules.design;
    int index = design.uniques[u];
    const std::vector<int>& fields = design.schema.indexes[index].fields;
    StoreRow key = valuesOf(row, fields);
    std::string has = namesOf(design, fields) + "another record has " +
                      valuesText(design, fields, row) + " (unique index " +
                      design.schema.indexes[index].name + ")";
    if (!rules.checkStored) {
        auto taken = rules.seen[u].emplace(keyText(key), line);
        if (!taken.second) {
            faults.push_back(
                {has + ", " + rules.earlier + " " + std::to_string(taken.first->second), ""});
            return 0;
        }
    }
    std::vector<StoreListed> equal;
    Store* own = rules.ownEmpty ? nullptr : rules.own;
    if (equalKeys(own, design, index, key, rules.checkStored ? 2 : 1, equal) != kStoreOk) {
        error = rules.own->lastError();
        return -1;
    }
    bool replaces = rules.replace && u == 0 && !equal.empty();
    if (replaces) replacing = equal[0].rowId;
    if (rules.checkStored ? equal.size() > 1
                          : !equal.empty() && !replaces && equal[0].rowId != replacing)
        faults.push_back({has, ""});
    return 0;
}

// True when a record of the design's own unique index has the key: one
// stored, or one taken before.
bool ownHas(DataRules& rules, int index, const StoreRow& key, int& rc) {
    int u = uniqueOf(*rules.design, rules.design->schema.indexes[index].name);
    if (u >= 0 && !rules.checkStored && rules.seen[u].count(keyText(key)) > 0) return true;
    std::vector<StoreListed> equal;
    rc = equalKeys(rules.ownEmpty ? nullptr : rules.own, *rules.design, index, key, 1, equal);
    return !equal.empty();
}

// The check of one reference (position r of design.refers).
int checkRefer(DataRules& rules, size_t r, const StoreRow& row, std::vector<DataFault>& faults,
               std::string& error) {
    const DataRefer& refer = rules.design->refers[r];
    StoreRow key = valuesOf(row, refer.fields);
    int index = rules.referredIndex[r];
    if (emptyKey(key) || index < 0 || rules.found[r].count(keyText(key)) > 0) return 0;
    const DataDesign& other = refer.self ? *rules.design : rules.referred[r];
    Store* store = refer.self ? rules.own : rules.others[r].get();
    int rc = kStoreOk;
    bool found = false;
    if (refer.self) {
        found = ownHas(rules, index, key, rc);
    } else {
        std::vector<StoreListed> equal;
        rc = equalKeys(store, other, index, key, 1, equal);
        found = !equal.empty();
    }
    if (rc != kStoreOk) {
        error = store->lastError();
        return -1;
    }
    if (found && !refer.self) rules.found[r].insert(keyText(key));
    if (!found)
        faults.push_back({namesOf(*rules.design, refer.fields) + "there is no " +
                              other.schema.table + " record with " +
                              valuesText(*rules.design, refer.fields, row),
                          refer.self ? "" : other.schema.table});
    return 0;
}

} // namespace

int dataReadRules(Design& d, DataDesign& design, std::string& error) {
    std::vector<std::string> problems;
    if (loadRules(d, problems) != 0 || checkRules(d, problems) != 0) {
        error = joinedLines(problems);
        return -1;
    }
    for (const Rule& rule : d.rules.rules) {
        if (rule.kind == RuleKind::Unique) {
            design.uniques.push_back(indexOf(design, rule.index));
            continue;
        }
        DataRefer refer;
        for (const std::string& name : rule.fields)
            refer.fields.push_back(dataFieldOf(design, name));
        refer.base = referredBase(d, rule);
        refer.index = rule.index;
        refer.self = plSameNoCase(rule.design, plLastComponent(d.fileName));
        design.refers.push_back(refer);
    }
    return 0;
}

int dataRulesOpen(const DataDesign& design, Store* own, DataRules& rules) {
    rules.design = &design;
    rules.own = own;
    rules.seen.assign(design.uniques.size(), {});
    rules.found.assign(design.refers.size(), {});
    if (!own && (!design.uniques.empty() || !design.refers.empty())) {
        std::string error;
        bool absent = false;
        rules.ownOpened = storeOpenExisting(design.path, design.schema, absent, error);
        if (!rules.ownOpened && !absent) {
            dataTell(error);
            return -1;
        }
        rules.own = rules.ownOpened.get();
        if (isEmpty(rules.own, rules.ownEmpty) != 0) return -1;
    }
    for (const DataRefer& refer : design.refers)
        if (openReferred(rules, refer) != 0) return -1;
    return 0;
}

int dataRulesCheck(DataRules& rules, const StoreRow& row, long line, std::vector<DataFault>& faults,
                   bool& replaced, std::string& error) {
    long long replacing = -1;
    for (size_t u = 0; u < rules.design->uniques.size(); ++u)
        if (checkUnique(rules, u, row, line, faults, replacing, error) != 0) return -1;
    for (size_t r = 0; r < rules.design->refers.size(); ++r)
        if (checkRefer(rules, r, row, faults, error) != 0) return -1;
    replaced = replacing >= 0;
    return 0;
}

int dataReplace(Store& store, const DataDesign& design, const StoreRow& row) {
    int index = design.uniques[0];
    StoreRow found;
    int rc = store.useIndex(index);
    if (rc == kStoreOk) rc = store.find(valuesOf(row, design.schema.indexes[index].fields), found);
    if (rc == kStoreOk) return store.update(row);
    return rc == kStoreNoSuchRecord ? store.insert(row) : rc;
}

bool dataRowRefused(int rc) {
    // The rules are checked before each write; the store refuses too when
    // another program changed the data file since (its message names the rule).
    return rc == kStoreTooLarge || rc == kStoreDuplicate || rc == kStoreNoRef || rc == kStoreInUse;
}
