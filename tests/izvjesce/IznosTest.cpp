/*
 * Checks amounts as text and as whole cents on the same values, so that both round alike. Ties are
 * judged on the stored double, not on the decimal as written.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "izvjesce/Iznos.h"

using namespace vetrano::izvjesce;

TEST(Iznos, ThousandsDotsDecimalCommaAndTheConversionsRounding) {
    const struct {
        double iznos;
        const char* prikaz;
        std::int64_t centi;
    } cases[] = {
        {0, "0,00", 0},
        {-0.0, "0,00", 0},
        {1234.56, "1.234,56", 123456},
        {-1234.5, "-1.234,50", -123450},
        {1234567.891, "1.234.567,89", 123456789},
        {999.995, "1.000,00", 100000},  // the stored double lies just above the half
        {100, "100,00", 10000},
        {123456789012.34, "123.456.789.012,34", 12345678901234},
        {0.005, "0,01", 1},   // 0.005000000000000000104...
        {0.015, "0,01", 1},   // 0.014999999999999999444...
        {0.125, "0,12", 12},  // an exact tie goes to the even cent
        {0.375, "0,38", 38},
        {-0.005, "-0,01", -1},
        {-0.004, "0,00", 0},  // no "-0,00"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatirajIznos(c.iznos), c.prikaz) << c.iznos;
        EXPECT_EQ(uCente(c.iznos), c.centi) << c.iznos;
    }
    EXPECT_EQ(formatirajBroj(7.5345, 4), "7,5345");
    // 1e17 would be 1e19 cents, above the 64-bit limit of about 9.22e18.
    EXPECT_THROW(uCente(1e17), std::out_of_range);
}

// The last digit picks the form: 1 and 21 take "cent", 2 to 4 and 22 "centa". Numbers such as 11,
// 12 and 111 take "centi" all the same, and zero has no sign.
TEST(Iznos, CentsInWordsTakeTheCroatianPlural) {
    const struct {
        std::int64_t centi;
        const char* opis;
    } cases[] = {
        {1, "+1 cent"},    {-2, "-2 centa"}, {4, "+4 centa"},    {5, "+5 centi"},     {11, "+11 centi"},
        {12, "+12 centi"}, {21, "+21 cent"}, {-22, "-22 centa"}, {111, "+111 centi"}, {0, "0 centi"},
    };
    for (const auto& c : cases) EXPECT_EQ(opisCenti(c.centi), c.opis) << c.centi;
}
