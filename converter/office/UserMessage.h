#pragma once

#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace vetrano::office {

// A failure of the office layer as the user reads it: in Croatian, naming the
// file it concerns and the cause. None for a failure of another kind.
std::optional<std::string> describeForUser(const std::exception& failure);

// The cause behind a system error, in Croatian.
std::string causeForUser(const std::error_code& code);

}  // namespace vetrano::office
