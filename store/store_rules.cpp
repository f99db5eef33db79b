// Record storage: the rules of a design (unique keys, references) carried into the store's schema,
// and the texts of the writes they refuse.
#include "store/store_impl.h"

#include "formats/design.h"
#include "formats/rules.h"
#include "platform/files.h"

namespace {

int fieldPosition(const StoreSchema& schema, const std::string& name) {
    for (size_t k = 0; k < schema.fields.size(); ++k)
        if (schema.fields[k].name == name) return static_cast<int>(k);
    return -1;
}

const IndexDef* indexNamed(const Design& d, const std::string& name) {
    for (int x = 0; x < d.indexCount; ++x)
        if (name == d.indexes[x].name) return &d.indexes[x];
    return nullptr;
}

// The link of a refer rule of this design: its fields, and the key fields of
// the index it names in the other design (loaded from the folder unless it
// is this one). False when the rule does not fit (the rules' own checks tell).
bool referLink(const Design& design, const StoreSchema& schema, const Rule& rule, StoreLink& link) {
    link.design = referredBase(design, rule);
    link.table = plUpper(plLastComponent(link.design));
    link.name = link.table;
    Design loaded;
    const Design* other = &design;
    if (!plSameNoCase(link.design, design.fileName)) {
        ScopedDesignExtension extension(kDesignExtension);
        if (loaded.load(link.design, rule.design) != 0) return false;
        other = &loaded;
    }
    const IndexDef* x = indexNamed(*other, rule.index);
    if (!x || indexFieldNumbers(*x).size() != rule.fields.size()) return false;
    for (size_t k = 0; k < rule.fields.size(); ++k) {
        int field = fieldPosition(schema, rule.fields[k]);
        int key = indexFieldNumbers(*x)[k];
        if (field < 0 || key < 0 || key >= other->fieldCount) return false;
        link.fields.push_back(field);
        link.columns.push_back(other->fields[key].name);
    }
    return true;
}

// The link of a refer rule of the design `base` (in this design's folder)
// that names this design: this design's key fields of the index it names,
// and the referring fields.
bool referredLink(const StoreSchema& schema, const std::string& base, const Rule& rule,
                  StoreLink& link) {
    const StoreIndex* x = nullptr;
    for (const StoreIndex& i : schema.indexes)
        if (i.name == rule.index) x = &i;
    if (!x || x->fields.size() != rule.fields.size()) return false;
    link.design = base;
    link.table = plUpper(plLastComponent(base));
    link.name = link.table;
    link.fields = x->fields;
    link.columns = rule.fields;
    return true;
}

// The designs of the folder of `design` whose rules refer to it.
void referringLinks(const Design& design, StoreSchema& schema) {
    const std::string& own = design.fileName;
    std::string folder = own.substr(0, own.size() - plLastComponent(own).size());
    std::vector<std::string> files{folder + "*" + kRulesExtension};
    expandWildcards(files);
    for (const std::string& file : files) {
        if (!plWildcardMatch(std::string("*") + kRulesExtension, file)) continue;
        std::string base = file.substr(0, file.size() - std::string(kRulesExtension).size());
        DesignRules rules;
        std::vector<std::string> problems;
        if (readRules(base, rules, problems) != 0) continue;
        std::string name = plLastComponent(base);
        for (const Rule& rule : rules.rules) {
            StoreLink link;
            bool names =
                rule.kind == RuleKind::Refer && plSameNoCase(rule.design, plLastComponent(own));
            if (names && referredLink(schema, base, rule, link)) schema.referredBy.push_back(link);
        }
    }
}

} // namespace

void storeSchemaRules(const Design& design, StoreSchema& schema) {
    // A design loaded without its rules has them read here, so that every
    // program keeps the same indexes (a rules file that cannot be read is
    // told by the tools that read rules).
    DesignRules read;
    std::vector<std::string> problems;
    const DesignRules* rules = &design.rules;
    if (rulesEmpty(design.rules) && !design.fileName.empty() &&
        readRules(design.fileName, read, problems) == 0)
        rules = &read;
    for (StoreIndex& x : schema.indexes) x.unique = rulesMakeUnique(*rules, x.name);
    for (const Rule& rule : rules->rules) {
        StoreLink link;
        if (rule.kind == RuleKind::Refer && referLink(design, schema, rule, link))
            schema.refers.push_back(link);
    }
    if (!design.fileName.empty()) referringLinks(design, schema);
}

bool storeEmptyValues(const StoreRow& values) {
    for (const StoreValue& v : values)
        if (v.stored != StoreKind::Field || v.number != 0 ||
            v.text.find_first_not_of(' ') != std::string::npos)
            return false;
    return true;
}

StoreRow storeLinkValues(const StoreLink& link, const StoreRow& row) {
    StoreRow out;
    for (int f : link.fields)
        out.push_back(f >= 0 && f < static_cast<int>(row.size()) ? row[f] : StoreValue());
    return out;
}

namespace {

std::string valueText(const StoreSchema& schema, int field, const StoreValue& v) {
    bool text = v.stored == StoreKind::Field ? storeIsText(schema.fields[field])
                                             : v.stored != StoreKind::Integer;
    return text ? v.text : std::to_string(v.number);
}

// "A,B 1,X": the fields and their values in the record.
std::string namedValues(const StoreSchema& schema, const std::vector<int>& fields,
                        const StoreRow& row) {
    std::string names, values;
    for (size_t k = 0; k < fields.size(); ++k) {
        int f = fields[k];
        names += (k ? "," : "") + schema.fields[f].name;
        values +=
            (k ? "," : "") + (f < static_cast<int>(row.size()) ? valueText(schema, f, row[f]) : "");
    }
    return names + " " + values;
}

} // namespace

std::string storeDuplicateText(const StoreSchema& schema, const StoreIndex& index,
                               const StoreRow* row) {
    StoreRow none(schema.fields.size());
    std::string key = namedValues(schema, index.fields, row ? *row : none);
    if (!row) key.erase(key.find(' '));
    return storeMessage(schema, key + ": another record has this key of the unique index " +
                                    index.name + "; nothing was written");
}

std::string storeNoRefText(const StoreSchema& schema, const StoreLink& link, const StoreRow& row) {
    return storeMessage(schema, namedValues(schema, link.fields, row) + ": there is no " +
                                    link.name + " record with this key; nothing was written");
}

std::string storeInUseText(const StoreSchema& schema, const StoreLink& link, long long count,
                           bool deleting) {
    std::string records = count == 1 ? " record of " : " records of ";
    return storeMessage(
        schema, std::to_string(count) + records + link.name + (count == 1 ? " refers" : " refer") +
                    " to this record; nothing was " + (deleting ? "deleted" : "written"));
}

std::string storeUnforcedText(const StoreSchema& schema, const StoreIndex& index, long long count) {
    return storeMessage(schema, "the unique index " + index.name +
                                    " is not in force: " + std::to_string(count) +
                                    " records share a key; zkdata check lists them");
}
