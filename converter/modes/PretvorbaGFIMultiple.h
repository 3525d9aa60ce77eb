#pragma once

#include <memory>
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

// "pretvoriGFIMultiple": every listed GFI form carried into the same blank form,
// each result written to its place before the next form starts.
class PretvorbaGFIMultiple : public Mode {
public:
    explicit PretvorbaGFIMultiple(const office::BridgeProfile& profile) : profil(profile) {}
    void start(ModeContext& context) override;

    office::BridgeProfile profil;
    std::vector<std::string> inputxlslist;
    std::string inputxls;
    std::string predlozakXls;
    std::optional<std::string> outputfolder;
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    bool excelima = false;
    // One per listed form, in list order.
    std::vector<IshodObrasca> ishodi;
    // The batch index's lines, when the run writes reports.
    std::vector<izvjesce::StavkaKazala> stavkeKazala;

private:
    IshodObrasca convertOne(ModeContext& context, office::FormatBridge& bridge, const std::string& filepath);
};

}  // namespace vetrano
