#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Mode.h"

namespace vetrano::office {
class FormatBridge;
}

namespace vetrano {

// "pretvoriGFIMultiple": every listed GFI form carried into the same blank form,
// each result written to its place before the next form starts.
class PretvorbaGFIMultiple : public Mode {
public:
    void start(ModeContext& context) override;

    std::vector<std::string> inputxlslist;
    std::string inputxls;
    std::string predlozakXls;
    std::optional<std::string> outputfolder;
    std::string outputxlsxfilezakonverziju = "transferGFIoutputxlsx.xlsx";
    bool excelima = false;

private:
    void convertOne(ModeContext& context, office::FormatBridge& bridge, const std::string& filepath);
};

}  // namespace vetrano
