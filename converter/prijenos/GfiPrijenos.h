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
};

// An open GFI form, once it is known to have its sheets "RefStr", "Bilanca",
// "RDG" and "Dodatni"; throws xlsx::SheetNotFound for one it lacks.
std::unique_ptr<workbook::Workbook> provjeriGfi(std::unique_ptr<workbook::Workbook> book);

// The year carried over: every current-year amount of the old form, in euro,
// into the previous-year column of the new one, the header moved on, and the
// result saved as the working result. Gives the rows of the three amount sheets.
// Throws RasporedSeRazlikuje, before anything is written, when the two forms
// do not name the same AOP line on every row.
std::vector<PrenesenRedak> prenesiGfiUNoviObrazac(GfiObrasci& obrasci, Output& out,
                                                  const std::string& outputxlsxfilezakonverziju);

}  // namespace vetrano
