#include "platform/Console.h"

namespace vetrano::platform {

// Terminals here take UTF-8 as it is.
void prepareConsole() {}

}  // namespace vetrano::platform
