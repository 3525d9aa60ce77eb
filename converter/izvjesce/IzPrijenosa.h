#pragma once

#include <vector>

#include "izvjesce/Izvjesce.h"
#include "records/SheetZaPopunjavanje.h"

namespace vetrano::izvjesce {

// The report's lines of one sheet from the rows its carry-over walk visited:
// a row whose AOP mark is one of the sheet's sum marks becomes a sum line (its
// totals left to izracunajZbrojeve), a row without a mark is no line. Only
// numbers count as amounts; a formula counts with its last result. A line the
// sheet carries without converting is marked so, unless `preracun` converts
// nothing anyway.
ListIzvjesca listIzPrijenosa(const SheetZaPopunjavanje& list, const std::vector<PrenesenRedak>& redci,
                             ValutaObrasca preracun);

}  // namespace vetrano::izvjesce
