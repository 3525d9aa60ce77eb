#include <gtest/gtest.h>

#include "xlsx/CellValue.h"
#include "xlsx/DateSerial.h"
#include "xlsx/Errors.h"
#include "xlsx/NumberFormats.h"

using xlsx::CellValue;
using xlsx::DateTime;

TEST(CellValue, WrongKindReadsThrowTypedErrors) {
    const CellValue text = CellValue::text("DA");
    EXPECT_THROW(text.asInteger(), xlsx::WrongType);
    EXPECT_THROW(text.asDate(), xlsx::WrongType);
    EXPECT_THROW(CellValue().asText(), xlsx::WrongType);
    EXPECT_THROW(CellValue::real(1.5).asInteger(), xlsx::WrongType);
    EXPECT_DOUBLE_EQ(CellValue::integer(3).asReal(), 3.0);
    EXPECT_THROW(CellValue::date(DateTime{2023, 2, 29}), xlsx::WrongType);
}

TEST(CellValue, PlainTextForms) {
    EXPECT_EQ(CellValue::integer(2).toString(), "2");
    EXPECT_EQ(CellValue::real(2.0).toString(), "2.0");
    EXPECT_EQ(CellValue::real(13.27).toString(), "13.27");
    EXPECT_EQ(CellValue::text("Bilanca").toString(), "Bilanca");
    EXPECT_EQ(CellValue().toString(), "");
    EXPECT_EQ(CellValue::date(DateTime{2022, 1, 5}).toString(), "05.01.2022");
    EXPECT_EQ(CellValue::formula("SUM(A1:A2)", CellValue::integer(3)).toString(), "=SUM(A1:A2)");
}

TEST(CellValue, FormulaCarriesItsCachedResult) {
    const CellValue f = CellValue::formula("A1*2", CellValue::integer(84));
    EXPECT_FALSE(f.isNumber());
    EXPECT_TRUE(f.result().isNumber());
    EXPECT_EQ(f.result().asInteger(), 84);
    EXPECT_TRUE(CellValue::integer(5).result().isNumber());
}

TEST(DateSerial, BothDateSystemsAndThePhantomLeapDay) {
    using xlsx::detail::fromSerial;
    using xlsx::detail::toSerial;
    const struct {
        DateTime date;
        double serial;
        bool date1904;
    } cases[] = {
        {{2022, 1, 1}, 44562, false}, {{2022, 12, 31}, 44926, false}, {{1900, 1, 1}, 1, false},
        {{1900, 2, 28}, 59, false},   {{1900, 3, 1}, 61, false},      {{1904, 1, 1}, 0, true},
        {{2022, 1, 1}, 43100, true}, {{2021, 2, 28, 12, 30, 0}, 44255.5208333333, false},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(toSerial(c.date, c.date1904), c.serial, 1e-9) << c.serial;
        EXPECT_EQ(fromSerial(c.serial, c.date1904), c.date) << c.serial;
    }
    EXPECT_EQ(fromSerial(60, false), (DateTime{1900, 2, 28}));
    EXPECT_THROW(fromSerial(-1, false), xlsx::WrongType);
}

TEST(NumberFormats, DateIsToldByTheFormatText) {
    using xlsx::detail::isDateFormatCode;
    for (const char* code : {"dd\\.mm\\.yyyy", "[$-409]dd\\.mm\\.yyyy;@", "DD.MM.YYYY", "mm-dd-yy", "[h]:mm:ss",
                             "hh:mm", "[$-41A]d\\.m\\.yy"}) {
        EXPECT_TRUE(isDateFormatCode(code)) << code;
    }
    for (const char* code : {"General", "#,##0.00", "\"Iznos:\" #,##0.00", "[Red]#,##0", "0.00E+00", "@",
                             "\"d\"0", "0;[Red]-0;\"m\"", "_-* #,##0.00\\ \"kn\"_-"}) {
        EXPECT_FALSE(isDateFormatCode(code)) << code;
    }
    EXPECT_TRUE(isDateFormatCode(xlsx::detail::builtinFormatCode(14)));
    EXPECT_FALSE(isDateFormatCode(xlsx::detail::builtinFormatCode(4)));
}
