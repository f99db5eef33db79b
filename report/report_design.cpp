// Reports: the design of the data file a report reads, and its values as texts.
#include "report/report.h"

#include "formats/values.h"
#include "platform/files.h"

#include <cstring>

namespace {

// A field of no kind (which no store opens) is taken as a text.
const FieldKind& kindOf(const ReportField& field) {
    return field.kind ? *field.kind : *findFieldKind('s', 1);
}

// A title of only spaces or none falls back to the field's name, so a column heading is not left
// blank. Of the special codes only u and l are kept as a case mode; with others caseMode is 0 and
// texts stay as typed.
ReportField fieldOf(const FieldDef& f) {
    ReportField field;
    field.name = f.name;
    field.title = valueCp437ToUtf8(f.title, std::strlen(f.title));
    if (field.title.find_first_not_of(' ') == std::string::npos) field.title = field.name;
    field.kind = findFieldKind(f);
    field.size = f.size;
    field.places = valuePlaces(f.special);
    field.caseMode = f.special == 'u' || f.special == 'l' ? f.special : 0;
    return field;
}

} // namespace

// Fields are appended in the order of the design, so a position in design.fields is also the field
// number the schema's indexes use. Nothing is cleared first: pass a fresh ReportDesign, or the
// positions shift.
int reportLoadDesign(const std::string& path, ReportDesign& design, std::string& error) {
    Design d;
    design.name = plUpper(plLastComponent(path));
    if (d.load(path, design.name) != 0) {
        error = design.name + ": no such design";
        return -1;
    }
    design.path = path;
    int bad = 0;
    if (storeSchemaOf(d, path, design.schema, bad) != 0) {
        error = "the index " + std::string(d.indexes[bad].name) + " of " + design.name +
                " names no field of the design";
        return -1;
    }
    for (int i = 0; i < d.fieldCount; ++i) design.fields.push_back(fieldOf(d.fields[i]));
    return 0;
}

int reportFieldOf(const ReportDesign& design, const std::string& name) {
    for (size_t k = 0; k < design.fields.size(); ++k)
        if (plSameNoCase(design.fields[k].name, name)) return static_cast<int>(k);
    return -1;
}

bool reportIsText(const ReportField& field) {
    return kindOf(field).isString;
}

bool reportIsDate(const ReportField& field) {
    return valueIsDate(kindOf(field));
}

// A value that carries a text, or is stored as Null, is shown by that text even for a date or
// number field; only otherwise is the number formatted.
std::string reportValueText(const ReportField& field, const StoreValue& value) {
    if (reportIsText(field) || !value.text.empty() || value.stored == StoreKind::Null)
        return value.text;
    if (reportIsDate(field)) return valueDateText(value.number);
    return valueNumberText(value.number, field.places);
}

int reportParseValue(const ReportField& field, const std::string& text, StoreValue& value,
                     std::string& why) {
    // Resetting first leaves nothing of an earlier value behind when parsing fails. An empty text
    // is a valid value for a text field but an error for a date or a number.
    value = StoreValue();
    if (reportIsText(field)) {
        value.text = text;
        for (char& c : value.text)
            c = field.caseMode == 'u' ? plUpperChar(c) : field.caseMode == 'l' ? plLowerChar(c) : c;
        return 0;
    }
    if (text.empty()) {
        why = reportIsDate(field) ? "a date is needed" : "a number is needed";
        return -1;
    }
    if (reportIsDate(field)) return valueParseDate(text, value.number, why);
    return valueParseNumber(text, field.places, value.number, why);
}

// Callers may test only the sign: the text comparison can return other values than -1 and 1. Dates
// are compared by their number, like numbers.
int reportCompare(const ReportField& field, const StoreValue& a, const StoreValue& b) {
    if (reportIsText(field)) return a.text.compare(b.text);
    return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}
