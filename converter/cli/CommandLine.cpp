/*
 * Finds flags by scanning the tokens from the front, so a token that serves as another flag's
 * value matches just as well.
 */
#include "cli/CommandLine.h"

#include <algorithm>

namespace vetrano {

bool CommandLine::has(std::string_view flag) const {
    return std::find(tokens_.begin(), tokens_.end(), flag) != tokens_.end();
}

std::optional<std::string> CommandLine::value(std::string_view flag) const {
    const auto it = std::find(tokens_.begin(), tokens_.end(), flag);
    if (it == tokens_.end() || it + 1 == tokens_.end()) return std::nullopt;
    return *(it + 1);
}

}  // namespace vetrano
