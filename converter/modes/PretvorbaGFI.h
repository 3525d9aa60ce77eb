#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "pretvoriGFI": last year's filed GFI form carried into this year's blank form.
class PretvorbaGFI : public Mode {
public:
    void start(ModeContext& context) override;

    std::string inputxls;
    std::string predlozakXls;
    std::string inputxlsxfilezakonverziju = "transferGFIinputxlsx.xlsx";
    std::string inputpredlozakXlsx = "predlozakGFIinput.xlsx";
    std::string outputxlsxfilezakonverziju = "transferGFIoutputxlsx.xlsx";
    std::string outputxls = "transferGFIoutput.xls";
    bool excelima = false;
};

}  // namespace vetrano
