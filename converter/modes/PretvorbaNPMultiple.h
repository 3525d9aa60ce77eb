#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Mode.h"
#include "izvjesce/IzvjesceHtml.h"
#include "modes/IshodObrasca.h"

namespace vetrano::office {
class FormatBridge;
}

namespace vetrano {

// "pretvoriNPMultiple": every listed NP GFI form carried into the same blank
// form through one office instance for the whole list.
class PretvorbaNPMultiple : public Mode {
public:
    explicit PretvorbaNPMultiple(const office::BridgeProfile& profile) : profil(profile) {}
    void start(ModeContext& context) override;

    office::BridgeProfile profil;
    std::vector<std::string> inputxlslist;
    std::string inputxls;
    std::string prazanxls;
    std::optional<std::string> outputfolder;
    std::string prazanxlsxfilezakonverziju = profil.workingCopies.at(1);
    std::string inputxlsxfilezakonverziju = profil.workingCopies.at(0);
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    bool excelima = false;
    // One per listed form, in list order.
    std::vector<IshodObrasca> ishodi;
    // The batch index's lines, when the run writes reports.
    std::vector<izvjesce::StavkaKazala> stavkeKazala;

private:
    IshodObrasca convertOne(ModeContext& context, office::FormatBridge& bridge, const std::string& filepath);
    void ukloniRadne(ModeContext& context);
};

}  // namespace vetrano
