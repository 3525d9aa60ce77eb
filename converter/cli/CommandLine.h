#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vetrano {

// The converter's command line, the program's own path first. A flag is a
// token equal to its name; its value is the token after its first occurrence,
// taken as it is, even when it begins with "-" or is empty.
class CommandLine {
public:
    explicit CommandLine(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

    bool has(std::string_view flag) const;
    // No value when the flag is absent or is the last token.
    std::optional<std::string> value(std::string_view flag) const;
    const std::vector<std::string>& tokens() const { return tokens_; }

private:
    std::vector<std::string> tokens_;
};

}  // namespace vetrano
