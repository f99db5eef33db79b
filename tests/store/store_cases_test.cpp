// Store behaviour: one table of cases, each run against the SQLite store and the PostgreSQL store.
#include "tests/store/store_testing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace storetest;

namespace {

// What a case gets: the backend, a fresh directory and a table name of its own.
struct Bench {
    // A reference, not a copy: the Backend must outlive the Bench. StoreCase takes it from the
    // test parameter, which lasts as long as the test runs.
    const Backend& backend;
    std::string dir;
    std::string table;

    // Built anew on each call, so a case can change its copy (drop a field, turn an index round)
    // and still get the original design from the next call.
    StoreSchema schema() const { return customers(table); }
    // The ASSERT_ macros return without a value and so cannot be used in a function with a result.
    // The exception ends the case instead, and the store's message goes with it.
    std::unique_ptr<Store> open(const StoreSchema& s) const {
        std::string error;
        auto store = backend.open(dir, s, error);
        if (!store) throw std::runtime_error("cannot open: " + error); // fails the case
        return store;
    }
    std::unique_ptr<Store> open() const { return open(schema()); }
    // Opening that must fail; the message.
    std::string refused(const StoreSchema& s) const {
        // EXPECT_ rather than ASSERT_, since a message must be returned in either case. A store
        // that opens after all is recorded as a failure and closed on return.
        std::string error;
        auto store = backend.open(dir, s, error);
        EXPECT_FALSE(store);
        return error;
    }
    // The caller owns the view. In b.view()->rows("CODE") it lives to the end of that full
    // expression, so a case that needs it across statements, as a lock does, must keep the
    // pointer.
    std::unique_ptr<RawView> view() const { return backend.view(dir, table); }
};

// The codes of every record in order, by stepping forward from the start.
std::vector<std::string> codesForward(Store& s) {
    // Walks in the order of the index in use, or in insertion order when none was chosen. The
    // store is left after its last record with nothing selected, so a case that needs its position
    // must find it again.
    std::vector<std::string> out;
    StoreRow row;
    // Rewind gives up the selected record but keeps the index. Without it the walk would begin
    // wherever the caller had left the position and miss the records before it.
    s.rewind();
    while (s.next(row) == kStoreOk) out.push_back(row[0].text);
    return out;
}

// A failed ASSERT_ leaves this helper but not the case that called it: the failure is recorded and
// the case goes on with fewer records. The order of the rows counts, as it becomes the insertion
// order.
void insertAll(Store& s, const std::vector<StoreRow>& rows) {
    for (const StoreRow& r : rows) ASSERT_EQ(s.insert(r), kStoreOk) << s.lastError();
}

// Four customers, inserted out of key order.
const std::vector<StoreRow> kFour = {
    customer("C30", 40, 1250, 20240131, "Carol"), customer("A10", 25, -500, 0, "Alice"),
    customer("D40", 25, 0, 19991231, "Dave"), customer("B20", 61, 99999, 20000229, "Bob")};

// An empty table gives two different refusals: a step finds no record (kStoreNoSuchRecord), while
// what needs a current record has none (kStoreNoRecordSelected). The row passed in must come back
// untouched.
void createsEmptyFile(Bench& b) {
    auto s = b.open();
    StoreRow row = customer("X", 1, 2, 3, "unchanged");
    EXPECT_EQ(s->next(row), kStoreNoSuchRecord);
    EXPECT_EQ(s->prev(row), kStoreNoSuchRecord);
    EXPECT_EQ(row[4].text, "unchanged");
    EXPECT_EQ(s->current(row), kStoreNoRecordSelected);
    EXPECT_EQ(s->update(row), kStoreNoRecordSelected);
    EXPECT_EQ(s->remove(), kStoreNoRecordSelected);
    auto cols = b.view()->columns();
    // The store adds columns of its own, such as _zkt_row on the server. They are left out by
    // their prefix, so that what remains must be exactly the design's fields in the design's
    // order.
    std::vector<std::string> names;
    for (auto& c : cols)
        if (c.first.compare(0, 5, "_zkt_") != 0) names.push_back(c.first);
    EXPECT_EQ(names, (std::vector<std::string>{"CODE", "AGE", "BAL", "DUE", "NAME"}));
    if (!b.backend.server) {
        // These positions are in the unfiltered list, so they rest on CODE and AGE coming first in
        // the SQLite table, ahead of any column of the store's own.
        EXPECT_EQ(cols[0].second, "TEXT");
        EXPECT_EQ(cols[1].second, "INTEGER");
        EXPECT_EQ(b.view()->indexes(), (std::vector<std::string>{"_zkt_BYAGE", "_zkt_BYCODE"}));
    } else {
        // PostgreSQL keeps index names unique within a schema, not within a table. The table name
        // in front keeps BYCODE of one table apart from BYCODE of another on the same server; the
        // SQLite store uses the fixed prefix _zkt_.
        EXPECT_EQ(designIndexes(*b.view()),
                  (std::vector<std::string>{b.table + "_BYAGE", b.table + "_BYCODE"}));
    }
}

void insertedRecordsSurviveReopen(Bench& b) {
    {
        // The inner block closes this store before the next one opens, so the second half reads
        // what was really stored and nothing held in memory.
        auto s = b.open();
        insertAll(*s, kFour);
        StoreRow row;
        // An insert makes the new record the current one. After the four inserts that is the last
        // of the list, B20, although C30 and D40 come after it in code order.
        ASSERT_EQ(s->current(row), kStoreOk);
        EXPECT_EQ(row, kFour[3]);
    }
    auto s = b.open();
    s->useIndex(0);
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "B20", "C30", "D40"}));
    // The raw view gives values as text in field order, sorted by the named column. A10 comes
    // first, with its balance as the plain whole number -500 and no date as 0.
    auto raw = b.view()->rows("CODE");
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[0], (std::vector<std::string>{"A10", "25", "-500", "0", "Alice"}));
}

// Find has three outcomes but two result codes: kStoreOk for an equal key, and kStoreNoSuchRecord
// both for a greater record and for none. The row tells the last two apart, being filled with the
// greater record or left alone.
void findEqualGreaterNone(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    s->useIndex(0);
    StoreRow row;
    EXPECT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    EXPECT_EQ(row[4].text, "Bob");
    // "B" sorts after A10 and before B20, so no key is equal and B20 becomes the position. That is
    // why the next step gives C30 and not B20 again.
    EXPECT_EQ(s->find({StoreValue{0, "B"}}, row), kStoreNoSuchRecord);
    EXPECT_EQ(row[4].text, "Bob"); // the next greater one is read
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "C30");
    // No code is as great as "Z". The marker values show that the row is not written, and the
    // position ends up after D40 with nothing selected.
    row = customer("keep", 0, 0, 0, "keep");
    EXPECT_EQ(s->find({StoreValue{0, "Z"}}, row), kStoreNoSuchRecord);
    EXPECT_EQ(row[0].text, "keep");
    EXPECT_EQ(s->current(row), kStoreNoRecordSelected);
    ASSERT_EQ(s->prev(row), kStoreOk); // after the last: prev gives the last
    EXPECT_EQ(row[0].text, "D40");
}

// The position can also lie before the first record or after the last. A step off either end goes
// there once and no further, so a single step back returns to the end record.
void stepsStopAtBothEnds(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    s->useIndex(0);
    StoreRow row;
    EXPECT_EQ(s->prev(row), kStoreNoSuchRecord); // before the first
    for (const char* code : {"A10", "B20", "C30", "D40"}) {
        ASSERT_EQ(s->next(row), kStoreOk);
        EXPECT_EQ(row[0].text, code);
    }
    EXPECT_EQ(s->next(row), kStoreNoSuchRecord);
    EXPECT_EQ(row[0].text, "D40"); // unchanged
    // A second next at the end must not move the position on. If it did, the prev below would need
    // two steps to reach D40.
    EXPECT_EQ(s->next(row), kStoreNoSuchRecord);
    ASSERT_EQ(s->prev(row), kStoreOk); // next at the end, then prev: the last again
    EXPECT_EQ(row[0].text, "D40");
    for (const char* code : {"C30", "B20", "A10"}) {
        ASSERT_EQ(s->prev(row), kStoreOk);
        EXPECT_EQ(row[0].text, code);
    }
    // The step off the front leaves the position before A10, so the next one gives A10 and not
    // B20.
    EXPECT_EQ(s->prev(row), kStoreNoSuchRecord);
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "A10");
    s->rewind();
    EXPECT_EQ(s->current(row), kStoreNoRecordSelected);
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "A10");
}

void amendRewritesCurrentRecord(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    row[0].text = "E50"; // the key changes: the record moves to the end
    row[2].number = 7;
    ASSERT_EQ(s->update(row), kStoreOk) << s->lastError();
    StoreRow again;
    // The amended record stays current in its new place. E50 is now the greatest code, so a next
    // from there finds the end, where from the old place of B20 it would have found C30.
    ASSERT_EQ(s->current(again), kStoreOk);
    EXPECT_EQ(again, row);
    EXPECT_EQ(s->next(again), kStoreNoSuchRecord);
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "C30", "D40", "E50"}));
    // The walk in codesForward ran past the last record, so nothing is selected and the same row
    // that was accepted before is refused now.
    ASSERT_EQ(s->update(row), kStoreNoRecordSelected);
}

// A delete leaves no current record, but the place is remembered: next and prev go to the
// neighbours of the deleted one.
void deleteLeavesPositionBetweenNeighbours(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    ASSERT_EQ(s->remove(), kStoreOk) << s->lastError();
    EXPECT_EQ(s->current(row), kStoreNoRecordSelected);
    EXPECT_EQ(s->remove(), kStoreNoRecordSelected);
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "C30");
    // B20 is already gone, so once C30 is deleted too the record before the gap is A10. The store
    // must look up the neighbour as it now is.
    ASSERT_EQ(s->find({StoreValue{0, "C30"}}, row), kStoreOk);
    ASSERT_EQ(s->remove(), kStoreOk);
    ASSERT_EQ(s->prev(row), kStoreOk);
    EXPECT_EQ(row[0].text, "A10");
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "D40"}));
}

void secondIndexOrdersAndFinds(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    ASSERT_EQ(s->useIndex(1), kStoreOk); // BYAGE: AGE, then NAME
    // The ages are 25 for Alice and Dave, 40 for Carol and 61 for Bob. NAME decides between the
    // two of 25, so the order is A10, D40, C30, B20.
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "D40", "C30", "B20"}));
    StoreRow row;
    // The key is compared field by field: among those aged 25, "Bz" comes after Alice and before
    // Dave. There is no equal key, and the next greater record is D40.
    EXPECT_EQ(s->find({StoreValue{25, ""}, StoreValue{0, "Bz"}}, row), kStoreNoSuchRecord);
    EXPECT_EQ(row[0].text, "D40");
    EXPECT_EQ(s->find({StoreValue{40, ""}, StoreValue{0, "Carol"}}, row), kStoreOk);
    EXPECT_EQ(s->find({StoreValue{0, "A10"}}, row), kStoreError); // key of another index
    // The design has indexes 0 and 1, so 2 is the first number out of range.
    EXPECT_EQ(s->useIndex(2), kStoreError);
}

// Equal keys need a fixed order, or stepping could miss or repeat a record. They follow the order
// of insertion: find lands on the first K, next goes to the second and third, and prev goes back
// the same way.
void duplicateKeysKeepInsertionOrder(Bench& b) {
    auto s = b.open();
    insertAll(*s, {customer("K", 1, 0, 0, "first"), customer("A", 1, 0, 0, "x"),
                   customer("K", 1, 0, 0, "second"), customer("K", 1, 0, 0, "third")});
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "K"}}, row), kStoreOk);
    EXPECT_EQ(row[4].text, "first");
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[4].text, "second");
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[4].text, "third");
    ASSERT_EQ(s->prev(row), kStoreOk);
    EXPECT_EQ(row[4].text, "second");
    ASSERT_EQ(s->useIndex(-1), kStoreOk); // insertion order
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"K", "A", "K", "K"}));
    // Without an index the key has no values, and find gives the first record inserted, even
    // though the walk above had left the position at the end.
    ASSERT_EQ(s->find({}, row), kStoreOk);
    EXPECT_EQ(row[4].text, "first");
}

void utf8TextRoundTrips(Bench& b) {
    auto s = b.open();
    // Six characters of code page 437 beyond ASCII, as the layer above converts them.
    const std::string code = "\xC3\x84\xC3\xB6\xC2\xBD\xE2\x96\x91\xCE\xB1\xE2\x95\x94";
    // A \x escape takes in any hex digits that follow it, so the letter after an escape must not
    // be one of 0-9 or a-f. Here the letters that follow are l and s.
    const std::string name = "M\xC3\xBCller \xC3\x89lo\xC3\xAFse \xE2\x82\xA7";
    insertAll(*s, {customer(code, 1, 0, 0, name), customer("A", 2, 0, 0, "plain")});
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, code}}, row), kStoreOk);
    EXPECT_EQ(row[0].text, code);
    EXPECT_EQ(row[4].text, name);
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A", code})); // by the stored text
    // Sorted by AGE, so that the row with the text beyond ASCII comes first (age 1) without
    // resting on how the database orders such codes.
    auto raw = b.view()->rows("AGE");
    EXPECT_EQ(raw[0][4], name);
    // The six characters of the code take 14 bytes and fit, while one more character does not: the
    // size of a text field counts characters, not bytes.
    EXPECT_EQ(s->insert(customer(code + "a", 1, 0, 0, "")), kStoreTooLarge);
}

void datesAndScaledNumbers(Bench& b) {
    auto s = b.open();
    insertAll(*s, kFour);
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "B20"}}, row), kStoreOk);
    EXPECT_EQ(row[3].number, 20000229); // a date as YYYYMMDD
    EXPECT_EQ(row[2].number, 99999);    // 999.99 with two decimal places
    ASSERT_EQ(s->find({StoreValue{0, "A10"}}, row), kStoreOk);
    EXPECT_EQ(row[3].number, 0); // no date
    EXPECT_EQ(row[2].number, -500);
    // In order of DUE the values are 0, 19991231, 20000229 and 20240131, so row 0 is the record
    // with no date and row 3 is Carol's. Written as YYYYMMDD, dates sort as plain numbers.
    auto raw = b.view()->rows("DUE");
    EXPECT_EQ(raw[0][3], "0");
    EXPECT_EQ(raw[3][3], "20240131");
}

// Values at the edges of each type and size fit; one beyond does not.
void valuesThatDoNotFitAreRefused(Bench& b) {
    StoreSchema s;
    s.table = b.table;
    s.dataName = b.table;
    // In this design i is a signed and u an unsigned whole number with its size in bytes, d a date
    // held as a number, and s a text with its size in characters. There is no index, so records
    // stay in insertion order.
    s.fields = {field("I1", 'i', 1), field("U1", 'u', 1), field("I2", 'i', 2), field("U2", 'u', 2),
                field("I4", 'i', 4), field("U4", 'u', 4), field("D", 'd', 4),  field("S", 's', 3)};
    auto store = b.open(s);
    // Takes the seven numbers in field order and puts the text last. The unused half of each value
    // is 0 or empty, so a row made here can be compared whole with one read back.
    auto make = [](std::vector<long long> n, const std::string& text) {
        StoreRow r;
        for (long long v : n) r.push_back(StoreValue{v, ""});
        r.push_back(StoreValue{0, text});
        return r;
    };
    StoreRow low = make({-128, 0, -32768, 0, -2147483648LL, 0, 0}, "");
    StoreRow high = make({127, 255, 32767, 65535, 2147483647LL, 4294967295LL, 99991231}, "abc");
    ASSERT_EQ(store->insert(low), kStoreOk) << store->lastError();
    ASSERT_EQ(store->insert(high), kStoreOk) << store->lastError();
    StoreRow row;
    ASSERT_EQ(store->current(row), kStoreOk);
    EXPECT_EQ(row, high);
    // Changes one number at a time and leaves the other fields at a limit that was accepted above,
    // so that a refusal can come from field k alone.
    for (size_t k = 0; k < 7; ++k) {
        StoreRow beyond = high;
        beyond[k].number += 1;
        // One more than 99991231 still fits in four bytes and would not test the size. The date
        // takes 2147483648 instead, one past the largest signed four-byte number; below it is
        // -2147483649 in the same way.
        if (k == 6) beyond[k].number = 2147483648LL;
        EXPECT_EQ(store->insert(beyond), kStoreTooLarge) << "field " << k;
        EXPECT_NE(store->lastError().find(s.fields[k].name), std::string::npos);
        StoreRow below = low;
        // For the unsigned fields the low limit is 0, so this gives -1, which must be refused and
        // not wrapped round to a large number.
        below[k].number -= 1;
        if (k == 6) below[k].number = -2147483649LL;
        EXPECT_EQ(store->insert(below), kStoreTooLarge) << "field " << k;
    }
    if (b.backend.server) { // integer, or bigint where integer is too small
        std::vector<std::string> types;
        for (auto& c : b.view()->columns())
            if (c.first.compare(0, 5, "_zkt_") != 0) types.push_back(c.second);
        // PostgreSQL's integer ends at 2147483647. The largest U2, 65535, fits in it, but the
        // largest U4, 4294967295, does not, so U4 alone becomes bigint.
        EXPECT_EQ(types, (std::vector<std::string>{"integer", "integer", "integer", "integer",
                                                   "integer", "bigint", "integer", "text"}));
    }
    EXPECT_EQ(store->insert(make({0, 0, 0, 0, 0, 0, 0}, "abcd")), kStoreTooLarge);
    // The record of high is still current, so this amend is refused for its text of four
    // characters and not for want of a selected record.
    EXPECT_EQ(store->update(make({0, 0, 0, 0, 0, 0, 0}, "abcd")), kStoreTooLarge);
    // Two rows remain, low and high: none of the refused inserts left anything behind.
    EXPECT_EQ(b.view()->rows("I1").size(), 2u);
}

void migrationAddsField(Bench& b) {
    StoreSchema old = b.schema();
    // NAME is the last field and BYAGE, the last index, uses it. Both must go, or the older design
    // would have an index over a field it lacks.
    old.fields.pop_back(); // no NAME yet, nor the index over it
    old.indexes.pop_back();
    {
        auto s = b.open(old);
        StoreRow r = customer("A", 1, 2, 3, "");
        // A row has one value for each field of the design, so the NAME value goes here as well.
        r.pop_back();
        insertAll(*s, {r});
    }
    auto s = b.open();
    StoreRow row;
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row, customer("A", 1, 2, 3, ""));
    StoreSchema more = b.schema();
    more.fields.push_back(field("EXTRA", 'i', 2));
    // The right side runs first: the new store opens and adds the field while the old one is still
    // open, and the old one closes at the assignment.
    s = b.open(more);
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row.size(), 6u);
    // A record stored before the field existed reads as 0 in it, and the database holds that 0 as
    // a value too, as the raw view shows below.
    EXPECT_EQ(row[5].number, 0);
    EXPECT_EQ(b.view()->rows("CODE")[0].back(), "0");
}

void migrationAddsAndDropsIndexes(Bench& b) {
    // The store closes at the end of this statement. It is opened just to make the table with its
    // first two indexes, so that the next open has something to change.
    b.open();
    StoreSchema changed = b.schema();
    changed.indexes = {indexDef("BYCODE", {0}), indexDef("BYNAME", {4, 0})};
    auto s = b.open(changed);
    std::string prefix = b.backend.server ? b.table + "_" : "_zkt_";
    EXPECT_EQ(designIndexes(*b.view()),
              (std::vector<std::string>{prefix + "BYCODE", prefix + "BYNAME"}));
    insertAll(*s, kFour);
    s->useIndex(1);
    // The order is now by NAME, then CODE. Alice, Bob, Carol and Dave happen to give the same
    // order as the codes.
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "B20", "C30", "D40"}));
    changed.indexes = {indexDef("BYCODE", {4})}; // same name, other field: made again
    // Field 4 is NAME. An index matched by its name alone would still be over CODE, and the find
    // for "Carol" below would then fail.
    s = b.open(changed);
    EXPECT_EQ(designIndexes(*b.view()), (std::vector<std::string>{prefix + "BYCODE"}));
    s->useIndex(0);
    StoreRow row;
    EXPECT_EQ(s->find({StoreValue{0, "Carol"}}, row), kStoreOk);
}

// BAL goes from two signed bytes to four unsigned ones. The column must take 4294967295
// afterwards, and the -32768 stored earlier must come through the change.
void migrationKeepsNumberWhenSizeGrows(Bench& b) {
    StoreSchema small = b.schema();
    small.fields[2] = field("BAL", 'i', 2);
    {
        auto s = b.open(small);
        insertAll(*s, {customer("A", 1, -32768, 0, "")});
    }
    StoreSchema big = b.schema();
    big.fields[2] = field("BAL", 'u', 4);
    auto s = b.open(big);
    insertAll(*s, {customer("B", 1, 4294967295LL, 0, "")});
    s->useIndex(0);
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A", "B"}));
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "B"}}, row), kStoreOk);
    EXPECT_EQ(row[2].number, 4294967295LL);
    ASSERT_EQ(s->prev(row), kStoreOk);
    EXPECT_EQ(row[2].number, -32768); // kept as it was, though no longer in range
}

// The rows and columns, before and after a refused open, must be the same.
void expectRefusalChangesNothing(Bench& b, const StoreSchema& wrong, const std::string& field) {
    {
        auto s = b.open();
        insertAll(*s, kFour);
    }
    // The store is closed by now. Columns, rows and indexes are read through the raw view, so the
    // comparison does not depend on what the store itself reports.
    auto columns = b.view()->columns();
    auto rows = b.view()->rows("CODE");
    auto indexes = b.view()->indexes();
    std::string error = b.refused(wrong);
    EXPECT_NE(error.find(b.table), std::string::npos) << error;
    EXPECT_NE(error.find(field), std::string::npos) << error;
    EXPECT_EQ(b.view()->columns(), columns);
    EXPECT_EQ(b.view()->rows("CODE"), rows);
    EXPECT_EQ(b.view()->indexes(), indexes);
    // The original design must still open. A migration that was begun and left halfway could make
    // this fail even if the rows looked the same.
    auto s = b.open();
    EXPECT_EQ(codesForward(*s).size(), 4u);
}

void migrationRefusesDroppedField(Bench& b) {
    StoreSchema wrong = b.schema();
    // With DUE gone the later fields move down by one, so field 4 would be ADDED and no longer
    // NAME. The indexes are therefore given anew, over fields 0 and 1, which keep their places.
    wrong.fields.erase(wrong.fields.begin() + 3);   // DUE
    wrong.fields.push_back(field("ADDED", 's', 4)); // would be added, but is not
    wrong.indexes = {indexDef("BYCODE", {0}), indexDef("NEWIDX", {1})};
    expectRefusalChangesNothing(b, wrong, "DUE");
}

void migrationRefusesChangedType(Bench& b) {
    StoreSchema wrong = b.schema();
    // From number to text is a change of type class and is refused, while a change of size or sign
    // among the numbers is taken, as migrationKeepsNumberWhenSizeGrows shows.
    wrong.fields[1] = field("AGE", 's', 3);
    expectRefusalChangesNothing(b, wrong, "AGE");
}

// The key columns of the index a view shows for a design index (named as
// designIndexes names it), without the row id the server orders by last.
std::vector<std::string> keyColumns(RawView& view, const std::string& name) {
    // The two lists run side by side: named[k] is the design name of the index all[k]. The match
    // is made on the design name, but the columns must be asked for by the real one. An index not
    // found gives an empty list.
    std::vector<std::string> all = view.indexes(), named = designIndexes(view), out;
    for (size_t k = 0; k < all.size(); ++k)
        if (named[k] == name)
            for (const std::string& c : view.indexColumns(all[k]))
                if (c != "_zkt_row") out.push_back(c);
    return out;
}

// An index whose fields stay but change their order is made again in the
// new order; the index that did not change stays.
void migrationRemakesIndexInNewKeyOrder(Bench& b) {
    {
        auto s = b.open();
        insertAll(*s, kFour);
    }
    std::string prefix = b.backend.server ? b.table + "_" : "_zkt_";
    // The state before the change, so that the check after it proves that the order was turned and
    // not that it had been NAME, AGE from the start.
    EXPECT_EQ(keyColumns(*b.view(), prefix + "BYAGE"), (std::vector<std::string>{"AGE", "NAME"}));
    StoreSchema turned = b.schema();
    turned.indexes[1] = indexDef("BYAGE", {4, 1});
    auto s = b.open(turned);
    EXPECT_EQ(designIndexes(*b.view()),
              (std::vector<std::string>{prefix + "BYAGE", prefix + "BYCODE"}));
    EXPECT_EQ(keyColumns(*b.view(), prefix + "BYAGE"), (std::vector<std::string>{"NAME", "AGE"}));
    EXPECT_EQ(keyColumns(*b.view(), prefix + "BYCODE"), (std::vector<std::string>{"CODE"}));
    s->useIndex(1);
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"A10", "B20", "C30", "D40"}));
}

// A column another tool added, of a type that holds the field's values,
// is the column of the field the design gains: taken with its values.
void columnAddedElsewhereIsTheNewField(Bench& b) {
    {
        auto s = b.open();
        insertAll(*s, {kFour[0]});
    }
    // The existing record gets 7 in the new column. The store's own default for a new number is 0,
    // so a 7 read back proves that the column was taken over with its values.
    ASSERT_TRUE(b.view()->exec("ALTER TABLE \"" + b.table +
                               "\" ADD COLUMN \"EXTRA\" integer NOT NULL DEFAULT 7"));
    StoreSchema more = b.schema();
    more.fields.push_back(field("EXTRA", 'i', 2));
    auto s = b.open(more);
    StoreRow row, expected = kFour[0];
    expected.push_back(StoreValue{7, ""});
    ASSERT_EQ(s->next(row), kStoreOk) << s->lastError();
    EXPECT_EQ(row, expected);
    // Counts the columns of that name, as the store must use the one it found and not add another.
    size_t extras = 0;
    for (auto& c : b.view()->columns()) extras += c.first == "EXTRA";
    EXPECT_EQ(extras, 1u);
}

// A column another tool added that is no field of the design, or whose
// field is of the other type class, refuses the open by its name on either
// store with the same words, and the table stays as it was.
void columnAddedElsewhereThatCannotBeTheFieldIsRefused(Bench& b) {
    struct {
        const char* column; // as another tool adds it
        char type;          // of the field EXTRA in the design; 0: no such field
        const char* words;
    } cases[] = {
        {"integer NOT NULL DEFAULT 7", 0, "is no longer in the design"},
        {"text NOT NULL DEFAULT 'x'", 'i', "changed its type in the design"},
        {"integer NOT NULL DEFAULT 7", 's', "changed its type in the design"},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        // A table of its own for each row of the list, named by its position. StoreCase drops
        // b.table and knows nothing of these, so this loop drops them before and after use.
        Bench one{b.backend, b.dir, b.table + "_" + std::to_string(k)};
        one.backend.drop(one.table);
        {
            auto s = one.open();
            insertAll(*s, kFour);
        }
        ASSERT_TRUE(one.view()->exec("ALTER TABLE \"" + one.table + "\" ADD COLUMN \"EXTRA\" " +
                                     cases[k].column));
        auto columns = one.view()->columns();
        auto rows = one.view()->rows("CODE");
        auto indexes = one.view()->indexes();
        StoreSchema wrong = one.schema();
        // Type 0 leaves EXTRA out of the design, so the added column belongs to no field. The
        // other two rows ask for a number over a text column and for a text over a number column.
        if (cases[k].type) wrong.fields.push_back(field("EXTRA", cases[k].type, 4));
        wrong.fields.push_back(field("ADDED", 's', 4)); // would be added, but is not
        std::string error = one.refused(wrong);
        std::string words = std::string(": the field EXTRA ") + cases[k].words +
                            "; the data file was left unchanged";
        // "data file " is 10 characters long, so this compares the start of the message up to the
        // end of the table name.
        EXPECT_EQ(error.compare(0, 10 + one.table.size(), "data file " + one.table), 0) << error;
        // The difference of the sizes below is unsigned. A message shorter than the expected words
        // would wrap it to a huge position and make substr throw, so the case must stop here
        // first.
        ASSERT_GE(error.size(), words.size()) << error;
        EXPECT_EQ(error.substr(error.size() - words.size()), words) << error;
        EXPECT_EQ(one.view()->columns(), columns);
        EXPECT_EQ(one.view()->rows("CODE"), rows);
        EXPECT_EQ(one.view()->indexes(), indexes);
        one.backend.drop(one.table);
    }
}

// Two programs on the four customers, both in code order.
struct TwoPrograms {
    // Members are made in the order declared, so both stores are open before the records go in.
    // The second one must therefore read them from the database and cannot have them from its
    // opening.
    std::unique_ptr<Store> mine, other;
    explicit TwoPrograms(Bench& b) : mine(b.open()), other(b.open()) {
        insertAll(*mine, kFour);
        mine->useIndex(0);
        other->useIndex(0);
    }
};

void amendOfRecordChangedElsewhereIsRefused(Bench& b) {
    TwoPrograms two(b);
    Store *mine = two.mine.get(), *other = two.other.get();
    StoreRow row, theirs;
    ASSERT_EQ(mine->find({StoreValue{0, "C30"}}, row), kStoreOk);
    ASSERT_EQ(other->find({StoreValue{0, "C30"}}, theirs), kStoreOk);
    theirs[4].text = "Carol by other";
    ASSERT_EQ(other->update(theirs), kStoreOk);
    row[4].text = "Carol by me";
    // The store compares the record as this program last read it with what is stored now. The
    // other program has changed NAME since, so nothing is written.
    EXPECT_EQ(mine->update(row), kStoreChanged);
    EXPECT_NE(mine->lastError().find("changed by another user since it was read"),
              std::string::npos);
    // The refusal does not refresh the copy read earlier: a delete straight after it is refused as
    // well, until the record is read again.
    EXPECT_EQ(mine->remove(), kStoreChanged);
    StoreRow fresh;
    ASSERT_EQ(mine->current(fresh), kStoreOk); // reading again shows their change
    EXPECT_EQ(fresh[4].text, "Carol by other");
    fresh[2].number = 1;
    EXPECT_EQ(mine->update(fresh), kStoreOk);
    ASSERT_EQ(other->find({StoreValue{0, "D40"}}, theirs), kStoreOk);
    ASSERT_EQ(mine->find({StoreValue{0, "D40"}}, row), kStoreOk);
    ASSERT_EQ(other->remove(), kStoreOk);
    // A record deleted elsewhere is reported as a changed one, by the amend and by reading it
    // again, and not as a missing selection.
    EXPECT_EQ(mine->update(row), kStoreChanged);
    EXPECT_EQ(mine->current(row), kStoreChanged);
    auto raw = b.view()->rows("CODE");
    ASSERT_EQ(raw.size(), 3u);
    // In code order row 2 is C30. It has the other program's NAME and this program's BAL of 1, so
    // neither change was lost.
    EXPECT_EQ(raw[2][4], "Carol by other");
    EXPECT_EQ(raw[2][2], "1");
}

// A delete compares with the record as this program read it, whatever
// another program wrote since: nothing is deleted then.
void deleteOfRecordChangedElsewhereIsRefused(Bench& b) {
    TwoPrograms two(b);
    Store *mine = two.mine.get(), *other = two.other.get();
    // Choosing an index selects nothing; a record must be read first.
    EXPECT_FALSE(mine->selected());
    StoreRow row, theirs;
    ASSERT_EQ(mine->find({StoreValue{0, "C30"}}, row), kStoreOk);
    EXPECT_TRUE(mine->selected());
    ASSERT_EQ(other->find({StoreValue{0, "C30"}}, theirs), kStoreOk);
    theirs[4].text = "Carol by other";
    ASSERT_EQ(other->update(theirs), kStoreOk);
    EXPECT_EQ(mine->remove(), kStoreChanged);
    EXPECT_NE(mine->lastError().find("changed by another user since it was read"),
              std::string::npos);
    // A refused delete keeps the record selected, so the program can read it again and decide
    // anew.
    EXPECT_TRUE(mine->selected());
    auto raw = b.view()->rows("CODE");
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw[2][4], "Carol by other");
    // Deleted by the other program: refused as well, and the position stays.
    ASSERT_EQ(other->remove(), kStoreOk);
    EXPECT_EQ(mine->remove(), kStoreChanged);
    EXPECT_EQ(b.view()->rows("CODE").size(), 3u);
    mine->rewind();
    EXPECT_FALSE(mine->selected());
}

// Values another tool stored that do not fit the design: an amend keeps
// them when it gives them back as read, and never overwrites them with
// others; a delete compares with them as stored.
void storedValuesThatDoNotFitAreKept(Bench& b) {
    auto s = b.open();
    insertAll(*s, {kFour[0]});
    const std::string longName(40, 'N');
    auto v = b.view();
    // Written past the store, which would refuse both values. The statement has no WHERE, as the
    // table has a single record.
    ASSERT_TRUE(v->exec("UPDATE " + v->name(b.table) + " SET " + v->name("NAME") + " = '" +
                        longName + "', " + v->name("AGE") + " = 100000"));
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "C30"}}, row), kStoreOk);
    EXPECT_EQ(row[4].text, longName);
    EXPECT_EQ(row[1].number, 100000);
    // Changes BAL and gives NAME and AGE back just as they were read. Values that do not fit their
    // fields must not stop an amend of another one.
    row[2].number = 7;
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    const struct {
        size_t field;
        StoreValue value;
        const char* name;
    } others[] = {{4, StoreValue{0, "short"}, "NAME"}, {1, StoreValue{5, ""}, "AGE"}};
    for (const auto& o : others) {
        // A fresh copy each time, so that one field differs from what is stored. The new values,
        // "short" and 5, fit well enough; it is the stored value that does not, and replacing it
        // would lose it.
        StoreRow changed = row;
        changed[o.field] = o.value;
        EXPECT_EQ(s->update(changed), kStoreTooLarge) << o.name;
        EXPECT_NE(s->lastError().find(std::string("the stored value of ") + o.name +
                                      " does not fit the field"),
                  std::string::npos)
            << s->lastError();
    }
    auto raw = v->rows("CODE");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0][4], longName);
    EXPECT_EQ(raw[0][1], "100000");
    EXPECT_EQ(raw[0][2], "7");
    EXPECT_EQ(s->remove(), kStoreOk) << s->lastError();
    EXPECT_TRUE(v->rows("CODE").empty());
}

// A store must not step from a list read earlier: a record that another program inserts next to
// the position shows up in the next step, and a deleted one is gone from it.
void stepsFollowChangesOfOtherPrograms(Bench& b) {
    auto mine = b.open();
    auto other = b.open();
    insertAll(*mine, kFour);
    mine->useIndex(0);
    StoreRow row;
    ASSERT_EQ(mine->find({StoreValue{0, "B20"}}, row), kStoreOk);
    insertAll(*other, {customer("B25", 1, 0, 0, "new")});
    ASSERT_EQ(mine->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "B25");
    other->useIndex(0);
    // The row is borrowed for the other store. This does not disturb mine, whose position is its
    // own and does not come from the caller's row.
    ASSERT_EQ(other->find({StoreValue{0, "A10"}}, row), kStoreOk);
    ASSERT_EQ(other->remove(), kStoreOk);
    ASSERT_EQ(mine->prev(row), kStoreOk);
    // From B25 the first prev gave B20. A10 came before it and has been deleted, so this step
    // reaches the front.
    ASSERT_EQ(mine->prev(row), kStoreNoSuchRecord);
}

// Names that would be harmful as SQL text are stored as they are.
void unsafeNamesAreStoredSafely(Bench& b) {
    StoreSchema s;
    s.table = b.table;
    s.dataName = b.table;
    // A double quote ends a quoted SQL name unless it is doubled, and the two in a row in the
    // third field must not be read as one. The apostrophes do the same for texts, in a field name
    // and in the value stored below.
    const std::string evil = "x\"; DROP TABLE " + b.table + "; --";
    s.fields = {field(evil, 's', 30), field("it's", 'i', 2), field("a\"\"b", 'i', 2)};
    s.indexes = {indexDef("i\"; DROP TABLE x; --", {0, 1})};
    {
        auto store = b.open(s);
        StoreRow r(3);
        r[0].text = "'); DROP TABLE x; --";
        r[1].number = 5;
        insertAll(*store, {r});
    }
    auto store = b.open(s);
    store->useIndex(0);
    StoreRow row;
    ASSERT_EQ(store->find({StoreValue{0, "'); DROP TABLE x; --"}, StoreValue{5, ""}}, row),
              kStoreOk);
    auto cols = b.view()->columns();
    // The column must have exactly the name given. That the view still finds the table and its one
    // row shows that no part of a name or value ran as a statement.
    bool found = false;
    for (auto& c : cols) found = found || c.first == evil;
    EXPECT_TRUE(found);
    EXPECT_EQ(b.view()->rows(evil).size(), 1u);
}

// Binary mode keeps the bytes as they are on any platform. A file that cannot be opened gives an
// empty string, which the caller's check of the size then catches.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the bytes are written out before a store opens the file.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void lockedFileIsReportedBusy(Bench& b) {
    // Both limits are set before the store opens and stay until after it closes, as locals go in
    // reverse order. One is for each backend, and they keep the wait for the lock short.
    ScopedEnv shortWait("ZKT_BUSY_TIMEOUT", "200");
    ScopedEnv shortServerWait("ZKT_PG_TIMEOUT", "1");
    auto s = b.open();
    insertAll(*s, kFour);
    auto other = b.view();
    ASSERT_TRUE(other->holdLock());
    EXPECT_EQ(s->insert(customer("E50", 1, 0, 0, "")), kStoreBusy); // after the timeout
    EXPECT_NE(s->lastError().find("for too long"), std::string::npos) << s->lastError();
    other->release();
    EXPECT_EQ(s->insert(customer("E50", 1, 0, 0, "")), kStoreOk) << s->lastError();
    // The four records and one E50: the insert that timed out left nothing to turn up later, and
    // the store worked again once the lock was released.
    EXPECT_EQ(codesForward(*s).size(), 5u);
}

// A reads the last record; B deletes it and inserts another (with the same
// values, or with others). The new record is not the one A read: A's delete
// deletes nothing and A's read of its current record says so.
void rowIdsAreNeverReused(Bench& b, bool sameValues) {
    auto a = b.open();
    auto other = b.open();
    // Being the last matters: a plain SQLite row id is one more than the largest in the table, so
    // the id of a deleted last record would go to the next one inserted.
    insertAll(*a, {kFour[0], kFour[1], kFour[2]}); // D40 is the last
    a->useIndex(0);
    other->useIndex(0);
    StoreRow mine, theirs;
    ASSERT_EQ(a->find({StoreValue{0, "D40"}}, mine), kStoreOk);
    ASSERT_EQ(other->find({StoreValue{0, "D40"}}, theirs), kStoreOk);
    ASSERT_EQ(other->remove(), kStoreOk) << other->lastError();
    // With the same values a comparison of the fields cannot tell the new D40 from the old, so the
    // row id alone must show the difference. Otherwise B20 comes in its place.
    insertAll(*other, {sameValues ? kFour[2] : kFour[3]});
    EXPECT_EQ(a->remove(), kStoreChanged);
    StoreRow row = mine;
    EXPECT_EQ(a->current(row), kStoreChanged);
    EXPECT_EQ(row, mine); // not B's record
    std::vector<std::string> codes{"A10", "C30", "D40"};
    // With B20 inserted instead, the old D40 is gone for good. In both cases three records remain,
    // so A's refused delete took nothing.
    if (!sameValues) codes = {"A10", "B20", "C30"};
    EXPECT_EQ(codesForward(*a), codes);
}

// An index made by hand beside the library's stays, and its rule holds: an
// insert or amend that breaks it is refused and writes nothing.
void userIndexesStay(Bench& b) {
    {
        auto s = b.open();
        insertAll(*s, kFour);
    }
    std::string table = "\"" + b.table + "\"";
    ASSERT_TRUE(b.view()->exec("CREATE UNIQUE INDEX \"MYCODES\" ON " + table + "(\"CODE\")"));
    // Leaving BYAGE out makes the store drop an index on this open, so the case shows that it
    // picks its own and passes over MYCODES.
    StoreSchema fewer = b.schema();
    fewer.indexes.pop_back(); // the library's BYAGE goes, the user's index stays
    auto s = b.open(fewer);
    std::string prefix = b.backend.server ? b.table + "_" : "_zkt_";
    EXPECT_EQ(designIndexes(*b.view()), (std::vector<std::string>{"MYCODES", prefix + "BYCODE"}));
    auto rows = b.view()->rows("CODE");
    EXPECT_EQ(s->insert(customer("B20", 1, 0, 0, "twin")), kStoreError);
    EXPECT_NE(s->lastError().find("MYCODES"), std::string::npos) << s->lastError();
    s->useIndex(0);
    StoreRow row;
    ASSERT_EQ(s->find({StoreValue{0, "A10"}}, row), kStoreOk);
    // C30 is in use, so the unique index forbids the change. The amend must fail with the name of
    // that index in the message and leave the stored rows as they were.
    row[0].text = "C30";
    EXPECT_EQ(s->update(row), kStoreError);
    EXPECT_NE(s->lastError().find("MYCODES"), std::string::npos) << s->lastError();
    EXPECT_EQ(b.view()->rows("CODE"), rows);
    row[0].text = "A11"; // the record is still current and may be amended within the rule
    EXPECT_EQ(s->update(row), kStoreOk) << s->lastError();
    s = b.open();
    EXPECT_EQ(designIndexes(*b.view()),
              (std::vector<std::string>{"MYCODES", prefix + "BYAGE", prefix + "BYCODE"}));
}

// Garbage over the pages of the records: a message on open or on the first
// read of a damaged page, never a crash.
void damagedPagesAreReported(Bench& b) {
    {
        auto s = b.open();
        // Enough records to fill several pages; the size check below makes sure that there is
        // something past the first 8192 bytes to damage.
        for (int k = 0; k < 400; ++k)
            insertAll(*s, {customer("K" + std::to_string(k), 1, k, 0, std::string(20, 'n'))});
    }
    std::string path = b.dir + "/" + b.table + ".DB";
    std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 8192u);
    // The first 4096 bytes stay whole, so the file still begins as a database does. After them one
    // byte in seven is replaced by a fixed pattern, which makes the same damage in each run from
    // the same bytes.
    for (size_t k = 4096; k < bytes.size(); k += 7) bytes[k] = static_cast<char>(k * 31);
    writeBytes(path, bytes);
    std::string error;
    // Calls the backend itself, since both results are allowed here: Bench::open would throw on a
    // failure, and refused would record a success as one.
    auto s = b.backend.open(b.dir, b.schema(), error);
    if (!s) {
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
        return;
    }
    StoreRow row;
    int rc, steps = 0;
    while ((rc = s->next(row)) == kStoreOk) ++steps;
    // The scan must end in an error. Ending with kStoreNoSuchRecord would pass the records read so
    // far off as the whole table.
    EXPECT_EQ(rc, kStoreError) << steps << " records read";
    EXPECT_NE(s->lastError().find("the database file is damaged"), std::string::npos)
        << s->lastError();
}

void damagedFileIsRefused(Bench& b) {
    // A SQLite file begins with this text and a zero byte, 16 bytes in all. Here the sixteenth is
    // 0x7f, so the file looks right at first and must still be refused.
    writeBytes(b.dir + "/" + b.table + ".DB",
               std::string("SQLite format 3") + std::string(2000, '\x7f'));
    std::string error = b.refused(b.schema());
    EXPECT_NE(error.find(b.table + ".DB"), std::string::npos) << error;
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
    writeBytes(b.dir + "/" + b.table + ".DB", "just some text\n");
    EXPECT_NE(b.refused(b.schema()).find("not a database"), std::string::npos);
}

void databaseFileFoundWithoutRegardToCase(Bench& b) {
    { b.open(); }
    std::string lower = b.dir + "/" + b.table + ".db";
    // The store made the file with the ending .DB; from here on it is there with .db alone.
    ASSERT_EQ(std::rename((b.dir + "/" + b.table + ".DB").c_str(), lower.c_str()), 0);
    {
        auto s = b.open();
        insertAll(*s, kFour);
    }
    // The records must be in the renamed file, and no new .DB may have appeared beside it, or the
    // program would go on with an empty table.
    EXPECT_EQ(SqliteView(lower, b.table).rows("CODE").size(), 4u);
    EXPECT_FALSE(std::ifstream(b.dir + "/" + b.table + ".DB").good());
}

// Writes between begin and commit show to other programs only at the commit;
// a rollback, or closing without a commit, leaves none of them.
void transactionsCommitOrLeaveNothing(Bench& b) {
    auto s = b.open();
    auto other = b.open();
    insertAll(*s, {kFour[0]});
    ASSERT_EQ(s->begin(), kStoreOk) << s->lastError();
    insertAll(*s, {kFour[1], kFour[2]});
    // No index was chosen in either store, so the walks here give insertion order: C30, A10, D40
    // after the commit.
    EXPECT_EQ(codesForward(*other), (std::vector<std::string>{"C30"}));
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    EXPECT_EQ(codesForward(*other), (std::vector<std::string>{"C30", "A10", "D40"}));

    ASSERT_EQ(s->begin(), kStoreOk);
    insertAll(*s, {kFour[3]});
    StoreRow row;
    // Deletes C30 after inserting B20 in the same transaction, so the rollback has both kinds of
    // write to undo.
    s->rewind();
    ASSERT_EQ(s->next(row), kStoreOk);
    ASSERT_EQ(s->remove(), kStoreOk);
    ASSERT_EQ(s->rollback(), kStoreOk) << s->lastError();
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"C30", "A10", "D40"}));

    ASSERT_EQ(s->begin(), kStoreOk);
    insertAll(*s, {kFour[3]});
    // Closes the store with its transaction open. The other store then looks at the table, where
    // B20 must not be.
    s.reset();
    EXPECT_EQ(codesForward(*other), (std::vector<std::string>{"C30", "A10", "D40"}));
}

void transactionStepsOutOfTurnAreRefused(Bench& b) {
    auto s = b.open();
    EXPECT_EQ(s->commit(), kStoreError);
    EXPECT_NE(s->lastError().find("no transaction is open"), std::string::npos) << s->lastError();
    EXPECT_EQ(s->rollback(), kStoreError);
    ASSERT_EQ(s->begin(), kStoreOk);
    // The second begin is refused without harm to the first: the insert and commit that follow
    // still belong to the transaction opened above.
    EXPECT_EQ(s->begin(), kStoreError);
    EXPECT_NE(s->lastError().find("already open"), std::string::npos) << s->lastError();
    insertAll(*s, {kFour[0]});
    ASSERT_EQ(s->commit(), kStoreOk) << s->lastError();
    EXPECT_EQ(codesForward(*s), (std::vector<std::string>{"C30"}));
}

// A count sees the records another program wrote, and in a transaction its own
// writes too, and leaves the position where it was.
void countSeesEveryRecord(Bench& b) {
    auto s = b.open();
    auto other = b.open();
    // Starts at a value that no count gives, so a count that reported success without setting it
    // would show.
    long long n = -1;
    ASSERT_EQ(s->count(n), kStoreOk) << s->lastError();
    EXPECT_EQ(n, 0);
    insertAll(*other, {kFour[0], kFour[1], kFour[2]});
    ASSERT_EQ(s->useIndex(0), kStoreOk);
    StoreRow row;
    ASSERT_EQ(s->next(row), kStoreOk);
    ASSERT_EQ(s->count(n), kStoreOk) << s->lastError();
    EXPECT_EQ(n, 3);
    // The codes are A10, C30 and D40, and A10 was read before the count. Getting C30 shows that
    // counting did not move the position.
    ASSERT_EQ(s->next(row), kStoreOk);
    EXPECT_EQ(row[0].text, "C30");
    ASSERT_EQ(s->begin(), kStoreOk);
    insertAll(*s, {kFour[3]});
    ASSERT_EQ(s->count(n), kStoreOk) << s->lastError();
    EXPECT_EQ(n, 4);
    ASSERT_EQ(s->rollback(), kStoreOk);
    ASSERT_EQ(s->count(n), kStoreOk) << s->lastError();
    EXPECT_EQ(n, 3);
}

struct Case {
    const char* name;
    // A std::function and not a plain pointer type, so that the list can hold functions and
    // lambdas alike; two entries pass rowIdsAreNeverReused its second argument that way.
    std::function<void(Bench&)> run;
    // For cases that work on the .DB file itself, which the server store does not have. The
    // default lets the other entries leave it out.
    bool sqliteOnly = false;
};

const std::vector<Case>& cases() {
    // Made at the first call and kept to the end of the program. Param holds positions in this
    // list, so it must stay as it is once the parameters are built.
    static const std::vector<Case> all = {
        {"CreatesEmptyFile", createsEmptyFile},
        {"InsertedRecordsSurviveReopen", insertedRecordsSurviveReopen},
        {"FindEqualGreaterNone", findEqualGreaterNone},
        {"StepsStopAtBothEnds", stepsStopAtBothEnds},
        {"AmendRewritesCurrentRecord", amendRewritesCurrentRecord},
        {"DeleteLeavesPositionBetweenNeighbours", deleteLeavesPositionBetweenNeighbours},
        {"SecondIndexOrdersAndFinds", secondIndexOrdersAndFinds},
        {"DuplicateKeysKeepInsertionOrder", duplicateKeysKeepInsertionOrder},
        {"Utf8TextRoundTrips", utf8TextRoundTrips},
        {"DatesAndScaledNumbers", datesAndScaledNumbers},
        {"ValuesThatDoNotFitAreRefused", valuesThatDoNotFitAreRefused},
        {"MigrationAddsField", migrationAddsField},
        {"MigrationAddsAndDropsIndexes", migrationAddsAndDropsIndexes},
        {"MigrationKeepsNumberWhenSizeGrows", migrationKeepsNumberWhenSizeGrows},
        {"MigrationRefusesDroppedField", migrationRefusesDroppedField},
        {"MigrationRefusesChangedType", migrationRefusesChangedType},
        {"MigrationRemakesIndexInNewKeyOrder", migrationRemakesIndexInNewKeyOrder},
        {"ColumnAddedElsewhereIsTheNewField", columnAddedElsewhereIsTheNewField},
        {"ColumnAddedElsewhereThatCannotBeTheFieldIsRefused",
         columnAddedElsewhereThatCannotBeTheFieldIsRefused},
        {"AmendOfRecordChangedElsewhereIsRefused", amendOfRecordChangedElsewhereIsRefused},
        {"DeleteOfRecordChangedElsewhereIsRefused", deleteOfRecordChangedElsewhereIsRefused},
        {"StoredValuesThatDoNotFitAreKept", storedValuesThatDoNotFitAreKept},
        {"StepsFollowChangesOfOtherPrograms", stepsFollowChangesOfOtherPrograms},
        {"UnsafeNamesAreStoredSafely", unsafeNamesAreStoredSafely},
        {"LockedFileIsReportedBusy", lockedFileIsReportedBusy},
        {"RowIdsAreNeverReused", [](Bench& b) { rowIdsAreNeverReused(b, false); }},
        {"RowIdsAreNeverReusedSameValues", [](Bench& b) { rowIdsAreNeverReused(b, true); }},
        {"UserIndexesStay", userIndexesStay},
        {"TransactionsCommitOrLeaveNothing", transactionsCommitOrLeaveNothing},
        {"TransactionStepsOutOfTurnAreRefused", transactionStepsOutOfTurnAreRefused},
        {"CountSeesEveryRecord", countSeesEveryRecord},
        {"DamagedFileIsRefused", damagedFileIsRefused, true},
        {"DamagedPagesAreReported", damagedPagesAreReported, true},
        {"DatabaseFileFoundWithoutRegardToCase", databaseFileFoundWithoutRegardToCase, true},
    };
    return all;
}

struct Param {
    Backend backend;
    // A position in cases(), from which the runner, the printer and the test name all look up the
    // case.
    size_t caseIndex;
};

// Pairs each backend with each case, less the file cases on a server. The server's tests are
// listed even if none is running; they are then skipped at run time and so remain visible.
std::vector<Param> params() {
    std::vector<Param> out;
    for (const Backend& b : backends())
        for (size_t k = 0; k < cases().size(); ++k)
            if (!b.server || !cases()[k].sqliteOnly) out.push_back({b, k});
    return out;
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Param. Without it
// a failure would print the parameter as raw bytes.
void PrintTo(const Param& p, std::ostream* os) {
    *os << p.backend.name << " " << cases()[p.caseIndex].name;
}

class StoreCase : public InTempDir, public ::testing::WithParamInterface<Param> {};

TEST_P(StoreCase, Runs) {
    const Param& p = GetParam();
    // Asked before anything touches the table, as even the first drop needs the server.
    if (!p.backend.available())
        GTEST_SKIP() << "no PostgreSQL test server: run through ctest, whose pgserver fixture "
                        "starts one";
    // A table of its own per case, so that cases may share one server.
    std::string table =
        "T" + std::to_string(std::hash<std::string>()(cases()[p.caseIndex].name) % 100000000);
    // Clears what an earlier run may have left. The drop at the end is not reached when a case
    // throws, as Bench::open does on failure, so a clean start rests on this one.
    p.backend.drop(table);
    Bench bench{p.backend, dir(), table};
    cases()[p.caseIndex].run(bench);
    p.backend.drop(table);
}

INSTANTIATE_TEST_SUITE_P(All, StoreCase, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             // Test names may hold letters, digits and underscores and must differ
                             // from one another, so the case names must stay unique within the
                             // list.
                             return info.param.backend.name + "_" +
                                    cases()[info.param.caseIndex].name;
                         });

} // namespace
