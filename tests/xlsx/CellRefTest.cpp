#include <gtest/gtest.h>

#include "xlsx/CellRef.h"
#include "xlsx/Errors.h"

using xlsx::BadReference;
using xlsx::CellRef;

TEST(CellRef, ParsesReferencesUpToTheSheetsEdge) {
    const struct {
        const char* text;
        int row;
        int column;
    } cases[] = {{"C4", 4, 3}, {"$AB$12", 12, 28}, {"a1", 1, 1}, {"XFD1048576", 1048576, 16384}, {"Z9", 9, 26},
                 {"AA1", 1, 27}};
    for (const auto& c : cases) {
        const CellRef ref = CellRef::parse(c.text);
        EXPECT_EQ(ref.row, c.row) << c.text;
        EXPECT_EQ(ref.column, c.column) << c.text;
    }
    EXPECT_EQ(CellRef::parse("AB12").toA1(), "AB12");
    EXPECT_EQ(CellRef::at(1048576, 16384).toA1(), "XFD1048576");
}

TEST(CellRef, RefusesWhatNamesNoCell) {
    for (const char* text : {"C0", "ZZZZ1", "XFE1", "A1048577", "", "4C", "A-1", "A1B", "$", "A 1", "A99999999"}) {
        EXPECT_THROW(CellRef::parse(text), BadReference) << text;
    }
    EXPECT_THROW(CellRef::at(0, 1), BadReference);
    EXPECT_THROW(CellRef::at(1, 16385), BadReference);
}
