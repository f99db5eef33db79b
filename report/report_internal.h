// Reports: what the report file's reader shares between its parts.
#pragma once

#include "report/report.h"

#include <string>
#include <vector>

// One word of a report file's line: a plain word, a quoted text, a
// comparison sign, a comma or a parenthesis.
struct ReportToken {
    enum Kind { Word, Text, Sign, Comma, Open, Close } kind = Word;
    std::string text; // a quoted text without its quotes
};

// The mistakes found so far, as message lines naming the file and the line.
struct ReportErrors {
    std::string file;
    std::vector<std::string>& lines;
    // "FILE:LINE: ITEM: why"; without an item "FILE:LINE: why"; line 0 names no line.
    void add(int line, const std::string& item, const std::string& why);
};

// The words of a line (its comment already cut off); -1 for a quoted text
// that is not closed.
int reportTokens(const std::string& line, std::vector<ReportToken>& tokens);
// A token as it was typed, for messages.
std::string reportTokenText(const ReportToken& token);

// Reads the filter of a where line into report.where; 0, or -1 after the
// message of the first mistake.
int reportParseWhere(ReportDefinition& report, const std::vector<ReportToken>& tokens, int line,
                     ReportErrors& errors);

// Why `name` is no field of the report's design, for a setting that takes only
// those: another design's field (DESIGN.FIELD) is for columns.
std::string reportNoSuchField(const ReportDefinition& report, const std::string& name);

// Output gathered and written to a stream in large pieces.
class ReportOut {
public:
    explicit ReportOut(FILE* file) : file_(file) {}
    // Adds a text; 0, or -1 when writing failed.
    int put(const std::string& text);
    // Writes what is gathered and flushes the stream; 0 or -1.
    int flush();

private:
    FILE* file_;
    std::string buffer_;
};

// The number of characters of a UTF-8 text.
int reportCharacters(const std::string& text);
// A text cut or padded to `width` characters (UTF-8), padded on the left when `right`.
std::string reportFit(const std::string& text, int width, bool right);
// The value of a column of a record.
std::string reportCell(const ReportDefinition& report, const ReportColumn& column,
                       const StoreRow& row);
// The heading of a group of level `level` for its first record: "Author: Adams".
std::string reportGroupHeading(const ReportDefinition& report, int level, const StoreRow& row);
