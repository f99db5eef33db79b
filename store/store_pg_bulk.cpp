// Record storage on a PostgreSQL server: the texts of bulk inserts through a staging table.
#include "store/store_impl.h"

namespace {

// Writes the text form of COPY, where a tab ends a field, a newline ends a row and a backslash
// starts an escape. Doubling the backslash also keeps a text of \N from being read as null.
void escapedInto(const std::string& text, std::string& out) {
    for (char c : text) {
        switch (c) {
        case '\0': return; // a parameter ends there too
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

} // namespace

// columns[k] must belong to schema.fields[k]; names go into the SQL as given, so they must come
// already quoted.
StorePgBulkSql storePgBulkSql(const StoreSchema& schema, const std::string& table,
                              const std::vector<std::string>& columns) {
    const std::string stage = "pg_temp.zkt_bulk";
    std::string defined, fields;
    for (size_t k = 0; k < columns.size(); ++k) {
        defined += "," + columns[k] + (storeIsText(schema.fields[k]) ? " text" : " bigint");
        fields += (k ? "," : "") + columns[k];
    }
    StorePgBulkSql s;
    // ON COMMIT DROP ties the staging table to one transaction: create, copy and insert must all
    // run inside it.
    s.create = "CREATE TEMP TABLE IF NOT EXISTS zkt_bulk(n bigint,tag bigint" + defined +
               ") ON COMMIT DROP";
    s.copy = "COPY " + stage + " FROM STDIN";
    std::string insert =
        "INSERT INTO " + table + "(" + fields + ") SELECT " + fields + " FROM " + stage;
    s.insertAll = insert + " ORDER BY n";
    // Both ends count: 5 and 8 insert four rows.
    s.insertPart = insert + " WHERE n BETWEEN $1::bigint AND $2::bigint ORDER BY n";
    s.tagOf = "SELECT tag FROM " + stage + " WHERE n=$1::bigint";
    s.empty = "TRUNCATE " + stage;
    s.straight = "SAVEPOINT zkt_straight;COPY " + table + "(" + fields + ") FROM STDIN";
    // Releasing first keeps savepoints from piling up. It works after straightUndo too, since
    // rolling back to a savepoint leaves it in place.
    s.straightAgain = "RELEASE SAVEPOINT zkt_straight;" + s.straight;
    s.straightUndo = "ROLLBACK TO SAVEPOINT zkt_straight";
    return s;
}

// For n 3, tag 7 and a row of "a" and 5, the line holds 3, 7, a and 5, parted by tabs.
void storePgCopyLine(const StoreSchema& schema, const StoreRow& row, long long n, long long tag,
                     std::string& out) {
    out += std::to_string(n);
    out += '\t';
    out += std::to_string(tag);
    if (!row.empty()) out += '\t';
    storePgCopyFields(schema, row, out);
}

void storePgCopyFields(const StoreSchema& schema, const StoreRow& row, std::string& out) {
    for (size_t k = 0; k < row.size(); ++k) {
        if (k) out += '\t';
        if (storeIsText(schema.fields[k]))
            escapedInto(row[k].text, out);
        else
            out += std::to_string(row[k].number);
    }
    out += '\n';
}

// True when the failure lies with the statement or its rows: 23505 (duplicate key) gives true,
// 40001 (serialization failure) false.
bool storePgRefusal(const std::string& state) {
    // Classes of the server's state, its connection, its resources and locks.
    for (const char* notRows : {"08", "40", "53", "55", "57", "58", "XX"})
        if (state.compare(0, 2, notRows) == 0) return false;
    // An empty state matches no class above, and its length makes it false.
    return state.size() == 5;
}
