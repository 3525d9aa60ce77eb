// The native reader against the office path: every bundled form read both
// ways, cell for cell, as the modes would see the values.
#include <gtest/gtest.h>

#include <algorithm>

#include "Office.h"
#include "TempDir.h"
#include "xls/core/Book.h"
#include "xlsx/Workbook.h"

namespace {

using testsupport::TempDir;

class BundledForm : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledForm, ReadsEveryCellAsLibreOfficeDoes) {
    const std::string form = testsupport::examplePath(GetParam()).string();
    const xls::Book book = xls::Book::read(testsupport::readFile(form));

    TempDir out;
    const std::string converted = testsupport::convertWithLibreOffice(form, "xlsx", out.path());
    ASSERT_FALSE(converted.empty()) << "LibreOffice did not convert " << form;
    xlsx::Workbook office = xlsx::Workbook::open(converted);

    std::vector<std::string> nativeNames;
    for (const xls::Sheet& sheet : book.sheets()) nativeNames.push_back(sheet.name);
    ASSERT_EQ(nativeNames, office.sheetNames());
    EXPECT_EQ(book.date1904(), office.usesDate1904());

    int compared = 0;
    for (const xls::Sheet& sheet : book.sheets()) {
        xlsx::Worksheet& officeSheet = office.sheet(sheet.name);
        int lastRow = 0;
        int lastColumn = 0;
        for (const xls::Cell& cell : sheet.cells) {
            lastRow = std::max(lastRow, cell.row);
            lastColumn = std::max(lastColumn, cell.column);
        }
        // A margin around the last record shows cells the office path has and we do not.
        for (int row = 0; row <= lastRow + 5; ++row) {
            for (int column = 0; column <= lastColumn + 3; ++column) {
                const xls::Cell* cell = sheet.cell(row, column);
                const xlsx::CellValue expected = officeSheet.cell(row + 1, column + 1);
                if (!cell) {
                    EXPECT_TRUE(expected.isEmpty()) << sheet.name << " row " << row + 1 << " column " << column + 1 << ": " << expected;
                    continue;
                }
                const xlsx::CellValue native = xls::officeValue(*cell, book.date1904());
                EXPECT_EQ(cell->formula.has_value(), expected.kind() == xlsx::CellValue::Kind::Formula)
                    << sheet.name << " row " << row + 1 << " column " << column + 1;
                EXPECT_EQ(native, expected.result()) << sheet.name << " row " << row + 1 << " column " << column + 1;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100) << "the form's cells were not read";
}

INSTANTIATE_TEST_SUITE_P(Forms, BundledForm,
                         ::testing::Values("gfi/GFI-2022-prethodna.xls", "gfi/GFI-2023-prazan.xls",
                                           "np/NP-2022-prethodna.xls", "np/NP-2023-prazan.xls",
                                           "gfi-stari/GFI-stari-2022.xls"));

}  // namespace
