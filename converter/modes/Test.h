#pragma once

#include <string>

#include "cli/Mode.h"

namespace vetrano {

// "test": one GFI form of the older layout moved on by a year inside itself,
// without euro conversion; the input is never replaced.
class Test : public Mode {
public:
    void start(ModeContext& context) override;

    std::string inputxls;
    std::string inputxlsxfilezakonverziju = "transferGFIinputxlsx.xlsx";
    std::string outputxlsxfilezakonverziju = "transferGFIoutputX.xlsx";
    std::string outputxls = "transferGFIoutput.xls";
};

}  // namespace vetrano
