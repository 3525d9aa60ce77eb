#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Output.h"

namespace vetrano {

// What a mode is given to do its job: the command line it reads its flags
// from and the output it reports on.
struct ModeContext {
    const CommandLine& args;
    Output& out;
};

// One job of the converter, selected by -mode. A mode reports every failure
// through its lines and never lets one escape.
class Mode {
public:
    virtual ~Mode() = default;
    virtual void start(ModeContext& context) = 0;
};

struct ModeEntry {
    std::string name;
    // Empty while the mode's class is not part of this build.
    std::function<std::unique_ptr<Mode>()> create;
};

}  // namespace vetrano
