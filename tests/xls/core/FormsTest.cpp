// The native reader against the office path: every bundled form and every
// fixture LibreOffice can read, cell for cell, as the modes see the values.
#include <gtest/gtest.h>

#include "OfficeComparison.h"

namespace {

class BundledForm : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledForm, ReadsEveryCellAsLibreOfficeDoes) {
    const std::string form = testsupport::examplePath(GetParam()).string();
    const xls::Book book = xls::Book::read(testsupport::readFile(form));
    std::size_t cells = 0;
    for (const xls::Sheet& sheet : book.sheets()) cells += sheet.cells.size();
    EXPECT_GT(cells, 1000u) << "the form's cells were not read";
    xlstest::expectSameAsOffice(form);
}

INSTANTIATE_TEST_SUITE_P(Forms, BundledForm,
                         ::testing::Values("gfi/GFI-2022-prethodna.xls", "gfi/GFI-2023-prazan.xls",
                                           "np/NP-2022-prethodna.xls", "np/NP-2023-prazan.xls",
                                           "gfi-stari/GFI-stari-2022.xls"));

class Fixture : public ::testing::TestWithParam<const char*> {};

TEST_P(Fixture, ReadsEveryCellAsLibreOfficeDoes) {
    xlstest::expectSameAsOffice(std::string(VETRANO_XLS_FIXTURES) + "/" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Fixture,
                         ::testing::Values("numbers.xls", "mulrk-mulblank.xls", "shared-formulas.xls",
                                           "formula-results.xls", "date1904.xls", "strings.xls",
                                           "index-dbcell.xls"));

}  // namespace
