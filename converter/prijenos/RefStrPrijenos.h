#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/Output.h"
#include "workbook/Workbook.h"

namespace vetrano {

// A date cannot move on by a year (29 February), or a cell that must hold a
// date or a year does not.
class PrijenosNemoguc : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The same day one year on; throws PrijenosNemoguc for 29 February.
xlsx::DateTime godinuKasnije(const xlsx::DateTime& date);

// The report year of a GFI form: F12 when it holds a whole number, else the
// year of the period's end in F4; none when neither tells it.
std::optional<std::int64_t> godinaGfiObrasca(const workbook::Sheet& refStr);
// The report year of an NP GFI form: the year of the period's end in G5.
std::optional<std::int64_t> godinaNpObrasca(const workbook::Sheet& refStr);

// The GFI header carried from last year's RefStr into the new form's: the
// description copied, the period and report year moved on, and last year's
// staff and month counts into the previous-year fields.
void prebaciGodinuZaOpisPoduzecaGFIUzNoviObrazac(const workbook::Sheet& sheet, workbook::Sheet& sheetPrazno);

// The same inside one form, without the copy.
void prebaciGodinuZaOpisPoduzecaGFI(workbook::Sheet& sheet);

// The NP GFI header: period moved on, the date of the run, seventeen cells
// copied and the chosen period. The batch empties J15 first, so that a form
// without a chosen period never keeps the blank form's.
void prebaciGodinuZaOpisPoduzecaNP(const workbook::Sheet& sheetOld, workbook::Sheet& sheetNew,
                                   const xlsx::DateTime& danas, const std::optional<std::string>& razdoblje,
                                   bool isprazniRazdoblje, Output& out);

}  // namespace vetrano
