#pragma once

#include <exception>
#include <optional>
#include <string>

namespace vetrano::office {

// A failure of the office applications, or of the file system and working
// folder beneath them, as the user reads it: in Croatian, naming the file it
// concerns and the cause. None for a failure of another kind.
std::optional<std::string> describeForUser(const std::exception& failure);

}  // namespace vetrano::office
