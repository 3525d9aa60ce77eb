#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>

namespace xls::formula {

// The error values a cell can hold, with the codes BIFF8 stores for them.
enum class ErrorCode : std::uint8_t {
    Null = 0x00,
    Div0 = 0x07,
    Value = 0x0F,
    Ref = 0x17,
    Name = 0x1D,
    Num = 0x24,
    NA = 0x2A,
};

// The text Excel shows for the error, such as "#DIV/0!"; an unknown code shows as "#N/A".
const char* errorText(ErrorCode code);
// Whether a stored byte is one of the codes above.
bool isErrorCode(std::uint8_t code);

// What a cell or a formula yields: nothing, a number, a text, a boolean or an error.
class Value {
public:
    enum class Kind { Empty, Number, Text, Boolean, Error };

    Value() = default;
    static Value number(double v) { return Value(Data(v)); }
    static Value text(std::string v) { return Value(Data(std::move(v))); }
    static Value boolean(bool v) { return Value(Data(v)); }
    static Value error(ErrorCode v) { return Value(Data(v)); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isError() const { return kind() == Kind::Error; }

    // Each throws std::bad_variant_access when the value holds another kind.
    double asNumber() const { return std::get<double>(data_); }
    const std::string& asText() const { return std::get<std::string>(data_); }
    bool asBoolean() const { return std::get<bool>(data_); }
    ErrorCode asError() const { return std::get<ErrorCode>(data_); }

    // Numbers compare by their bits, so that a recalculated result that
    // differs in the last place counts as changed and is written again.
    friend bool operator==(const Value& a, const Value& b);

private:
    using Data = std::variant<std::monostate, double, std::string, bool, ErrorCode>;
    explicit Value(Data data) : data_(std::move(data)) {}
    Data data_;
};

std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace xls::formula
