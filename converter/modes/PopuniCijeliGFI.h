#pragma once

#include <string>
#include <vector>

#include "cli/Mode.h"
#include "records/RefStrOpis.h"

namespace vetrano {

// What a fill mode holds for its run. The two fill modes each hold their own.
struct PopunjavanjeGFI {
    explicit PopunjavanjeGFI(const office::BridgeProfile& profile) : profil(profile) {}

    office::BridgeProfile profil;
    std::vector<SkupinaOpis> lista_skupina;
    std::string inputxlsxfilezakonverziju = profil.workingCopies.at(0);
    std::string outputxlsxfilezakonverziju = profil.workingResult;
    std::string outputxls = profil.defaultOutput;
    std::string refstrfile;
    std::string bilancafile;
    std::string rdgfile;
    std::string dodatnifile;
    std::string inputxls;
    bool excelima = false;
};

// "popuni": a blank GFI form filled from the header-data file and the three
// CSV exports of the accounting program.
class PopuniCijeliGFI : public Mode {
public:
    explicit PopuniCijeliGFI(const office::BridgeProfile& profile) : polja(profile) {}
    void start(ModeContext& context) override;

    PopunjavanjeGFI polja;
};

// "popuniUzPrethodno": the current-year amounts of the three exports written
// into a form whose previous year and header are already filled. It reads no
// header data, so its list of groups and its header-data path stay empty.
class PopuniCijeliGFIUzPrethodno : public Mode {
public:
    explicit PopuniCijeliGFIUzPrethodno(const office::BridgeProfile& profile) : polja(profile) {}
    void start(ModeContext& context) override;

    PopunjavanjeGFI polja;
};

}  // namespace vetrano
