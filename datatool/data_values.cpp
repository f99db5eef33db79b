// zkdata: the design's fields, and values as text: written out, read back and checked.
#include "datatool/data_command.h"

#include "formats/design.h"
#include "formats/values.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace {

// A field's kind; a field of no kind (which no store opens) is taken as a text.
const FieldKind& kindOf(const DataDesign& design, size_t field) {
    // The fallback gives callers a reference they can use without a null check. It relies on the
    // kind table having an entry for 's' of size 1.
    const FieldKind* kind = design.kinds[field];
    return kind ? *kind : *findFieldKind('s', 1);
}

// Counts characters of the input, not of the output: a control byte written as \x1b fills four
// places but uses up one of the forty.
constexpr size_t kShownCharacters = 40;

// The length of the UTF-8 character at `i` (1 for ASCII), or 0 when the bytes
// there are none.
int utf8At(const std::string& text, size_t i, char32_t& u) {
    // The cast keeps a byte such as 0xC3 at 195 where char is signed.
    u = static_cast<unsigned char>(text[i]);
    return u < 0x80 ? 1 : plUtf8Sequence(text, i, u);
}

// Covers 0 to 31 and DEL (127); 0x80 to 0x9F do not count as control characters here.
bool isControl(char32_t u) {
    return u < 0x20 || u == 0x7F;
}

// Takes an unsigned char so that both halves index the table from 0 to 15: 0x1B gives 1 and 11,
// hence \x1b.
std::string hexByte(unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
}

// Empty when every character of a UTF-8 text is one of code page 437 that a
// user can type (a NUL is not: a record's text ends there), else why not.
std::string textProblem(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        char32_t u = 0;
        int n = utf8At(text, i, u);
        if (n == 0) return "the text is not UTF-8";
        // Tested before the control characters, because isControl is true for 0 as well and would
        // hide this message.
        if (u == 0) return "the text holds a NUL character";
        if (isControl(u))
            return "the text holds the control character " + hexByte(static_cast<unsigned char>(u));
        std::string one = text.substr(i, n);
        // The conversion answers "?" for a character without an equivalent. The test of n lets a
        // typed question mark, a single byte, pass.
        if (n > 1 && valueUtf8ToCp437(one) == "?")
            return "the character " + one + " is not in code page 437";
        i += n;
    }
    return "";
}

// A valid text in the case its field's input forces on it.
std::string inForcedCase(const std::string& text, int special) {
    if (special != 'u' && special != 'l') return text;
    // The case is forced byte by byte, which works only where one byte is one character, so the
    // text goes through code page 437 and back. Callers run stringProblem first: a character
    // outside the code page would not survive the round trip.
    std::string cp437 = valueUtf8ToCp437(text);
    for (char& c : cp437)
        c = static_cast<char>(valueForceCase(static_cast<unsigned char>(c), special));
    return valueCp437ToUtf8(cp437.data(), cp437.size());
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts, A9
// does not, so the length is 1. Malformed text still gets a count; textProblem refuses it
// afterwards.
size_t characters(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string stringProblem(const DataDesign& design, size_t field, const std::string& text) {
    size_t size = static_cast<size_t>(design.schema.fields[field].size);
    size_t length = characters(text);
    // The field's size is compared with characters, not bytes, so ten accented letters fit a size
    // of 10 although they take 20 bytes. A text with both faults is reported for its length.
    if (length > size)
        return "the text has " + std::to_string(length) + " characters, more than " +
               std::to_string(size);
    return textProblem(text);
}

std::string rangeProblem(const DataDesign& design, size_t field, long long value,
                         const std::string& shown) {
    const FieldKind& kind = kindOf(design, field);
    // The tighter bound wins on each side: with a minimum of -100 and a lowest of 0, the range
    // starts at 0. Both ends are allowed.
    long long low = valueMinimum(kind), high = valueMaximum(kind);
    if (kind.lowest > low) low = kind.lowest;
    if (kind.highest < high) high = kind.highest;
    if (value >= low && value <= high) return "";
    int places = design.places[field];
    if (valueIsDate(kind)) return shown + " is not a date";
    return shown + " is out of range (" + valueNumberText(low, places) + " to " +
           valueNumberText(high, places) + ")";
}

// Why a value another program stored as another kind than its field's does
// not fit; empty for a value of the field's kind.
std::string kindProblem(const FieldKind& kind, const StoreValue& value) {
    const char* wanted = kind.isString ? " is not a text" : " is not a number";
    // Null, BLOB and empty text get wording of their own, since quoting their text would leave the
    // message without a readable subject.
    switch (value.stored) {
    case StoreKind::Field: return "";
    case StoreKind::Null: return std::string("NULL") + wanted;
    case StoreKind::Blob:
        return "a BLOB of " + std::to_string(value.text.size()) + " bytes" + wanted;
    case StoreKind::Text:
        if (value.text.empty()) return std::string("an empty text") + wanted;
        break;
    default: break;
    }
    return dataShown(value.text) + wanted;
}

} // namespace

int dataLoadDesign(const std::string& path, DataDesign& design, std::string& error,
                   bool withRules) {
    Design d;
    if (d.load(path, plLastComponent(path)) != 0) {
        error = "Can't open " + path + ".ZKD";
        return -1;
    }
    design.path = path;
    // storeSchemaOf reports the position of the index at fault here, which the message turns into
    // its name.
    int bad = 0;
    if (storeSchemaOf(d, path, design.schema, bad) != 0) {
        error = "The index " + std::string(d.indexes[bad].name) + " of " + path +
                " names no field of the design";
        return -1;
    }
    // The three lists are appended to, so `design` must arrive with them empty; otherwise position
    // k would no longer belong to field k. A failed load may leave `design` partly filled.
    for (int i = 0; i < d.fieldCount; ++i) {
        const FieldDef& f = d.fields[i];
        design.places.push_back(valuePlaces(f.special));
        design.cases.push_back(f.special == 'u' || f.special == 'l' ? f.special : 0);
        design.kinds.push_back(findFieldKind(f));
    }
    return withRules ? dataReadRules(d, design, error) : 0;
}

std::string dataValueText(const DataDesign& design, size_t field, const StoreValue& value) {
    const FieldKind& kind = kindOf(design, field);
    // The number is formatted only for a non-string field whose value was stored as the field's
    // kind and carries no text. Everything else comes back as its stored text, so export can show
    // what was really there.
    if (kind.isString || !value.text.empty() || value.stored != StoreKind::Field) return value.text;
    if (valueIsDate(kind)) return valueDateText(value.number);
    return valueNumberText(value.number, design.places[field]);
}

int dataParseValue(const DataDesign& design, size_t field, const std::string& text,
                   StoreValue& value, std::string& why) {
    const FieldKind& kind = kindOf(design, field);
    // Clears whatever an earlier cell left in `value`.
    value = StoreValue();
    if (kind.isString) {
        why = stringProblem(design, field, text);
        // The case is changed only after the checks have passed, as inForcedCase needs valid text.
        // A refused text is kept as given.
        value.text = why.empty() ? inForcedCase(text, design.cases[field]) : text;
        return why.empty() ? 0 : -1;
    }
    int parsed = valueIsDate(kind)
                     ? valueParseDate(text, value.number, why)
                     : valueParseNumber(text, design.places[field], value.number, why);
    // An empty text matches too, and leaves the message as it was.
    if (parsed != 0) {
        // The text those messages begin with, shown as every message shows a value.
        if (why.compare(0, text.size(), text) == 0) why = dataShown(text) + why.substr(text.size());
        return -1;
    }
    // A number or date can parse well and still lie outside what the field's kind holds.
    why = rangeProblem(design, field, value.number, dataShown(text));
    return why.empty() ? 0 : -1;
}

std::string dataCheckValue(const DataDesign& design, size_t field, const StoreValue& value) {
    const FieldKind& kind = kindOf(design, field);
    if (value.stored != StoreKind::Field) return kindProblem(kind, value);
    if (kind.isString) {
        std::string why = stringProblem(design, field, value.text);
        // Where dataParseValue converts the case silently, a stored value is only compared: "Ab"
        // in a 'u' field would become "AB", so it is reported.
        if (why.empty() && inForcedCase(value.text, design.cases[field]) != value.text)
            why = dataShown(value.text) + " is not in the " +
                  (design.cases[field] == 'u' ? "upper" : "lower") + " case of the field";
        return why;
    }
    if (!value.text.empty()) return dataShown(value.text) + " is not a number";
    std::string shown = dataValueText(design, field, value), why;
    // Zero stands for no date and skips the round trip. Any other number must format to a text
    // that parses back to the same number; if not, the raw number is shown, because its date text
    // would mislead.
    if (valueIsDate(kind) && value.number != 0) {
        long long checked = 0;
        if (valueParseDate(shown, checked, why) != 0 || checked != value.number)
            return std::to_string(value.number) + " is not a date";
    }
    return rangeProblem(design, field, value.number, shown);
}

int dataFieldOf(const DataDesign& design, const std::string& name) {
    const std::vector<StoreField>& fields = design.schema.fields;
    // The first match wins if two names differ only in case.
    for (size_t k = 0; k < fields.size(); ++k)
        if (plSameNoCase(fields[k].name, name)) return static_cast<int>(k);
    return -1;
}

std::string dataShown(const std::string& text) {
    std::string out;
    size_t shown = 0, i = 0;
    for (; i < text.size() && shown < kShownCharacters; ++shown) {
        char32_t u = 0;
        int n = utf8At(text, i, u);
        // A malformed byte is escaped alone and the scan moves on by one, so the loop ends on any
        // input and picks up again at the next valid character.
        if (n == 0 || isControl(u))
            out += hexByte(static_cast<unsigned char>(text[i]));
        else
            out.append(text, i, n);
        i += n > 0 ? n : 1;
    }
    // Exactly 40 characters are shown whole; the dots appear from the 41st on.
    return i < text.size() ? out + "..." : out;
}
