#pragma once

#include <exception>
#include <string>

#include "cli/Output.h"

namespace vetrano {

// A failure as the user reads it: in Croatian, naming the file it concerns
// and the cause. A mode's own failure keeps its text, empty included.
std::string opisNeuspjeha(const std::exception& failure);

// The failure description of a step: an error line with opisNeuspjeha; a
// mode's own failure keeps its plain line, the empty one included.
void ispisiOpis(Output& out, const std::exception& failure);

}  // namespace vetrano
