#include "xls/formula/Value.h"

#include <cstring>
#include <iomanip>
#include <ostream>

namespace xls::formula {

const char* errorText(ErrorCode code) {
    switch (code) {
        case ErrorCode::Null: return "#NULL!";
        case ErrorCode::Div0: return "#DIV/0!";
        case ErrorCode::Value: return "#VALUE!";
        case ErrorCode::Ref: return "#REF!";
        case ErrorCode::Name: return "#NAME?";
        case ErrorCode::Num: return "#NUM!";
        case ErrorCode::NA: return "#N/A";
    }
    return "#N/A";
}

bool isErrorCode(std::uint8_t code) {
    switch (code) {
        case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: return true;
        default: return false;
    }
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    if (a.isNumber()) {
        const double x = a.asNumber();
        const double y = b.asNumber();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a.data_ == b.data_;
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Empty: return out << "(empty)";
        case Value::Kind::Number: return out << std::setprecision(17) << value.asNumber();
        case Value::Kind::Text: return out << '"' << value.asText() << '"';
        case Value::Kind::Boolean: return out << (value.asBoolean() ? "TRUE" : "FALSE");
        case Value::Kind::Error: return out << errorText(value.asError());
    }
    return out;
}

}  // namespace xls::formula
