#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "pretvoriGFI": last year's filed GFI form carried into this year's blank form.
class PretvorbaGFI : public Mode {
public:
    explicit PretvorbaGFI(const office::BridgeProfile& profile) : profil(profile) {}
    void start(ModeContext& context) override;

    office::BridgeProfile profil;
    std::string inputxls;
    std::string predlozakXls;
    std::string inputxlsxfilezakonverziju = profil.workingCopies.at(0);
    std::string inputpredlozakXlsx = profil.workingCopies.at(1);
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    std::string outputxls = profil.defaultOutput;
    bool excelima = false;
};

}  // namespace vetrano
