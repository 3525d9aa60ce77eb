#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace xlsx {

// A calendar date with a time of day, as a cell shows it; independent of the
// workbook's date system, which only matters when it is stored.
struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool isValid() const;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// One cell's content: empty, integer, real, text, boolean, date or formula.
// Reading a kind the value does not hold throws WrongType.
class CellValue {
public:
    enum class Kind { Empty, Integer, Real, Text, Boolean, Date, Formula };

    CellValue() = default;
    static CellValue integer(std::int64_t value);
    static CellValue real(double value);
    static CellValue text(std::string value);
    static CellValue boolean(bool value);
    static CellValue date(const DateTime& value);
    // A formula without its leading "=". The cached result is what the workbook
    // last computed; it is never written back.
    static CellValue formula(std::string expression, CellValue cachedResult = {});

    Kind kind() const;
    bool isEmpty() const { return kind() == Kind::Empty; }
    // Integers and reals are numbers; dates, texts, booleans and formulas are not.
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Real; }

    std::int64_t asInteger() const;
    double asReal() const;  // an integer reads as a real too
    const std::string& asText() const;
    bool asBoolean() const;
    const DateTime& asDate() const;
    const std::string& formulaText() const;
    // For a formula its cached result (empty when there is none); otherwise the value itself.
    const CellValue& result() const;

    // The plain text form used in messages: integers as digits, reals with a
    // decimal point, texts as they are, dates as dd.mm.yyyy, formulas with "=".
    std::string toString() const;

    friend bool operator==(const CellValue& a, const CellValue& b);

private:
    struct Formula {
        std::string expression;
        std::shared_ptr<const CellValue> cached;
        bool operator==(const Formula& other) const { return expression == other.expression; }
    };
    using Data = std::variant<std::monostate, std::int64_t, double, std::string, bool, DateTime, Formula>;
    explicit CellValue(Data data) : data_(std::move(data)) {}

    Data data_;
};

const char* kindName(CellValue::Kind kind);
std::ostream& operator<<(std::ostream& out, const CellValue& value);
std::ostream& operator<<(std::ostream& out, const DateTime& value);

// The shortest text that reads back as the same double, always with a decimal
// point or an exponent so that it is never mistaken for an integer.
std::string formatReal(double value);

}  // namespace xlsx
