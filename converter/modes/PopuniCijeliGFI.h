#pragma once

#include <string>
#include <vector>

#include "cli/Mode.h"
#include "records/RefStrOpis.h"

namespace vetrano {

// "popuni": a blank GFI form filled from the header-data file and the three
// CSV exports of the accounting program.
class PopuniCijeliGFI : public Mode {
public:
    void start(ModeContext& context) override;

    std::vector<SkupinaOpis> lista_skupina;
    std::string inputxlsxfilezakonverziju = "popuniGFIinputxlsx.xlsx";
    std::string outputxlsxfilezakonverziju = "popuniGFIoutputxlsx.xlsx";
    std::string outputxls = "popuniGFIoutput.xls";
    std::string refstrfile;
    std::string bilancafile;
    std::string rdgfile;
    std::string dodatnifile;
    std::string inputxls;
    bool excelima = false;
};

// "popuniUzPrethodno": the current-year amounts of the three exports written
// into a form whose previous year and header are already filled. It reads no
// header data, so its list of groups and its header-data path stay empty.
class PopuniCijeliGFIUzPrethodno : public Mode {
public:
    void start(ModeContext& context) override;

    std::vector<SkupinaOpis> lista_skupina;
    std::string inputxlsxfilezakonverziju = "popuniGFIinputxlsx.xlsx";
    std::string outputxlsxfilezakonverziju = "popuniGFIoutputxlsx.xlsx";
    std::string outputxls = "popuniGFIoutput.xls";
    std::string refstrfile;
    std::string bilancafile;
    std::string rdgfile;
    std::string dodatnifile;
    std::string inputxls;
    bool excelima = false;
};

}  // namespace vetrano
