#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace xls::formula {

// A formula text this compiler does not turn into tokens: a reference to
// another sheet or workbook, a name, a text or array constant, or a function
// it does not know. what() says which, in Croatian.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The BIFF8 tokens (rgce) of a formula written as the office path shows it,
// without its "=": numbers, references and areas of the formula's own sheet
// ("A1", "$B$2", "C3:D9"), the arithmetic and comparison operators, unary
// minus and plus, percent, parentheses and calls of the built-in functions.
std::vector<std::uint8_t> compile(std::string_view text);

}  // namespace xls::formula
