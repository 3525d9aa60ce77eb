#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "pretvoriNP": last year's filed NP GFI form carried into the blank NP GFI form.
class PretvorbaNP : public Mode {
public:
    explicit PretvorbaNP(const office::BridgeProfile& profile) : profil(profile) {}
    void start(ModeContext& context) override;

    office::BridgeProfile profil;
    bool excelima = false;
    std::string inputxls;
    std::string prazanxls;
    std::string prazanxlsxfilezakonverziju = profil.workingCopies.at(1);
    std::string inputxlsxfilezakonverziju = profil.workingCopies.at(0);
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    std::string outputxls = profil.defaultOutput;
};

}  // namespace vetrano
