#pragma once

#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace vetrano::base {

// A failure of the file system or of the working folder as the user reads it:
// in Croatian, naming the file it concerns and the cause. None for a failure
// of another kind.
std::optional<std::string> describeForUser(const std::exception& failure);

// The cause behind a system error, in Croatian: a text of ours, else the
// system's own description with its number.
std::string causeForUser(const std::error_code& code);
// The same for an operation in `folder`: a full disk names the folder, so that
// the user knows which disk to clear.
std::string causeForUser(const std::error_code& code, const std::string& folder);

}  // namespace vetrano::base
