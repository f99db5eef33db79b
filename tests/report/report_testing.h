// Report tests: the books design, its records, and a data file of them on either store.
#pragma once

#include "report/report.h"
#include "tests/support/designs.h"
#include "tests/support/files.h"

#include <string>
#include <vector>

namespace reporttest {

// The books file: AUTHOR s20, TITLE s30, YEAR u2, PRICE i4 with 2 places,
// SHELF s4 (upper case), BOUGHT d4; indexes BYAUTHOR (AUTHOR, TITLE) and BYYEAR (YEAR).
inline void writeBooksDesign(const std::string& base) {
    using testdesign::makeField;
    using testdesign::makeIndex;
    Design d;
    d.fields = {makeField("AUTHOR", "Author", 's', 20),   makeField("TITLE", "Title", 's', 30),
                makeField("YEAR", "Year", 'u', 2),        makeField("PRICE", "Price", 'i', 4, '2'),
                makeField("SHELF", "Shelf", 's', 4, 'u'), makeField("BOUGHT", "Bought", 'd', 4)};
    d.fieldCount = static_cast<int16_t>(d.fields.size());
    d.indexes[0] = makeIndex("BYAUTHOR", {1, 2});
    d.indexes[1] = makeIndex("BYYEAR", {3});
    d.indexCount = 2;
    writeDesign(d, base);
}

inline StoreRow book(const std::string& author, const std::string& title, long long year,
                     long long price, const std::string& shelf, long long bought) {
    StoreRow r(6);
    r[0].text = author;
    r[1].text = title;
    r[2].number = year;
    r[3].number = price;
    r[4].text = shelf;
    r[5].number = bought;
    return r;
}

// The fixture: authors on both sides of the range, books before 1950 and on
// another shelf that the example leaves out, a group of six, texts with a
// comma, quotes and characters beyond ASCII.
inline std::vector<StoreRow> books() {
    return {book("Carver", "Cathedral", 1983, 1000, "A1", 20190312),
            book("Adams", "Shores of Light", 1961, 1250, "A1", 20200105),
            book("Adams", "Tide Tables", 1975, 899, "A1", 20210310),
            book("Adams", "Winter Rooms", 1949, 1500, "A1", 20180720),
            book("Böll", "Billiards at Half-Past Nine", 1959, 1100, "A1", 20171101),
            book("Böll", "The \"Clown\", a novel", 1963, 1325, "A1", 20171102),
            book("Böll", "Group Portrait", 1971, 1450, "A2", 20190909),
            book("Carver", "Elephant", 1988, 950, "A1", 20190313),
            book("Carver", "Fires", 1983, 875, "A1", 20190314),
            book("Carver", "Where I'm Calling From", 1988, 1600, "A1", 20190315),
            book("Carver", "Will You Please Be Quiet", 1976, 1200, "A1", 20190316),
            book("Carver", "Beginners", 1981, 1700, "A1", 20190317),
            book("Mann", "Doctor Faustus", 1947, 1800, "A1", 20160201),
            book("Mann", "The Holy Sinner", 1951, 1400, "A1", 20160202),
            book("Miller", "Big Sur", 1957, 1150, "A1", 20150505),
            book("Nabokov", "Pnin", 1957, 1300, "A1", 20140404)};
}

// A lending library beside the books: `members` (NUMBER u2, NAME s20, JOINED
// d4, FEE i4 with 2 places; its index BYNUMBER unique) and `loans` (MEMBER u2,
// TITLE s30, OUT d4; index BYOUT on OUT, TITLE) whose MEMBER refers to a member.
inline void writeLoansDesigns(const std::string& folder, const std::string& loans,
                              const std::string& members) {
    using testdesign::makeField;
    using testdesign::makeIndex;
    Design m;
    m.fields = {makeField("NUMBER", "Member no", 'u', 2), makeField("NAME", "Name", 's', 20),
                makeField("JOINED", "Joined", 'd', 4), makeField("FEE", "Fee", 'i', 4, '2')};
    m.fieldCount = static_cast<int16_t>(m.fields.size());
    m.indexes[0] = makeIndex("BYNUMBER", {1});
    m.indexCount = 1;
    writeDesign(m, folder + "/" + members);
    zkttest::writeText(folder + "/" + members + ".ZKR", "unique BYNUMBER\n");
    Design l;
    l.fields = {makeField("MEMBER", "Member", 'u', 2), makeField("TITLE", "Book", 's', 30),
                makeField("OUT", "Out", 'd', 4)};
    l.fieldCount = static_cast<int16_t>(l.fields.size());
    l.indexes[0] = makeIndex("BYOUT", {3, 2});
    l.indexCount = 1;
    writeDesign(l, folder + "/" + loans);
    zkttest::writeText(folder + "/" + loans + ".ZKR", "refer MEMBER " + members + " BYNUMBER\n");
}

inline StoreRow member(long long number, const std::string& name, long long joined, long long fee) {
    StoreRow r(4);
    r[0].number = number;
    r[1].text = name;
    r[2].number = joined;
    r[3].number = fee;
    return r;
}

inline StoreRow loan(long long member, const std::string& title, long long out) {
    StoreRow r(3);
    r[0].number = member;
    r[1].text = title;
    r[2].number = out;
    return r;
}

// The example report of the README, on the data file `design`.
inline std::string exampleReport(const std::string& design) {
    return "title Books by author\n"
           "from " +
           design +
           " by BYAUTHOR\n"
           "range \"A\" to \"M\"\n"
           "where YEAR >= 1950 and SHELF = \"A1\"\n"
           "columns AUTHOR TITLE YEAR PRICE\n"
           "group AUTHOR\n"
           "total count, sum PRICE, max YEAR\n"
           "page 66\n";
}

} // namespace reporttest
