#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "test": one GFI form of the older layout moved on by a year inside itself,
// without euro conversion; the input is never replaced.
class Test : public Mode {
public:
    explicit Test(const office::BridgeProfile& profile) : profil(profile) {}
    void start(ModeContext& context) override;

    office::BridgeProfile profil;
    std::string inputxls;
    std::string inputxlsxfilezakonverziju = profil.workingCopies.at(0);
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    std::string outputxls = profil.defaultOutput;
};

}  // namespace vetrano
