#include <gtest/gtest.h>

#include "xlsx/FormulaShift.h"

using xlsx::detail::shiftFormula;

TEST(FormulaShift, MovesRelativeReferencesOnly) {
    const struct {
        const char* formula;
        int rows;
        int columns;
        const char* expected;
    } cases[] = {
        {"A1*2+$A$1", 1, 0, "A2*2+$A$1"},
        {"SUM(I12:I17)", 2, 1, "SUM(J14:J19)"},
        {"A$1+$A1", 3, 3, "D$1+$A4"},
        {"LOG10(A1)", 1, 0, "LOG10(A2)"},
        {"\"A1\"&A1", 1, 0, "\"A1\"&A2"},
        {"'Plan A1'!A1+'It''s'!B2", 1, 0, "'Plan A1'!A2+'It''s'!B3"},
        {"Sheet1!B2", 0, 1, "Sheet1!C2"},
        {"SUM(A:A)+SUM(1:1)", 1, 1, "SUM(B:B)+SUM(2:2)"},
        {"A1-1.5E3+E3", 1, 0, "A2-1.5E3+E4"},
        {"TRUE+Tablica[Iznos]+A1", 1, 0, "TRUE+Tablica[Iznos]+A2"},
        {"A1", -1, 0, "#REF!"},
        {"A1+B2", 0, -1, "#REF!+A2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shiftFormula(c.formula, c.rows, c.columns), c.expected) << c.formula;
    }
}
