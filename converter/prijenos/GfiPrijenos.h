#pragma once

#include <string>
#include <vector>

#include "base/Output.h"
#include "records/SheetZaPopunjavanje.h"
#include "workbook/Workbook.h"

namespace vetrano {

// Last year's GFI form and the new blank form, open with their four sheets.
struct GfiObrasci {
    std::unique_ptr<workbook::Workbook> workbook;
    std::unique_ptr<workbook::Workbook> workbookPrazno;

    // Throws when a working copy cannot be opened or lacks one of the sheets.
    static GfiObrasci otvori(const std::string& stari, const std::string& prazni);
};

// Opens a GFI working copy and checks its sheets "RefStr", "Bilanca", "RDG", "Dodatni".
std::unique_ptr<workbook::Workbook> otvoriGfi(const std::string& path);

// The year carried over: every current-year amount of the old form, in euro,
// into the previous-year column of the new one, the header moved on, and the
// result saved as the working result. Gives the rows of the three amount sheets.
// Throws RasporedSeRazlikuje, before anything is written, when the two forms
// do not name the same AOP line on every row.
std::vector<PrenesenRedak> prenesiGfiUNoviObrazac(GfiObrasci& obrasci, Output& out,
                                                  const std::string& outputxlsxfilezakonverziju);

}  // namespace vetrano
