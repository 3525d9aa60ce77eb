#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "pretvoriNP": last year's filed NP GFI form carried into the blank NP GFI form.
class PretvorbaNP : public Mode {
public:
    void start(ModeContext& context) override;

    bool excelima = false;
    std::string inputxls;
    std::string prazanxls;
    std::string prazanxlsxfilezakonverziju = "transferNPprazanxlsx.xlsx";
    std::string inputxlsxfilezakonverziju = "transferNPinputxlsx.xlsx";
    std::string outputxlsxfilezakonverziju = "transferNPoutputxlsx.xlsx";
    std::string outputxls = "transferNPoutput.xls";
};

}  // namespace vetrano
