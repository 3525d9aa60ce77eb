/*
 * Copies argv byte for byte, with no conversion of encoding.
 */
#include "platform/Arguments.h"

namespace vetrano::platform {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace vetrano::platform
