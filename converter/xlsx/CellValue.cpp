#include "xlsx/CellValue.h"

#include <charconv>
#include <cstdio>
#include <ostream>

#include "xlsx/Errors.h"

namespace xlsx {

namespace {
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}
}  // namespace

bool DateTime::isValid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
           hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

const char* kindName(CellValue::Kind kind) {
    switch (kind) {
        case CellValue::Kind::Empty: return "empty";
        case CellValue::Kind::Integer: return "integer";
        case CellValue::Kind::Real: return "real";
        case CellValue::Kind::Text: return "text";
        case CellValue::Kind::Boolean: return "boolean";
        case CellValue::Kind::Date: return "date";
        case CellValue::Kind::Formula: return "formula";
    }
    return "unknown";
}

std::string formatReal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

CellValue CellValue::integer(std::int64_t value) { return CellValue(Data(value)); }
CellValue CellValue::real(double value) { return CellValue(Data(value)); }
CellValue CellValue::text(std::string value) { return CellValue(Data(std::move(value))); }
CellValue CellValue::boolean(bool value) { return CellValue(Data(value)); }

CellValue CellValue::date(const DateTime& value) {
    if (!value.isValid()) throw WrongType("not a valid calendar date");
    return CellValue(Data(value));
}

CellValue CellValue::formula(std::string expression, CellValue cachedResult) {
    if (cachedResult.kind() == Kind::Formula) cachedResult = cachedResult.result();
    return CellValue(Data(Formula{std::move(expression), std::make_shared<const CellValue>(std::move(cachedResult))}));
}

CellValue::Kind CellValue::kind() const { return static_cast<Kind>(data_.index()); }

namespace {
[[noreturn]] void wrongType(CellValue::Kind wanted, CellValue::Kind held) {
    throw WrongType(std::string("cell holds ") + kindName(held) + ", not " + kindName(wanted));
}
}  // namespace

std::int64_t CellValue::asInteger() const {
    if (const auto* v = std::get_if<std::int64_t>(&data_)) return *v;
    wrongType(Kind::Integer, kind());
}

double CellValue::asReal() const {
    if (const auto* v = std::get_if<double>(&data_)) return *v;
    if (const auto* v = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*v);
    wrongType(Kind::Real, kind());
}

const std::string& CellValue::asText() const {
    if (const auto* v = std::get_if<std::string>(&data_)) return *v;
    wrongType(Kind::Text, kind());
}

bool CellValue::asBoolean() const {
    if (const auto* v = std::get_if<bool>(&data_)) return *v;
    wrongType(Kind::Boolean, kind());
}

const DateTime& CellValue::asDate() const {
    if (const auto* v = std::get_if<DateTime>(&data_)) return *v;
    wrongType(Kind::Date, kind());
}

const std::string& CellValue::formulaText() const {
    if (const auto* v = std::get_if<Formula>(&data_)) return v->expression;
    wrongType(Kind::Formula, kind());
}

const CellValue& CellValue::result() const {
    if (const auto* v = std::get_if<Formula>(&data_)) return *v->cached;
    return *this;
}

std::string CellValue::toString() const {
    switch (kind()) {
        case Kind::Empty: return "";
        case Kind::Integer: return std::to_string(std::get<std::int64_t>(data_));
        case Kind::Real: return formatReal(std::get<double>(data_));
        case Kind::Text: return std::get<std::string>(data_);
        case Kind::Boolean: return std::get<bool>(data_) ? "true" : "false";
        case Kind::Date: {
            const DateTime& d = std::get<DateTime>(data_);
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", d.day, d.month, d.year);
            return buffer;
        }
        case Kind::Formula: return "=" + std::get<Formula>(data_).expression;
    }
    return "";
}

bool operator==(const CellValue& a, const CellValue& b) {
    return a.data_ == b.data_;
}

}  // namespace xlsx

namespace xlsx {

std::ostream& operator<<(std::ostream& out, const CellValue& value) {
    return out << kindName(value.kind()) << "(" << value.toString() << ")";
}

std::ostream& operator<<(std::ostream& out, const DateTime& value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", value.year, value.month, value.day, value.hour,
                  value.minute, value.second);
    return out << buffer;
}

}  // namespace xlsx
