#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/Mode.h"

namespace vetrano::office {
class FormatBridge;
}

namespace vetrano {

// "pretvoriNPMultiple": every listed NP GFI form carried into the same blank
// form through one office instance for the whole list.
class PretvorbaNPMultiple : public Mode {
public:
    void start(ModeContext& context) override;

    std::vector<std::string> inputxlslist;
    std::string inputxls;
    std::string prazanxls;
    std::optional<std::string> outputfolder;
    std::string prazanxlsxfilezakonverziju = "transferNPprazanxlsx.xlsx";
    std::string inputxlsxfilezakonverziju = "transferNPinputxlsx.xlsx";
    std::string outputxlsxfilezakonverziju = "transferNPoutputxlsx.xlsx";
    bool excelima = false;

private:
    void convertOne(ModeContext& context, office::FormatBridge& bridge, const std::string& filepath);
    void ukloniRadne(ModeContext& context);
};

}  // namespace vetrano
