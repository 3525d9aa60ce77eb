#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Mode.h"
#include "izvjesce/IzvjesceHtml.h"
#include "modes/IshodObrasca.h"
#include "modes/ObradaPopisa.h"

namespace vetrano::office {
class FormatBridge;
}

namespace vetrano {

// "pretvoriNPMultiple": every listed NP GFI form carried into the same blank
// form through one office instance for the whole list, or several side by side.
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
    // Every form of the list, on `instanci` LibreOffice instances side by side
    // when the run has them, one after another otherwise.
    void pretvoriSve(ModeContext& context, office::FormatBridge& bridge, std::size_t instanci);
    // One form; it touches nothing of this object, so that forms can be
    // converted side by side.
    ObradenObrazac convertOne(ModeContext& context, office::FormatBridge& bridge, const std::string& filepath) const;
    void ukloniRadne(ModeContext& context);
};

}  // namespace vetrano
