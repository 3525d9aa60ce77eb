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
    PopuniCijeliGFI() : PopuniCijeliGFI(false) {}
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

protected:
    // The fill of the current year only, into a form that already holds the
    // previous year ("popuniUzPrethodno").
    explicit PopuniCijeliGFI(bool samoTekuca) : samoTekuca_(samoTekuca) {}

private:
    const bool samoTekuca_;
};

// "popuniUzPrethodno": the current-year amounts of the three exports written
// into a form whose previous year and header are already filled.
class PopuniCijeliGFIUzPrethodno : public PopuniCijeliGFI {
public:
    PopuniCijeliGFIUzPrethodno() : PopuniCijeliGFI(true) {}
};

}  // namespace vetrano
